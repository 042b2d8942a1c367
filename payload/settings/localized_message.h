// The user-visible texts of one language and the messages shown with them: a message is a text
// key with arguments, resolved against the chosen language's `TextTable` when it is shown, or a
// fixed text shown unchanged in every language.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil::payload::settings {

// Text key to text, of one language.
using TextTable = std::map<std::u16string, std::u16string, std::less<>>;

// A message argument; an absent one is shown as "null".
using MessageArgument = std::optional<std::u16string>;

class Message {
 public:
  virtual ~Message() = default;
  // The key, with the arguments in braces when there are any; a fixed text as it is.
  virtual std::u16string describe() const = 0;
  // The text to show in the language of `texts`.
  virtual std::u16string resolve(const TextTable& texts) const = 0;
  // What the message is called in log records: the text key, or the fixed text.
  virtual std::u16string_view name() const = 0;
};

class LocalizedMessage : public Message {
 public:
  explicit LocalizedMessage(std::u16string key, std::vector<MessageArgument> arguments = {})
      : key_(std::move(key)), arguments_(std::move(arguments)) {}

  const std::u16string& key() const { return key_; }
  const std::vector<MessageArgument>& arguments() const { return arguments_; }

  // "Key" or "Key {a,b}".
  std::u16string describe() const override;
  // `format` of the key's text; a key missing from `texts` is logged at ERROR and shown as
  // `describe()`.
  std::u16string resolve(const TextTable& texts) const override;
  std::u16string_view name() const override { return key_; }

 private:
  std::u16string key_;
  std::vector<MessageArgument> arguments_;
};

class FixedMessage : public Message {
 public:
  explicit FixedMessage(std::u16string text) : text_(std::move(text)) {}
  std::u16string describe() const override { return text_; }
  std::u16string resolve(const TextTable&) const override { return text_; }
  std::u16string_view name() const override { return text_; }

 private:
  std::u16string text_;
};

inline std::u16string describe(const Message& message) { return message.describe(); }
inline std::u16string resolve(const Message& message, const TextTable& texts) {
  return message.resolve(texts);
}

// Fills the placeholders of `pattern`: "%%" is "%"; "%" and a digit or letter (case-insensitive)
// inserts the value at index 0-9 or 10 ("a") to 35 ("z"), where index 0 is the pattern itself
// and 1... the arguments; "%" and any other character is dropped. A placeholder beyond the
// arguments, a final "%" and an argument that never appears are logged as WARNINGs.
std::u16string format(std::u16string_view pattern, const std::vector<MessageArgument>& arguments);

// `format` without the WARNINGs: for names made from texts that a run may never use (every
// translation's shortcut names, the checks of the names), so that only the texts a run uses
// report their placeholders.
std::u16string formatQuietly(std::u16string_view pattern,
                             const std::vector<MessageArgument>& arguments);

// A name that must differ between the builds of different environments (a shortcut folder, a
// link name, the Add/Remove Programs display name): `text` when the environment name is empty or
// `text` already holds it, else `text` + " " + the environment name (the name alone for an empty
// text).
std::u16string withEnvironmentName(std::u16string text, std::u16string_view environmentName);

}  // namespace quil::payload::settings
