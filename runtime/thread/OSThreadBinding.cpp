/*
 * Implements native threads on pthreads, with two events between the creator and the new thread.
 * createThread returns only after the new thread has stored its id and set `started`; the thread
 * then waits at `gate`, and calls its routine once resume opens it. An attached thread uses
 * neither event and just has its own handle and id stored. Two atomic variables let tests force a
 * failure of record or thread creation.
 */
#include "runtime/thread/OSThreadBinding.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "runtime/memory/rtalloc/RuntimeAllocator.h"
#include "runtime/os/Event.h"

namespace qkrn::thread {

namespace {

using memory::rtalloc::RuntimeAllocator;

// The placeholder record: what the seam needs, within the declared size.
struct NativeThread {
  pthread_t handle;
  uint32_t tid;
  // Set once handle and tid are both valid; isAlive and cancel check it before they use either.
  uint8_t bound;
  OSThreadBinding::Routine routine;
  void* argument;
  os::Event started;  // manual: the new thread has its id
  os::Event gate;     // manual: resume opened it
};
// create allocates exactly kRecordSize bytes and builds the struct in place, so a larger struct
// would write past the block.
static_assert(sizeof(NativeThread) <= OSThreadBinding::kRecordSize);

NativeThread* of(os::OSThread* r) noexcept {
  return reinterpret_cast<NativeThread*>(r);
}
const NativeThread* of(const os::OSThread* r) noexcept {
  return reinterpret_cast<const NativeThread*>(r);
}

constinit int recordFailures = 0;
constinit int threadCreationError = 0;

void* start(void* argument) {
  auto* t = static_cast<NativeThread*>(argument);
  // No cancellation while the thread waits at its gate: a cancelled wait
  // would unwind through the kernel's frames.
  int state;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
  // Must come before `started` is set: createThread reads tid as soon as its wait ends.
  t->tid = static_cast<uint32_t>(syscall(SYS_gettid));
  os::Event::set(&t->started);
  os::Event::wait(&t->gate);
  // A cancel sent while the thread was at the gate stayed pending, and can take effect once the
  // former state is back.
  pthread_setcancelstate(state, nullptr);
  t->routine(t->argument);
  return nullptr;
}

}  // namespace

os::OSThread* OSThreadBinding::create() noexcept {
  // With a count of 2, two calls lower it to 1 and 0 and fail, and the third sees 0 and passes. If
  // two callers race for the last failure, one gets -1 from the subtraction and goes on normally.
  if (__atomic_load_n(&recordFailures, __ATOMIC_RELAXED) > 0 &&
      __atomic_sub_fetch(&recordFailures, 1, __ATOMIC_RELAXED) >= 0) {
    return nullptr;
  }
  void* memory = RuntimeAllocator::checkedInstance.allocate(kRecordSize);
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, kRecordSize);
  auto* t = new (memory) NativeThread{};
  os::Event::init(&t->started, true);
  os::Event::init(&t->gate, true);
  return static_cast<os::OSThread*>(memory);
}

void OSThreadBinding::destroy(os::OSThread* record) noexcept {
  if (record == nullptr) return;
  NativeThread* t = of(record);
  os::Event::destroy(&t->started);
  os::Event::destroy(&t->gate);
  RuntimeAllocator::checkedInstance.release(record);
}

int OSThreadBinding::createThread(os::OSThread* record, Routine routine, void* argument,
                                  uint32_t stackSize, uint32_t* tid) noexcept {
  // The exchange takes the error and clears it in one step, so it fails one creation only.
  if (int e = __atomic_exchange_n(&threadCreationError, 0, __ATOMIC_RELAXED); e != 0) return e;
  // The stack must be mappable: a failure here is the mapping's ENOMEM, as
  // with stacks that the kernel maps itself.
  void* probe = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return errno;
  munmap(probe, stackSize);
  NativeThread* t = of(record);
  // Stored before pthread_create, since the new thread reads both fields from the record.
  t->routine = routine;
  t->argument = argument;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // pthreads rejects a size below its minimum and would keep the default size, so small requests
  // are raised.
  pthread_attr_setstacksize(&attributes,
                            stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
  // Nothing joins these threads. A detached thread's handle is invalid once it has ended, which is
  // why isAlive probes by id.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  int rc = pthread_create(&t->handle, &attributes, &start, t);
  pthread_attr_destroy(&attributes);
  // EAGAIN becomes ENOMEM, so a shortage of resources gives the same answer here as a failed stack
  // mapping.
  if (rc != 0) return rc == EAGAIN ? ENOMEM : rc;
  os::Event::wait(&t->started);
  t->bound = 1;
  *tid = t->tid;
  return 0;
}

void OSThreadBinding::resume(os::OSThread* record) noexcept {
  // The gate is a manual event and stays open, so a resume that comes before the thread reaches
  // its wait is not lost.
  os::Event::set(&of(record)->gate);
}

void OSThreadBinding::attachCurrent(os::OSThread* record, bool, uint32_t) noexcept {
  NativeThread* t = of(record);
  t->handle = pthread_self();
  t->tid = static_cast<uint32_t>(syscall(SYS_gettid));
  t->bound = 1;
}

uint64_t OSThreadBinding::currentStackBase() noexcept {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return reinterpret_cast<uint64_t>(low);
}

bool OSThreadBinding::isAlive(const os::OSThread* record) noexcept {
  const NativeThread* t = of(record);
  if (!t->bound || t->tid == 0) return false;
  // Signal 0 delivers nothing and only tests for existence. Only ESRCH means gone; another error
  // still counts as alive. Passing the process id keeps a thread of another process with the same
  // id from matching.
  return syscall(SYS_tgkill, getpid(), t->tid, 0) == 0 || errno != ESRCH;
}

uint32_t OSThreadBinding::threadId(const os::OSThread* record) noexcept {
  return of(record)->tid;
}

void OSThreadBinding::cancel(os::OSThread* record) noexcept {
  NativeThread* t = of(record);
  if (t->bound) pthread_cancel(t->handle);
}

void OSThreadBinding::failNextCreations(int count) noexcept {
  __atomic_store_n(&recordFailures, count, __ATOMIC_RELAXED);
}

void OSThreadBinding::failNextThreadCreation(int error) noexcept {
  __atomic_store_n(&threadCreationError, error, __ATOMIC_RELAXED);
}

}  // namespace qkrn::thread
