/*
 * Keeps one process-wide record of the current request's kernel objects and of the built-in field
 * keys. The keys are filled once by `init`; the three request slots are overwritten together by
 * `setRequest`, and an accessor throws InternalError while its own slot is null or 0. Kernel
 * references are turned into the compiler's own data here, strings into interned names and byte
 * arrays into arena copies.
 */
#include "compiler/u/JitRtIntfModule.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::u {

namespace {

struct ModuleState {
  KernelTypeInfo* typeInfo = nullptr;
  KernelOutput* output = nullptr;
  BuiltInField keys[3] = {};
  uint64_t arguments = 0;
  bool initialised = false;
};

ModuleState& st() {
  static ModuleState s;
  return s;
}

}  // namespace

// The flag is set last, so an initialisation that throws part-way is run again by the next call.
void JIT_RT_intfModule::init() {
  ModuleState& s = st();
  if (s.initialised) return;
  fe::NameTable::init();
  MemUtilModule::init();
  rts::RTSProcTable::init();
  FormatIds::init();
  for (int32_t i = 0; i < 3; ++i) s.keys[i] = qkrn::common::jit::BuiltInFields::values()[i];
  s.initialised = true;
}

bool JIT_RT_intfModule::initialised() noexcept {
  return st().initialised;
}

void JIT_RT_intfModule::setRequest(KernelTypeInfo* typeInfo, KernelOutput* output,
                                   uint64_t arguments) {
  ModuleState& s = st();
  s.typeInfo = typeInfo;
  s.output = output;
  s.arguments = arguments;
}

KernelTypeInfo& JIT_RT_intfModule::typeInfo() {
  if (st().typeInfo == nullptr)
    throw InternalError("JIT_RT_intfModule: no type-information provider");
  return *st().typeInfo;
}
KernelOutput& JIT_RT_intfModule::output() {
  if (st().output == nullptr) throw InternalError("JIT_RT_intfModule: no output handler");
  return *st().output;
}
uint64_t JIT_RT_intfModule::arguments() {
  if (st().arguments == 0) throw InternalError("JIT_RT_intfModule: no compiler arguments");
  return st().arguments;
}
bool JIT_RT_intfModule::hasRequest() noexcept {
  // Only the provider is tested; the output handler and the arguments have their own checks in
  // their accessors.
  return st().typeInfo != nullptr;
}

BuiltInField JIT_RT_intfModule::builtInFieldKey(int32_t kind) {
  if (kind < 0 || kind > 2) Traps::indexOutOfBounds(kind, 3);
  return st().keys[kind];
}

fe::Name JIT_RT_intfModule::text(qkrn::common::jit::QStringRef s) {
  if (s == 0) return fe::Name();
  return fe::NameTable::intern(qkrn::common::jit::KernelBytes::string(s));
}

std::span<const uint8_t> JIT_RT_intfModule::bytes(qkrn::common::jit::ByteArrayRef a) {
  std::span<const uint8_t> kernel = qkrn::common::jit::KernelBytes::array(a);
  // An empty array returns before the arena is touched, so the span then has no data pointer.
  if (kernel.empty()) return {};
  uint8_t* copy = fe::RequestArena::current().copyBytes(kernel.data(), kernel.size());
  return {copy, kernel.size()};
}

}  // namespace qjit::u
