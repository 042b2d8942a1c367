// The `list` commands of quil-pack: a resource read back with the installer's own readers.
#pragma once

#include <ostream>

#include "support/quil_buffer.h"

namespace quil {

// Lists every record (name, size, time); 0 when the archive is well-formed, otherwise 1 after
// writing the reader's error message to `errors`.
int listPayload(const Bytes& archive, std::ostream& out, std::ostream& errors);

// Lists the resource field by field; 0 when well-formed (also for the installer's reader, for
// every language), otherwise 1 after writing the reader's error message to `errors`.
int listSettings(const Bytes& resource, std::ostream& out, std::ostream& errors);

}  // namespace quil
