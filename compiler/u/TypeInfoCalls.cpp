/*
 * Each query converts the handle to its 64-bit reference with ref and asks the provider that
 * typeInfo() returns on that call; nothing is cached here. The bytecode and the name are passed
 * through bytes() and text(), so what callers get must not be kept beyond the request.
 */
#include "compiler/u/TypeInfoCalls.h"

#include "compiler/u/JitRtIntfModule.h"

namespace qjit::u {

std::span<const uint8_t> TypeInfoCalls::getBytecode(const ClassHandle* cls) {
  return JIT_RT_intfModule::bytes(JIT_RT_intfModule::typeInfo().getBytecode(ref(cls)));
}
int32_t TypeInfoCalls::getBytecodeChecksum(const ClassHandle* cls) {
  return JIT_RT_intfModule::typeInfo().getBytecodeChecksum(ref(cls));
}
int32_t TypeInfoCalls::getClassloaderID(const ClassHandle* cls) {
  return JIT_RT_intfModule::typeInfo().getClassloaderID(ref(cls));
}
int32_t TypeInfoCalls::getID(const ClassHandle* cls) {
  return JIT_RT_intfModule::typeInfo().getID(ref(cls));
}
fe::Name TypeInfoCalls::getName(const ClassHandle* cls) {
  return JIT_RT_intfModule::text(JIT_RT_intfModule::typeInfo().getName(ref(cls)));
}
bool TypeInfoCalls::isCompiled(const ClassHandle* cls) {
  return JIT_RT_intfModule::typeInfo().isCompiled(ref(cls));
}
bool TypeInfoCalls::needVerify(const ClassHandle* cls) {
  return JIT_RT_intfModule::typeInfo().needVerify(ref(cls));
}

}  // namespace qjit::u
