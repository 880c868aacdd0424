/*
 * Resolves ProgIDs through one process-wide table keyed by the upper-cased name, so any spelling
 * finds the same class. The table is filled from the built-in classes on first use, and every
 * lookup, registration and removal takes its mutex.
 */
#include "ole/OleAuto.h"

#include <map>
#include <mutex>

#include "ole/OleClasses.h"
#include "rtl/SysUtils.h"
#include "win/ComObj.h"

namespace {

class ClassTable {
  public:
    // Runs while the function-local static is being initialised, which the language already
    // serialises, so no lock is taken here.
    ClassTable() {
        for (auto& [prog_id, factory] : BuiltInOleClasses()) {
            classes_[UpperCase(prog_id)] = std::move(factory);
        }
    }
    void Add(const AnsiString& prog_id, OleFactory factory) {
        std::lock_guard lock(mutex_);
        // Replaces whatever is stored under the same name in any case: registering "excel.sheet"
        // overrides the built-in "Excel.Sheet".
        classes_[UpperCase(prog_id)] = std::move(factory);
    }
    bool Remove(const AnsiString& prog_id) {
        std::lock_guard lock(mutex_);
        return classes_.erase(UpperCase(prog_id)) > 0;
    }
    OleFactory Find(const AnsiString& prog_id) {
        std::lock_guard lock(mutex_);
        auto found = classes_.find(UpperCase(prog_id));
        // Returns a copy of the factory, so it is called after the lock is released and stays
        // usable even if another thread removes the entry meanwhile.
        return found == classes_.end() ? OleFactory() : found->second;
    }

  private:
    std::mutex mutex_;
    std::map<AnsiString, OleFactory> classes_;
};

ClassTable& Table() {
    static ClassTable table;
    return table;
}

}  // namespace

Variant CreateOleObject(const AnsiString& prog_id) {
    // As COM: the ProgID is looked up first, then the object is made.
    OleFactory factory = Table().Find(prog_id);
    if (!factory) throw EOleSysError("Invalid class string", CO_E_CLASSSTRING);
    if (!IsComInitialized()) {
        throw EOleSysError("CoInitialize has not been called.", CO_E_NOTINITIALIZED);
    }
    // The factory's object is wrapped as a Dispatch variant, so the caller holds it through a
    // shared pointer.
    return Variant(factory());
}

void RegisterOleClass(const AnsiString& prog_id, OleFactory factory) {
    Table().Add(prog_id, std::move(factory));
}

bool UnregisterOleClass(const AnsiString& prog_id) { return Table().Remove(prog_id); }
