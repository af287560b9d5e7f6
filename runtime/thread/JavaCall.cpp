#include "runtime/thread/JavaCall.h"

#include "runtime/thread/ExecEnv.h"

namespace qkrn::thread {

void JavaCall::invoke(ExecEnv* self, Method method, uint64_t a0, uint64_t a1,
                      uint64_t a2) noexcept {
  if (method == nullptr) return;
  // The previous head is saved in this frame; the head says "running
  // compiled code" and links to the saved copy.
  jobject::RTCallListLayout saved = self->rtCallList;
  self->rtCallList.frameAddr = 0;
  self->rtCallList.frameBase = 0;
  self->rtCallList.next = reinterpret_cast<uint64_t>(&saved);
  qkrn_invokeJava(method, self, a0, a1, a2);
  self->rtCallList = saved;
}

}  // namespace qkrn::thread
