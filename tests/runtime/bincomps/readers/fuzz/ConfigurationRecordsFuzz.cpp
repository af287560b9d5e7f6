// libFuzzer target: the configuration reader over any bytes, in a buffer of
// exactly their size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/bincomps/ConfigurationRecords.h"

using namespace qkrn::bincomps;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);
  ConfigurationRecords::forEach(
      ByteSpan{block.data(), block.size()}, [&](const ConfigurationRecord& r) {
        if (configValueType(r.id) == ConfigValueType::Text && std::strlen(r.text()) >= r.length) {
          std::abort();
        }
        if (configValueType(r.id) == ConfigValueType::Number) {
          (void)r.number();
        }
        return true;
      });
  return 0;
}
