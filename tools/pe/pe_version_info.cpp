#include "tools/pe/pe_version_info.h"

#include <cstddef>
#include <vector>

#include "support/errors.h"

namespace quil::pe {
namespace {

// One block of the tree: a 16-bit length, value length and type, a zero-terminated UTF-16 key,
// the value and the child blocks, each part starting on a 4-byte boundary of the resource.
struct Block {
  std::u16string key;
  std::size_t valueStart = 0;
  std::size_t childrenStart = 0;
  std::size_t end = 0;
};

std::uint16_t read16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::size_t aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

Block readBlock(const Bytes& bytes, std::size_t start, std::size_t limit) {
  if (start + 6 > limit) throw FormatError(u"the version resource is cut short");
  Block block;
  std::size_t length = read16(bytes, start);
  std::size_t valueLength = read16(bytes, start + 2);
  bool text = read16(bytes, start + 4) == 1;
  block.end = start + length;
  if (length < 6 || block.end > limit) {
    throw FormatError(u"a block of the version resource leaves its parent");
  }
  std::size_t at = start + 6;
  for (;; at += 2) {
    if (at + 2 > block.end) throw FormatError(u"a key of the version resource has no end");
    char16_t unit = read16(bytes, at);
    if (unit == 0) break;
    block.key += unit;
  }
  block.valueStart = aligned(at + 2);
  // A text value's length counts UTF-16 units, a binary one bytes.
  std::size_t valueEnd = block.valueStart + (text ? 2 * valueLength : valueLength);
  if (valueLength != 0 && valueEnd > block.end) {
    throw FormatError(u"a value of the version resource leaves its block");
  }
  block.childrenStart = valueLength == 0 ? block.valueStart : aligned(valueEnd);
  return block;
}

std::vector<Block> childrenOf(const Bytes& bytes, const Block& parent) {
  std::vector<Block> children;
  for (std::size_t at = parent.childrenStart; at + 6 <= parent.end;) {
    Block child = readBlock(bytes, at, parent.end);
    at = aligned(child.end);
    children.push_back(std::move(child));
  }
  return children;
}

// The text of a string block: UTF-16 units up to the first zero or the block's end.
std::u16string textOf(const Bytes& bytes, const Block& block) {
  std::u16string text;
  for (std::size_t at = block.valueStart; at + 2 <= block.end; at += 2) {
    char16_t unit = read16(bytes, at);
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

}  // namespace

std::optional<std::u16string> versionText(const Bytes& resource, std::u16string_view name) {
  Block root = readBlock(resource, 0, resource.size());
  if (root.key != u"VS_VERSION_INFO") {
    throw FormatError(u"the version resource does not start with VS_VERSION_INFO");
  }
  for (const Block& info : childrenOf(resource, root)) {
    if (info.key != u"StringFileInfo") continue;
    for (const Block& table : childrenOf(resource, info)) {
      for (const Block& string : childrenOf(resource, table)) {
        if (string.key == name) return textOf(resource, string);
      }
    }
  }
  return std::nullopt;
}

}  // namespace quil::pe
