/*
 * Holds a value in a std::variant whose alternatives follow the order of VarType, so Type is just
 * the index. Conversions follow variant rules: Empty gives zero, false or empty text, and Boolean
 * true is -1. Texts are read as numbers after trimming, while Null and object references convert
 * to nothing and raise EVariantError instead. Exec, Get and Set forward to the referenced object's
 * Invoke with the matching kind, and Set appends the value after any indexes.
 */
#include "ole/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ole/OleObject.h"
#include "rtl/SysUtils.h"

namespace {

[[noreturn]] void CannotConvert(VarType from, VarType to) {
    // The message names both types as VarTypeName spells them, e.g. "(String) into type
    // (Integer)".
    throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)",
                               {AnsiString(VarTypeName(from)), AnsiString(VarTypeName(to))}));
}

// Compares without regard to case by upper-casing both sides.
bool IEquals(const AnsiString& a, const char* b) { return UpperCase(a) == UpperCase(b); }

// A text as a number: a whole number, or else a decimal fraction.
bool ParseNumber(const AnsiString& text, double& out, bool& whole, std::int64_t& integer) {
    // An integer is tried first so that whole texts keep their exact value, while out holds the
    // nearest double. For example "9007199254740993" stays exact in integer even though the double
    // cannot hold it.
    AnsiString t = Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // One leading plus is skipped because from_chars accepts only a minus sign.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, integer);
    // Requiring first != last rejects empty text and a lone "+". "1.5" fails this pass because end
    // stops at the dot, and a twenty-digit integer fails it as out of range; both are then read as
    // doubles.
    if (ec == std::errc() && end == last && first != last) {
        whole = true;
        out = static_cast<double>(integer);
        return true;
    }
    auto [dend, dec] = std::from_chars(first, last, out);
    whole = false;
    // whole is false here, so callers round or range-check out and ignore integer.
    return dec == std::errc() && dend == last && first != last;
}

std::int64_t ToInt64(const Variant& v, VarType target, std::int64_t min, std::int64_t max) {
    double d = 0;
    switch (v.Type()) {
        case VarType::Empty:
            return 0;
        case VarType::Integer:
        case VarType::Int64: {
            std::int64_t i = v.AsInt64();
            // Narrowing is checked, not wrapped: an Int64 of 3000000000 converted to Integer
            // raises the conversion error.
            if (i < min || i > max) CannotConvert(v.Type(), target);
            return i;
        }
        case VarType::Boolean:
            // Boolean true converts to -1, as variants do.
            return v.AsBoolean() ? -1 : 0;
        case VarType::Double:
            d = v.AsDouble();
            break;
        case VarType::String:
        case VarType::WideString: {
            bool whole = false;
            std::int64_t i = 0;
            if (!ParseNumber(v.AsString(), d, whole, i)) CannotConvert(v.Type(), target);
            // A whole text is range-checked exactly, without going through a double.
            if (whole) {
                if (i < min || i > max) CannotConvert(v.Type(), target);
                return i;
            }
            break;
        }
        default:
            CannotConvert(v.Type(), target);
    }
    // Fractions round half to even, as variant conversions do.
    double r = std::nearbyint(d);
    // Written as a negation so that a NaN, which fails every comparison, is rejected as well.
    if (!(r >= static_cast<double>(min) && r <= static_cast<double>(max))) {
        CannotConvert(v.Type(), target);
    }
    return static_cast<std::int64_t>(r);
}

}  // namespace

// WideString appears as "OleStr", the name the conversion messages show.
const char* VarTypeName(VarType type) {
    switch (type) {
        case VarType::Empty:
            return "Empty";
        case VarType::Null:
            return "Null";
        case VarType::Integer:
            return "Integer";
        case VarType::Int64:
            return "Int64";
        case VarType::Double:
            return "Double";
        case VarType::Boolean:
            return "Boolean";
        case VarType::String:
            return "String";
        case VarType::WideString:
            return "OleStr";
        case VarType::Dispatch:
            return "Dispatch";
    }
    return "Unknown";
}

Variant Variant::Null() {
    Variant v;
    v.value_ = NullTag{};
    return v;
}

// Relies on the alternatives of value_ being declared in the order of VarType's enumerators.
VarType Variant::Type() const { return static_cast<VarType>(value_.index()); }

AnsiString Variant::AsString() const {
    switch (Type()) {
        case VarType::Empty:
            return {};
        case VarType::Integer:
            return IntToStr(std::get<std::int32_t>(value_));
        case VarType::Int64:
            return IntToStr(std::get<std::int64_t>(value_));
        case VarType::Double: {
            char buffer[32];
            // Fifteen significant digits print 0.1 as "0.1" rather than its binary expansion, and
            // 1e20 as "1e+20".
            std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(value_));
            return buffer;
        }
        case VarType::Boolean:
            return std::get<bool>(value_) ? "True" : "False";
        case VarType::String:
            return std::get<AnsiString>(value_);
        case VarType::WideString:
            // Wide text is narrowed to the cp936 code page.
            return cp936::FromUtf16(std::get<std::u16string>(value_));
        default:
            CannotConvert(Type(), VarType::String);
    }
}

std::u16string Variant::AsWideString() const {
    if (Type() == VarType::WideString) return std::get<std::u16string>(value_);
    if (Type() == VarType::Null || Type() == VarType::Dispatch) {
        CannotConvert(Type(), VarType::WideString);
    }
    // Every other convertible type goes through its narrow text, so Integer 42 becomes u"42".
    return cp936::ToUtf16(AsString());
}

