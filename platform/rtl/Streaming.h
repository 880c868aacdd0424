// What a form description hands to the components while it is read: property
// values, the form's published fields and methods, and the reader that binds
// events by method name and resolves references to other components.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/Component.h"
#include "rtl/Exceptions.h"

// One value of a description: 12, 'text', clBtnFace, True, [biSystemMenu] or
// ('a' 'b'). Texts are code page 936. A wrong kind raises EReadError.
class TPropValue {
  public:
    enum class Kind { Integer, String, Ident, Boolean, Set, List };

    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    bool boolean = false;
    AnsiString text;                 // String: CP936 bytes; Ident: the identifier
    std::vector<std::string> items;  // Set: identifiers
    std::vector<TPropValue> list;    // List
    int line = 0;

    std::int64_t AsInteger() const;
    int AsInt() const;
    const AnsiString& AsString() const;
    bool AsBoolean() const;
    const std::string& AsIdent() const;
    const std::vector<std::string>& AsSet() const;

    // Maps an identifier through a table of names; unknown ones raise EReadError.
    template <class E>
    E AsEnum(std::initializer_list<std::pair<const char*, E>> table) const {
        const std::string& ident = AsIdent();
        for (const auto& [name, value] : table) {
            if (ident == name) return value;
        }
        throw EReadError("Invalid property value");
    }
};

// A published method bound to its form: the handler as a std::function and the
// exact type of that function, so an event can check the signature.
struct TPublishedMethod {
    std::type_index type = typeid(void);
    std::any handler;
};

// The form's published part: fields named as the components and methods named
// as the handlers. Forms fill it in DeclarePublished.
class TPublished {
  public:
    explicit TPublished(TObject* instance) : instance_(instance) {}

    template <class C>
    void Field(const std::string& name, C*& field) {
        fields_[name] = [&field, name](TComponent* component) {
            C* typed = dynamic_cast<C*>(component);
            if (!typed) throw EReadError("Field " + name + " has another class than its component");
            field = typed;
        };
    }

    template <class F, class... Args>
    void Method(const std::string& name, void (F::*method)(Args...)) {
        F* self = dynamic_cast<F*>(instance_);
        if (!self) throw EReadError("Method " + name + " does not belong to this form");
        using Handler = std::function<void(Args...)>;
        Handler handler = [self, method](Args... args) {
            (self->*method)(std::forward<Args>(args)...);
        };
        methods_[name] = TPublishedMethod{typeid(Handler), std::move(handler)};
    }

    using FieldSetter = std::function<void(TComponent*)>;
    const std::map<std::string, FieldSetter>& Fields() const { return fields_; }
    const TPublishedMethod* FindMethod(const std::string& name) const {
        auto it = methods_.find(name);
        return it == methods_.end() ? nullptr : &it->second;
    }

  private:
    TObject* instance_;
    std::map<std::string, FieldSetter> fields_;
    std::map<std::string, TPublishedMethod> methods_;
};

// The reader as the components see it while their properties are set.
class TReader {
  public:
    virtual ~TReader() = default;

    // The published method that an event property names, checked against the
    // event's type F (a std::function).
    template <class F>
    F Event(const TPropValue& value) const {
        const std::string& name = value.AsIdent();
        const TPublishedMethod* method = FindMethod(name);
        if (!method) throw EReadError("Method '" + name + "' not found");
        if (method->type != std::type_index(typeid(F))) {
            throw EReadError("Method '" + name + "' does not fit this event");
        }
        return std::any_cast<F>(method->handler);
    }

    // Calls apply with the named component once the whole description is read;
    // a name that matches no component is a load error.
    virtual void Fixup(const TPropValue& value, std::function<void(TComponent*)> apply) = 0;

  protected:
    static void BeginLoading(TComponent* component) { component->BeginLoading(); }
    virtual const TPublishedMethod* FindMethod(const std::string& name) const = 0;
};
