// The virtual machine as the invocation interface sees it.
//
// Temporary: the invocation interface records here when it destroys the
// virtual machine; until it exists the machine is never destroyed.
#pragma once

namespace qkrn::jni {

struct JavaVMSupport {
  static bool isDestroyed() noexcept { return false; }
};

}  // namespace qkrn::jni
