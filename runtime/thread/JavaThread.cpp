#include "runtime/thread/JavaThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/bootstrap/Term.h"
#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCParallel.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/Event.h"
#include "runtime/os/JavaThreadAutoDetach.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/MainThread.h"
#include "runtime/thread/ThreadIds.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::thread {

namespace {

using memory::rtalloc::RuntimeAllocator;
using natives::JavaThreadObjects;

constinit os::Event noNonDaemonThreads{};

// Tests: the error number that the next native thread creation fails with.
constinit int nativeThreadCreationError = 0;

const JavaThreadObjects::Binding& binding() noexcept {
  return JavaThreadObjects::binding;
}

void throwOutOfMemory(ExecEnv* self, const char* message) noexcept {
  if (binding().throwOutOfMemory != nullptr) {
    binding().throwOutOfMemory(self, message);
  } else {
    QKRN_OUT_OF_MEMORY("%s", message);
  }
}

bool isDaemon(uint64_t thread) noexcept {
  return thread != 0 && JavaThreadObjects::daemon(thread) != 0;
}

uint32_t currentTid() noexcept {
  return os::OSThread::currentTid();
}

// A record whose native thread was never created or bound has nothing to
// cancel.
void cancelNative(ExecEnv* r) noexcept {
  if (os::OSThread::getHandle(r->osThread) != 0) os::OSThread::cancel(r->osThread);
}

int createSuspended(ExecEnv* r, uint32_t* tid) noexcept {
  if (int e = __atomic_exchange_n(&nativeThreadCreationError, 0, __ATOMIC_RELAXED); e != 0) {
    return e;
  }
  return os::OSThread::create(r->osThread, &JavaThread::javaThreadBody, r,
                              ThreadSettings::threadStackSize(), tid);
}

}  // namespace

JavaThread::LockGuard::LockGuard(os::CriticalSection& section) noexcept : section_(section) {
  memory::gc::sections::runGCSafe([this] { section_.enter(); });
}

void JavaThread::initThreading() noexcept {
  threads.init();
  os::Event::init(&noNonDaemonThreads, true);
  os::Event::reset(&noNonDaemonThreads);
  oomReport.init();
  counters.init();
  ThreadList::init();
  ThreadIds::init();
  live = peak = daemons = started = nonDaemons = 0;
  // Native threads that asked to be detached at their exit are detached
  // through the invocation interface's DetachCurrentThread.
  os::JavaThreadAutoDetach::setDetachFunction(&jni::JavaVMSupport::detach);
}

ExecEnv* JavaThread::create(uint64_t thread) noexcept {
  auto* memory =
      static_cast<ExecEnv*>(RuntimeAllocator::checkedInstance.allocate(ExecEnv::kAllocatedSize));
  if (memory == nullptr) return nullptr;
  ExecEnv* r = ExecEnv::init(memory, thread);
  if (r == nullptr) RuntimeAllocator::checkedInstance.release(memory);
  return r;
}

ExecEnv* JavaThread::create_gc_aware(uint64_t thread) noexcept {
  return memory::gc::sections::runGCSafe([&] { return create(thread); });
}

void JavaThread::free(ExecEnv* record) noexcept {
  MainThread::recordFreed(record);
  ExecEnv::destr(record);
  RuntimeAllocator::checkedInstance.release(record);
}

void JavaThread::threadStarted(bool daemon) noexcept {
  ++live;
  ++started;
  if (daemon) ++daemons;
  if (live > peak) peak = live;
}

void JavaThread::threadEnded(bool daemon) noexcept {
  --live;
  if (daemon) --daemons;
}

