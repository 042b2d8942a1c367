// The names of a module's files: every file of a module carries the module identifier (module
// name, version and index joined by "-") and "-" in front of its own name, and the module's
// description is its file "module.xml". The installer's removal finds modules by these names;
// the resource builder orders a payload by them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quil::payload::archive {

// "name-version-index-rest" gives the identifier "name-VERSION-index" (the name lower-cased, the
// version upper-cased, the index a decimal number >= 0); none for a name with fewer than three
// "-" or whose index is no such number.
std::optional<std::u16string> moduleIdentifier(std::u16string_view fileName);

// The file name of the module's description: the identifier followed by "-module.xml".
std::u16string moduleDescriptionName(std::u16string_view identifier);

// True for a module file whose own name is "module.xml", ignoring case.
bool isModuleDescription(std::u16string_view fileName);

}  // namespace quil::payload::archive
