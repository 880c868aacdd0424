// Opening and creating store files: a file is checked to be a store before
// SQLite touches it, so nothing else is ever rewritten.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    std::string fs_path = cp936::ToUtf8(path);
    struct stat info {};
    if (stat(fs_path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            throw EDatabaseError(Format("Could not find file '%s'.", {path}));
        }
        CannotOpen(path, errno);
    }
    if (S_ISDIR(info.st_mode)) CannotOpen(path, EISDIR);
    int fd = open(fs_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) CannotOpen(path, errno);
    char header[100];
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof header) || !S_ISREG(info.st_mode) ||
        std::memcmp(header, kHeader, sizeof kHeader) != 0) {
        throw EDatabaseError(Format("Unrecognized database format '%s'.", {path}));
    }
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
    // O_EXCL: an existing file, a store or not, is never overwritten.
    int fd = open(fs_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(SysErrorMessage(errno));
    close(fd);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fs_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Setting the id writes the header page, so the new file is a store at once.
        std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId);
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    AnsiString reason = cp936::FromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        unlink(fs_path.c_str());
        fail(reason);
    }
}

}  // namespace db
