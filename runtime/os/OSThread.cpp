#include "runtime/os/OSThread.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/os/AuxThreadData.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSInfo.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

namespace {

using errorhandling::report::FatalErrors;
using util::runGCSafe;

constexpr const char* kModule = "runtime/os/OSThread";

constinit pthread_key_t osThreadKey = 0;
constinit std::atomic<bool> threadingStarted{false};

const memory::rtalloc::RuntimeAllocator& allocator() noexcept {
  return *memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

void* emptyBody(void*) noexcept {
  return nullptr;
}

void setAsynchronousCancellation() noexcept {
  int rc = ::pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_setcanceltype() failed", kModule, __LINE__);
}

// The calling thread becomes the record's thread: handle, kernel id, key,
// and a mask that leaves the process signals to the break thread and keeps
// suspension and resumption open.
void bindCurrent(OSThread* thread) noexcept {
  thread->handle = ::pthread_self();
  thread->threadId = OSThread::currentTid();
  int rc = ::pthread_setspecific(osThreadKey, thread);
  if (rc != 0) OSFailure::report(rc, "pthread_setspecific() failed", kModule, __LINE__);
  sigset_t blocked;
  sigset_t opened;
  if (sigemptyset(&blocked) != 0 || sigaddset(&blocked, SIGINT) != 0 ||
      sigaddset(&blocked, SIGQUIT) != 0 || sigaddset(&blocked, SIGTERM) != 0 ||
      sigaddset(&blocked, SIGHUP) != 0 || sigemptyset(&opened) != 0 ||
      sigaddset(&opened, OSThreadSuspendResume::SUSPEND_SIGNAL) != 0 ||
      sigaddset(&opened, OSThreadSuspendResume::RESUME_SIGNAL) != 0 ||
      sigaddset(&opened, OSThread::CANCEL_SIGNAL) != 0) {
    FatalErrors::runtimeError(kModule, __LINE__,
                              "unable to initialize thread signal mask - sigaddset(...) failed");
  }
  rc = ::pthread_sigmask(SIG_BLOCK, &blocked, &thread->savedMask);
  if (rc != 0) OSFailure::report(rc, "pthread_sigmask() failed", kModule, __LINE__);
  rc = ::pthread_sigmask(SIG_UNBLOCK, &opened, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_sigmask() failed", kModule, __LINE__);
}

void captureContext(thread::ThreadContext* context) noexcept {
  ucontext_t own;
  if (::getcontext(&own) != 0) OSFailure::reportErrno("getcontext() failed", kModule, __LINE__);
  context->init(&own);
}

void installAlternateStack(OSThread* thread) noexcept {
  stack_t alternate{};
  alternate.ss_sp = reinterpret_cast<void*>(ThreadStack::getAltStackBase(&thread->stack));
  alternate.ss_size = ThreadStack::UNMANAGED_STACK_RESERVE;
  alternate.ss_flags = 0;
  stack_t previous{};
  if (::sigaltstack(&alternate, &previous) != 0) {
    OSFailure::reportErrno("sigaltstack() failed", kModule, __LINE__);
  }
  if (previous.ss_sp != alternate.ss_sp) thread->suspendData.previousAlternate = previous;
}

// The record's alternate stack lies at the bottom of the thread's stack
// area, which outlives the thread (the free stack pool, or the thread
// library's own cache for an attached thread). Whatever ends the thread
// afterwards must not take that area for its own: the sanitizers' thread
// exit unmaps the alternate stack it finds installed, which left a hole in
// a pooled area that its next thread then used. The previous stack comes
// back (or none).
void restoreAlternateStack(OSThread* thread) noexcept {
  stack_t previous = thread->suspendData.previousAlternate;
  if ((previous.ss_flags & SS_DISABLE) != 0 || previous.ss_sp == nullptr) {
    previous = stack_t{nullptr, SS_DISABLE, 0};
  }
  // EPERM: the thread is running on the alternate stack (a fatal report
  // ending it there); the stack stays.
  if (::sigaltstack(&previous, nullptr) != 0 && errno != EPERM) {
    OSFailure::reportErrno("sigaltstack() failed", kModule, __LINE__);
  }
  thread->suspendData.previousAlternate = stack_t{nullptr, SS_DISABLE, 0};
}

void* threadStart(void* argument) noexcept {
  auto* thread = static_cast<OSThread*>(argument);
  bindCurrent(thread);
  captureContext(&thread->suspendData.context);
  setAsynchronousCancellation();
  installAlternateStack(thread);
  AuxThreadData* start = thread->startData;
  Event::set(&start->started);
  // The creator holds the lock until it has sent the suspend signal, so the
  // thread parks in the suspend handler before it runs its routine.
  start->lock.enter();
  start->lock.leave();
  OSThread::Routine routine = start->routine;
  void* routineArgument = start->argument;
  AuxThreadData::destroy(start);
  thread->startData = nullptr;
  routine(routineArgument);
  return nullptr;
}

// Ends the calling thread at once, without unwinding: the kernel's frames
// are all noexcept, and a forced unwind of the thread library's
// cancellation through any of them would end the whole process instead.
// The kernel clears the thread id word at the exit, so joining still works.
void onCancelSignal(int) noexcept {
  ::syscall(SYS_exit, 0);
}

void installCancelHandler() noexcept {
  struct sigaction action {};
  if (sigfillset(&action.sa_mask) != 0) {
    OSFailure::reportErrno("sigfillset() failed", kModule, __LINE__);
  }
  action.sa_flags = 0;
  action.sa_handler = [](int signal) { onCancelSignal(signal); };
  if (::sigaction(OSThread::CANCEL_SIGNAL, &action, nullptr) != 0) {
    OSFailure::reportErrno("sigaction() failed", kModule, __LINE__);
  }
}

void sendSignal(pthread_t handle, int signal) noexcept {
  int rc = ::pthread_kill(handle, signal);
  if (rc != 0) OSFailure::report(rc, "pthread_kill() failed", kModule, __LINE__);
}

}  // namespace

std::uint32_t OSThread::currentTid() noexcept {
  return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

std::uint32_t OSThread::currentTid_gc_aware() noexcept {
  return runGCSafe([] { return currentTid(); });
}

bool OSThread::initThreading() noexcept {
  if (threadingStarted.load(std::memory_order_acquire)) return true;
  if (::sysconf(_SC_THREADS) == -1) {
    OSFailure::reportErrno("threads are not supported", kModule, __LINE__);
  }
  pthread_attr_t attributes;
  int rc = ::pthread_attr_init(&attributes);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_init() failed", kModule, __LINE__);
  pthread_t warmUp;
  rc = ::pthread_create(&warmUp, &attributes, emptyBody, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_create() failed", kModule, __LINE__);
  rc = ::pthread_join(warmUp, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_join() failed", kModule, __LINE__);
  ::pthread_attr_destroy(&attributes);
  FreeThreadStackPool::init();
  ThreadStack::initGuardSize();
  OSThreadSuspendResume::installHandlers();
  installCancelHandler();
  rc = ::pthread_key_create(&osThreadKey, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_key_create() failed", kModule, __LINE__);
  setAsynchronousCancellation();
  threadingStarted.store(true, std::memory_order_release);
  return true;
}

OSThread* OSThread::init(OSThread* thread) noexcept {
  thread->handle = 0;
  thread->threadId = 0;
  thread->startData = nullptr;
  sigemptyset(&thread->savedMask);
  std::memset(&thread->suspendData.context, 0, sizeof thread->suspendData.context);
  OSThreadSuspendResume::initAcknowledgements(&thread->suspendData);
  thread->suspendData.noSuspendDepth = 0;
  thread->suspendData.previousAlternate = stack_t{nullptr, SS_DISABLE, 0};
  thread->suspendData.owner = thread;
  ThreadStack::clear(&thread->stack);
  return thread;
}

OSThread* OSThread::init_gc_aware(OSThread* thread) noexcept {
  return runGCSafe([&] { return init(thread); });
}

OSThread* OSThread::newRecord(OSThread** slot) noexcept {
  auto* thread = static_cast<OSThread*>(allocator().allocate(sizeof(OSThread)));
  if (thread != nullptr && init(thread) == nullptr) {
    allocator().release(thread);
    thread = nullptr;
  }
  *slot = thread;
  return thread;
}

void OSThread::deleteRecord(OSThread** slot) noexcept {
  if (*slot == nullptr) return;
  detach(*slot);
  allocator().release(*slot);
  *slot = nullptr;
}

void OSThread::attachCurrent(OSThread* thread, bool isMainThread,
                             std::uint64_t stackSize) noexcept {
  bindCurrent(thread);
  ThreadStack::getBounds(&thread->stack, isMainThread, stackSize);
  installAlternateStack(thread);
}

void OSThread::detach(OSThread* thread) noexcept {
  if (thread->handle == 0) return;
  // The saved mask is the bound thread's own; another thread releasing the
  // record keeps its mask.
  if (::pthread_equal(thread->handle, ::pthread_self())) {
    int rc = ::pthread_sigmask(SIG_SETMASK, &thread->savedMask, nullptr);
    if (rc != 0) OSFailure::report(rc, "pthread_sigmask() failed", kModule, __LINE__);
    restoreAlternateStack(thread);
  }
  ThreadStack::release(&thread->stack, thread->handle);
  thread->handle = 0;
}

void OSThread::detach_gc_aware(OSThread* thread) noexcept {
  runGCSafe([&] { detach(thread); });
}

OSThread* OSThread::current() noexcept {
  if (!threadingStarted.load(std::memory_order_acquire)) return nullptr;
  return static_cast<OSThread*>(::pthread_getspecific(osThreadKey));
}

int OSThread::create(OSThread* thread, Routine routine, void* argument, std::uint32_t stackSize,
                     std::uint32_t* threadIdOut) noexcept {
  pthread_attr_t attributes;
  int rc = ::pthread_attr_init(&attributes);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_init() failed", kModule, __LINE__);
  const std::uint64_t page = static_cast<std::uint64_t>(OSInfo::pageSize());
  std::uint64_t size = stackSize;
  size =
      (page & (page - 1)) == 0 ? (size + page - 1) & ~(page - 1) : (size + page - 1) / page * page;
  rc = ThreadStack::allocate(&thread->stack, size);
  if (rc != 0) {
    ::pthread_attr_destroy(&attributes);
    return rc;
  }
  rc = ::pthread_attr_setstack(&attributes,
                               reinterpret_cast<void*>(ThreadStack::getStackBase(&thread->stack)),
                               ThreadStack::getSizeWithoutGuard(&thread->stack));
  if (rc != 0) OSFailure::report(rc, "pthread_attr_setstack() failed", kModule, __LINE__);
  rc = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_setdetachstate() failed", kModule, __LINE__);
  rc = ::pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_setinheritsched() failed", kModule, __LINE__);
  rc = ::pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_setschedpolicy() failed", kModule, __LINE__);

  auto* start = static_cast<AuxThreadData*>(allocator().allocate(sizeof(AuxThreadData)));
  if (start == nullptr) {
    FatalErrors::outOfMemory(kModule, __LINE__, "unable to create auxiliary thread data");
  }
  AuxThreadData::init(start, routine, argument);
  start->lock.enter();
  thread->startData = start;

  pthread_t handle;
  rc = ::pthread_create(&handle, &attributes, threadStart, thread);
  if (rc != 0) {
    start->lock.leave();
    AuxThreadData::destroy(start);
    thread->startData = nullptr;
    ::pthread_attr_destroy(&attributes);
    // No thread ran on the area: it goes back to the system, and the record
    // is as it was before.
    ::munmap(reinterpret_cast<void*>(thread->stack.base), thread->stack.size);
    ThreadStack::clear(&thread->stack);
    return rc;
  }
  thread->handle = handle;
  Event::wait(&start->started);
  if (threadIdOut != nullptr) *threadIdOut = thread->threadId;
  sendSignal(handle, OSThreadSuspendResume::SUSPEND_SIGNAL);
  start->lock.leave();
  OSThreadSuspendResume::awaitAcknowledgement(&thread->suspendData);
  rc = ::pthread_attr_destroy(&attributes);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_destroy() failed", kModule, __LINE__);
  return 0;
}

void OSThread::resume(OSThreadSuspendResume::SuspendData* data) noexcept {
  sendSignal(data->owner->handle, OSThreadSuspendResume::RESUME_SIGNAL);
}

void OSThread::resume_gc_aware(OSThreadSuspendResume::SuspendData* data) noexcept {
  runGCSafe([&] { resume(data); });
}

void OSThread::suspend(OSThreadSuspendResume::SuspendData* data) noexcept {
  OSThread* target = data->owner;
  if (!isCurrent(data)) {
    sendSignal(target->handle, OSThreadSuspendResume::SUSPEND_SIGNAL);
    OSThreadSuspendResume::awaitAcknowledgement(data);
    return;
  }
  sigset_t all;
  sigset_t previous;
  if (sigfillset(&all) != 0) OSFailure::reportErrno("sigfillset() failed", kModule, __LINE__);
  int rc = ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  if (rc != 0) OSFailure::report(rc, "pthread_sigmask() failed", kModule, __LINE__);
  ucontext_t own;
  if (::getcontext(&own) != 0) OSFailure::reportErrno("getcontext() failed", kModule, __LINE__);
  data->context.init(&own);
  OSThreadSuspendResume::waitForResume(target, &own);
  rc = ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_sigmask() failed", kModule, __LINE__);
}

void OSThread::suspend_gc_aware(OSThreadSuspendResume::SuspendData* data) noexcept {
  runGCSafe([&] { suspend(data); });
}

void OSThread::enterNoSuspendSection() noexcept {
  if (OSThread* thread = current(); thread != nullptr) {
    std::atomic_ref<std::uint32_t>(thread->suspendData.noSuspendDepth)
        .fetch_add(1, std::memory_order_relaxed);
  }
}

void OSThread::leaveNoSuspendSection() noexcept {
  if (OSThread* thread = current(); thread != nullptr) {
    std::atomic_ref<std::uint32_t> depth(thread->suspendData.noSuspendDepth);
    // A lock released by a thread that never counted it (a test that sets
    // the lock word by hand) leaves the count at 0.
    std::uint32_t seen = depth.load(std::memory_order_relaxed);
    while (seen != 0 && !depth.compare_exchange_weak(seen, seen - 1, std::memory_order_release,
                                                     std::memory_order_relaxed)) {
    }
  }
}

bool OSThread::inNoSuspendSection(const OSThreadSuspendResume::SuspendData* data) noexcept {
  return std::atomic_ref<std::uint32_t>(
             const_cast<OSThreadSuspendResume::SuspendData*>(data)->noSuspendDepth)
             .load(std::memory_order_acquire) != 0;
}

void OSThread::getSavedContext(thread::ThreadContext* destination,
                               const OSThreadSuspendResume::SuspendData* data) noexcept {
  std::memcpy(destination, &data->context, sizeof *destination);
}

void OSThread::getSuspendedContext(thread::ThreadContext* destination,
                                   thread::ExecEnv* ee) noexcept {
  auto* record = reinterpret_cast<unsigned char*>(ee);
  OSThread* thread;
  std::uint64_t stackStart;
  std::memcpy(&thread, record + EXECENV_osThread, sizeof thread);
  std::memcpy(&stackStart, record + EXECENV_stackStart, sizeof stackStart);
  getSavedContext(destination, &thread->suspendData);
  if (destination->rsp > stackStart) destination->rsp = stackStart;
}

bool OSThread::isCurrent(const OSThreadSuspendResume::SuspendData* data) noexcept {
  return ::pthread_equal(data->owner->handle, ::pthread_self()) != 0;
}

bool OSThread::isAlive(const OSThread* thread) noexcept {
  if (thread->threadId == 0) return false;
  // Signal 0 by kernel thread id: a handle whose thread has been joined may
  // point into an unmapped stack, and the thread library answers for it as
  // if it lived.
  if (::syscall(SYS_tgkill, static_cast<long>(::getpid()), static_cast<long>(thread->threadId),
                0L) == 0) {
    return true;
  }
  return errno != ESRCH;
}

void OSThread::cancel(OSThread* thread) noexcept {
  // Not the thread library's cancellation, which unwinds the thread's
  // frames (see onCancelSignal): the cancel signal ends it where it is.
  int rc = ::pthread_kill(thread->handle, CANCEL_SIGNAL);
  if (rc != 0 && rc != ESRCH) {
    OSFailure::report(rc, "pthread_cancel() failed", kModule, __LINE__);
  }
}

void OSThread::exit() noexcept {
  ::pthread_exit(nullptr);
}

std::uint64_t OSThread::stackLimit() noexcept {
  OSThread* thread = current();
  return ThreadStack::getManagedLimit(&thread->stack);
}

void OSThread::sleep(std::int64_t milliseconds) noexcept {
  if (milliseconds <= 0) return;
  // 64-bit arithmetic: long sleeps do not wrap.
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1'000'000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void OSThread::sleep_gc_aware(std::int64_t milliseconds) noexcept {
  runGCSafe([&] { sleep(milliseconds); });
}

void OSThread::yield() noexcept {
  ::sched_yield();
}

void OSThread::yield_gc_aware() noexcept {
  runGCSafe([] { yield(); });
}

}  // namespace qkrn::os
