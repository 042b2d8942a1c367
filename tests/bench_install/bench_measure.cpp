// bench_measure PLAN RESULTS: runs the command lines of a plan one after the other and writes,
// for each, its exit code (read on the Windows side), its time from the start of CreateProcessW
// to its end, and its peak memory figures from GetProcessMemoryInfo.
//
// A plan line is "label<TAB>current folder<TAB>command line" (UTF-8; an empty folder keeps
// this program's). A result line is "label<TAB>exit code<TAB>milliseconds<TAB>peak private
// bytes<TAB>peak working set bytes". The results go to a file rather than to standard output:
// a program the measured one starts may keep the output open long after the run.
//
// Wine keeps no peak of the private figure (its PeakPagefileUsage is the current value), and it
// cannot answer for a process that has ended, so the figures are sampled every millisecond while
// the process runs and the largest ones are kept.
#include <windows.h>
// After the types of windows.h.
#include <psapi.h>
#include <timeapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_text.h"

namespace {

using bench::fromUtf8;
using bench::split;

struct Figures {
  unsigned long exitCode = 0xFFFFFFFF;
  double milliseconds = -1;
  unsigned long long peakPrivate = 0;
  unsigned long long peakWorkingSet = 0;
};

void sample(HANDLE process, Figures& figures) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(process, &counters, sizeof counters)) return;
  unsigned long long privateBytes = counters.PagefileUsage;
  if (counters.PeakPagefileUsage > privateBytes) privateBytes = counters.PeakPagefileUsage;
  if (privateBytes > figures.peakPrivate) figures.peakPrivate = privateBytes;
  if (counters.PeakWorkingSetSize > figures.peakWorkingSet) {
    figures.peakWorkingSet = counters.PeakWorkingSetSize;
  }
}

Figures run(const std::wstring& folder, std::wstring commandLine) {
  Figures figures;
  if (!folder.empty()) ::CreateDirectoryW(folder.c_str(), nullptr);
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ::QueryPerformanceCounter(&start);
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    return figures;
  }
  while (::WaitForSingleObject(info.hProcess, 1) == WAIT_TIMEOUT) sample(info.hProcess, figures);
  ::QueryPerformanceCounter(&end);
  sample(info.hProcess, figures);  // Windows itself still answers after the end
  ::GetExitCodeProcess(info.hProcess, &figures.exitCode);
  figures.milliseconds = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                         static_cast<double>(frequency.QuadPart);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return figures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: bench_measure PLAN RESULTS\n", stderr);
    return 2;
  }
  ::timeBeginPeriod(1);
  FILE* plan = _wfopen(argv[1], L"rb");
  FILE* results = _wfopen(argv[2], L"wb");
  if (plan == nullptr || results == nullptr) {
    std::fputs("bench_measure: cannot open the plan or the results\n", stderr);
    return 1;
  }
  char buffer[65536];
  while (std::fgets(buffer, sizeof buffer, plan)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> parts = split(line, '\t');
    if (parts.size() != 3) continue;
    Figures figures = run(fromUtf8(parts[1]), fromUtf8(parts[2]));
    std::fprintf(results, "%s\t%lu\t%.3f\t%llu\t%llu\n", parts[0].c_str(), figures.exitCode,
                 figures.milliseconds, figures.peakPrivate, figures.peakWorkingSet);
    std::fflush(results);
  }
  std::fclose(results);
  std::fclose(plan);
  return 0;
}
