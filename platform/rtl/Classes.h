// TStringList: an ordered list of code page 936 texts with the class library's
// file rules.
#pragma once

#include <vector>

#include "AnsiString.h"

// How a text sits in its box; shared by fields and controls.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TStringList {
  public:
    int Add(const AnsiString& s);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const AnsiString& operator[](int index) const { return items_.at(index); }
    AnsiString& operator[](int index) { return items_.at(index); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // CR LF, a lone CR and a lone LF each end a line; a last line without a
    // break counts; empty text has no lines.
    void SetText(const AnsiString& text);
    // Every line followed by CR LF.
    AnsiString Text() const;

    // Reads the file while refusing other writers; raises EFOpenError
    // "Cannot open file "<full path>". <reason>" when it cannot be opened.
    void LoadFromFile(const AnsiString& file_name);
    // Creates the file, or truncates and overwrites it in place; raises
    // EFCreateError "Cannot create file "<full path>". <reason>", EWriteError
    // when a write falls short.
    void SaveToFile(const AnsiString& file_name) const;

  private:
    std::vector<AnsiString> items_;
};
