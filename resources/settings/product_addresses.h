// Addresses fixed by this build of the product: its support page (the texts of the
// settings resource refer to it as "$(supportPage)") and the domain its browser plug-in is
// registered under.
#pragma once

namespace quil {

inline constexpr char16_t kSupportPageAddress[] = u"https://support.quillavon.example/install";
inline constexpr char16_t kPluginVendorDomain[] = u"quillavon.example";

}  // namespace quil
