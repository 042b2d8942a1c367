#include "payload/settings/settings_format.h"

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil::payload::settings {
namespace {

// A count of records that follow; each record takes at least one byte, so a count beyond the
// unread bytes cannot be right.
std::int32_t readCount(QuilBuffer& in, std::u16string_view what) {
  std::int32_t count = in.readInt();
  if (count < 0 || count > in.size()) {
    throw FormatError(u"Settings resource: " + std::u16string(what) + u" count " +
                      decimalText(count) + u" with " + decimalText(in.size()) + u" bytes left");
  }
  return count;
}

std::u16string readXmlText(QuilBuffer& in) { return in.readTerminatedString(); }

void writeXmlText(QuilBuffer& out, std::u16string_view text) {
  out.writeBytes(encodeUtf8Terminated(text));
}

void writeBool(QuilBuffer& out, bool value) { out.writeByte(value ? 1 : 0); }

}  // namespace

Bytes writeSettingsDocument(const SettingsDocument& d) {
  QuilBuffer header;
  header.writePrefixedString(d.environmentName);
  header.writePrefixedString(d.launcherName);
  writeBool(header, d.afterInstall.has_value());
  if (d.afterInstall) header.writePrefixedString(*d.afterInstall);
  header.writePrefixedString(d.defaultLanguage);
  writeBool(header, d.customIcons);
  writeBool(header, d.noticeAfterUninstall);
  writeBool(header, d.reserved);
  writeXmlText(header, d.recordTemplate);
  writeBool(header, d.startMenuShortcuts);

  QuilBuffer out;
  out.writeInt(header.size());
  out.writeBytes(header.readAll());
  out.writeInt(static_cast<std::int32_t>(d.languages.size()));
  for (const LanguageBlock& block : d.languages) {
    out.writePrefixedString(block.code);
    out.writePrefixedString(block.licenceCode);
    out.writeShort(static_cast<std::int32_t>(block.ids.size()));
    for (std::int16_t id : block.ids) out.writeShort(id);
    out.writeInt(static_cast<std::int32_t>(block.texts.size()));
    for (const auto& [key, text] : block.texts) {
      out.writePrefixedString(key);
      out.writePrefixedString(text);
    }
  }
  out.writeInt(static_cast<std::int32_t>(d.licences.size()));
  for (const LicenceRecord& licence : d.licences) {
    out.writePrefixedString(licence.languageCode);
    out.writePrefixedString(licence.licenceId);
    out.writePrefixedString(licence.text);  // the byte count, then the UTF-8 bytes
  }
  writeBool(out, d.preAcceptedElement.has_value());
  if (d.preAcceptedElement) writeXmlText(out, *d.preAcceptedElement);
  out.writeInt(static_cast<std::int32_t>(d.shortcutNames.size()));
  for (const ShortcutNameRecord& names : d.shortcutNames) {
    out.writePrefixedString(names.product);
    out.writePrefixedString(names.licence);
    out.writePrefixedString(names.uninstall);
  }
  out.writeInt(static_cast<std::int32_t>(d.extraFiles.size()));
  for (const std::u16string& name : d.extraFiles) out.writePrefixedString(name);
  return out.readAll();
}

SettingsDocument readSettingsDocument(QuilBuffer& in) {
  SettingsDocument d;
  std::int32_t headerLength = in.readInt();
  QuilBuffer header(in.readBytes(headerLength));
  d.environmentName = header.readPrefixedString();
  d.launcherName = header.readPrefixedString();
  if (header.readBoolean()) d.afterInstall = header.readPrefixedString();
  d.defaultLanguage = header.readPrefixedString();
  d.customIcons = header.readBoolean();
  d.noticeAfterUninstall = header.readBoolean();
  d.reserved = header.readBoolean();
  d.recordTemplate = readXmlText(header);
  d.startMenuShortcuts = header.readBoolean();

  std::int32_t languageCount = readCount(in, u"language");
  for (std::int32_t i = 0; i < languageCount; ++i) {
    LanguageBlock block;
    block.code = in.readPrefixedString();
    block.licenceCode = in.readPrefixedString();
    std::int16_t idCount = in.readShort();
    block.ids = in.readShorts(idCount);
    std::int32_t textCount = readCount(in, u"text");
    for (std::int32_t t = 0; t < textCount; ++t) {
      std::u16string key = in.readPrefixedString();
      std::u16string text = in.readPrefixedString();
      block.texts.emplace_back(std::move(key), std::move(text));
    }
    d.languages.push_back(std::move(block));
  }
  std::int32_t licenceCount = readCount(in, u"licence");
  for (std::int32_t i = 0; i < licenceCount; ++i) {
    LicenceRecord licence;
    licence.languageCode = in.readPrefixedString();
    licence.licenceId = in.readPrefixedString();
    licence.text = in.readPrefixedString();
    d.licences.push_back(std::move(licence));
  }
  if (in.readBoolean()) d.preAcceptedElement = readXmlText(in);
  std::int32_t shortcutCount = readCount(in, u"shortcut name");
  for (std::int32_t i = 0; i < shortcutCount; ++i) {
    ShortcutNameRecord names;
    names.product = in.readPrefixedString();
    names.licence = in.readPrefixedString();
    names.uninstall = in.readPrefixedString();
    d.shortcutNames.push_back(std::move(names));
  }
  std::int32_t extraCount = readCount(in, u"extra file");
  for (std::int32_t i = 0; i < extraCount; ++i) d.extraFiles.push_back(in.readPrefixedString());
  return d;
}

}  // namespace quil::payload::settings
