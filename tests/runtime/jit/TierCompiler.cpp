// TEMPORARY SEAM until libqjit's default request binds its built-in tier:
// the run-time compiler with that tier bound as the back end, as a library
// the kernel loads in place of libqjit.so (the same compiler objects), so
// the kernel's tests run the code it generates. Where the compiler binds
// its tier by default (no `qcJIT::setBackEnd`), this library is the shipped
// one and the tests can load libqjit.so itself.
#include "compiler/baseline/JavaBaselineTier.h"
#include "compiler/u/CompileDriver.h"
#include "compiler/u/qcJIT.h"
#include "runtime/common/jit/CompilerInterface.h"

namespace {

template <typename Driver>
void bindBackEnd() {
  if constexpr (requires { Driver::setBackEnd(nullptr); }) {
    Driver::setBackEnd(&qjit::u::CompileDriver::instance());
  }
}

__attribute__((constructor)) void bindBuiltInTier() {
  qjit::baseline::JavaBaselineTier::registerBuiltIn();
  qjit::u::CompileDriver::instance().init();
  bindBackEnd<qjit::u::qcJIT>();
  // The factory is the compiler library's own: named here so the linker
  // keeps it.
  volatile auto factory = &JIT_RT_intfModule_Compiler_new;
  (void)factory;
}

}  // namespace
