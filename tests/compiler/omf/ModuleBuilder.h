// Hand-made object modules for the reader's and the linker's tests: records
// with correct frames and the little-endian fields they hold.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvm::omf::testing {

using Bytes = std::vector<uint8_t>;

// Builds modules record by record with correct frames.
struct Builder {
  Bytes out;
  void prefix() { out.insert(out.end(), {'Q', 'O', 'M', 'F', 14, 0, 0, 0}); }
  // The record's file offset.
  size_t record(uint8_t type, const Bytes& payload) {
    size_t at = out.size();
    uint32_t length = static_cast<uint32_t>(payload.size() + 1);
    out.push_back(type);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    uint32_t sum = 0;
    for (size_t i = at; i < out.size(); ++i) sum += out[i];
    out.push_back(static_cast<uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
    return at;
  }
};

inline Bytes u32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline Bytes text(const std::string& s, bool nul = true) {
  Bytes b(s.begin(), s.end());
  if (nul) b.push_back(0);
  return b;
}

}  // namespace qvm::omf::testing
