// TEMPORARY SEAM until the kernel's class-loading road binds native methods:
// the second stage of lazy native linking, VR_LinkNative2 (environment, type
// descriptor, method number) -> the native code, or 0 with the exception
// pending. Until then it calls a callback that tests install; without one
// the process ends with "VR_LinkNative2 is not available".
#pragma once

#include <cstdint>

namespace qkrn::classload::natives {

struct NativeLinking {
  using Callback = void* (*)(void* env, void* typeDesc, int32_t method) noexcept;
  // Tests only: null restores the fatal default.
  static void setCallback(Callback callback) noexcept;
};

}  // namespace qkrn::classload::natives

// The body of VR_LinkNative2's generated thunk.
extern "C" void* VR_LinkNative2(void* env, void* typeDesc, int32_t method) noexcept;
