// A fuzz target with undefined behaviour on purpose, built like the real targets: an input that
// starts with "U" overflows a signed integer. The fuzz runner must fail on it.
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || data[0] != 'U') return 0;
  volatile int big = INT_MAX;
  int sum = big + static_cast<int>(size);
  return sum == 0 ? 1 : 0;
}
