// The syntax of form descriptions, turned into a tree of objects with their
// properties in order. Used by the form reader.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/Streaming.h"

namespace vcl {

struct FormNode {
    std::string name;
    std::string class_name;
    int line = 0;
    std::vector<std::pair<std::string, TPropValue>> properties;
    std::vector<FormNode> children;
};

// Raises EReadError "Line <n>: <problem>" on a syntax error.
FormNode ParseFormDescription(std::string_view text);

}  // namespace vcl