const std::u16string& Variant::WideStringRef() const {
    // Only a WideString variant qualifies; any other type raises the error even if it could be
    // converted.
    if (Type() != VarType::WideString) CannotConvert(Type(), VarType::WideString);
    return std::get<std::u16string>(value_);
}

std::int32_t Variant::AsInteger() const {
    // Fast path for the common cell index, skipping the general conversion.
    if (Type() == VarType::Integer) return std::get<std::int32_t>(value_);
    return static_cast<std::int32_t>(ToInt64(*this, VarType::Integer,
                                             std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Variant::AsInt64() const {
    if (Type() == VarType::Integer) return std::get<std::int32_t>(value_);
    if (Type() == VarType::Int64) return std::get<std::int64_t>(value_);
    return ToInt64(*this, VarType::Int64, std::numeric_limits<std::int64_t>::min(),
                   std::numeric_limits<std::int64_t>::max());
}

double Variant::AsDouble() const {
    switch (Type()) {
        case VarType::Empty:
            return 0;
        case VarType::Integer:
        case VarType::Int64:
            // AsInt64 returns the stored integer directly, so no recursion back into this switch
            // happens.
            return static_cast<double>(AsInt64());
        case VarType::Double:
            return std::get<double>(value_);
        case VarType::Boolean:
            return std::get<bool>(value_) ? -1 : 0;
        case VarType::String:
        case VarType::WideString: {
            double d = 0;
            bool whole = false;
            std::int64_t i = 0;
            // "12" gives 12.0; whole is ignored because out already holds the value.
            if (!ParseNumber(AsString(), d, whole, i)) CannotConvert(Type(), VarType::Double);
            return d;
        }
        default:
            CannotConvert(Type(), VarType::Double);
    }
}

bool Variant::AsBoolean() const {
    switch (Type()) {
        case VarType::Empty:
            return false;
        case VarType::Boolean:
            return std::get<bool>(value_);
        case VarType::String:
        case VarType::WideString: {
            AnsiString s = Trim(AsString());
            // "true" or "FALSE" in any case after trimming give the boolean; any other text must
            // be a number, so "0" is false, "2.5" is true and "yes" raises the error.
            if (IEquals(s, "TRUE")) return true;
            if (IEquals(s, "FALSE")) return false;
            double d = 0;
            bool whole = false;
            std::int64_t i = 0;
            if (!ParseNumber(s, d, whole, i)) CannotConvert(Type(), VarType::Boolean);
            return d != 0;
        }
        case VarType::Integer:
        case VarType::Int64:
        case VarType::Double:
            return AsDouble() != 0;
        default:
            CannotConvert(Type(), VarType::Boolean);
    }
}

std::shared_ptr<OleObject> Variant::AsObject() const {
    // A Dispatch variant built from a null pointer passes here and returns null.
    if (Type() != VarType::Dispatch) CannotConvert(Type(), VarType::Dispatch);
    return std::get<std::shared_ptr<OleObject>>(value_);
}

OleObject& Variant::Target() const {
    auto* p = std::get_if<std::shared_ptr<OleObject>>(&value_);
    // A Dispatch variant that holds a null pointer fails here as well as any non-object type.
    if (!p || !*p) throw EVariantError("Invalid variant operation");
    return **p;
}

Variant Variant::Exec(const AnsiString& member, const std::vector<Variant>& args) const {
    return Target().Invoke(member, InvokeKind::Method, args);
}

Variant Variant::Get(const AnsiString& member, const std::vector<Variant>& args) const {
    return Target().Invoke(member, InvokeKind::PropertyGet, args);
}

void Variant::Set(const AnsiString& member, Variant value) const {
    // Delegates with no indexes, so the value is the only argument.
    Set(member, {}, std::move(value));
}

void Variant::Set(const AnsiString& member, std::vector<Variant> args, Variant value) const {
    // The value goes last, after the indexes, which is the order setters expect.
    args.push_back(std::move(value));
    Target().Invoke(member, InvokeKind::PropertyPut, args);
}

namespace {

// Argument lists kept on each thread for the next put, so that a put per cell
// allocates none; a put made from inside a put takes a list of its own.
thread_local std::vector<std::vector<Variant>> spare_args;

}  // namespace

void Variant::Set(const AnsiString& member, std::initializer_list<Variant> args,
                  Variant value) const {
    // Reserving four caps the pool at four lists per thread, because a list is returned only while
    // size is below capacity, so the pool itself never reallocates.
    if (spare_args.capacity() == 0) spare_args.reserve(4);
    std::vector<Variant> all;
    // A put nested inside a put finds the outer call's list already taken and starts with a fresh
    // vector.
    if (!spare_args.empty()) {
        all = std::move(spare_args.back());
        spare_args.pop_back();
    }
    struct GiveBack {
        std::vector<Variant>& all;
        // Runs on the way out even when Invoke throws. Clearing keeps the vector's capacity, so
        // the next put on this thread reuses its allocation.
        ~GiveBack() {
            all.clear();
            if (spare_args.size() < spare_args.capacity()) spare_args.push_back(std::move(all));
        }
    } give_back{all};
    // Assigning into the reused capacity allocates nothing once the list has held as many
    // arguments before.
    all.assign(args.begin(), args.end());
    all.push_back(std::move(value));
    Target().Invoke(member, InvokeKind::PropertyPut, all);
}
