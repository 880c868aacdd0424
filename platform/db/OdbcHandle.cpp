/*
 * Wraps ODBC handle lifetime and turns failed calls into EProviderError. A Handle allocated below
 * another Handle remembers its connection and environment, so ThrowDiagnostics can merge their
 * diagnostic records after its own. Check and the constructors route every failure into one
 * Diagnostics pass, which keeps the first SQLSTATE and native code and joins the distinct message
 * texts. Wide and Narrow convert between CP936 bytes and UTF-16 SQLWCHAR.
 */
#include "db/OdbcHandle.h"

#include <cstring>

#include "db/WideText.h"

namespace db::odbc {

// An environment has no parent to ask for diagnostics, so a failed allocation with a null parent
// raises the fixed HY001 text; otherwise ThrowDiagnostics never returns.
Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (!SQL_SUCCEEDED(rc)) {
        handle_ = SQL_NULL_HANDLE;
        if (parent != SQL_NULL_HANDLE)
            ThrowDiagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent, rc);
        throw EProviderError("[ODBC Driver Manager] Unable to allocate an environment handle",
                             "HY001");
    }
}

// The parent's own parent is copied, so a statement knows its environment too.
Handle::Handle(SQLSMALLINT type, const Handle& parent)
    : type_(type), parent_(parent.Get()), grandparent_(parent.Parent()) {
    SQLRETURN rc = SQLAllocHandle(type, parent.Get(), &handle_);
    if (!SQL_SUCCEEDED(rc)) {
        handle_ = SQL_NULL_HANDLE;
        ThrowDiagnostics(parent, rc);
    }
}

// The current handle is freed first; other keeps its parent fields but has a null handle, so its
// destructor frees nothing.
Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        Reset();
        type_ = other.type_;
        handle_ = other.handle_;
        parent_ = other.parent_;
        grandparent_ = other.grandparent_;
        other.handle_ = SQL_NULL_HANDLE;
    }
    return *this;
}

void Handle::Reset() {
    if (handle_ == SQL_NULL_HANDLE) return;
    if (type_ == SQL_HANDLE_DBC) {
        // An open transaction would make the disconnect fail; both are no-ops
        // on a handle that never connected.
        SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_ROLLBACK);
        SQLDisconnect(handle_);
    }
    SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

// SQL_NEED_DATA is also passed through; on any other failure this never returns.
SQLRETURN Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA || rc == SQL_NEED_DATA) return rc;
    ThrowDiagnostics(type, handle, rc);
}

SQLRETURN Check(SQLRETURN rc, const Handle& h) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA || rc == SQL_NEED_DATA) return rc;
    ThrowDiagnostics(h, rc);
}

namespace {

struct Diagnostics {
    std::string state;
    std::int64_t native = 0;
    AnsiString message;

    // Adds the records of one handle; a text seen already is not repeated.
    void Read(SQLSMALLINT type, SQLHANDLE handle) {
        // Records are numbered from 1; the loop ends at the first record SQLGetDiagRecW cannot
        // return, and never starts for a null handle.
        for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
            SQLWCHAR sqlstate[6] = {};
            SQLINTEGER code = 0;
            SQLSMALLINT length = 0;
            WString text(512, 0);
            SQLRETURN d = SQLGetDiagRecW(type, handle, record, sqlstate, &code, text.data(),
                                         static_cast<SQLSMALLINT>(text.size()), &length);
            // A truncated text reports its full length in characters; one more unit is needed for
            // the terminator.
            if (d == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
                text.assign(length + 1, 0);
                d = SQLGetDiagRecW(type, handle, record, sqlstate, &code, text.data(),
                                   static_cast<SQLSMALLINT>(text.size()), &length);
            }
            if (!SQL_SUCCEEDED(d)) break;
            // The length is clamped to the buffer so a truncated second read cannot resize past
            // it.
            text.resize(std::min<std::size_t>(length, text.size()));
            AnsiString part = Narrow(text);
            // Server messages end in a newline (and sometimes carry a hint behind a tab).
            while (!part.empty() &&
                   (part.back() == '\n' || part.back() == '\r' || part.back() == ' '))
                part.pop_back();
            // SQLSTATE and native code come from the first record that has a state, across all
            // handles read.
            if (state.empty()) {
                for (SQLWCHAR c : sqlstate)
                    if (c) state += static_cast<char>(c);
                native = code;
            }
            // Duplicates are whole lines only: with message "a\nbc", part "b" is found at 2, but
            // "c" follows it, so it is still added.
            if (part.empty() || Holds(part)) continue;
            if (!message.empty()) message += "\n";
            message += part;
        }
    }

    bool Holds(const AnsiString& part) const {
        for (std::size_t at = message.find(part); at != AnsiString::npos;
             at = message.find(part, at + 1)) {
            const std::size_t end = at + part.size();
            if ((at == 0 || message[at - 1] == '\n') &&
                (end == message.size() || message[end] == '\n'))
                return true;
        }
        return false;
    }

    [[noreturn]] void Throw(SQLRETURN rc) {
        if (message.empty()) {
            message = rc == SQL_INVALID_HANDLE ? "[ODBC Driver Manager] Invalid handle"
                                               : "[ODBC Driver Manager] The call failed";
        }
        throw EProviderError(message, state, native);
    }
};

}  // namespace

void ThrowDiagnostics(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc) {
    Diagnostics d;
    d.Read(type, handle);
    d.Throw(rc);
}

// The statement is read before its connection and environment, so its first record decides the
// SQLSTATE.
void ThrowDiagnostics(const Handle& h, SQLRETURN rc) {
    Diagnostics d;
    d.Read(h.Type(), h.Get());
    if (h.Type() == SQL_HANDLE_STMT) {
        d.Read(SQL_HANDLE_DBC, h.Parent());
        d.Read(SQL_HANDLE_ENV, h.Grandparent());
    } else if (h.Type() == SQL_HANDLE_DBC) {
        d.Read(SQL_HANDLE_ENV, h.Parent());
    }
    d.Throw(rc);
}

WString Wide(std::string_view ansi) {
    WString out;
    out.reserve(ansi.size());
    bool ascii = true;
    for (char c : ansi) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII widens byte by byte; any byte of 0x80 or above sends the whole text through the
    // CP936 conversion.
    if (ascii) {
        for (char c : ansi) out.push_back(static_cast<SQLWCHAR>(c));
        return out;
    }
    std::u16string u = cp936::ToUtf16(ansi);
    out.assign(u.begin(), u.end());
    return out;
}

AnsiString Narrow(const SQLWCHAR* text, std::size_t units) {
    // Two bytes are reserved per code unit, then the string is cut to the length NarrowInto
    // reports.
    AnsiString out(2 * units, '\0');
    out.resize(NarrowInto(reinterpret_cast<const char16_t*>(text), units, out.data()));
    return out;
}

}  // namespace db::odbc
