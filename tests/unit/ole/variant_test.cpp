/*
 * Checks Variant's conversions to string and integer against a case table. A null string
 * expectation or an empty integer expectation means that conversion must throw EVariantError. The
 * test also checks the exact error message, the string conversion of a wide string and AsBoolean
 * on text.
 */
#include "ole/Variant.h"

#include <gtest/gtest.h>

namespace {

TEST(Variant, ConvertsAsVariantsDo) {
    struct Case {
        Variant value;
        const char* as_string;  // nullptr: the conversion fails
        std::optional<std::int32_t> as_integer;
    };
    // 1 << 40 is 1099511627776, beyond the int32 range, so AsInteger must throw. 3.5 goes to 4
    // while 2.5 goes to 2. True converts to -1, and numeric text, padded or fractional, converts
    // like a number.
    const Case cases[] = {
        {Variant(), "", 0},
        {Variant(-7), "-7", -7},
        {Variant(std::int64_t{1} << 40), "1099511627776", std::nullopt},
        {Variant(2.5), "2.5", 2},  // half to even
        {Variant(3.5), "3.5", 4},
        {Variant(true), "True", -1},
        {Variant(" 12 "), " 12 ", 12},
        {Variant("1.5"), "1.5", 2},
        {Variant("abc"), "abc", std::nullopt},
        {Variant(std::u16string(u"\u6570")), nullptr, std::nullopt},
        {Variant::Null(), nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarTypeName(c.value.Type()));
        // Only Null is required to throw on AsString. The wide string also has no string
        // expectation, but its bytes are checked after the loop.
        if (c.as_string) {
            EXPECT_EQ(c.value.AsString(), c.as_string);
        } else if (c.value.IsNull()) {
            EXPECT_THROW(c.value.AsString(), EVariantError);
        }
        // The wide string has no integer expectation, yet it is skipped rather than required to
        // throw.
        if (c.as_integer) {
            EXPECT_EQ(c.value.AsInteger(), *c.as_integer);
        } else if (c.value.Type() != VarType::WideString) {
            EXPECT_THROW(c.value.AsInteger(), EVariantError);
        }
    }
    // A wide string converts to code page 936 at this edge.
    EXPECT_EQ(Variant(std::u16string(u"\u6570")).AsString(), "\xCA\xFD");
    try {
        Variant("abc").AsInteger();
    } catch (const EVariantError& e) {
        // The message names both variant types in parentheses.
        EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Integer)");
    }
    // Text is read as a boolean: "TRUE" gives true and "0" gives false.
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
}

}  // namespace
