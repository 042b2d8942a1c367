// The address of the product's support page, which a build's settings carry in the text that
// sends the user to a standard installer ("InstallStandard").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "payload/settings/localized_message.h"

namespace quil::payload::settings {

// The first "http://" or "https://" address in `text` (the scheme in any case), up to the first
// character that no address holds (a space, a letter of another script) and without the
// punctuation that ends a sentence around it (".", ",", ";", ":", "!", "?", "'", ")", "]").
// None when the text holds no such address with a host; no other scheme is taken, so that what
// Windows and package managers show as a link never opens anything but a web page.
std::optional<std::u16string> webAddressIn(std::u16string_view text);

// The support page of a language's texts: the address in its "InstallStandard" text.
std::optional<std::u16string> supportPageAddress(const TextTable& texts);

}  // namespace quil::payload::settings
