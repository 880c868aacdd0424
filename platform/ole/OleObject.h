// OleObject: the base of late-bound automation objects. Members are found by
// name without regard to ASCII case and called as a method, a property get or
// a property put, with failures as IDispatch reports them.
#pragma once

#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "ole/OleErrors.h"
#include "ole/Variant.h"

enum class InvokeKind { Method, PropertyGet, PropertyPut };

class OleObject {
  public:
    virtual ~OleObject() = default;

    // Unknown name: EOleError "Method '<name>' not supported by automation
    // object"; a known name without that kind: EOleSysError "Member not found.";
    // a failure inside the member: EOleException with the member's own text.
    Variant Invoke(const AnsiString& name, InvokeKind kind, const std::vector<Variant>& args);

  protected:
    // source: the object's name in its exceptions, e.g. "ADOX.Catalog".
    explicit OleObject(AnsiString source) : source_(std::move(source)) {}

    using Member = std::function<Variant(const std::vector<Variant>& args)>;
    void DefineMethod(const AnsiString& name, Member method);
    void DefineGetter(const AnsiString& name, Member getter);
    // A setter gets the indexes first and the value last.
    void DefineSetter(const AnsiString& name, Member setter);

    // EOleSysError "Invalid number of parameters." outside [min, max].
    static void CheckArgCount(const std::vector<Variant>& args, std::size_t min, std::size_t max);

  private:
    struct Entry {
        Member method, getter, setter;
    };
    Entry& EntryFor(const AnsiString& name);
    // The entry for a name as the caller spells it, found once and then
    // looked up by that spelling (a member called per cell costs one hash).
    const Entry* Resolve(const AnsiString& name);

    AnsiString source_;
    std::map<AnsiString, Entry> members_;  // keyed by the upper-cased name
    std::unordered_map<AnsiString, const Entry*> resolved_;
};
