// The system's version text and summary as the log header prints them.
#pragma once

#include <string>

namespace quil {

std::u16string systemVersionText();
std::u16string systemSummaryText();

}  // namespace quil
