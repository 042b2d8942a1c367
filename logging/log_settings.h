// `LogSettings`: the element tree that switches the log sinks, root "e" with a child "log" that
// holds "console" and "file"; every attribute is optional.
#pragma once

#include "logging/file_log_settings.h"
#include "support/xml_element.h"

namespace quil::logging {

// The settings of the file sink from a "file" element (null: the defaults).
FileLogSettings readFileLogSettings(const XmlElement* file);

// The settings `configure` applies: "console" and "file" with `enabled` "true" or "false".
XmlElementPtr makeLogSettings(bool fileEnabled, bool consoleEnabled);

}  // namespace quil::logging
