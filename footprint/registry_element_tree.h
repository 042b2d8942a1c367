// An XmlElement stored as a tree of registry keys. One key holds one element: each attribute is
// a REG_SZ value named after it, each child a subkey named by its position (at least two digits),
// a space and its name ("00 file", "01 file", "123 x"). The element's own name and its text are
// not stored. Values and subkeys not of this form are other data: reading ignores them and
// writing leaves them alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "payload/install_journal.h"
#include "support/xml_element.h"
#include "win/registry_key.h"

namespace quil::footprint {

// True for a subkey name of an element child: at least two characters before the first space,
// a non-negative number before it and a valid XML name after it.
bool isOrderedSubKeyName(std::u16string_view name);

// The names of the key's element children, in enumeration order.
std::vector<std::u16string> orderedSubKeys(const win::RegistryKey& key);

// The name under which the child at `position` is stored.
std::u16string elementSubKeyName(std::size_t position, std::u16string_view childName);

// Reads the element stored in `key` (opened with kKeyReadTree) and calls it `elementName`. A
// value that is not REG_SZ (whatever its name) raises IoError "A registry entry did not have
// string type".
XmlElementPtr readElementTree(const win::RegistryKey& key, std::u16string_view elementName);

// Makes `key` (opened with kKeyWriteTree) hold exactly `element`: attributes that are gone are
// deleted, children that are gone are deleted with their subtrees. Every change is one of the
// key's journal; a failure leaves what was written so far, for the journal to undo.
void writeElementTree(const payload::JournaledKey& key, const XmlElement& element);

// Removes the child key `subKeyName` of an element tree with its element descendants, each
// deletion a change of the journal; does nothing when the name is not of the ordered form.
void deleteElementSubtree(const payload::JournaledKey& parent, std::u16string_view subKeyName);

}  // namespace quil::footprint
