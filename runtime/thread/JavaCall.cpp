/*
 * Enters Java methods from kernel code: invoke checks that the stack has room and, unless the head
 * of the thread's transition chain already marks compiled code as running, opens a ManagedScope
 * around the machine-level call.
 */
#include "runtime/thread/JavaCall.h"

#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::thread {

JavaCall::ManagedScope::ManagedScope(ExecEnv* self, typedesc::ClassOrInterfTypeDesc* type) noexcept
    : self_(self), saved_(self->rtCallList) {
  self->rtCallList.frameAddr = 0;
  self->rtCallList.frameBase = 0;
  // The chain now points into this scope object, so scopes must end in reverse order of opening,
  // before their frame goes away.
  self->rtCallList.next = reinterpret_cast<uint64_t>(&saved_);
  if (type != nullptr) natives::JavaThreadObjects::binding.prepareType(type);
}

JavaCall::ManagedScope::~ManagedScope() {
  self_->rtCallList = saved_;
}

void JavaCall::invoke(ExecEnv* self, Method method, uint64_t a0, uint64_t a1,
                      uint64_t a2) noexcept {
  if (method == nullptr) return;
  // The same test as StackOverflowHandling::checkStack, which raises through
  // the binding from this floor.
  if (!stackAllows(self, reinterpret_cast<uint64_t>(__builtin_frame_address(0)),
                   natives::JavaThreadObjects::binding.callReserve)) {
    natives::JavaThreadObjects::binding.throwStackOverflow(self);
    return;
  }
  if (self->rtCallList.frameAddr == 0) {
    qkrn_invokeJava(method, self, a0, a1, a2);
    return;
  }
  ManagedScope scope(self, nullptr);
  qkrn_invokeJava(method, self, a0, a1, a2);
}

}  // namespace qkrn::thread
