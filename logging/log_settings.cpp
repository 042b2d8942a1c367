/*
 * Turns log settings into sink settings and passes them on. `configure` builds a small element
 * tree and sends it through `applySettings`, so two plain flags and a full settings tree take the
 * same path. That path reads the "log" child and ends in `applyLogSinks`.
 */
#include "logging/log_settings.h"

#include "logging/log_control.h"
#include "logging/logger.h"
#include "support/attribute_values.h"

namespace quil::logging {

FileLogSettings readFileLogSettings(const XmlElement* file) {
  FileLogSettings settings;
  // The field's present value is passed as the fallback, here and below, so the defaults live in
  // `FileLogSettings` alone.
  settings.enabled = booleanAttribute(file, u"enabled", settings.enabled);
  // `getAttribute` is called on the element itself, so a null `file` has to be kept out here.
  if (file != nullptr) {
    if (std::optional<std::u16string_view> path = file->getAttribute(u"logpath")) {
      settings.directory = std::u16string(*path) + u"\\";
    }
  }
  settings.noDate = booleanAttribute(file, u"nodate", settings.noDate);
  settings.rotationSize = longAttribute(file, u"rotationsize", settings.rotationSize);
  settings.rotationCount = intAttribute(file, u"rotationcount", settings.rotationCount);
  settings.maxTotalSize = longAttribute(file, u"maxtotalsize", settings.maxTotalSize);
  settings.maxTotalFiles = intAttribute(file, u"maxtotalfiles", settings.maxTotalFiles);
  settings.maxLogLevel = intAttribute(file, u"maxloglevel", settings.maxLogLevel);
  return settings;
}

XmlElementPtr makeLogSettings(bool fileEnabled, bool consoleEnabled) {
  XmlElementPtr root = XmlElement::make(u"e");
  XmlElementPtr log = XmlElement::make(u"log");
  XmlElementPtr console = XmlElement::make(u"console");
  console->setAttribute(u"enabled", consoleEnabled ? u"true" : u"false");
  XmlElementPtr file = XmlElement::make(u"file");
  file->setAttribute(u"enabled", fileEnabled ? u"true" : u"false");
  log->addChild(console);
  log->addChild(file);
  root->addChild(log);
  return root;
}

void Logger::configure(bool fileEnabled, bool consoleEnabled) {
  XmlElementPtr settings = makeLogSettings(fileEnabled, consoleEnabled);
  applySettings(settings.get());
}

void Logger::applySettings(const XmlElement* root) {
  if (root == nullptr) return;
  XmlElementPtr log = root->firstChild(u"log");
  // Without a "log" child the sinks stay as they are.
  if (!log) return;
  // The fallback is false: a "log" whose "console" lacks `enabled` switches the console off.
  bool console = booleanAttribute(log->firstChild(u"console"), u"enabled", false);
  FileLogSettings file = readFileLogSettings(log->firstChild(u"file").get());
  applyLogSinks(*this, console, &file);
}

}  // namespace quil::logging
