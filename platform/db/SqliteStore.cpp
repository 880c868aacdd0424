// Opening and creating store files: a file is checked to be a store before
// SQLite touches it, so nothing else is ever rewritten.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "db/SqliteConnection.h"
#include "db/SqliteStatement.h"
#include "rtl/SysUtils.h"

namespace db {

namespace {

// Marks the files this provider makes; not required of files it opens.
constexpr int kApplicationId = 0x56534B4C;
constexpr char kHeader[] = "SQLite format 3";  // with its NUL: the first 16 bytes
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void CannotOpen(const AnsiString& path, int error) {
    throw EDatabaseError(Format("Cannot open database '%s'. %s", {path, SysErrorMessage(error)}));
}

// Reads the first bytes of the file; refuses anything that is not a database.
void CheckIsStore(const AnsiString& path) {
    int error = 0;
    int fd = OpenRegularFile(path, O_RDONLY, &error);
    if (fd < 0) {
        if (error == ENOENT || error == ENOTDIR) {
            throw EDatabaseError(Format("Could not find file '%s'.", {path}));
        }
        if (error != kNotARegularFile) CannotOpen(path, error);
        throw EDatabaseError(Format("Unrecognized database format '%s'.", {path}));
    }
    char header[100];
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, kHeader, sizeof kHeader) != 0) {
        throw EDatabaseError(Format("Unrecognized database format '%s'.", {path}));
    }
}

// A name beside the file for making it: ".<name>.<random>".
std::string TemporaryName(const std::string& fs_path) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(std::random_device{}()));
    std::size_t slash = fs_path.rfind('/');
    return fs_path.substr(0, slash + 1) + "." + fs_path.substr(slash + 1) + suffix;
}

// Moves the finished file to its name unless that name exists meanwhile.
int PutInPlace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second link is just as exclusive.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

void SyncFolder(const std::string& fs_path) {
    int dir =
        open(fs_path.substr(0, fs_path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

}  // namespace

SqliteConnection::SqliteConnection(const AnsiString& file_name, bool read_only)
    : path_(ExpandFileName(file_name)) {
    CheckIsStore(path_);
    int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(cp936::ToUtf8(path_).c_str(), &db_, flags, nullptr);
    try {
        if (rc != SQLITE_OK) sqlite::Fail(db_, rc, path_);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Reading the catalog proves the rest of the header; it writes nothing.
        sqlite::Run(db_, "SELECT count(*) FROM sqlite_schema", path_);
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void CreateSqliteStore(const AnsiString& file_name) {
    AnsiString path = ExpandFileName(file_name);
    std::string fs_path = cp936::ToUtf8(path);
    auto fail = [&](const AnsiString& reason) -> void {
        throw EDatabaseError(Format("Cannot create file \"%s\". %s", {path, reason}));
    };
    // An existing file, a store or not, is never overwritten.
    struct stat info {};
    if (lstat(fs_path.c_str(), &info) == 0) fail(SysErrorMessage(EEXIST));

    // The store is made whole under a name of its own and only then takes its
    // name, so a crash on the way leaves no half-made store behind.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(fs_path);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) fail(SysErrorMessage(errno));
    close(fd);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Setting the id writes the header page, so the new file is a store at once.
        std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId);
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    AnsiString reason = cp936::FromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
    int error = 0;
    if (rc == SQLITE_OK) {
        error = PutInPlace(temporary, fs_path);
        if (error != 0) reason = SysErrorMessage(error);
    }
    if (rc != SQLITE_OK || error != 0) {
        unlink(temporary.c_str());
        fail(reason);
    }
    SyncFolder(fs_path);
}

}  // namespace db
