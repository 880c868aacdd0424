/*
 * Maps TRegistry's key-path operations onto a Hive store and reports failures as
 * ERegistryException. The hive opens on first use. An open key is held as its hive id, its path
 * text and a read-only flag; BaseKey makes relative operations start from that key, or from the
 * root of root_ when none is open. Each write passes through WriteKey, which refuses a key opened
 * read-only before the hive is touched. Text values are stored with a trailing NUL byte, and
 * ReadString cuts them at the first NUL.
 */
#include "win/Registry.h"

#include "rtl/SysUtils.h"
#include "win/Hive.h"

namespace {

// Empty text counts as relative.
bool IsAbsolute(const AnsiString& key) { return !key.empty() && key[0] == '\\'; }

// Example: {"A", "B"} gives "A\B".
AnsiString Join(const std::vector<AnsiString>& parts) {
    AnsiString path;
    for (const AnsiString& part : parts) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

// Keeps one byte past the size, the terminator, so "abc" is stored as 4 bytes ending in NUL.
std::string WithNul(const AnsiString& text) { return std::string(text.data(), text.size() + 1); }

bool IsText(std::uint32_t type) {
    return type == static_cast<std::uint32_t>(TRegDataType::REG_SZ) ||
           type == static_cast<std::uint32_t>(TRegDataType::REG_EXPAND_SZ);
}

// The name is substituted into the message; the call never returns.
[[noreturn]] void Refuse(const char* format, const AnsiString& name) {
    throw ERegistryException(Format(format, {name}));
}

}  // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

// Opened on first use, so that an accessor that is only made and released never
// touches the file.
Hive& TRegistry::Store() {
    // Hive::DefaultFileName names the file.
    if (!hive_) hive_ = std::make_unique<Hive>(Hive::DefaultFileName());
    return *hive_;
}

// Zero in current_key_ means no key is open, so the root's id is used.
std::int64_t TRegistry::BaseKey() { return current_key_ ? current_key_ : Store().Root(root_); }

void TRegistry::RootKey(HKEY root) {
    CloseKey();
    // CloseKey runs first, so a later relative path starts from the new root.
    root_ = root;
}

bool TRegistry::OpenKey(const AnsiString& key, bool can_create) {
    return Open(key, can_create, false);
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) { return Open(key, false, true); }

// A relative path with no key open starts from the root. A read-only open uses FindPath, which
// never creates keys. Only ERegistryException is turned into false; other exceptions propagate. On
// any failure, the key open before stays open, because CloseKey runs only after success.
bool TRegistry::Open(const AnsiString& key, bool can_create, bool read_only) {
    bool absolute = IsAbsolute(key);
    std::vector<AnsiString> parts;
    if (!Hive::SplitPath(absolute ? key.substr(1) : key, parts)) return false;
    Hive& hive = Store();
    bool from_root = absolute || current_key_ == 0;
    Hive::KeyId from = from_root ? hive.Root(root_) : current_key_;
    Hive::KeyId opened = 0;
    try {
        opened = read_only ? hive.FindPath(from, parts) : hive.OpenPath(from, parts, can_create);
    } catch (const ERegistryException&) {
        return false;
    }
    if (opened == 0) return false;

    AnsiString path = Join(parts);
    // Example: with "A\B" open, opening "C" records "A\B\C"; an empty relative key keeps "A\B",
    // reopening the same key, possibly in another mode.
    if (!from_root && !current_path_.empty()) {
        path = path.empty() ? current_path_ : current_path_ + "\\" + path;
    }
    // CloseKey clears the read-only flag, so the new values are set after it.
    CloseKey();
    current_key_ = opened;
    current_path_ = path;
    current_read_only_ = read_only;
    return true;
}

void TRegistry::CloseKey() {
    current_key_ = 0;
    current_path_.clear();
    current_read_only_ = false;
}

std::int64_t TRegistry::WriteKey(const AnsiString& name) {
    // The refusal uses the same message as a failed write.
    if (current_read_only_) Refuse("Failed to set data for '%s'", name);
    return BaseKey();
}

bool TRegistry::ValueExists(const AnsiString& name) {
    return Store().QueryValue(BaseKey(), name).has_value();
}

// Two looks: QueryValue gives the type and size, and ReadValue gives the bytes. A missing value,
// or one of size 0 of any type, reads as empty text without a type check. Example: stored bytes
// "ab\0cd" give "ab".
AnsiString TRegistry::ReadString(const AnsiString& name) {
    Hive& hive = Store();
    std::optional<Hive::ValueInfo> info;
    try {
        info = hive.QueryValue(BaseKey(), name);
    } catch (const ERegistryException&) {
        Refuse("Failed to get data for '%s'", name);
    }
    if (!info || info->size == 0) return AnsiString();
    if (!IsText(info->type)) Refuse("Invalid data type for '%s'", name);
    std::optional<std::string> data;
    std::uint32_t type = 0;
    try {
        data = hive.ReadValue(BaseKey(), name, &type);
    } catch (const ERegistryException&) {
        Refuse("Failed to get data for '%s'", name);
    }
    // Gone or changed by another process between the two looks.
    if (!data) Refuse("Failed to get data for '%s'", name);
    // Data that became empty between the two looks also reads as empty text.
    if (data->empty()) return AnsiString();
    if (!IsText(type)) Refuse("Invalid data type for '%s'", name);
    return data->substr(0, data->find('\0'));
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    if (!Store().SetValue(WriteKey(name), name, static_cast<std::uint32_t>(TRegDataType::REG_SZ),
                          WithNul(value))) {
        Refuse("Failed to set data for '%s'", name);
    }
}

void TRegistry::WriteExpandString(const AnsiString& name, const AnsiString& value) {
    const auto type = static_cast<std::uint32_t>(TRegDataType::REG_EXPAND_SZ);
    if (!Store().SetValue(WriteKey(name), name, type, WithNul(value))) {
        Refuse("Failed to set data for '%s'", name);
    }
}

void TRegistry::WriteInteger(const AnsiString& name, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    std::string data(4, '\0');
    // Little-endian: -2 becomes 0xFFFFFFFE and is stored as FE FF FF FF, and 1 is stored as 01 00
    // 00 00.
    for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    if (!Store().SetValue(WriteKey(name), name, static_cast<std::uint32_t>(TRegDataType::REG_DWORD),
                          data)) {
        Refuse("Failed to set data for '%s'", name);
    }
}

void TRegistry::WriteBinaryData(const AnsiString& name, const std::string& data) {
    if (!Store().SetValue(WriteKey(name), name,
                          static_cast<std::uint32_t>(TRegDataType::REG_BINARY), data)) {
        Refuse("Failed to set data for '%s'", name);
    }
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) {
    auto info = Store().QueryValue(BaseKey(), name);
    // Any stored type number is cast as it is, including ones the enum does not name.
    return info ? static_cast<TRegDataType>(info->type) : TRegDataType::REG_NONE;
}

bool TRegistry::DeleteValue(const AnsiString& name) {
    // A read-only key answers false without touching the hive.
    return !current_read_only_ && Store().DeleteValue(BaseKey(), name);
}

std::int64_t TRegistry::FindKey(const AnsiString& key) {
    bool absolute = IsAbsolute(key);
    std::vector<AnsiString> parts;
    if (!Hive::SplitPath(absolute ? key.substr(1) : key, parts)) return 0;
    Hive& hive = Store();
    // An absolute path starts from the root; a relative one starts from the open key, or from the
    // root when none is open. 0 means a bad path or a missing key.
    return hive.FindPath(absolute ? hive.Root(root_) : BaseKey(), parts);
}

bool TRegistry::DeleteKey(const AnsiString& key) {
    std::vector<AnsiString> parts;
    // A path with no parts, such as the base key itself, is refused before the lookup.
    if (!Hive::SplitPath(IsAbsolute(key) ? key.substr(1) : key, parts) || parts.empty()) {
        return false;
    }
    Hive::KeyId id = FindKey(key);
    return id != 0 && Store().DeleteKey(id);
}

std::vector<AnsiString> TRegistry::GetKeyNames() { return Store().SubkeyNames(BaseKey()); }

std::vector<AnsiString> TRegistry::GetValueNames() { return Store().ValueNames(BaseKey()); }

bool TRegistry::SetKeyRights(const AnsiString& key, unsigned rights) {
    // The key is found through FindKey, so an absolute path starts from the root and a relative
    // one from the open key.
    Hive::KeyId id = FindKey(key);
    return id != 0 && Store().SetRights(id, rights);
}
