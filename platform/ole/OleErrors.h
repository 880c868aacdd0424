// Failures of automation as COM reports them: an error code with the system's
// text, or an exception that the object itself raised.
#pragma once

#include <cstdint>

#include "rtl/Exceptions.h"
#include "win/ComObj.h"

inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);

VESKAL_EXCEPTION_CLASS(EOleError, Exception);

// A failed COM call: the text is the system's message for the code.
class EOleSysError : public EOleError {
  public:
    EOleSysError(AnsiString message, HRESULT code) : EOleError(std::move(message)), code_(code) {}
    HRESULT ErrorCode() const { return code_; }

  private:
    HRESULT code_;
};

// An exception raised inside an automation object; the text is its own.
class EOleException : public EOleSysError {
  public:
    EOleException(AnsiString message, AnsiString source)
        : EOleSysError(std::move(message), DISP_E_EXCEPTION), source_(std::move(source)) {}
    const AnsiString& Source() const { return source_; }

  private:
    AnsiString source_;
};