ExecEnv* JavaThread::createNativeThread(ExecEnv* self, uint64_t thread) noexcept {
  ExecEnv* r = create_gc_aware(thread);
  if (r == nullptr) {
    throwOutOfMemory(self, "Not enough memory to create thread");
    return nullptr;
  }
  bool daemon = isDaemon(thread);
  {
    LockGuard guard(threads);
    // The list lock is waited for GC-safe too: a collector holds it while
    // it waits for the unsafe threads to stop, this one among them.
    LockGuard listGuard(ThreadList::lock());
    ThreadList::add(r);
    JavaThreadObjects::eetop(thread) = reinterpret_cast<uint64_t>(r);
    threadStarted(daemon);
  }
  uint32_t tid = 0;
  int error = createSuspended(r, &tid);
  if (error == 0) {
    r->osThreadID = tid;
    if (!daemon) {
      LockGuard guard(counters);
      ++nonDaemons;
    }
    return r;
  }
  {
    LockGuard guard(threads);
    threadEnded(daemon);
    unregister(r);
    JavaThreadObjects::eetop(thread) = 0;
  }
  free(r);
  char message[64];
  std::snprintf(message, sizeof message, "Thread creation error: %d", error);
  throwOutOfMemory(self, message);
  return nullptr;
}

void JavaThread::failNextNativeThreadCreation(int error) noexcept {
  __atomic_store_n(&nativeThreadCreationError, error, __ATOMIC_RELAXED);
}

ExecEnv* JavaThread::start(ExecEnv* self, uint64_t thread) noexcept {
  ExecEnv* r = createNativeThread(self, thread);
  if (r != nullptr) os::OSThread::resume(os::OSThread::getSuspendData(r->osThread));
  return r;
}

void JavaThread::javaThreadBody(void* argument) noexcept {
  auto* r = static_cast<ExecEnv*>(argument);
  r->stackBase = os::OSThread::stackLimit();
  {
    LockGuard guard(ThreadList::lock());
    r->stackStart = reinterpret_cast<uint64_t>(__builtin_frame_address(0)) & ~uint64_t{7};
    r->peakStackTop = r->stackStart;
    r->setTag(EXECENV_TAG_STARTED);
  }
  ExecEnv::setCurrent(r);
  uint64_t thread = r->getThreadObject();
  if (JavaThreadObjects::stillborn(thread) == 0 && !r->testTag(EXECENV_TAG_STOP_PENDING)) {
    {
      JavaCall::ManagedScope scope(r, binding().javaThreadClass);
      if (r->exceptionObj == 0) runThreadBody(r);
    }
    r->exceptionObj = 0;
  }
  // The native thread ends when this routine returns.
  detachCurrentThread(r, true, false);
}

namespace {

// Clears the stack that the dead frames of the thread's run() or main()
// used, below the caller's frame, before the uncaught-exception handler runs
// there: the handler's frames do not write every slot they cover, and a
// reference the dead frames left in one would keep what they held alive
// under the conservative scan, so that the handler's own allocations could
// find the heap still full. The area is
// taken as a local array, so that a signal arriving meanwhile lands below
// it; it stops 16 KB above the thread's stack limit.
[[gnu::noinline]] void clearDeadFrames(const ExecEnv* self) noexcept {
  constexpr uint64_t kMost = 256 * 1024;
  constexpr uint64_t kMargin = 16 * 1024;
  const auto here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  if (self->stackBase == 0 || here <= self->stackBase + kMargin + 4096) return;
  const uint64_t size = std::min(kMost, here - self->stackBase - kMargin - 4096) & ~uint64_t{15};
  auto* area = static_cast<char*>(__builtin_alloca(size));
  std::memset(area, 0, size);
  // Keeps the stores: the area is dead once this returns.
  asm volatile("" : : "r"(area) : "memory");
}

}  // namespace

void JavaThread::runThreadBody(ExecEnv* self) noexcept {
  uint64_t thread = self->getThreadObject();
  // Thread.run dispatched on the thread object: a subclass's own run runs.
  natives::JavaMethod run = binding().runOf != nullptr ? binding().runOf(thread) : nullptr;
  JavaCall::invoke(self, run != nullptr ? run : binding().run, thread);
  if (uint64_t exception = self->exceptionObj; exception != 0) {
    self->exceptionObj = 0;
    dispatchUncaughtException(self, thread, exception);
  }
}

