// The `list` commands of quil-pack: a resource read back with the installer's own readers.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "payload/settings/settings_format.h"
#include "support/quil_buffer.h"
#include "tools/quil-pack/resource_checks.h"

namespace quil {

// The listings themselves, of resources that passed their checks; `size` is the resource's.
void printPayload(const std::vector<PayloadRecord>& records, std::size_t size, std::ostream& out);
void printSettings(const payload::settings::SettingsDocument& settings, std::size_t size,
                   std::ostream& out);

// Lists every record (name, size, time); 0 when the archive passes `checkPayload`, otherwise 1
// after writing `name` and the reader's error message to `errors`.
int listPayload(const Bytes& archive, std::u16string_view name, std::ostream& out,
                std::ostream& errors);

// Lists the resource field by field; 0 when it passes `checkSettings`, otherwise 1 after writing
// `name` and the reader's error message to `errors`.
int listSettings(const Bytes& resource, std::u16string_view name, std::ostream& out,
                 std::ostream& errors);

}  // namespace quil
