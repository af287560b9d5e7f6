#include "runtime/natives/java/security/AccessControllerNatives.h"

#include "runtime/natives/java/lang/ThreadObjects.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::security {

uint64_t AccessControllerNatives::getInheritedAccessControlContext(thread::ExecEnv* env) noexcept {
  return lang::ThreadObjects::getInheritedAccessControlContext(env->getThreadObject());
}

}  // namespace qkrn::natives::security