void JavaThread::dispatchUncaughtException(ExecEnv* self, uint64_t thread,
                                           uint64_t exception) noexcept {
  clearDeadFrames(self);
  if (binding().isExactlyOutOfMemoryError != nullptr &&
      binding().isExactlyOutOfMemoryError(exception) && !doNotReportUncaughtOutOfMemory) {
    if (!reportUncaughtOutOfMemoryOnlyOnce) {
      QKRN_OUT_OF_MEMORY("%s", "Uncaught exception: Out of memory");
    }
    LockGuard guard(oomReport);
    if (!uncaughtOutOfMemoryReported) {
      uncaughtOutOfMemoryReported = true;
      QKRN_OUT_OF_MEMORY("%s", "Uncaught exception: Out of memory");
    }
  }
  JavaCall::invoke(self, binding().dispatchUncaughtException, thread, exception);
  if (const uint64_t escaped = self->exceptionObj; escaped != 0) {
    // The handler itself threw (or the toString of what it printed): the
    // escaped exception is named with the thread, on a line of its own, and
    // goes no further.
    self->exceptionObj = 0;
    reportEscapedFromHandler(thread, escaped);
  }
}

void JavaThread::reportEscapedFromHandler(uint64_t thread, uint64_t escaped) noexcept {
  const auto* type = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(escaped)->typeDesc);
  const char* className = type != nullptr && type->isClassOrInterface()
                              ? reinterpret_cast<const typedesc::ElemTypeDesc*>(type)->nameText()
                              : "java.lang.Throwable";
  const char* threadName =
      thread != 0 && binding().nameOf != nullptr ? binding().nameOf(thread) : nullptr;
  errorhandling::report::ErrorOutput::printf(
      "\nException: %s thrown from the UncaughtExceptionHandler in thread \"%s\"", className,
      threadName != nullptr ? threadName : "");
}

ExecEnv* JavaThread::attachCurrentThread(ExecEnv* record, const char* name, uint64_t group,
                                         uint64_t stackTop, bool isMain, bool daemon) noexcept {
  if (record == nullptr) {
    record = create(0);
    if (record == nullptr) return nullptr;
    ExecEnv::setCurrent(record);
    ThreadList::add(record);
  }
  os::OSThread::attachCurrent(record->osThread, isMain, ThreadSettings::threadStackSize());
  record->stackBase = os::OSThread::stackLimit();
  record->osThreadID = currentTid();
  if (!daemon) {
    LockGuard guard(counters);
    ++nonDaemons;
  }
  {
    LockGuard guard(ThreadList::lock());
    record->stackStart = stackTop & ~uint64_t{7};
    record->peakStackTop = record->stackStart;
  }
  group = group == 0 ? MainThread::mainGroup() : jni::JNIReference::decode(group);
  {
    JavaCall::ManagedScope scope(record, binding().javaThreadClass);
    if (record->exceptionObj == 0) initThreadObjectForAttachedThread(record, group, name, daemon);
  }
  if (record->exceptionObj != 0) {
    ExecEnv::setCurrent(nullptr);
    {
      LockGuard listGuard(ThreadList::lock());
      ThreadList::remove(record);
    }
    if (!daemon) {
      LockGuard guard(counters);
      --nonDaemons;
    }
    return nullptr;
  }
  return record;
}

void JavaThread::initThreadObjectForAttachedThread(ExecEnv* self, uint64_t group, const char* name,
                                                   bool daemon) noexcept {
  uint64_t t = binding().allocateThread == nullptr ? 0 : binding().allocateThread(self);
  if (t == 0) {
    if (self->exceptionObj == 0) throwOutOfMemory(self, "Not enough memory to create thread");
    return;
  }
  {
    LockGuard guard(threads);
    self->setThreadObject(t);
    JavaThreadObjects::eetop(t) = reinterpret_cast<uint64_t>(self);
    threadStarted(daemon);
  }
  JavaThreadObjects::priority(t) = 5;
  uint64_t nameRef = 0;
  if (name != nullptr && binding().newString != nullptr) {
    nameRef = binding().newString(self, name);
    if (self->exceptionObj != 0) return;
  }
  // Without a name the thread is named as Thread(group, null) names it.
  if (nameRef == 0 && binding().unnamedThreadConstructor != nullptr) {
    JavaCall::invoke(self, binding().unnamedThreadConstructor, t, group, 0);
  } else {
    JavaCall::invoke(self, binding().threadConstructor, t, group, nameRef);
  }
  JavaThreadObjects::daemon(t) = daemon ? 1 : 0;
  // The thread runs already: it joins its group as a started thread does.
  if (self->exceptionObj == 0 && group != 0 && binding().threadGroupAdd != nullptr) {
    JavaCall::invoke(self, binding().threadGroupAdd, group, t);
  }
}

