// The structure-aware mutations of the parser's fuzzing: u2 and u4 fields
// set to boundary values, bits flipped, tag-like bytes, ranges cut, removed
// or duplicated. Shared by the seeded test and the libFuzzer targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace classfile_testing {

inline std::vector<uint8_t> mutate(const std::vector<uint8_t>& seed, std::mt19937& rng) {
  using Bytes = std::vector<uint8_t>;

  Bytes b = seed;
  if (b.empty()) b.push_back(0);
  const int steps = 1 + static_cast<int>(rng() % 3);
  for (int s = 0; s < steps; ++s) {
    const size_t at = rng() % b.size();
    switch (rng() % 8) {
      case 0:  // one bit
        b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1: {  // a u2 field to a boundary value
        static const uint16_t values[] = {0,     1,      2,      0x7F,   0x80,  0xFF,
                                          0x100, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
        const uint16_t v = values[rng() % std::size(values)];
        if (at + 1 < b.size()) {
          b[at] = static_cast<uint8_t>(v >> 8);
          b[at + 1] = static_cast<uint8_t>(v);
        }
        break;
      }
      case 2: {  // a u4 length to a boundary value
        static const uint32_t values[] = {0,          1,      0x7FFFFFFF, 0x80000000,
                                          0xFFFFFFFF, 0xFFFF, 0x10000};
        const uint32_t v = values[rng() % std::size(values)];
        for (int k = 0; k < 4 && at + k < b.size(); ++k)
          b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
        break;
      }
      case 3:  // cut the tail
        b.resize(at);
        break;
      case 4: {  // remove a range
        const size_t n = std::min<size_t>(b.size() - at, 1 + rng() % 16);
        b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        break;
      }
      case 5: {  // duplicate a range
        const size_t n = std::min<size_t>(b.size() - at, 1 + rng() % 16);
        Bytes copy(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        b.insert(b.begin() + static_cast<long>(rng() % (b.size() + 1)), copy.begin(), copy.end());
        break;
      }
      case 6:  // a tag-like byte
        b[at] = static_cast<uint8_t>(rng() % 20);
        break;
      default:  // a random byte
        b[at] = static_cast<uint8_t>(rng());
    }
    if (b.empty()) b.push_back(0);
  }
  return b;
}

}  // namespace classfile_testing
