/*
 * Tests the connection-string parser in its OLE DB and ODBC dialects, and the helpers that quote a
 * value so it parses back unchanged. ParseOleDb and ParseOdbc turn a text into pairs, which Find
 * and Value look up by key without regard to ASCII case. Table cases run each text against one
 * key, and nullopt marks a key that must be absent.
 */
#include <gtest/gtest.h>

#include "db/ConnectionString.h"

namespace {

using db::ConnectionString;

struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> value;  // nullopt: key absent
};

// In OLE DB, keys and unquoted values are trimmed. A value may be in double or single quotes,
// where a doubled quote stands for one and padding is kept. A doubled "=" in a key stands for one
// "=", and empty segments between semicolons are skipped.
TEST(ConnectionString, OleDbPairs) {
    const Case cases[] = {
        {"Provider=MSDASQL.1;Password=x;", "provider", "MSDASQL.1"},
        {"Provider=MSDASQL.1;Password=x;", "PASSWORD", "x"},
        {"  User ID =  scott  ;", "user id", "scott"},
        {"Password=;User ID=a", "Password", ""},
        {"Password=;User ID=a", "user id", "a"},
        {"Extended Properties=\"DSN=tx;UID=u;PWD=p;SERVER=tx;\";Mode=Read", "Extended Properties",
         "DSN=tx;UID=u;PWD=p;SERVER=tx;"},
        {"Extended Properties=\"DSN=tx;UID=u;PWD=p;SERVER=tx;\";Mode=Read", "mode", "Read"},
        {"Password=\"a\"\"b;c\"", "password", "a\"b;c"},
        {"Password='it''s'", "password", "it's"},
        {"Password='say \"hi\"'", "password", "say \"hi\""},
        {"Password=\"  padded  \"  ;x=1", "password", "  padded  "},
        {"Mode=Read;Mode=ReadWrite", "mode", "ReadWrite"},  // the last one counts
        {"a==b=1", "a=b", "1"},
        {";;Provider=X;;", "provider", "X"},
        {"Provider=X", "Data Source", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectionString::ParseOleDb(c.text).Find(c.key), c.value);
    }
}