void JavaThread::detachCurrentThread(ExecEnv* r, bool exitNativeThread,
                                     bool waitForShutdown) noexcept {
  bool attachedMain = r->testTag(EXECENV_TAG_MAIN_THREAD);
  uint64_t thread = r->getThreadObject();
  bool daemon = isDaemon(thread);
  {
    // The thread's end runs even when the class cannot be prepared.
    JavaCall::ManagedScope scope(r, binding().javaThreadClass);
    javaThreadExit(r, attachedMain, daemon, waitForShutdown);
  }
  // GC-safe from here on: the record is about to go.
  r->enterGCSafeRegion();
  {
    LockGuard guard(threads);
    threadEnded(daemon);
    unregister(r);
    ExecEnv::setCurrent(nullptr);
    if (thread != 0) JavaThreadObjects::eetop(thread) = 0;
    free(r);
  }
  if (__atomic_load_n(&nonDaemons, __ATOMIC_ACQUIRE) == 0) os::Event::set(&noNonDaemonThreads);
  // The one caller that ends its native thread is the body of a created
  // thread, whose start routine returns next and so ends the thread without
  // unwinding the kernel's frames (which pthread_exit would try, and fail).
  (void)exitNativeThread;
}

void JavaThread::javaThreadExit(ExecEnv* self, bool attachedMain, bool daemon,
                                bool waitForShutdown) noexcept {
  uint64_t thread = self->getThreadObject();
  if (!attachedMain && thread != 0) {
    JavaCall::invoke(self, binding().exit, thread);
    self->exceptionObj = 0;
  }
  {
    LockGuard guard(threads);
    if (thread != 0) {
      JavaThreadObjects::eetop(thread) = 0;
      JavaThreadObjects::threadStatus(thread) = THREAD_STATE_TERMINATED;
    }
    common::AtomicOps::fence();
    self->threadState = THREAD_STATE_TERMINATED;
  }
  if (!daemon) {
    LockGuard guard(counters);
    --nonDaemons;
  }
  if (thread != 0) {
    // Wakes Thread.join, which waits on the thread object's monitor.
    if (sync::Synchronization::enter(self, thread)) {
      sync::WaitNotify::notify(self, thread, true);
      sync::Synchronization::exit(self, thread);
    }
  }
  if (waitForShutdown) {
    waitForNonDaemonThreads();
    // The Java-level shut-down: shutdown hooks, finalisation on exit and the
    // release of resources. The caller (the start entry or DestroyJavaVM)
    // ends the process after this thread has detached.
    bootstrap::Term::shutdownJava(self);
  }
}

void JavaThread::unregister(ExecEnv* record) noexcept {
  // The allocation data is released under the heap lock, as its release
  // requires, and the record leaves the list in the same thread-list
  // section: a collection never finds it listed with its safepoint data
  // gone, nor unlisted with heaplets and finalizable objects not handed
  // back.
  memory::MemoryManager::lockHeap();
  {
    LockGuard guard(ThreadList::lock());
    memory::jalloc::ThreadLocalMMData::of(record)->release();
    ThreadList::remove(record);
  }
  memory::MemoryManager::unlockHeap();
}

void JavaThread::waitForNonDaemonThreads() noexcept {
  if (__atomic_load_n(&nonDaemons, __ATOMIC_ACQUIRE) != 0) {
    os::Event::wait_gc_aware(&noNonDaemonThreads);
  }
}

void JavaThread::cancelOtherThreads() noexcept {
  uint32_t me = currentTid();
  {
    LockGuard guard(ThreadList::lock());
    ThreadList::Iterator it;
    ThreadList::startIteration(&it);
    while (ExecEnv* r = ThreadList::next(&it)) {
      if (r->osThreadID != me && r != MainThread::record()) cancelNative(r);
    }
    ThreadList::clear();
  }
  // The collector's threads, then a profiling component's: only when one
  // supplies KillProfileThreads (without one there is nothing to stop, and
  // the placeholder entry would end the process).
  memory::gc::GCThreadRecord::terminate(memory::gc::GC::mainThread());
  memory::gc::GCParallel::terminateAuxiliaryThreads();
  if (killProfileThreads != nullptr) killProfileThreads();
  if (ExecEnv* main = MainThread::record(); main != nullptr && main->osThreadID != me) {
    cancelNative(main);
  }
}

