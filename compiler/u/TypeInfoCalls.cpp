#include "compiler/u/TypeInfoCalls.h"

#include "compiler/u/CompilerError.h"

namespace qjit::u {

namespace {

TypeInfoProviderView* gProvider = nullptr;

TypeInfoProviderView& provider() {
  if (gProvider == nullptr) throw InternalError("TypeInfoCalls: no type-information provider");
  return *gProvider;
}

}  // namespace

void TypeInfoCalls::install(TypeInfoProviderView* p) noexcept {
  gProvider = p;
}
TypeInfoProviderView* TypeInfoCalls::installed() noexcept {
  return gProvider;
}

int32_t TypeInfoCalls::getBytecodeChecksum(const ClassHandle* cls) {
  return provider().getBytecodeChecksum(cls);
}
int32_t TypeInfoCalls::getClassloaderID(const ClassHandle* cls) {
  return provider().getClassloaderID(cls);
}
int32_t TypeInfoCalls::getID(const ClassHandle* cls) {
  return provider().getID(cls);
}
fe::Name TypeInfoCalls::getName(const ClassHandle* cls) {
  return provider().getName(cls);
}
bool TypeInfoCalls::isCompiled(const ClassHandle* cls) {
  return provider().isCompiled(cls);
}
bool TypeInfoCalls::needVerify(const ClassHandle* cls) {
  return provider().needVerify(cls);
}

}  // namespace qjit::u
