// The registry data of one installation under the per-user root: the product record (an element
// tree remembering where and how the product was installed), the product key holding it, and
// the autostart value named after the product, which the installer only removes. Every name
// ends with the build's environment name (empty for the release build).
#pragma once

#include <string>
#include <string_view>

#include "payload/install_journal.h"
#include "support/xml_element.h"
#include "win/registry_key.h"

namespace quil::footprint {

// "Quillavon Streaming Services" + environment name.
std::u16string productName(std::u16string_view environmentName);
// "Software\Quillavon\" + product name.
std::u16string productKeyPath(std::u16string_view environmentName);
// The record key written and read first: product key path + "\Demo Version".
std::u16string productRecordKeyPath(std::u16string_view environmentName);
// The record key read when the first is missing: product key path + "\Beta Version".
std::u16string fallbackRecordKeyPath(std::u16string_view environmentName);

inline constexpr std::u16string_view kAutostartKeyPath =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The element name under which a record is read back.
inline constexpr std::u16string_view kProductRecordElementName = u"e";

// Stores `element` as the record ("Demo Version"), every change one of `journal`. Failures are
// raised; what was written until then is in the journal.
void writeProductRecord(std::u16string_view environmentName, HKEY root, const XmlElement& element,
                        payload::InstallJournal& journal);

// The record of a previous installation, from "Demo Version" or, when that key is missing or
// cannot be opened, "Beta Version"; null when neither key is there (a first installation), which
// raises nothing. Raises any other failure of the second try or of reading; callers take a
// failure as "no record".
XmlElementPtr readProductRecord(std::u16string_view environmentName, const win::RegistryKey& root);

// Deletes the product key with every record below it. Failures are raised.
void removeProductKey(std::u16string_view environmentName, const win::RegistryKey& root);

// Deletes the autostart value of HKEY_CURRENT_USER named after the product. An I/O failure (a
// missing value too) is logged as a marked WARNING and the call returns normally.
void removeAutostart(std::u16string_view environmentName);

}  // namespace quil::footprint
