// The 18-byte stub through which a native method of a kernel class is
// linked on its first call:
//     mov  r10d, <method number>
//     mov  r11d, <local type index>
//     call VR_LinkNative0
//     ret
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct NativeLinkStub {
  static constexpr int SIZE = 18;
  // Writes the stub at `at`, whose call reaches `target` (VR_LinkNative0
  // unless a test gives another); the target must lie within 2 GB.
  static void write(uint8_t* at, uint32_t method, uint32_t typeIndex,
                    const void* target = nullptr) noexcept;
};

}  // namespace qkrn::excepts
