/*
 * Keeps the registry in SQLite. Keys are rows linked by parent id, and values are rows of a second
 * table tied to a key id; both are matched by their folded name. The constructor calls Open, which
 * opens the file read-write or read-only and refuses non-regular files. Through CheckFormat it
 * then creates the schema in an empty file, or verifies the id, integrity, format version and both
 * root rows before setting writable_. Paths are resolved one component at a time through
 * FindChild, with LinkTarget putting the selected control set in place of CurrentControlSet. Each
 * change runs in its own Transaction, checks rights marks first and commits only when every step
 * succeeded. Read methods raise ERegistryException through Fail on database errors, and a hive
 * without an open database reads as empty.
 */
#include "win/Hive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "rtl/SysUtils.h"
#include "win/HiveStatement.h"

namespace {

// "VskH": lets a hive be told apart from any other SQLite file.
constexpr int kApplicationId = 0x56736B48;
// Stored in meta when the hive is created; CheckFormat rejects a hive whose stored text differs.
constexpr const char* kFormatVersion = "1";
// A statement waits up to 15 seconds on another connection's lock before reporting busy.
constexpr int kBusyTimeoutMs = 15000;
// These ids are fixed by the INSERT in kSchema, and CheckFormat checks that both rows exist.
constexpr Hive::KeyId kLocalMachine = 1;
constexpr Hive::KeyId kCurrentUser = 2;

// The unique index on (parent, fold) keeps two names that differ only in case from sitting under
// one parent. Names are BLOBs, so code page 936 bytes compare as they are. Deleting a key row
// removes its values through ON DELETE CASCADE, which works only because CheckFormat turns
// foreign_keys on. AUTOINCREMENT keeps the ids of deleted keys from being handed out again.
const char* const kSchema = R"sql(
CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  rights INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX keys_by_name ON keys(parent, fold);
CREATE TABLE vals(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
INSERT INTO keys(id, parent, name, fold) VALUES
  (1, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
  (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user');
)sql";

// Subtree of a key, the key included.
const char* const kSubtree =
    "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL "
    "SELECT k.id FROM keys k JOIN t ON k.parent = t.id) ";

// Creates the missing folders of a path, outermost first, with mode 0700. For "/a/b/c.hive" it
// recurses to "/a", where a slash at 0 ends the recursion, then makes "/a" and "/a/b". A name
// without a slash needs no folder. An existing component that is not a directory gives false.
// EEXIST covers a folder made by someone else in the meantime.
bool MakeFolders(const std::string& utf8_file) {
    std::size_t slash = utf8_file.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string folder = utf8_file.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeFolders(folder)) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

// Open may leave db_ null, for a missing file in ReadOnly mode or one that cannot be created; the
// hive then reads as empty instead of failing.
Hive::Hive(const AnsiString& file_name, Mode mode) : file_name_(file_name) { Open(mode); }

Hive::~Hive() {
    if (db_) sqlite3_close_v2(db_);
}

// A non-empty override variable wins. XDG_CONFIG_HOME counts only when it is absolute, otherwise
// HOME/.config is used, and an empty HOME gives "/.config".
AnsiString Hive::DefaultFileName() {
    AnsiString file = GetEnvironmentVariable("VESKAL_REGISTRY");
    if (!file.empty()) return file;
    AnsiString config = GetEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        AnsiString home = GetEnvironmentVariable("HOME");
        config = (home.empty() ? AnsiString() : home) + "/.config";
    }
    return config + "/veskal/registry.hive";
}

// Traces: "Software\Vendor\" gives {"Software","Vendor"} after the trailing empty part is dropped.
// "A\\B" gives {"A","","B"} and false. "" gives no parts and true. "\" gives {"",""}; after
// dropping one, an empty part remains, so false. A lead byte is copied with its trail byte, so a
// 0x5C trail byte stays inside its part.
bool Hive::SplitPath(const AnsiString& path, std::vector<AnsiString>& parts) {
    parts.clear();
    AnsiString part;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (cp936::IsLeadByte(path, i)) {
            part.append(path, i, 2);
            ++i;
        } else if (path[i] == '\\') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(path[i]);
        }
    }
    parts.push_back(std::move(part));
    if (parts.back().empty()) parts.pop_back();  // one trailing "\" names the key itself
    for (const AnsiString& p : parts) {
        if (p.empty()) return false;
    }
    return true;
}

AnsiString Hive::Fold(const AnsiString& name) { return LowerCase(name); }

