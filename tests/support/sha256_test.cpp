/*
 * Checks the SHA-256 routine against known digests. A helper turns each text into bytes, hashes
 * them and returns the digest as upper-case hex, so the expected strings must be upper-case too.
 */
#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quil {
namespace {

std::string digestOf(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return upperHex(sha256(bytes));
}

// The examples of FIPS 180-4 and the lengths around the padding's block boundary (55, 56 and 64
// bytes), checked against sha256sum.
TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  // Padding adds one 0x80 byte and an 8-byte length: 55 + 9 = 64 still fills a single block, 56
  // bytes spill into a second one, and 64 bytes need a second block for the padding alone.
  const Case cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(55, 'a'), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
      {std::string(56, 'a'), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
      {std::string(64, 'a'), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
      {std::string(1000000, 'a'),
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  for (const Case& c : cases) EXPECT_EQ(digestOf(c.text), c.digest) << c.text.size() << " bytes";
}

}  // namespace
}  // namespace quil
