// Hive: the registry's store, one SQLite file holding the keys of both roots with
// their values and rights marks. Every change is a transaction of its own, kept
// in a write-ahead log beside the file while the hive is open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtl/AnsiString.h"
#include "win/Registry.h"

struct sqlite3;

// Marks a key can carry; they stand in for access rights the process lacks.
enum KeyRights : unsigned {
    KEY_RIGHTS_NONE = 0,
    KEY_RIGHTS_NO_SUBKEYS = 1,  // no subkey may be created below it
    KEY_RIGHTS_READ_ONLY = 2,   // cannot be opened with full access, changed or deleted
};

class Hive {
  public:
    using KeyId = std::int64_t;  // 0: no key

    struct ValueInfo {
        std::uint32_t type = 0;
        std::size_t size = 0;
    };

    enum class Mode { ReadWrite, ReadOnly };

    // Opens the hive file, creating it (and its folder) when missing. A file that
    // is not a hive or is damaged raises ERegistryException naming the file and is
    // left untouched. A hive that cannot be written is opened for reading; one that
    // can be neither read nor created reads as empty. ReadOnly creates and changes
    // nothing: a missing file reads as empty.
    explicit Hive(const AnsiString& file_name, Mode mode = Mode::ReadWrite);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // $VESKAL_REGISTRY, else ${XDG_CONFIG_HOME:-~/.config}/veskal/registry.hive.
    static AnsiString DefaultFileName();

    // Splits a key path at "\" (a 0x5C trail byte of a double-byte character is no
    // separator). One trailing "\" is allowed; an empty component elsewhere makes
    // it fail. An empty path has no components.
    static bool SplitPath(const AnsiString& path, std::vector<AnsiString>& parts);
    // The name with its single-byte ASCII letters in lower case: the form in which
    // names are compared.
    static AnsiString Fold(const AnsiString& name);

    const AnsiString& FileName() const { return file_name_; }
    bool Writable() const { return writable_; }

    KeyId Root(HKEY root) const;
    // HKLM\SYSTEM\CurrentControlSet on every path is the control set that
    // HKLM\SYSTEM\Select names as current (ControlSet001 on a new hive).
    // The key below from, without regard to rights; 0 when missing.
    KeyId FindPath(KeyId from, const std::vector<AnsiString>& parts);
    // The key below from opened with full access, creating missing keys when asked
    // and allowed; 0 when it can be neither opened nor created.
    KeyId OpenPath(KeyId from, const std::vector<AnsiString>& parts, bool create);
    bool KeyExists(KeyId key);
    // Deletes the key with all its subkeys; false for a root, a missing key, a
    // read-only key in the tree or above it, or a hive that cannot be written.
    bool DeleteKey(KeyId key);
    unsigned GetRights(KeyId key);
    bool SetRights(KeyId key, unsigned rights);
    std::vector<AnsiString> SubkeyNames(KeyId key);

    std::vector<AnsiString> ValueNames(KeyId key);
    // Type and size of a value; nothing when it is missing.
    std::optional<ValueInfo> QueryValue(KeyId key, const AnsiString& name);
    // The value's bytes; nothing when it is missing.
    std::optional<std::string> ReadValue(KeyId key, const AnsiString& name, std::uint32_t* type);
    // Creates or replaces the value (a replaced value keeps its stored spelling);
    // false when refused.
    bool SetValue(KeyId key, const AnsiString& name, std::uint32_t type, const std::string& data);
    bool DeleteValue(KeyId key, const AnsiString& name);

  private:
    class Statement;
    class Transaction;

    void Open(Mode mode);
    void CheckFormat(bool writable);
    void CreateSchema();
    void UseWriteAheadLog();
    [[noreturn]] void Fail(const char* what);
    [[noreturn]] void Damaged();
    KeyId FindChild(KeyId parent, const AnsiString& name);
    AnsiString LinkTarget(KeyId parent, const AnsiString& part);
    bool WritableKey(KeyId key);

    AnsiString file_name_;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
};
