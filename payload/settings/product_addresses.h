// Addresses fixed by this build of the product: its support page, which the texts of the
// settings resource refer to as "$(supportPage)".
#pragma once

namespace quil::payload::settings {

inline constexpr char16_t kSupportPageAddress[] = u"https://support.quillavon.example/install";

}  // namespace quil::payload::settings
