/*
 * Exercises the runtime helpers: cp936 conversion of literals and text to and from UTF-8 and
 * UTF-16, Format, Trim and case folding, StrToInt, and the file, folder, environment and
 * program-name helpers. The _a literal turns source text into cp936 bytes, which the tests compare
 * with byte strings. Bad input in conversions is replaced, never thrown, while Format and StrToInt
 * throw EConvertError with fixed messages. Case folding changes single-byte letters only and
 * leaves every double-byte character whole.
 */
#include <gtest/gtest.h>

#include "rtl/SysUtils.h"

TEST(Cp936, LiteralsBecomeGbkBytes) {
    // Four characters of two bytes each give 8.
    EXPECT_EQ("数据表："_a.size(), 8u);
    // One byte for the space plus four two-byte characters makes 9 bytes.
    EXPECT_EQ(" 数据可写"_a, "\x20\xCA\xFD\xBE\xDD\xBF\xC9\xD0\xB4");
    EXPECT_EQ("　"_a, "\xA1\xA1");                     // U+3000
    EXPECT_EQ(cp936::ToUtf8("\x80"), "\xE2\x82\xAC");  // 0x80 is the euro sign
}

TEST(Cp936, BadInputIsSubstitutedNeverThrown) {
    // Decoding puts U+FFFD, whose UTF-8 form is EF BF BD, in place of a byte that does not decode.
    EXPECT_EQ(cp936::ToUtf8("a\xB1"), "a\xEF\xBF\xBD");  // lead byte cut at the end
    EXPECT_EQ(cp936::ToUtf8("\xFF"
                            "b"),
              "\xEF\xBF\xBD"
              "b");                                           // 0xFF is no character
    // Encoding the other way puts a single '?' in place of a character that cannot be encoded.
    EXPECT_EQ(cp936::FromUtf8("x\xF0\xA0\x80\x80y"), "x?y");  // U+20000 lies outside GBK
    // The surrogate pair of U+20000 yields one '?', not two.
    EXPECT_EQ(cp936::FromUtf16(u"\U00020000z"), "?z");
    EXPECT_EQ(cp936::ToUtf16("数据"_a), u"数据");
    EXPECT_EQ(cp936::FromUtf8("\xC3"), "?");  // cut UTF-8 sequence
}

TEST(Format, FillsTextsAndNumbersInOrder) {
    // Arguments are taken in order, and %% gives a single %.
    EXPECT_EQ(Format("DSN=%s;N=%d;100%%", {AnsiString("a"), std::int64_t{-7}}), "DSN=a;N=-7;100%");
    EXPECT_EQ(Format("%s", {AnsiString()}), "");
}

TEST(Format, DirectiveWithoutFittingArgumentFails) {
    // None of these can be filled by a single string: there is a second %s, a number directive, or
    // a % cut off at the end.
    for (const char* format : {"%s %s", "%d", "%x", "tail %"}) {
        try {
            Format(format, {AnsiString("a")});
            FAIL() << format;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(),
                      "Format '" + AnsiString(format) + "' invalid or incompatible with argument");
        }
    }
}

TEST(Strings, TrimUpperCaseIntToStr) {
    // Trim drops every byte up to and including space from both ends, control bytes among them,
    // and keeps inner spaces.
    EXPECT_EQ(Trim(" \t\x01 a b\r\n "), "a b");
    EXPECT_EQ(Trim("\x1F\x20"), "");
    EXPECT_EQ(UpperCase("ab" + "数"_a + "z"), "AB" + "数"_a + "Z");
    EXPECT_EQ(IntToStr(12), "12");
    // The int32 minimum, passed as a 64-bit value, keeps its sign.
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
}

