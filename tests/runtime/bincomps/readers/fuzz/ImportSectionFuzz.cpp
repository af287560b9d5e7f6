// libFuzzer target: the import walk over any bytes, writing every slot it
// hands out, then the unbinding walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/bincomps/ImportSection.h"

using namespace qkrn::bincomps;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> section(data, data + size);
  MutableByteSpan span{section.data(), section.size()};
  ImportSection::walk(
      span,
      [](const ImportExporterRecord& e) {
        e.storeHandle(const_cast<char*>(e.name));
        return std::strlen(e.name) < 1u << 20;
      },
      [](const ImportClassRecord& c) {
        for (uint32_t i = 0; i < c.count; ++i) c.storeSlot(i, c.element(i));
        return std::strlen(c.name) < 1u << 20;
      });
  ImportSection::forEachExporter(span, [](const ImportExporterRecord& e) { (void)e.handle(); });
  return 0;
}
