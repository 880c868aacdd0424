// The class library's exception hierarchy. Message is code page 936 text.
#pragma once

#include <exception>

#include "AnsiString.h"

class Exception : public std::exception {
  public:
    // what() hands out the stored message's buffer, which stays valid only as long as the
    // exception object lives.
    explicit Exception(AnsiString message) : message_(std::move(message)) {}
    const AnsiString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    AnsiString message_;
};

// Declares a class that inherits every constructor of its base, so each one is built from a
// message just as Exception is.
#define VESKAL_EXCEPTION_CLASS(Name, Base) \
    class Name : public Base {             \
      public:                              \
        using Base::Base;                  \
    }

VESKAL_EXCEPTION_CLASS(EConvertError, Exception);
VESKAL_EXCEPTION_CLASS(EOSError, Exception);
VESKAL_EXCEPTION_CLASS(EStreamError, Exception);
// The open, create, read and write errors derive from EStreamError, so a handler that catches
// EStreamError also takes all four.
VESKAL_EXCEPTION_CLASS(EFOpenError, EStreamError);
VESKAL_EXCEPTION_CLASS(EFCreateError, EStreamError);
VESKAL_EXCEPTION_CLASS(EReadError, EStreamError);
VESKAL_EXCEPTION_CLASS(EWriteError, EStreamError);