TEST(Strings, CaseFoldingChangesSingleByteLettersOnly) {
    struct Case {
        std::string text, upper, lower;
    } cases[] = {
        {"abcXYZ09@[`{", "ABCXYZ09@[`{", "abcxyz09@[`{"},
        {"\xB1\x61", "\xB1\x61", "\xB1\x61"},  // a trail byte that looks like a letter
        {"\xB1\x41", "\xB1\x41", "\xB1\x41"},
        // A letter after an escape is a literal of its own, or it joins the escape.
        // clang-format off
        {"a\xB1" "ab", "A\xB1" "aB", "a\xB1" "ab"},
        {"\xB1\xB1\x61", "\xB1\xB1\x41", "\xB1\xB1\x61"},  // the second B1 is the trail
        {"\x80" "a\xFF" "b", "\x80" "A\xFF" "B", "\x80" "a\xFF" "b"},  // no lead bytes
        // clang-format on
        {"Xy\xB1", "XY\xB1", "xy\xB1"},  // a lone lead byte at the end
        {"\xB1" + std::string(1, '\0') + "a", "\xB1" + std::string(1, '\0') + "A",
         "\xB1" + std::string(1, '\0') + "a"},
    };
    // Per these cases, a lead byte takes the next byte as its trail and that trail is never
    // folded; in "a\xB1ab" the first 'a' after B1 is the trail and only 'b' is free. 0x80 and 0xFF
    // are not lead bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
        EXPECT_EQ(LowerCase(c.text), c.lower) << c.text;
    }
    // Every lead byte with every trail byte in the letter ranges stays as it is.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0x7A; ++trail) {
            if (trail > 0x5A && trail < 0x61) continue;
            const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(UpperCase(pair), pair) << std::hex << lead << trail;
            ASSERT_EQ(LowerCase(pair), pair) << std::hex << lead << trail;
        }
    }
}

TEST(StrToInt, AcceptsDecimalAndHexForms) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"500", 500},
        {" 500", 500},
        {"+500", 500},
        {"$1F4", 500},
        {"x1f4", 500},
        {"0X1F4", 500},
        {"-1", -1},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"-$1", -1},
        {"0", 0},
    };
    // Accepted forms: one leading space, a + sign, $, x or 0X as hex prefix, and a sign before $.
    // $FFFFFFFF is taken as a 32-bit pattern and gives -1.
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesEverythingElse) {
    // Rejected: a trailing space, a leading tab, values past the int32 range, hex past 32 bits,
    // bare prefixes and two signs.
    for (const char* text : {"", " ", "12 ", "1a", "2147483648", "-2147483649", "$100000000", "$",
                             "0x", "+-1", "\t1", "abc"}) {
        try {
            StrToInt(text);
            FAIL() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + AnsiString(text) + "' is not a valid integer value");
        }
    }
}

TEST(Files, PathsFoldersAndEnvironment) {
    // The folder part keeps its trailing slash, and a bare name gives an empty string.
    EXPECT_EQ(ExtractFilePath("/opt/app/Veskal"), "/opt/app/");
    EXPECT_EQ(ExtractFilePath("Veskal"), "");
    char dir_template[] = "/tmp/rtl_testXXXXXX";
    AnsiString dir = mkdtemp(dir_template);
    EXPECT_FALSE(FileExists(dir));  // a folder is no file
    EXPECT_TRUE(DirectoryExists(dir));
    // A missing folder makes SetCurrentDir return false, not throw.
    EXPECT_FALSE(SetCurrentDir(dir + "/missing"));
    ASSERT_TRUE(SetCurrentDir(dir));
    // A relative name is resolved against the folder just made current.
    EXPECT_EQ(ExpandFileName("x.ora"), dir + "/x.ora");
    // The variable holds UTF-8, and GetEnvironmentVariable returns it as cp936, the same as "数"_a.
    setenv("RTL_TEST_VALUE", "\xE6\x95\xB0", 1);
    EXPECT_EQ(GetEnvironmentVariable("RTL_TEST_VALUE"), "数"_a);
    unsetenv("RTL_TEST_VALUE");
    EXPECT_EQ(GetEnvironmentVariable("RTL_TEST_VALUE"), "");
    // The program name is the running test binary's.
    EXPECT_NE(ProgramFileName().find("rtl_test"), AnsiString::npos);
    SetProgramFileNameForTesting("/x/y/Veskal");
    EXPECT_EQ(ProgramFileName(), "/x/y/Veskal");
    SetProgramFileNameForTesting("");
}
