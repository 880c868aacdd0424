// Variant: the value that automation calls take and give (empty, null,
// numbers, booleans, texts, object references), with late-bound member calls
// on an object reference.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/Exceptions.h"

VESKAL_EXCEPTION_CLASS(EVariantError, Exception);

class OleObject;

enum class VarType { Empty, Null, Integer, Int64, Double, Boolean, String, WideString, Dispatch };

class Variant {
  public:
    Variant() = default;
    Variant(std::int32_t value) : value_(value) {}
    Variant(std::int64_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(bool value) : value_(value) {}
    Variant(AnsiString value) : value_(std::move(value)) {}
    Variant(const char* value) : value_(AnsiString(value)) {}
    Variant(std::u16string value) : value_(std::move(value)) {}
    // Without it a wide literal would become a Boolean.
    Variant(const char16_t* value) : value_(std::u16string(value)) {}
    Variant(std::shared_ptr<OleObject> object) : value_(std::move(object)) {}
    static Variant Null();

    VarType Type() const;
    bool IsEmpty() const { return Type() == VarType::Empty; }
    bool IsNull() const { return Type() == VarType::Null; }

    // Conversions as variants make them; an impossible one raises EVariantError
    // "Could not convert variant of type (X) into type (Y)".
    AnsiString AsString() const;
    std::u16string AsWideString() const;
    // The text of a WideString variant without a copy; EVariantError otherwise.
    const std::u16string& WideStringRef() const;
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    std::shared_ptr<OleObject> AsObject() const;

    // Late-bound calls on the referenced object, member names in any case.
    Variant Exec(const AnsiString& member, const std::vector<Variant>& args = {}) const;
    Variant Get(const AnsiString& member, const std::vector<Variant>& args = {}) const;
    void Set(const AnsiString& member, Variant value) const;
    void Set(const AnsiString& member, std::vector<Variant> args, Variant value) const;
    void Set(const AnsiString& member, std::initializer_list<Variant> args, Variant value) const;

  private:
    struct NullTag {};
    OleObject& Target() const;  // the referenced object, or EVariantError
    std::variant<std::monostate, NullTag, std::int32_t, std::int64_t, double, bool, AnsiString,
                 std::u16string, std::shared_ptr<OleObject>>
        value_;
};

// The name of a variant type as conversion errors show it ("Integer", "String").
const char* VarTypeName(VarType type);
