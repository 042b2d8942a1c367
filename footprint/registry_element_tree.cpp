#include "footprint/registry_element_tree.h"

#include <algorithm>
#include <utility>

#include "support/errors.h"
#include "support/number_parser.h"
#include "win/registry_value.h"

namespace quil::footprint {
namespace {

// The number and the child name of an ordered subkey name; none when the name is not one.
std::optional<std::pair<std::int32_t, std::u16string_view>> splitOrderedName(
    std::u16string_view name) {
  const std::size_t space = name.find(u' ');
  if (space == std::u16string_view::npos || space < 2) return std::nullopt;
  const std::int32_t number = parseIntOr(name.substr(0, space), -1);
  if (number < 0) return std::nullopt;
  const std::u16string_view childName = name.substr(space + 1);
  if (!XmlElement::isValidName(childName)) return std::nullopt;
  return std::pair{number, childName};
}

std::vector<std::u16string> valueNames(const win::RegistryKey& key) {
  std::vector<std::u16string> names;
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = valueName(key, index);
    if (!name) return names;
    names.push_back(std::move(*name));
  }
}

}  // namespace

bool isOrderedSubKeyName(std::u16string_view name) { return splitOrderedName(name).has_value(); }

std::vector<std::u16string> orderedSubKeys(const win::RegistryKey& key) {
  std::vector<std::u16string> names;
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = subKeyName(key, index);
    if (!name) return names;
    if (isOrderedSubKeyName(*name)) names.push_back(std::move(*name));
  }
}

std::u16string elementSubKeyName(std::size_t position, std::u16string_view childName) {
  std::u16string name;
  for (std::size_t rest = position; rest != 0 || name.empty(); rest /= 10) {
    name.insert(name.begin(), static_cast<char16_t>(u'0' + rest % 10));
  }
  if (name.size() < 2) name.insert(name.begin(), u'0');
  name += u' ';
  name += childName;
  return name;
}

XmlElementPtr readElementTree(const win::RegistryKey& key, std::u16string_view elementName) {
  XmlElementPtr element = XmlElement::make(elementName);
  for (const std::u16string& name : valueNames(key)) {
    win::RegistryValue value = win::RegistryValue::read(key, name);
    if (value.type != REG_SZ) throw IoError(u"A registry entry did not have string type");
    if (XmlElement::isValidName(name)) element->setAttribute(name, value.asString());
  }
  std::vector<std::pair<std::int32_t, XmlElementPtr>> children;
  for (const std::u16string& subKey : orderedSubKeys(key)) {
    auto [number, childName] = *splitOrderedName(subKey);
    win::RegistryKey childKey = openKey(key, subKey, win::kKeyReadTree);
    XmlElementPtr child = readElementTree(childKey, childName);
    closeKey(childKey);
    children.emplace_back(number, std::move(child));
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [number, child] : children) element->addChild(std::move(child));
  return element;
}

void writeElementTree(const payload::JournaledKey& key, const XmlElement& element) {
  payload::InstallJournal& journal = key.journal();
  std::vector<std::u16string> dropped;
  for (std::u16string& name : valueNames(key.key())) {
    if (XmlElement::isValidName(name) && !element.hasAttribute(name)) {
      dropped.push_back(std::move(name));
    }
  }
  for (const std::u16string& name : dropped) journal.deleteValue(key, name);

  for (const XmlAttribute& attribute : element.attributes()) {
    payload::writeValue(key, attribute.name.text(),
                        win::RegistryValue::fromString(attribute.value));
  }

  // Text and processing-instruction nodes are not stored; the element children are numbered
  // without gaps.
  std::vector<const XmlElement*> children;
  for (const XmlElementPtr& child : element.children()) {
    if (!child->isText() && !child->isProcessingInstruction()) children.push_back(child.get());
  }
  std::vector<std::u16string> childNames;
  childNames.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    childNames.push_back(elementSubKeyName(i, children[i]->name()));
  }
  for (const std::u16string& existing : orderedSubKeys(key.key())) {
    if (std::find(childNames.begin(), childNames.end(), existing) == childNames.end()) {
      deleteElementSubtree(key, existing);
    }
  }

  for (std::size_t i = 0; i < children.size(); ++i) {
    payload::JournaledKey childKey = journal.createKey(key, childNames[i], win::kKeyWriteTree);
    writeElementTree(childKey, *children[i]);
    childKey.close();
  }
}

void deleteElementSubtree(const payload::JournaledKey& parent, std::u16string_view subKeyName) {
  if (!isOrderedSubKeyName(subKeyName)) return;
  payload::InstallJournal& journal = parent.journal();
  payload::JournaledKey key = journal.openKey(parent, subKeyName, win::kKeyDeleteTree);
  for (const std::u16string& child : orderedSubKeys(key.key())) deleteElementSubtree(key, child);
  key.close();
  journal.deleteKey(parent, subKeyName);
}

}  // namespace quil::footprint
