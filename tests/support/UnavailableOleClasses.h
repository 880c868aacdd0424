// Built-in automation classes that act as not installed while the object
// lives, as on a machine without them: CreateOleObject answers "Invalid class
// string". They are registered again when it goes.
#pragma once

#include <initializer_list>
#include <vector>

#include "ole/OleAuto.h"
#include "ole/OleClasses.h"
#include "rtl/SysUtils.h"

class UnavailableOleClasses {
  public:
    explicit UnavailableOleClasses(std::initializer_list<const char*> prog_ids) {
        for (const char* prog_id : prog_ids) {
            if (UnregisterOleClass(prog_id)) removed_.push_back(UpperCase(prog_id));
        }
    }
    ~UnavailableOleClasses() {
        for (auto& [prog_id, factory] : BuiltInOleClasses()) {
            for (const AnsiString& removed : removed_) {
                if (UpperCase(prog_id) == removed) RegisterOleClass(prog_id, factory);
            }
        }
    }
    UnavailableOleClasses(const UnavailableOleClasses&) = delete;
    UnavailableOleClasses& operator=(const UnavailableOleClasses&) = delete;

  private:
    std::vector<AnsiString> removed_;
};
