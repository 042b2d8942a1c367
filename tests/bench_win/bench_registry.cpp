// Product records per second written into and read back from the registry, and key trees per
// second deleted. A Windows program run by hand under Wine:
//   wine out/build-win/bin/bench_registry_win.exe
// It works under HKEY_CURRENT_USER\Software\QuilBench-<pid>, removes that key at the end and
// prints its figures to stderr.
#include <windows.h>

#include <cstdio>
#include <string>

#include "footprint/product_record.h"
#include "support/xml_element.h"
#include "tests/bench_win/bench_clock.h"
#include "win/registry_key.h"
#include "win/wide_text.h"

namespace {

// A record as large as an installation writes: the configuration's attributes, the acceptance,
// the folder and a few dozen module children.
quil::XmlElementPtr sampleRecord() {
  quil::XmlElementPtr record = quil::XmlElement::make(u"config");
  record->setAttribute(u"Broadcaster", u"false");
  record->setAttribute(u"EulaAccepted", u"true");
  record->setAttribute(u"EulaId", u"eula-2014-06");
  record->setAttribute(u"EulaMethod", u"dialog");
  record->setAttribute(u"InstallDir", u"C:\\users\\someone\\Application Data\\Quillavon\\x");
  record->setAttribute(u"Language", u"en");
  record->setAttribute(u"LauncherExe", u"QuillavonClient.exe");
  for (int i = 0; i < 40; ++i) {
    quil::XmlElementPtr module = quil::XmlElement::make(u"module");
    module->setAttribute(u"name",
                         u"module" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    record->addChild(module);
  }
  return record;
}

// One record written through a journal that keeps it, as an installation writes it.
void writeRecord(const quil::win::RegistryKey& root, const quil::XmlElement& record) {
  quil::payload::InstallJournal journal;
  quil::footprint::writeProductRecord(u"", root.get(), record, journal);
  journal.commit();
}

}  // namespace

int main() {
  const std::u16string path = u"Software\\QuilBench-" +
                              quil::win::fromWide(std::to_wstring(::GetCurrentProcessId()).c_str());
  quil::win::RegistryKey root = quil::win::createKey(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS);
  quil::XmlElementPtr record = sampleRecord();
  constexpr int kRounds = 300;

  LARGE_INTEGER start;
  ::QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i) writeRecord(root, *record);
  double seconds = secondsSince(start);
  std::fprintf(stderr, "rewrite record (41 keys)  %5d in %7.3f s: %9.0f records/s\n", kRounds,
               seconds, kRounds / seconds);

  ::QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i) quil::footprint::readProductRecord(u"", root);
  seconds = secondsSince(start);
  std::fprintf(stderr, "read record (41 keys)     %5d in %7.3f s: %9.0f records/s\n", kRounds,
               seconds, kRounds / seconds);

  ::QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i) {
    writeRecord(root, *record);
    quil::footprint::removeProductKey(u"", root);
  }
  seconds = secondsSince(start);
  std::fprintf(stderr, "write and remove record   %5d in %7.3f s: %9.0f records/s\n", kRounds,
               seconds, kRounds / seconds);

  quil::win::closeKey(root);
  quil::win::deleteKeyTree(HKEY_CURRENT_USER, path);
  return 0;
}
