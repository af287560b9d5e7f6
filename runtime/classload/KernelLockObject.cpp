/*
 * Formats static storage as an object with a Java monitor, and provides the two scopes that wrap
 * work done under such monitors.
 */
#include "runtime/classload/KernelLockObject.h"

#include <cstring>

#include "runtime/jobject/HeapObj.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::classload {

void KernelLockObject::init() noexcept {
  // Clears any monitor state left in the header by an earlier use, so no thread may hold the lock
  // now.
  std::memset(storage, 0, sizeof(storage));
  auto* header = reinterpret_cast<jobject::HeapObj*>(storage);
  jobject::HeapObj::formatPermanentObject(header,
                                          typedesc::builtin::BuiltinTypeDescs::specialObjTD());
  // Adds the object's size, 32 bytes, to the header word that formatting has just written.
  header->tsWord |= sizeof(storage);
}

PendingAside::PendingAside(thread::ExecEnv* ee) noexcept : ee_(ee), pending_(ee_->exceptionObj) {
  ee_->exceptionObj = 0;
}

PendingAside::~PendingAside() {
  // An exception put aside replaces one raised during the scope. If none was put aside, a new one
  // stays pending.
  if (pending_ != 0) ee_->exceptionObj = pending_;
}

MonitorScope::MonitorScope(thread::ExecEnv* ee, uint64_t ref) noexcept
    : ee_(ee), ref_(ref), entered_(thread::sync::Synchronization::enter(ee_, ref)) {}

MonitorScope::~MonitorScope() {
  // A failed entry does not own the monitor, so it must not be exited.
  if (entered_) thread::sync::Synchronization::exit(ee_, ref_);
}

}  // namespace qkrn::classload
