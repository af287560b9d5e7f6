// TEMPORARY SEAM until the run-time compiler's driver is wired into the
// kernel: compiling a class defined at run time, which gives its class
// object a type descriptor. Its one caller is ClassObject::ensureCompiled,
// which runs one compilation at a time. Tests install a callback that binds
// fixture descriptors; unset, no class can be compiled and ensureCompiled
// raises NoClassDefFoundError.
#pragma once

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::jit {

struct JitDriver {
  // The class's descriptor, bound to its class object (body address), or
  // null with the failure pending.
  using CompileFn = typedesc::TypeDesc* (*)(void* ee, void* classBody) noexcept;
  static constinit inline CompileFn compileClass = nullptr;
};

}  // namespace qkrn::jit
