#include "runtime/thread/sync/FlatContention.h"

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/WaitNotify.h"

namespace qkrn::thread::sync {

namespace {

// The static wait object: a 16-byte header with the flags of a large, marked
// (permanent) object, then the body with its lock word. Its type descriptor
// is that of java.lang.Object once the class exists; nothing reads it here.
struct alignas(16) StaticObject {
  uint32_t tsWord;
  uint32_t unused;
  uint64_t typeDesc;
  uint32_t lockWord;
  uint32_t pad;
};

constinit StaticObject waitObj{
    static_cast<uint32_t>(jobject::ExportedDeclarations::ObjectsFormat::PERMANENT_TAGS_VAL), 0, 0,
    0, 0};
constinit Monitor* waitMon = nullptr;

}  // namespace

uint64_t FlatContention::waitObject() noexcept {
  return jobject::Ref::of(&waitObj.lockWord).raw();
}

Monitor* FlatContention::waitMonitor() noexcept {
  return waitMon;
}

bool FlatContention::init(ExecEnv* self) noexcept {
  waitObj.lockWord = 0;
  Monitor* m = Monitors::allocate(self, waitObject());
  if (m == nullptr) return false;
  __atomic_store_n(&waitObj.lockWord, Monitor::inflatedWord(static_cast<uint32_t>(m->monitorID)),
                   __ATOMIC_RELEASE);
  LockWord::setFlatContention(waitObject());
  __atomic_store_n(&waitMon, m, __ATOMIC_RELEASE);
  return true;
}

void FlatContention::lock(ExecEnv* self) noexcept {
  waitMon->counting()->enter_gc_aware(self);
}

void FlatContention::unlock(ExecEnv* self) noexcept {
  Monitor::exit(waitMon, self);
}

void FlatContention::notifyWaiters(ExecEnv* self) noexcept {
  lock(self);
  WaitNotify::notify(self, waitObject(), true);
  unlock(self);
}

void FlatContention::backOff(ExecEnv* self, uint64_t ref) noexcept {
  lock(self);
  for (;;) {
    LockWord::setFlatContention(ref);
    WaitNotify::wait(self, waitObject(), kBackOffMillis, false);
    uint32_t w = LockWord::load(ref);
    if (LockWord::isInflated(w) || LockWord::isFree(w)) break;
    self->gcPoll();
  }
  unlock(self);
  self->gcPoll();
}

}  // namespace qkrn::thread::sync