// In ODBC, braces quote a value and "}}" inside them is one brace, while spaces outside the braces
// are dropped. Here the first of two equal keys wins, the opposite of OLE DB.
TEST(ConnectionString, OdbcPairs) {
    const Case cases[] = {
        {"DSN=tx52744;UID=scott;PWD=tiger;SERVER=tx52744;", "dsn", "tx52744"},
        {"DSN=tx52744;UID=scott;PWD=tiger;SERVER=tx52744;", "Server", "tx52744"},
        {"PWD={a;b}};c};UID=u", "PWD", "a;b};c"},
        {"PWD={a;b}};c};UID=u", "uid", "u"},
        {"DRIVER={Microsoft ODBC for Oracle};X=1", "driver", "Microsoft ODBC for Oracle"},
        {"PWD= { padded } ;", "pwd", " padded "},
        {"PWD=\"quoted\"", "pwd", "\"quoted\""},   // quotes are no ODBC quoting
        {"UID=first;UID=second", "uid", "first"},  // the first one counts
        {"PWD={};", "pwd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectionString::ParseOdbc(c.text).Find(c.key), c.value);
    }
}

TEST(ConnectionString, MalformedTextsAreRefused) {
    // The refused texts are an unclosed quote, text after a closing quote, a key without "=", an
    // empty key and a trailing fragment without "=".
    for (const char* text : {"Password=\"open", "Password='a'b", "Provider", "=x", "a=1;junk"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ConnectionString::ParseOleDb(text), EProviderError);
    }
    for (const char* text : {"PWD={open", "PWD={a}b", "PWD={a}}", "DSN"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ConnectionString::ParseOdbc(text), EProviderError);
    }
}

TEST(ConnectionString, BracesInsideChineseCharactersAreNoBraces) {
    // 0x7D ("}") and 0x7B ("{") are trail bytes of GBK characters.
    const std::string with_brace_trail = "\x81\x7D\xB0\x7B";
    auto odbc = ConnectionString::ParseOdbc("PWD={" + with_brace_trail + "};UID=u");
    EXPECT_EQ(odbc.Value("pwd"), with_brace_trail);
    EXPECT_EQ(db::BraceOdbcValue(with_brace_trail), with_brace_trail);
    EXPECT_EQ(db::BraceOdbcValue(with_brace_trail + ";"), "{" + with_brace_trail + ";}");
}

TEST(ConnectionString, EscapingLeavesOrdinaryValuesAlone) {
    for (const char* v : {"", "scott", "tiger123", "tx52744", "127.0.0.1", "a b", "用户"}) {
        SCOPED_TRACE(v);
        // The Chinese text is converted to code-page bytes first, since that is the form the
        // escapers get.
        std::string value = cp936::FromUtf8(v);
        EXPECT_EQ(db::QuoteOleDbValue(value), value);
        EXPECT_EQ(db::BraceOdbcValue(value), value);
    }
    EXPECT_EQ(db::QuoteOleDbValue("a;b"), "\"a;b\"");
    // Every double quote is doubled and the whole value wrapped, so "say "x"" becomes "say ""x"""
    // inside outer quotes.
    EXPECT_EQ(db::QuoteOleDbValue("say \"x\""), "\"say \"\"x\"\"\"");
    EXPECT_EQ(db::BraceOdbcValue("a}b"), "{a}}b}");
    EXPECT_EQ(db::BraceOdbcValue(" lead"), "{ lead}");
    EXPECT_EQ(db::EscapeInDoubleQuotes("PWD={\"};"), "PWD={\"\"};");
}

// What the log-in builds: a password or user name substituted into both
// levels must come back unchanged and must not add or change any other key.
TEST(ConnectionString, SubstitutedValuesCannotChangeTheMeaning) {
    // Each value tries to end its quoting early and slip in a key, or carries a lead byte that
    // could swallow the closing quote or brace.
    const std::string hostile[] = {
        "x;SERVER=evil",
        "x\";Mode=ReadWrite;a=\"",
        "x';Mode=ReadWrite",
        "}};PWD=1;{",
        "{x}",
        " spaced ",
        "a=b",
        "\"",
        "'",
        "tiger",
        "",
        "用户;名"_a,
        "\x81\x7D;DSN=evil",
        "abc\x81",
        "a;b\x81",
    };
    for (const std::string& v : hostile) {
        SCOPED_TRACE(v);
        // OdbcValueInOleDbQuotes prepares the value for both levels: braced for ODBC, then escaped
        // for the outer double quotes around Extended Properties.
        std::string inner = "DSN=tx;UID=" + db::OdbcValueInOleDbQuotes(v) +
                            ";PWD=" + db::OdbcValueInOleDbQuotes(v) + ";SERVER=tx;";
        std::string outer = "Provider=MSDASQL.1;Password=" + db::QuoteOleDbValue(v) +
                            ";Persist Security Info=True;User ID=" + db::QuoteOleDbValue(v) +
                            ";Mode=Read;Extended Properties=\"" + inner + "\"";
        auto ole = ConnectionString::ParseOleDb(outer);
        // There must be exactly six pairs: Provider, Password, Persist Security Info, User ID,
        // Mode and Extended Properties. A seventh would mean the value added a key.
        ASSERT_EQ(ole.Pairs().size(), 6u);
        EXPECT_EQ(ole.Value("Password"), v);
        EXPECT_EQ(ole.Value("User ID"), v);
        EXPECT_EQ(ole.Value("Mode"), "Read");
        auto odbc = ConnectionString::ParseOdbc(ole.Value("Extended Properties"));
        // There must be exactly four inner pairs: DSN, UID, PWD and SERVER.
        ASSERT_EQ(odbc.Pairs().size(), 4u);
        // A lone lead byte at the end cannot survive the braces (see BraceOdbcValue).
        std::string expected = v;
        if (v == "a;b\x81") expected = "a;b?";
        EXPECT_EQ(odbc.Value("UID"), expected);
        EXPECT_EQ(odbc.Value("PWD"), expected);
        EXPECT_EQ(odbc.Value("DSN"), "tx");
        EXPECT_EQ(odbc.Value("SERVER"), "tx");
    }
}

}  // namespace
