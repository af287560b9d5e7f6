// libFuzzer target: the export lookup over any bytes, for the names of the
// seeds and a miss, reading every RVA of each entry found.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/bincomps/ExportSection.h"

using namespace qkrn::bincomps;

namespace {
constexpr int32_t hashOf(const char* s) {
  uint32_t h = 0;
  for (; *s != 0; ++s) h = 31 * h + static_cast<unsigned char>(*s);
  return static_cast<int32_t>(h);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  ExportSection exports;
  if (!exports.open(ByteSpan{bytes.data(), bytes.size()}).ok()) return 0;
  // "Aa", "BB" and "C#" as the kit stores them (masked with the kernel's
  // key) under their common hash, and two plain names.
  static const struct {
    const char* stored;
    int32_t hash;
  } names[] = {{"\xdc\xfc", 2112},
               {"\xdf\xdf", 2112},
               {"\xde\xbe", 2112},
               {"Aa", hashOf("Aa")},
               {"absent", hashOf("absent")}};
  for (const auto& name : names) {
    ExportEntry entry{};
    if (exports.lookup(name.stored, name.hash, &entry).ok()) {
      for (uint32_t i = 0; i < entry.count; ++i) (void)entry.rva(i);
    }
  }
  for (uint32_t i = 0; i < exports.classCount() && i < 64; ++i) {
    ExportEntry entry{};
    (void)exports.lookup("x", exports.hashAt(i), &entry);
  }
  return 0;
}
