// Reads a workbook back with an independent reader (python3-xlrd): the first
// sheet's rows as UTF-8 texts, a non-text cell as "#<type>:<value>".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct XlsContent {
    bool read = false;              // false: the reader failed (no file, not a workbook)
    std::string shape;              // {"sheets": .., "rows": .., "columns": ..}
    std::vector<std::string> rows;  // one JSON list per row
};

inline XlsContent ReadXls(const std::string& path) {
    XlsContent content;
    std::string command = std::string("/usr/bin/python3 '") + VESKAL_SOURCE_DIR +
                          "/tests/support/xls_cells.py' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return content;
    std::string out;
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    content.read = pclose(pipe) == 0;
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
