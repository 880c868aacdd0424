// TRegistry: the registry accessor, over a hive file of our own (see Hive.h).
// Key paths use "\" as separator; a path beginning with "\" is taken from the
// root, any other from the key that is open. Key and value names are compared
// without regard to ASCII case.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/Exceptions.h"

VESKAL_EXCEPTION_CLASS(ERegistryException, Exception);

enum class HKEY { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };
using enum HKEY;

enum class TRegDataType : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

class Hive;

class TRegistry {
  public:
    TRegistry();  // root HKEY_CURRENT_USER, as the class library has it
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    void RootKey(HKEY root);

    // Opens the key with full access, creating it (and the keys above) when
    // allowed and missing. False, without a failure, when it can be neither
    // opened nor created. A successful open closes the key open before.
    bool OpenKey(const AnsiString& key, bool can_create);
    // Opens an existing key for reading only: a hive or key that cannot be
    // written still reads; writes through the key are refused.
    bool OpenKeyReadOnly(const AnsiString& key);
    void CloseKey();
    const AnsiString& CurrentPath() const { return current_path_; }

    bool ValueExists(const AnsiString& name);
    // REG_SZ or REG_EXPAND_SZ text up to its first NUL, unexpanded; empty when
    // the value is missing or holds no data; ERegistryException
    // "Invalid data type for '<name>'" for another type that holds data.
    AnsiString ReadString(const AnsiString& name);
    void WriteString(const AnsiString& name, const AnsiString& value);
    void WriteExpandString(const AnsiString& name, const AnsiString& value);
    void WriteInteger(const AnsiString& name, std::int32_t value);
    void WriteBinaryData(const AnsiString& name, const std::string& data);
    // REG_NONE for a missing value.
    TRegDataType GetDataType(const AnsiString& name);
    bool DeleteValue(const AnsiString& name);
    bool DeleteKey(const AnsiString& key);
    std::vector<AnsiString> GetKeyNames();
    std::vector<AnsiString> GetValueNames();

    // The rights marks (KeyRights of Hive.h) of a key, given as OpenKey takes it;
    // they stand in for access rights, so tests can show refused opens and creates.
    // False when the key is missing or the hive cannot be written.
    bool SetKeyRights(const AnsiString& key, unsigned rights);

  private:
    Hive& Store();
    std::int64_t BaseKey();
    // The key named by a path as OpenKey takes it, without regard to rights.
    std::int64_t FindKey(const AnsiString& key);
    bool Open(const AnsiString& key, bool can_create, bool read_only);
    // The key a write goes to; refuses it when the key is open for reading only.
    std::int64_t WriteKey(const AnsiString& name);

    HKEY root_ = HKEY_CURRENT_USER;
    std::int64_t current_key_ = 0;  // 0: no key open
    AnsiString current_path_;
    bool current_read_only_ = false;
    std::unique_ptr<Hive> hive_;
};
