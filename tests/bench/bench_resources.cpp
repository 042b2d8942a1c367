// What reading the two embedded resources costs at start-up: the settings resource at the size
// of the shipped one (about 373 KB: 13 languages, 8 RTF licences of 17 to 78 KB) and the pass
// over a payload archive of the shipped size (10 records, about 1.2 MB).
#include <benchmark/benchmark.h>

#include <string>

#include "payload/archive/payload_archive.h"
#include "payload/settings/settings_content.h"
#include "payload/settings/settings_format.h"
#include "payload/settings/text_keys.h"

namespace {

quil::Bytes shippedSizeSettings() {
  quil::payload::settings::SettingsDocument d;
  d.launcherName = u"QuillavonClient.exe";
  d.defaultLanguage = u"en";
  const char16_t* codes[] = {u"zhs", u"zht", u"sl", u"pt", u"da", u"tr", u"de",
                             u"nb",  u"pl",  u"ko", u"en", u"nl", u"es"};
  const std::u16string licenceCodes[] = {u"zhs", u"pt", u"zht", u"tr", u"de", u"ko", u"en", u"es"};
  for (int i = 0; i < 13; ++i) {
    std::u16string licenceCode = u"en";
    for (const std::u16string& code : licenceCodes) {
      if (code == codes[i]) licenceCode = code;
    }
    quil::payload::settings::LanguageBlock block{
        codes[i], licenceCode, {static_cast<std::int16_t>(0x0400 + i)}, {}};
    for (std::u16string_view key : quil::payload::settings::kTextKeys) {
      block.texts.emplace_back(std::u16string(key),
                               u"Farview HD\u2122 App text for " + std::u16string(key));
    }
    d.languages.push_back(std::move(block));
  }
  const int licenceSizes[] = {17755, 30000, 40000, 45000, 50000, 55000, 57000, 78304};
  for (int i = 0; i < 8; ++i) {
    d.licences.push_back(
        {licenceCodes[i], u"1406130." + licenceCodes[i],
         u"{\\rtf1 " + std::u16string(static_cast<std::size_t>(licenceSizes[i]), u'x') + u"}"});
  }
  d.preAcceptedElement = u"<preacceptedeula><check kind=oph directory=www.quillavon.example /></>";
  return quil::payload::settings::writeSettingsDocument(d);
}

void BM_ParseShippedSizeSettings(benchmark::State& state) {
  quil::Bytes bytes = shippedSizeSettings();
  for ([[maybe_unused]] auto _ : state) {
    quil::payload::settings::SettingsContent s =
        quil::payload::settings::parseSettings(bytes, 0x0409);
    benchmark::DoNotOptimize(s.texts.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
  state.counters["resource_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseShippedSizeSettings)->Unit(benchmark::kMicrosecond);

void BM_WalkShippedSizePayload(benchmark::State& state) {
  const int sizes[] = {128280, 34095, 440832, 73, 0, 2833, 73496, 0, 199, 500016};
  quil::QuilBuffer archive;
  for (int size : sizes) {
    quil::payload::archive::appendEntry(archive, u"kvt-1401100-0-file", 1389343846000,
                                        quil::Bytes(static_cast<std::size_t>(size), 7));
  }
  quil::Bytes bytes = archive.readAll();
  for ([[maybe_unused]] auto _ : state) {
    quil::payload::archive::PayloadArchive cursor =
        quil::payload::archive::openArchive(bytes);  // the one copy: the resource's bytes
    std::int64_t total = 0;
    while (!cursor.atEnd()) {
      quil::payload::archive::PayloadEntry entry = cursor.readEntry();
      total += entry.size;
      cursor.skipContents(entry);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WalkShippedSizePayload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
