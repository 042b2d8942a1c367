// Replacing the resources of a linked Windows program without the toolchain: the resource
// section is written anew and the sections behind it move with its new size, as a resource
// compiler and linker would have placed them.
#pragma once

#include <vector>

#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resources.h"

namespace quil::pe {

// A copy of `image` whose resource section holds `resources` instead of its old tree.
// - The resource directory must start a section of its own. Only sections that hold nothing but
//   the base relocations may follow it (they move; nothing refers to them but their directory);
//   any other is a FormatError, as is a relocation inside the moved sections.
// - The file and section alignments, the headers and every section before the resources stay
//   byte for byte; the image size, the initialised data size and the two directories follow.
// - A signature is dropped, since it no longer matches; other bytes appended to the program stay.
// - The checksum is recomputed.
Bytes replaceResources(const PeImage& image, const std::vector<PeResource>& resources);

}  // namespace quil::pe
