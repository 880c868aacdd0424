// Reads a workbook back with an independent reader (python3-xlrd): the first
// sheet's rows as UTF-8 texts, a non-text cell as "#<type>:<value>"; and checks
// the records of its stream, which that reader partly skips.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct XlsContent {
    bool read = false;              // false: the reader failed (no file, not a workbook)
    std::string shape;              // {"sheets": .., "rows": .., "columns": ..}
    std::vector<std::string> rows;  // one JSON list per row
};

// Runs a script of tests/support on path: its output, and whether it ended well.
inline bool RunXlsScript(const char* script, const std::string& path, std::string& out) {
    std::string command = std::string("/usr/bin/python3 '") + VESKAL_SOURCE_DIR +
                          "/tests/support/" + script + "' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return pclose(pipe) == 0;
}

inline XlsContent ReadXls(const std::string& path) {
    XlsContent content;
    std::string out;
    content.read = RunXlsScript("xls_cells.py", path, out);
    std::size_t start = 0;
    bool first = true;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (first) {
            content.shape = line;
        } else {
            content.rows.push_back(line);
        }
        first = false;
        start = end + 1;
    }
    return content;
}

// The record structure of the workbook's stream as xls_records.py checks it:
// faults empty and the counts filled in when it holds together.
struct XlsRecords {
    std::string faults;
    long strings = -1, continues = -1, buckets = -1, cells = -1;
};

inline XlsRecords CheckXlsRecords(const std::string& path) {
    XlsRecords records;
    std::string out;
    if (!RunXlsScript("xls_records.py", path, out) ||
        std::sscanf(out.c_str(), "sst=%ld continue=%ld buckets=%ld cells=%ld", &records.strings,
                    &records.continues, &records.buckets, &records.cells) != 4) {
        records.faults = out.empty() ? "the check did not run" : out;
    }
    return records;
}

// A JSON list of texts as json.dumps(..., ensure_ascii=False) writes it, for
// texts without quotes, backslashes or control characters.
inline std::string JsonRow(const std::vector<std::string>& cells) {
    std::string out = "[";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + cells[i] + "\"";
    }
    return out + "]";
}
