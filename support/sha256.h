// SHA-256 (FIPS 180-4) of a byte string, for the digests that package managers check an
// installer against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quil {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 upper-case hexadecimal digits.
std::string upperHex(const Sha256Digest& digest);

}  // namespace quil
