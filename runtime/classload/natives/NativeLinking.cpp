/*
 * Hands the second stage of lazy native linking to one process-wide callback. The release store
 * that publishes the callback pairs with the acquire load in the entry, which ends the process
 * while none is set.
 */
#include "runtime/classload/natives/NativeLinking.h"

#include "runtime/errorhandling/Assert.h"

namespace qkrn::classload::natives {

namespace {

constinit NativeLinking::Callback callback = nullptr;

}  // namespace

void NativeLinking::setCallback(Callback value) noexcept {
  __atomic_store_n(&callback, value, __ATOMIC_RELEASE);
}

}  // namespace qkrn::classload::natives

void* VR_LinkNative2(void* env, void* typeDesc, int32_t method) noexcept {
  auto link = __atomic_load_n(&qkrn::classload::natives::callback, __ATOMIC_ACQUIRE);
  if (link == nullptr) QKRN_RUNTIME_ERROR("VR_LinkNative2 is not available");
  return link(env, typeDesc, method);
}
