// quil-patch SOURCE DESTINATION ID DATAFILE: copies the program with its RT_RCDATA resource ID
// replaced by the bytes of DATAFILE.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

#include "common/harness.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: quil-patch SOURCE DESTINATION ID DATAFILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) {
    std::fputs("quil-patch: cannot read the data file\n", stderr);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::uint32_t error = 0;
  if (!quil::test::copyWithResource(
          argv[1], argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 10)), bytes, &error)) {
    std::fprintf(stderr, "quil-patch: failed with Windows error %lu\n",
                 static_cast<unsigned long>(error));
    return 1;
  }
  return 0;
}