// Adds SQLite's latest message for this connection to the step named in what; it always throws.
void Hive::Fail(const char* what) {
    AnsiString reason = db_ ? sqlite3_errmsg(db_) : "no database";
    throw ERegistryException("Registry hive \"" + file_name_ + "\": " + what + ": " + reason);
}

void Hive::Damaged() {
    throw ERegistryException("The registry hive \"" + file_name_ +
                             "\" is damaged or is not a registry hive (" + sqlite3_errmsg(db_) +
                             ")");
}

void Hive::Open(Mode mode) {
    std::string utf8 = cp936::ToUtf8(file_name_);
    bool exists = FileExists(file_name_);
    const bool read_only = mode == Mode::ReadOnly;
    // A file that must not be created, or whose folders cannot be made, leaves db_ null, and the
    // hive reads as empty.
    if (!exists && (read_only || !MakeFolders(utf8))) return;  // not to be created: empty
    if (exists) {
        // SQLite would wait on a FIFO for ever: only a regular file may be a hive.
        int error = 0;
        // The descriptor only tests the file's type and is closed at once. Other open errors, such
        // as missing permission, fall through to SQLite, which reports its own.
        int fd = OpenRegularFile(file_name_, O_RDONLY, &error);
        if (fd >= 0) ::close(fd);
        if (fd < 0 && error == kNotARegularFile) {
            throw ERegistryException("Cannot open registry hive \"" + file_name_ +
                                     "\": " + FileErrorMessage(error));
        }
    }

    int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(utf8.c_str(), &db_, flags, nullptr);
    // An existing file that cannot be opened read-write gets a second, read-only try.
    if (rc != SQLITE_OK && exists && !read_only) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        rc = sqlite3_open_v2(utf8.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and that handle carries the
        // error message; it returns none only when it cannot allocate one.
        AnsiString reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        // A file that did not exist and could not be made reads as empty; an existing file that
        // cannot be opened is an error.
        if (!exists) return;
        throw ERegistryException("Cannot open registry hive \"" + file_name_ + "\": " + reason);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The connection may still be read-only after a read-write open, for example when the file
    // denies writing. CheckFormat is told the actual state.
    bool writable = sqlite3_db_readonly(db_, "main") == 0;
    // A constructor that throws never reaches the destructor, so the handle is closed here before
    // rethrowing.
    try {
        CheckFormat(writable);
        // writable_ is set only at the end of CheckFormat, so a closed or read-only connection
        // skips the log.
        if (writable_) UseWriteAheadLog();
    } catch (...) {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void Hive::CheckFormat(bool writable) {
    // Until the hive is known to be one, full syncs of the rollback journal: a
    // killed writer leaves a hot journal that the next opener rolls back.
    Statement(*this, "PRAGMA foreign_keys = ON").Run("setting up");
    // Only a connection that can write needs its syncs set.
    if (writable) Statement(*this, "PRAGMA synchronous = FULL").Run("setting up");
    // One look, so that a hive another process completes meanwhile is seen whole.
    // It ends before the next step: a statement left open would hold a read lock,
    // and two openers creating the hive at once would then deadlock.
    std::int64_t app_id = 0, pages = 0;
    {
        Statement look(*this,
                       "SELECT a.application_id, p.page_count "
                       "FROM pragma_application_id AS a, pragma_page_count AS p");
        // No row means even the header could not be read.
        if (look.Step() != SQLITE_ROW) Damaged();
        app_id = look.Int(0);
        pages = look.Int(1);
    }
    if (app_id != kApplicationId) {
        // Only an empty file may become a hive; anything else is someone's data.
        if (pages != 0) {
            throw ERegistryException("The file \"" + file_name_ + "\" is not a registry hive");
        }
        // An empty file that cannot be written cannot become a hive. Its handle is closed,
        // writable_ stays false and the hive reads as empty.
        if (!writable) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return;
        }
        // The checks below then verify what CreateSchema wrote, or what another process committed.
        CreateSchema();
    }
    // quick_check returns the single row "ok" when it finds nothing wrong; otherwise the first row
    // describes a problem.
    Statement check(*this, "PRAGMA quick_check");
    if (check.Step() != SQLITE_ROW) Damaged();
    if (check.Text(0) != "ok") {
        throw ERegistryException("The registry hive \"" + file_name_ + "\" is damaged (" +
                                 check.Text(0) + ")");
    }
    Statement version(*this, "SELECT value FROM meta WHERE name = 'format'");
    int rc = version.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Damaged();
    // A missing row (SQLITE_DONE) counts as an unknown version, as does a stored "2".
    if (rc != SQLITE_ROW || version.Text(0) != kFormatVersion) {
        throw ERegistryException("The registry hive \"" + file_name_ +
                                 "\" has an unknown format version");
    }
    // Both roots must be present with a NULL parent, or path lookups from Root would find nothing.
    Statement roots(*this, "SELECT count(*) FROM keys WHERE id IN (1, 2) AND parent IS NULL");
    if (roots.Step() != SQLITE_ROW) Damaged();
    if (roots.Int(0) != 2) {
        throw ERegistryException("The registry hive \"" + file_name_ + "\" lacks its root keys");
    }
    // Set last, so writable_ is true only for a writable hive that passed every check.
    writable_ = writable;
}

// A write-ahead log: a commit is appended to the log, which survives a killed
// process and is replayed by the next opener, so only whole transactions count.
// With normal syncs a commit waits for no disk; a power cut may take the latest
// commits, never the hive's consistency. The log and its index lie beside the
// hive while it is open and go when the last connection closes. A hive that
// another process holds in the rollback journal keeps that, with its full syncs.
void Hive::UseWriteAheadLog() {
    Statement mode(*this, "PRAGMA journal_mode = WAL");
    if (mode.Step() == SQLITE_ROW && mode.Text(0) == "wal")
        Statement(*this, "PRAGMA synchronous = NORMAL").Run("setting up");
}

void Hive::CreateSchema() {
    Transaction tx(*this);
    if (!tx.Active()) Fail("creating the hive");
    // Another process may have made the hive between our look and our lock.
    Statement tables(*this, "SELECT count(*) FROM sqlite_master");
    if (tables.Step() != SQLITE_ROW) Fail("creating the hive");
    // Tables already present mean another process created the hive; this call returns without
    // committing and writes nothing.
    if (tables.Int(0) != 0) return;
    // sqlite3_exec runs every statement of kSchema in turn, root rows included.
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("creating the hive");
    Statement meta(*this, "INSERT INTO meta VALUES ('format', ?1)");
    meta.Bind(1, kFormatVersion);
    meta.Run("creating the hive");
    Statement(*this, "PRAGMA application_id = " + std::to_string(kApplicationId))
        .Run("creating the hive");
    if (!tx.Commit()) Fail("creating the hive");
}

// Any handle other than HKEY_LOCAL_MACHINE maps to the current user's root.
Hive::KeyId Hive::Root(HKEY root) const {
    return root == HKEY_LOCAL_MACHINE ? kLocalMachine : kCurrentUser;
}

// Matches the folded name, so "software" finds a key stored as "Software". Returns 0 when there is
// none, and throws on a database error.
Hive::KeyId Hive::FindChild(KeyId parent, const AnsiString& name) {
    Statement st(*this, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    st.Bind(1, parent);
    st.BindBlob(2, Fold(name));
    int rc = st.Step();
    if (rc == SQLITE_ROW) return st.Int(0);
    if (rc != SQLITE_DONE) Fail("looking up a key");
    return 0;
}

bool Hive::KeyExists(KeyId key) {
    // Without a database, or for id 0, there is nothing to look up.
    if (!db_ || key == 0) return false;
    Statement st(*this, "SELECT 1 FROM keys WHERE id = ?1");
    st.Bind(1, key);
    int rc = st.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("looking up a key");
    return rc == SQLITE_ROW;
}

// HKLM\SYSTEM\CurrentControlSet is a link to the control set that the value
// "Current" of HKLM\SYSTEM\Select names (a REG_DWORD; 1 when it is missing or
// unusable), so both names reach the same key.
AnsiString Hive::LinkTarget(KeyId parent, const AnsiString& part) {
    // Only "CurrentControlSet" directly below HKLM\SYSTEM is redirected; any other part comes back
    // unchanged.
    if (Fold(part) != "currentcontrolset" || parent == 0 ||
        FindChild(kLocalMachine, "SYSTEM") != parent) {
        return part;
    }
    std::uint32_t current = 1;
    if (KeyId select = FindChild(parent, "Select"); select != 0) {
        std::uint32_t type = 0;
        const std::optional<std::string> data = ReadValue(select, "Current", &type);
        if (data && type == static_cast<std::uint32_t>(TRegDataType::REG_DWORD) &&
            data->size() == 4) {
            std::uint32_t value = 0;
            // Bytes are read little-endian: 02 00 00 00 gives 2 and "ControlSet002".
            for (int i = 3; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>((*data)[i]);
            // Values 0 or above 999 keep 1; the bound keeps the name within three digits,
            // "ControlSet999" being 13 characters plus the terminator.
            if (value >= 1 && value <= 999) current = value;
        }
    }
    char name[16];
    std::snprintf(name, sizeof name, "ControlSet%03u", static_cast<unsigned>(current));
    return name;
}

Hive::KeyId Hive::FindPath(KeyId from, const std::vector<AnsiString>& parts) {
    // The start key must exist; with no parts, the result is the start key itself.
    if (!KeyExists(from)) return 0;
    KeyId key = from;
    for (const AnsiString& part : parts) {
        key = FindChild(key, LinkTarget(key, part));
        if (key == 0) return 0;
    }
    return key;
}

Hive::KeyId Hive::OpenPath(KeyId from, const std::vector<AnsiString>& parts, bool create) {
    // A hive that cannot be written opens nothing with full access, not even existing keys.
    if (!writable_) return 0;
    KeyId key = FindPath(from, parts);
    // An existing key marked read-only cannot be opened with full access.
    if (key != 0) return (GetRights(key) & KEY_RIGHTS_READ_ONLY) ? 0 : key;
    if (!create) return 0;

    // The walk is repeated inside the transaction, so keys another process made since FindPath are
    // reused rather than inserted twice.
    Transaction tx(*this);
    if (!tx.Active() || !KeyExists(from)) return 0;
    key = from;
    for (const AnsiString& given : parts) {
        const AnsiString part = LinkTarget(key, given);
        KeyId child = FindChild(key, part);
        if (child == 0) {
            // Creation below a key marked no-subkeys or read-only is refused. Existing children
            // are still walked through.
            if (GetRights(key) & (KEY_RIGHTS_NO_SUBKEYS | KEY_RIGHTS_READ_ONLY)) return 0;
            Statement ins(*this, "INSERT INTO keys(parent, name, fold) VALUES (?1, ?2, ?3)");
            ins.Bind(1, key);
            ins.BindBlob(2, part);
            ins.BindBlob(3, Fold(part));
            // Any failed insert, such as a unique-index clash, returns 0 without committing.
            if (ins.Step() != SQLITE_DONE) return 0;
            child = sqlite3_last_insert_rowid(db_);
        }
        key = child;
    }
    // The last key may have been found in this walk rather than created, so its read-only mark is
    // checked again.
    if (GetRights(key) & KEY_RIGHTS_READ_ONLY) return 0;
    return tx.Commit() ? key : 0;
}

unsigned Hive::GetRights(KeyId key) {
    if (!db_) return 0;
    Statement st(*this, "SELECT rights FROM keys WHERE id = ?1");
    st.Bind(1, key);
    int rc = st.Step();
    // A missing key, like one with no marks, gives 0.
    if (rc == SQLITE_ROW) return static_cast<unsigned>(st.Int(0));
    if (rc != SQLITE_DONE) Fail("reading the rights of a key");
    return 0;
}

bool Hive::SetRights(KeyId key, unsigned rights) {
    if (!writable_) return false;
    Transaction tx(*this);
    if (!tx.Active()) return false;
    Statement st(*this, "UPDATE keys SET rights = ?1 WHERE id = ?2");
    st.Bind(1, static_cast<std::int64_t>(rights));
    st.Bind(2, key);
    // A change count other than 1 means the key is missing, and false is returned.
    if (st.Step() != SQLITE_DONE || sqlite3_changes(db_) != 1) return false;
    return tx.Commit();
}

bool Hive::DeleteKey(KeyId key) {
    // The two roots cannot be deleted.
    if (!writable_ || key == kLocalMachine || key == kCurrentUser) return false;
    Transaction tx(*this);
    if (!tx.Active() || !KeyExists(key)) return false;
    // A read-only key keeps its subkeys, and a read-only key below stops the delete.
    Statement locked(*this, std::string(kSubtree) +
                                "SELECT count(*) FROM keys WHERE (id IN t OR id = (SELECT parent "
                                "FROM keys WHERE id = ?1)) AND rights & ?2");
    locked.Bind(1, key);
    locked.Bind(2, static_cast<std::int64_t>(KEY_RIGHTS_READ_ONLY));
    // For example, deleting HKCU\A\B when A is marked read-only counts 1, and the delete is
    // refused.
    if (locked.Step() != SQLITE_ROW || locked.Int(0) != 0) return false;
    // One statement removes every row of the subtree; the values go with them through the cascade.
    Statement del(*this, std::string(kSubtree) + "DELETE FROM keys WHERE id IN t");
    del.Bind(1, key);
    if (del.Step() != SQLITE_DONE) return false;
    return tx.Commit();
}

std::vector<AnsiString> Hive::SubkeyNames(KeyId key) {
    std::vector<AnsiString> names;
    if (!db_) return names;
    // Sorting by fold and then by name lets the link below be inserted at its sorted place.
    Statement st(*this, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold, name");
    st.Bind(1, key);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) names.push_back(st.Blob(0));
    if (rc != SQLITE_DONE) Fail("listing subkeys");
    // The control set link stands among the keys of HKLM\SYSTEM.
    const AnsiString link = "CurrentControlSet";
    // LinkTarget answers something other than the link's own name only when key is HKLM\SYSTEM.
    if (key != 0 && LinkTarget(key, link) != link) {
        auto at = std::find_if(names.begin(), names.end(),
                               [&](const AnsiString& n) { return Fold(n) >= Fold(link); });
        // For {"ControlSet001","Select"}, "CurrentControlSet" goes between them, since
        // "controlset001" < "currentcontrolset" < "select". A real key of that name is not listed
        // twice.
        if (at == names.end() || Fold(*at) != Fold(link)) names.insert(at, link);
    }
    return names;
}

std::vector<AnsiString> Hive::ValueNames(KeyId key) {
    std::vector<AnsiString> names;
    if (!db_) return names;
    // rowid order is the order of creation. A replaced value is updated in place, so it keeps its
    // position.
    Statement st(*this, "SELECT name FROM vals WHERE key = ?1 ORDER BY rowid");
    st.Bind(1, key);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) names.push_back(st.Blob(0));
    if (rc != SQLITE_DONE) Fail("listing values");
    return names;
}

std::optional<Hive::ValueInfo> Hive::QueryValue(KeyId key, const AnsiString& name) {
    if (!db_) return std::nullopt;
    // length(data) gives the byte count of the blob without fetching it.
    Statement st(*this, "SELECT type, length(data) FROM vals WHERE key = ?1 AND fold = ?2");
    st.Bind(1, key);
    st.BindBlob(2, Fold(name));
    int rc = st.Step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) Fail("looking up a value");
    return ValueInfo{static_cast<std::uint32_t>(st.Int(0)), static_cast<std::size_t>(st.Int(1))};
}

std::optional<std::string> Hive::ReadValue(KeyId key, const AnsiString& name, std::uint32_t* type) {
    if (!db_) return std::nullopt;
    Statement st(*this, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    st.Bind(1, key);
    st.BindBlob(2, Fold(name));
    int rc = st.Step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) Fail("reading a value");
    // type may be null when only the bytes are wanted.
    if (type) *type = static_cast<std::uint32_t>(st.Int(0));
    return st.Blob(1);
}

bool Hive::WritableKey(KeyId key) {
    // A missing key, or a failed step, counts as not writable; this check does not throw.
    Statement st(*this, "SELECT rights FROM keys WHERE id = ?1");
    st.Bind(1, key);
    return st.Step() == SQLITE_ROW && (st.Int(0) & KEY_RIGHTS_READ_ONLY) == 0;
}

bool Hive::SetValue(KeyId key, const AnsiString& name, std::uint32_t type,
                    const std::string& data) {
    if (!writable_) return false;
    Transaction tx(*this);
    // The mark is read inside the transaction, so it is the one the write commits against.
    if (!tx.Active() || !WritableKey(key)) return false;
    Statement st(*this,
                 "INSERT INTO vals(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    st.Bind(1, key);
    st.BindBlob(2, name);
    st.BindBlob(3, Fold(name));
    st.Bind(4, static_cast<std::int64_t>(type));
    st.BindBlob(5, data);
    if (st.Step() != SQLITE_DONE) return false;
    return tx.Commit();
}

bool Hive::DeleteValue(KeyId key, const AnsiString& name) {
    if (!writable_) return false;
    Transaction tx(*this);
    if (!tx.Active() || !WritableKey(key)) return false;
    Statement st(*this, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    st.Bind(1, key);
    st.BindBlob(2, Fold(name));
    // No row removed means the value was missing, and false is returned.
    if (st.Step() != SQLITE_DONE || sqlite3_changes(db_) == 0) return false;
    return tx.Commit();
}
