// How Windows compares file names without regard to case: its file systems fold each UTF-16
// unit of a name to its simple upper case (no unit turns into two, nothing depends on the
// user's language), so two names are one file when their folded forms are equal.
#pragma once

#include <string>
#include <string_view>

namespace quil {

// The simple upper case of one UTF-16 unit (Unicode's mapping within the Basic Multilingual
// Plane); a unit without one, and every surrogate, stays as it is.
char16_t fileNameUpperCase(char16_t unit);

// The folded form of a name: equal for two names exactly when Windows takes them for one file.
std::u16string fileNameKey(std::u16string_view name);

// The order of the folded forms, without making them: negative, 0 (one file) or positive.
int fileNameCompare(std::u16string_view a, std::u16string_view b);

}  // namespace quil