bool JavaThread::checkInterrupted(ExecEnv* r) noexcept {
  if (__atomic_load_n(&r->interrupted, __ATOMIC_ACQUIRE) != 0) {
    clearInterrupted(r);
    if (binding().throwInterrupted != nullptr)
      binding().throwInterrupted(r, "operation interrupted");
    return false;
  }
  if (r->testTag(EXECENV_TAG_STOP_PENDING)) {
    r->clearTag(EXECENV_TAG_STOP_PENDING);
    uint64_t thread = r->getThreadObject();
    uint64_t stop = thread == 0 ? 0 : JavaThreadObjects::throwableFromStop(thread);
    if (stop != 0) {
      JavaThreadObjects::throwableFromStop(thread) = 0;
      r->exceptionObj = stop;
    } else if (binding().throwThreadDeath != nullptr) {
      binding().throwThreadDeath(r);
    }
    return false;
  }
  return true;
}

void JavaThread::setInterrupted(ExecEnv* r) noexcept {
  __atomic_store_n(&r->interrupted, uint8_t{1}, __ATOMIC_RELEASE);
}

void JavaThread::signalInterruptEvent(ExecEnv* r) noexcept {
  os::Event::set(r->interruptEvent);
}

void JavaThread::clearInterrupted(ExecEnv* r) noexcept {
  __atomic_store_n(&r->interrupted, uint8_t{0}, __ATOMIC_RELEASE);
  os::Event::reset(r->interruptEvent);
}

int32_t JavaThread::getThreadStatus(uint64_t thread) noexcept {
  LockGuard guard(threads);
  uint64_t eetop = JavaThreadObjects::eetop(thread);
  if (eetop != 0) return reinterpret_cast<ExecEnv*>(eetop)->threadState;
  return JavaThreadObjects::threadStatus(thread);
}

ExecEnv* JavaThread::findById(int64_t tid) noexcept {
  LockGuard guard(threads);
  LockGuard listGuard(ThreadList::lock());
  ThreadList::Iterator it;
  ThreadList::startIteration(&it);
  while (ExecEnv* r = ThreadList::next(&it)) {
    uint64_t t = r->getThreadObject();
    if (t != 0 && JavaThreadObjects::tid(t) == tid) {
      return JavaThreadObjects::eetop(t) != 0 ? r : nullptr;
    }
  }
  return nullptr;
}

bool JavaThread::isStarted(const ExecEnv* record) noexcept {
  return record->testTag(EXECENV_TAG_STARTED);
}

void JavaThread::queryName(const ExecEnv* record, util::BStringBuffer* buffer) noexcept {
  buffer->reset();
  uint64_t t = record->getThreadObject();
  if (t != 0 && binding().nameOf != nullptr) {
    if (const char* name = binding().nameOf(t); name != nullptr) buffer->append(name);
  }
  buffer->terminate();
}

bool JavaThread::isMurdered(ExecEnv* record) noexcept {
  if (record->murdered == 0 && !os::OSThread::isAlive(record->osThread)) {
    reportUnnotifiedTermination(record);
  }
  return record->murdered != 0;
}

void JavaThread::reportUnnotifiedTermination(ExecEnv* record) noexcept {
  util::BStringBuffer name;
  name.init();
  queryName(record, &name);
  static constexpr const char* kFormat =
      "Thread %X [\"%s\"] is terminated without notifying the JVM. Probably, "
      "\"DetachCurrentThread\" function was not called";
  if (!ThreadSettings::skipDeadThreads) {
    QKRN_RUNTIME_ERROR(kFormat, record->osThreadID, name.chars());
  }
  os::OSConsole::println(kFormat, record->osThreadID, name.chars());
  record->murdered = 1;
  name.free();
}

}  // namespace qkrn::thread
