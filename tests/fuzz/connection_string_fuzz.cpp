// Connection strings: parsing never crashes, and a value escaped for either
// dialect parses back to itself without adding or changing any other pair.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/ConnectionString.h"

namespace {

void Parse(const std::string& text) {
    try {
        db::ConnectionString::ParseOleDb(text);
    } catch (const EProviderError&) {
    }
    try {
        db::ConnectionString::ParseOdbc(text);
    } catch (const EProviderError&) {
    }
}

// A lone lead byte at the end of a braced value is the one thing escaping
// cannot carry (it becomes "?"); everything else must come back exactly.
std::string ExpectedOdbc(const std::string& value) {
    std::string braced = db::BraceOdbcValue(value);
    if (braced.size() >= 2 && braced.front() == '{' && !value.empty() &&
        braced[braced.size() - 2] == '?' && value.back() != '?')
        return value.substr(0, value.size() - 1) + "?";
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Parse(input);

    const std::string& value = input;
    const std::string ole =
        "Provider=MSDASQL.1;Password=" + db::QuoteOleDbValue(value) +
        ";Mode=Read;Extended Properties=\"DSN=tx;PWD=" + db::OdbcValueInOleDbQuotes(value) +
        ";SERVER=tx;\"";
    auto parsed = db::ConnectionString::ParseOleDb(ole);
    if (parsed.Pairs().size() != 4 || parsed.Value("Password") != value ||
        parsed.Value("Mode") != "Read")
        std::abort();
    auto odbc = db::ConnectionString::ParseOdbc(parsed.Value("Extended Properties"));
    if (odbc.Pairs().size() != 3 || odbc.Value("DSN") != "tx" || odbc.Value("SERVER") != "tx" ||
        odbc.Value("PWD") != ExpectedOdbc(value))
        std::abort();
    return 0;
}
