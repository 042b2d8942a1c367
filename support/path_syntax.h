// The syntax of Windows path texts: splitting a text into its prefix and normalised components,
// writing them back, and whether a name can stand as one component. Case is left alone here; the
// file layer upper-cases drive letters.
#pragma once

#include <optional>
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

// True for a name that stands for one file in the folder it is resolved in, the same file on
// every Windows: not empty, not "." or "..", at most 255 characters, without a folder part,
// drive or stream ("\", "/", ":"), without control characters or the characters Windows refuses
// in names (< > " | ? *), not ending in a dot or a space, and no device name (CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9, CLOCK$, CONIN$, CONOUT$), with any extension.
bool isPlainFileName(std::u16string_view name);

// Why `name` is no plain file name, as the rest of a sentence that starts with the name ("holds
// \"*\", which Windows refuses in names"); none when it is one.
std::optional<std::u16string> fileNameFault(std::u16string_view name);

}  // namespace quil
