// Parsing and writing back typical installer paths: the removal of an installation turns every
// listed name into a path, so this is the per-file cost of the path layer's syntax.
#include <benchmark/benchmark.h>

#include <string>

#include "support/path_syntax.h"

namespace {

const std::u16string kTexts[] = {
    u"C:\\Documents and Settings\\someone\\Application Data\\Quillavon\\QuillavonClient.exe",
    u"c:/users/someone/appdata/locallow/quillavon/./modules/../quilprogram-1/content.txt",
    u"\\\\fileserver\\profiles$\\someone\\AppData\\Roaming\\Quillavon\\eula.rtf",
    u"..\\..\\relative\\path\\with\\several\\levels\\file.dll",
};

void parseAndWrite(benchmark::State& state) {
  std::size_t characters = 0;
  for ([[maybe_unused]] auto _ : state) {
    for (const std::u16string& text : kTexts) {
      quil::PathSyntax path = quil::parsePathSyntax(text);
      std::u16string form = quil::pathText(path.prefix, path.segments);
      benchmark::DoNotOptimize(form);
      characters += text.size();
    }
  }
  state.SetItemsProcessed(state.iterations() * 4);
  state.SetBytesProcessed(static_cast<std::int64_t>(characters * 2));
}
BENCHMARK(parseAndWrite);

}  // namespace

BENCHMARK_MAIN();
