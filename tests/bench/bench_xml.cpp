// Throughput of the XML reader on generated settings-like documents of 1 MB and 16 MB, from text
// and from UTF-8 bytes, with `xmllint --noout` on the same files as the reference. Reading must
// cost time in proportion to the size: the 16 MB document should take about 16 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/quil_buffer.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"

namespace {

namespace fs = std::filesystem;

// A document of about `size` bytes: groups of entries with attributes, texts, references,
// comments and some non-ASCII text, nested a few levels.
std::string makeDocument(std::size_t size) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"2\">\n";
  for (int group = 0; doc.size() < size; ++group) {
    doc += "  <group id=\"g" + std::to_string(group) + "\" name='Group \"" + std::to_string(group) +
           "\"'>\n";
    doc += "    <!-- entries of group " + std::to_string(group) + " -->\n";
    for (int entry = 0; entry < 20; ++entry) {
      std::string n = std::to_string(group * 20 + entry);
      doc += "    <entry key=\"key" + n + "\" size=\"" + std::to_string(entry * 4099);
      doc += R"(" path="C:\Program Files\Quillavon\module)";
      doc += n + ".dll\">";
      doc += "Text of entry " + n + " &amp; more &lt;here&gt; \xC3\xA9\xC3\xBC&#x20ac;</entry>\n";
    }
    doc += "    <nested><level><deeper flag=\"true\"/></level></nested>\n  </group>\n";
  }
  doc += "</settings>\n";
  return doc;
}

// One generated document in the three forms that are compared: UTF-8 bytes, the same content
// decoded to UTF-16, and a file for xmllint.
struct Document {
  std::string bytes;
  std::u16string text;
  fs::path file;
};

// The registered benchmarks keep pointers to the entries. A std::map never moves its elements when
// others are inserted, so a pointer to the 1 MB document stays valid after the 16 MB one is added;
// a vector would not promise that.
std::map<std::string, Document>& documents() {
  static std::map<std::string, Document> docs;
  return docs;
}

void parseText(benchmark::State& state, const Document* doc) {
  for ([[maybe_unused]] auto _ : state) {
    quil::XmlElementPtr root = quil::XmlReader::parse(doc->text);
    benchmark::DoNotOptimize(root.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc->bytes.size()));
}

void parseBytes(benchmark::State& state, const Document* doc) {
  quil::Bytes bytes(doc->bytes.begin(), doc->bytes.end());
  for ([[maybe_unused]] auto _ : state) {
    quil::QuilBuffer buffer(bytes);
    quil::XmlElementPtr root = quil::XmlReader::parse(buffer, u"bench.xml");
    benchmark::DoNotOptimize(root.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc->bytes.size()));
}

// Keeps the real time per iteration of each run for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Records the times first and then hands the runs to the base class, which still prints the
  // usual table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      // MinTime adds a suffix to the run name. Cutting it off turns
      // "xml_parse_text/1MB/min_time:1.000" into "xml_parse_text/1MB", the key main looks up; a
      // name without the suffix stays whole.
      name = name.substr(0, name.find("/min_time"));
      // The accumulated time covers all iterations of the run, so the quotient is seconds for one
      // parse, whatever display unit the benchmark has.
      seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

// Best of three runs of `xmllint --noout`, in seconds; negative when xmllint is missing or fails.
double timeXmllint(const fs::path& file) {
  std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
  // A negative value means no time yet, so the first successful run is always taken.
  double best = -1;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One failed run discards the earlier times too, so the caller never compares against a
    // partial result.
    if (status != 0) return -1;
    if (best < 0 || s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "quil-bench-xml";
  fs::create_directories(dir);
  for (auto [name, size] : {std::pair<std::string, std::size_t>{"1MB", 1u << 20},
                            std::pair<std::string, std::size_t>{"16MB", 16u << 20}}) {
    Document& doc = documents()[name];
    doc.bytes = makeDocument(size);
    doc.text = quil::decodeUtf8(doc.bytes);
    doc.file = dir / ("settings-" + name + ".xml");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint reads it. Binary mode keeps its bytes identical to those the reader parses.
    std::ofstream(doc.file, std::ios::binary) << doc.bytes;
    // Registration only stores the function and the document pointer; nothing runs until
    // RunSpecifiedBenchmarks.
    benchmark::RegisterBenchmark(("xml_parse_text/" + name).c_str(), parseText, &doc)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(("xml_parse_bytes/" + name).c_str(), parseBytes, &doc)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n");
  for (const char* kind : {"xml_parse_text", "xml_parse_bytes"}) {
    auto small = reporter.seconds.find(std::string(kind) + "/1MB");
    auto large = reporter.seconds.find(std::string(kind) + "/16MB");
    // A benchmark filter on the command line can leave out one or both sizes; without both there
    // is no ratio to print.
    if (small == reporter.seconds.end() || large == reporter.seconds.end()) continue;
    std::printf("%s: 16 MB takes %.1f times as long as 1 MB (linear: 16)\n", kind,
                large->second / small->second);
  }
  double lintSmall = timeXmllint(documents()["1MB"].file);
  double lintLarge = timeXmllint(documents()["16MB"].file);
  if (lintSmall > 0 && lintLarge > 0) {
    for (const char* size : {"1MB", "16MB"}) {
      double lint = std::string(size) == "1MB" ? lintSmall : lintLarge;
      // MB here means 1048576 bytes, the unit makeDocument was given: 16u << 20 bytes count as 16.
      double mb = static_cast<double>(documents()[size].bytes.size()) / (1 << 20);
      std::printf("xmllint --noout %s: %.1f ms, %.1f MB/s", size, lint * 1e3, mb / lint);
      auto ours = reporter.seconds.find(std::string("xml_parse_bytes/") + size);
      if (ours != reporter.seconds.end()) {
        std::printf("; the reader from bytes takes %.2f times as long", ours->second / lint);
      }
      std::printf("\n");
    }
    std::printf("xmllint: 16 MB takes %.1f times as long as 1 MB\n", lintLarge / lintSmall);
  } else {
    std::printf("xmllint not available: no reference times\n");
  }
  // The files have to stay until both xmllint timings above are done.
  fs::remove_all(dir);
  benchmark::Shutdown();
  return 0;
}
