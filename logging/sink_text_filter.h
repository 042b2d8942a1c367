// The text filter of one sink: the identity until the sink's first record, then the strings
// file's `MessageTextMap` when it loads, else the identity for good.
#pragma once

#include <memory>
#include <string>

#include "logging/message_text_map.h"

namespace quil::logging {

class SinkTextFilter {
 public:
  // `failureTag` is the tag of the INFO record that reports a failed load.
  explicit SinkTextFilter(std::u16string_view failureTag) : failureTag_(failureTag) {}
  // On the first call only, loads the strings file from the current directory (when this build's
  // message texts are coded). Null means the identity.
  const MessageTextMap* get();

 private:
  std::u16string failureTag_;
  bool tried_ = false;
  std::unique_ptr<MessageTextMap> map_;
};

// Reads the strings file `path` (its first 2 MiB) into a map; logs a failure at INFO
// (the error + "{%]Q/r", with `failureTag`) and returns null.
std::unique_ptr<MessageTextMap> loadStringsFile(const std::u16string& path,
                                                std::u16string_view failureTag);

}  // namespace quil::logging
