// RAII ownership of unixODBC handles, the one checking wrapper every ODBC call
// goes through (a failure becomes EProviderError with SQLSTATE, native code
// and the merged diagnostic text), and the CP936 <-> SQLWCHAR conversions.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <string_view>

#include "db/Provider.h"

static_assert(sizeof(SQLWCHAR) == 2, "the ODBC wide API must use UTF-16 code units");

namespace db::odbc {

// One ODBC handle of a given type; freed when the owner goes.
class Handle {
  public:
    Handle() = default;
    // Allocates a handle of the type below parent (SQL_NULL_HANDLE for an environment).
    Handle(SQLSMALLINT type, SQLHANDLE parent);
    // Allocates below a handle of ours, whose diagnostics then join this one's.
    Handle(SQLSMALLINT type, const Handle& parent);
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept
        : type_(other.type_),
          handle_(other.handle_),
          parent_(other.parent_),
          grandparent_(other.grandparent_) {
        other.handle_ = SQL_NULL_HANDLE;
    }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE Get() const { return handle_; }
    // The connection and environment above, as far as known.
    SQLHANDLE Parent() const { return parent_; }
    SQLHANDLE Grandparent() const { return grandparent_; }
    SQLSMALLINT Type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    void Reset();

  private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
    SQLHANDLE parent_ = SQL_NULL_HANDLE;
    SQLHANDLE grandparent_ = SQL_NULL_HANDLE;
};

// Passes success, success with information and SQL_NO_DATA through; raises
// EProviderError for anything else, with the diagnostics of the handle, then
// of its connection and its environment (the first record's SQLSTATE and code).
SQLRETURN Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN Check(SQLRETURN rc, const Handle& h);
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc);
[[noreturn]] void ThrowDiagnostics(const Handle& h, SQLRETURN rc);

using WString = std::basic_string<SQLWCHAR>;
WString Wide(std::string_view ansi);
AnsiString Narrow(const SQLWCHAR* text, std::size_t units);
inline AnsiString Narrow(const WString& text) { return Narrow(text.data(), text.size()); }

}  // namespace db::odbc
