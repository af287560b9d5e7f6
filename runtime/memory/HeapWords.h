// Word types for reading and writing heap memory whose C++ type is not the
// word's: cells, headers and links are written as one width and read as
// another, so these types may alias anything.
#pragma once

#include <cstdint>

namespace qkrn::memory::heapword {

using u64 = uint64_t __attribute__((may_alias));
using u32 = uint32_t __attribute__((may_alias));
using s32 = int32_t __attribute__((may_alias));
using s64 = int64_t __attribute__((may_alias));

}  // namespace qkrn::memory::heapword
