#include "runtime/excepts/Memory.h"

namespace qkrn::excepts {

// Plain stores for every count. Processor detection will set the threshold
// above which large clears use non-temporal stores and a store fence.
void Memory::zeroQwords(void* address, std::int64_t count) noexcept {
  auto* word = static_cast<std::uint64_t*>(address);
  for (std::int64_t i = 0; i < count; ++i) word[i] = 0;
}

void Memory::zeroBytes(void* address, std::int64_t n) noexcept {
  auto* byte = static_cast<unsigned char*>(address);
  for (std::int64_t i = 0; i < n; ++i) byte[i] = 0;
}

}  // namespace qkrn::excepts
