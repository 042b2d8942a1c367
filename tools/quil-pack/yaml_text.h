// The few YAML forms the manifests need: scalars always written as double-quoted strings (so that
// no text is read as a number, a boolean or YAML syntax) or as plain integers, in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quil {

// `text` as a double-quoted YAML scalar: "\\", "\"", the line breaks and every control,
// line-separator or byte-order character escaped; a lone surrogate becomes "\uFFFD".
std::string yamlQuoted(std::u16string_view text);

}  // namespace quil
