// The net service names file (tnsnames.ora) as the Oracle client reads it:
// entries "alias[, alias...] = (NAME = value | (...)...)", comments from "#",
// several addresses; resolving an alias to host, port and SID.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "rtl/AnsiString.h"

namespace db::tns {

// One parameter: NAME = value, or NAME = (child)(child)...
struct Parameter {
    AnsiString name;
    AnsiString value;
    std::vector<Parameter> children;
};

struct Entry {
    std::vector<AnsiString> aliases;
    Parameter description;  // the parameter list that follows "="
};

// Parses what it can: a damaged entry is skipped up to the next line that
// begins with a name in its first column, as the client does.
std::vector<Entry> Parse(std::string_view text);

struct Target {
    AnsiString host;
    int port = 0;
    AnsiString database;  // SID, or SERVICE_NAME when the entry has no SID
};

// Resolves a net service name (case-insensitively). Raises EProviderError
// with the client's ORA- error: 12154 for an unknown name, 12533 for an
// entry without a usable TCP address, 12504 for one without SID/SERVICE_NAME.
Target Resolve(const std::vector<Entry>& entries, std::string_view service_name);

}  // namespace db::tns
