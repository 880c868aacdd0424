// A file nobody may change, root included: the file system's immutable mark
// (chattr +i). Mode bits would not stop root, who runs the tests.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

class ImmutableFile {
  public:
    explicit ImmutableFile(std::string file) : file_(std::move(file)) { marked_ = Mark(true); }
    ~ImmutableFile() {
        if (marked_) Mark(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    // False where the file system has no such mark; the test then skips.
    bool Marked() const { return marked_; }

  private:
    bool Mark(bool on) {
        int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string file_;
    bool marked_ = false;
};
