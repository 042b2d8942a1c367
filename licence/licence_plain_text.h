// A licence text in RTF as a reader sees it, in plain text: for the places that cannot show RTF,
// such as the agreement of a package manager's manifest.
#pragma once

#include <string>
#include <string_view>

namespace quil::licence {

// The visible text of an RTF document: paragraphs, lines and page breaks as line breaks, tabs,
// the characters of "\uN" (without their stand-ins) and of "\'hh" in the document's code page
// (1252 unless "\ansicpg" names another; 1252 and, for plain ASCII bytes, any other is known),
// and the typographic symbols; without the groups that hold no text (font and colour tables,
// style sheets, document information, pictures, field instructions, "\*" destinations). Lines
// lose their trailing blanks, the text its leading and trailing empty lines. A "\'hh" byte of
// another code page is a FormatError naming it.
std::u16string licencePlainText(std::u16string_view rtf);

}  // namespace quil::licence
