// The compiler's one door to the kernel's class-level type queries: each
// operation forwards to the request's TypeInfoProvider (JIT_RT_intfModule).
// Texts and bytes are copied into the request.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/base/Name.h"

namespace qjit::u {

// The kernel's handle of a class (its class object reference); opaque to the
// compiler.
struct ClassHandle;

struct TypeInfoCalls {
  static uint64_t ref(const ClassHandle* cls) noexcept { return reinterpret_cast<uint64_t>(cls); }
  static const ClassHandle* handle(uint64_t ref) noexcept {
    return reinterpret_cast<const ClassHandle*>(ref);
  }

  static std::span<const uint8_t> getBytecode(const ClassHandle* cls);
  static int32_t getBytecodeChecksum(const ClassHandle* cls);
  static int32_t getClassloaderID(const ClassHandle* cls);
  static int32_t getID(const ClassHandle* cls);
  static fe::Name getName(const ClassHandle* cls);
  static bool isCompiled(const ClassHandle* cls);
  static bool needVerify(const ClassHandle* cls);
};

}  // namespace qjit::u
