/*
 * Invoke finds a name's entry, which holds up to one method, getter and setter, picks the member
 * that fits the call kind and runs it, turning any failure into an automation error. The shown
 * subclasses fill the table through the Define functions in their constructors, before any call
 * can arrive. Lookups go through a per-spelling cache so that repeated calls skip upper-casing.
 */
#include "ole/OleObject.h"

#include "rtl/SysUtils.h"

Variant OleObject::Invoke(const AnsiString& name, InvokeKind kind,
                          const std::vector<Variant>& args) {
    const Entry* resolved = Resolve(name);
    // Unknown names are not cached, so each failed lookup upper-cases the name again.
    if (!resolved) {
        throw EOleError(Format("Method '%s' not supported by automation object", {name}));
    }
    const Entry& entry = *resolved;
    // A call with results is asked as method or property get alike, as late
    // binding does: whichever the object has answers.
    const Member* member = nullptr;
    switch (kind) {
        case InvokeKind::Method:
            // Method and property get fall back on each other: Exec("Workbooks") on an object that
            // has only a getter runs the getter.
            member = entry.method ? &entry.method : &entry.getter;
            break;
        case InvokeKind::PropertyGet:
            member = entry.getter ? &entry.getter : &entry.method;
            break;
        case InvokeKind::PropertyPut:
            // Puts have no fallback, so a name that has only a getter answers Member not found.
            member = &entry.setter;
            break;
    }
    if (!*member) throw EOleSysError("Member not found.", DISP_E_MEMBERNOTFOUND);
    try {
        return (*member)(args);
    } catch (const EOleError&) {
        throw;
    } catch (const EVariantError&) {
        // A conversion failure inside a member, for example a text that is no number read as an
        // integer, reports as a type mismatch.
        throw EOleSysError("Type mismatch.", DISP_E_TYPEMISMATCH);
    } catch (const Exception& e) {
        throw EOleException(e.Message(), source_);
    }
}

const OleObject::Entry* OleObject::Resolve(const AnsiString& name) {
    auto known = resolved_.find(name);
    if (known != resolved_.end()) return known->second;
    auto found = members_.find(UpperCase(name));
    if (found == members_.end()) return nullptr;
    // The cached pointer stays valid because std::map nodes never move, and a later Define for an
    // existing name updates that same node.
    resolved_.emplace(name, &found->second);
    return &found->second;
}

OleObject::Entry& OleObject::EntryFor(const AnsiString& name) { return members_[UpperCase(name)]; }

void OleObject::DefineMethod(const AnsiString& name, Member method) {
    EntryFor(name).method = std::move(method);
}

void OleObject::DefineGetter(const AnsiString& name, Member getter) {
    EntryFor(name).getter = std::move(getter);
}

void OleObject::DefineSetter(const AnsiString& name, Member setter) {
    EntryFor(name).setter = std::move(setter);
}

void OleObject::CheckArgCount(const std::vector<Variant>& args, std::size_t min, std::size_t max) {
    // Both bounds are inclusive: CheckArgCount(args, 0, 3) accepts zero to three arguments.
    if (args.size() < min || args.size() > max) {
        throw EOleSysError("Invalid number of parameters.", DISP_E_BADPARAMCOUNT);
    }
}
