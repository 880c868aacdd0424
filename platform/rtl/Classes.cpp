/*
 * Implements TStringList's line splitting and joining and its file reading and writing. Both file
 * methods open the file, take a non-blocking flock (shared to read, exclusive to write) and turn
 * failures into the class library's exceptions, with LockReason naming a lock conflict. FileHandle
 * closes the descriptor, and so releases the lock, on every exit.
 */
#include "Classes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "SysUtils.h"

namespace {

// Closes the descriptor, and with it the lock, on every path.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Readers and writers of our files take these advisory locks, which stand in
// for the sharing modes of the class library's file streams.
AnsiString LockReason(int error) {
    // EWOULDBLOCK comes from flock with LOCK_NB when another process holds a conflicting lock.
    return error == EWOULDBLOCK ? AnsiString("The file is in use by another process")
                                : FileErrorMessage(error);
}

}  // namespace

int TStringList::Add(const AnsiString& s) {
    items_.push_back(s);
    return Count() - 1;
}

void TStringList::SetText(const AnsiString& text) {
    items_.clear();
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            items_.emplace_back(text, start, i - start);
            // CR LF counts as one break because the LF is skipped, so no empty line appears
            // between them. For example, "a\r\nb\n\n" gives "a", "b", "".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) items_.emplace_back(text, start, text.size() - start);
}

AnsiString TStringList::Text() const {
    AnsiString text;
    for (const auto& line : items_) {
        text += line;
        // SetText drops the break after the last line, so SetText(Text()) gives back the same
        // list.
        text += "\r\n";
    }
    return text;
}

void TStringList::LoadFromFile(const AnsiString& file_name) {
    auto fail = [&](int error) {
        return EFOpenError("Cannot open file \"" + ExpandFileName(file_name) + "\". " +
                           LockReason(error));
    };
    int error = 0;
    FileHandle file(OpenRegularFile(file_name, O_RDONLY, &error));
    if (file.get() < 0) throw fail(error);
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) throw fail(errno);
    AnsiString content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EReadError("Stream read error");
        }
        if (n == 0) break;
        content.append(buffer, n);
    }
    // Items are replaced only after the whole file is read, so a failed read leaves the list as it
    // was.
    SetText(content);
}

void TStringList::SaveToFile(const AnsiString& file_name) const {
    auto fail = [&](int error) {
        return EFCreateError("Cannot create file \"" + ExpandFileName(file_name) + "\". " +
                             LockReason(error));
    };
    int error = 0;
    FileHandle file(OpenRegularFile(file_name, O_WRONLY | O_CREAT, &error));
    if (file.get() < 0) throw fail(error);
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) throw fail(errno);
    // Truncating only once the exclusive lock is held keeps a file that another process has locked
    // from being emptied; O_CREAT alone never truncates.
    if (::ftruncate(file.get(), 0) != 0) throw fail(errno);
    AnsiString content = Text();
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(file.get(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) throw EWriteError("Stream write error");
        done += n;
    }
}
