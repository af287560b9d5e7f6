// The kernel's objects of the current request: its type-information
// provider, its output handler and its arguments record, stored by the
// compiler entry at the start of every request and read by every module
// that talks to the kernel.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/base/Name.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::u {

using KernelTypeInfo = qkrn::common::jit::TypeInfoProvider;
using KernelOutput = qkrn::common::jit::CompilerOutputHandler;
using KernelArguments = qkrn::common::jit::CompilerArguments;
using qkrn::common::jit::BuiltInField;

struct JIT_RT_intfModule {
  static constexpr int32_t kInterfaceVersion = 103;
  static constexpr int32_t kCatalogueVersion = 422;

  // Once: the name table, MemUtilModule, the runtime-procedure catalogue
  // and the format ids, then the three built-in field keys.
  static void init();
  static bool initialised() noexcept;

  // Replaces the previous request's objects (the arguments record by its
  // reference).
  static void setRequest(KernelTypeInfo* typeInfo, KernelOutput* output, uint64_t arguments);
  // Each is an internal error when no request stored one.
  static KernelTypeInfo& typeInfo();
  static KernelOutput& output();
  static uint64_t arguments();
  static bool hasRequest() noexcept;

  // Kind 0, 1 or 2 of the built-in field query.
  static BuiltInField builtInFieldKey(int32_t kind);

  // A kernel byte string as an interned name of the request (none for 0).
  static fe::Name text(qkrn::common::jit::QStringRef s);
  // A kernel byte array copied into the request arena.
  static std::span<const uint8_t> bytes(qkrn::common::jit::ByteArrayRef a);
};

}  // namespace qjit::u
