// The syntax of Windows path texts: splitting a text into its prefix and normalised components,
// and writing them back. Case is left alone here; the file layer upper-cases drive letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quil {

struct PathSyntax {
  // "" relative, "\" root of the current drive, "X:" drive-relative, "X:\" drive root, "\\" UNC.
  std::u16string prefix;
  // Never "" or "."; ".." only at the start.
  std::vector<std::u16string> segments;
};

// "/" counts as "\"; a text starting with two backslashes is a UNC path.
PathSyntax parsePathSyntax(std::u16string_view text);

// Adds one component: "" and "." vanish, ".." takes the preceding component away unless there
// is none or it is itself "..".
void appendPathSegment(std::vector<std::u16string>& segments, std::u16string_view segment);

// The prefix followed by the components joined with "\"; "." when both are empty.
std::u16string pathText(std::u16string_view prefix, const std::vector<std::u16string>& segments);

}  // namespace quil
