#include "runtime/thread/sync/JavaLockStatistics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::thread::sync {

namespace {

// The source position that the unknown-state error names.
constexpr const char* kModule = "runtime/thread/sync/JavaLockStatistics";
constexpr int kUnknownStateLine = 98;

void writeAll(int fd, const char* bytes, std::int32_t length) noexcept {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, static_cast<std::size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::int32_t>(n);
  }
}

// Runs fn GC-safe on a thread with a record; a native thread has no
// collector state to change.
template <typename Fn>
void gcAware(Fn&& fn) noexcept {
  if (memory::gc::sections::GCSafe::currentExecEnv() == nullptr) {
    fn();
  } else {
    memory::gc::sections::runGCSafe(fn);
  }
}

// One formatted line to fd, written while the thread is GC-safe.
__attribute__((format(printf, 2, 3))) void printLine(int fd, const char* format, ...) noexcept {
  util::BStringBuffer line;
  line.init();
  va_list args;
  va_start(args, format);
  line.appendFormatV(format, args);
  va_end(args);
  gcAware([&] { writeAll(fd, line.chars(), line.getLen()); });
  line.free();
}

// The dotted name of the object's class; "???" without an object or for a
// type that carries no class name.
const char* classNameOf(std::uint64_t object) noexcept {
  if (object == 0) return "???";
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(object)->typeDesc);
  if (td == nullptr || !td->isClassOrInterface()) return "???";
  return reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->nameText();
}

}  // namespace

void JavaLockStatistics::dumpThread(int fd, const ExecEnv* record) noexcept {
  util::BStringBuffer name;
  name.init();
  JavaThread::queryName(record, &name);
  printLine(fd, "Thread %X [\"%s\"]\n", record->osThreadID, name.chars());

  const std::uint64_t lockObj = record->lockObj;
  const char* className = classNameOf(lockObj);
  const void* lockAddress = reinterpret_cast<const void*>(lockObj);
  switch (record->threadState) {
    case THREAD_STATE_NEW:
      printLine(fd, "     not started yet\n");
      break;
    case THREAD_STATE_RUNNABLE:
      printLine(fd, "     running\n");
      break;
    case THREAD_STATE_BLOCKED:
      printLine(fd, "     blocked on %p @ %s\n", lockAddress, className);
      break;
    case THREAD_STATE_WAITING:
      printLine(fd, "     waiting on %p @ %s\n", lockAddress, className);
      break;
    case THREAD_STATE_TIMED_WAITING:
      printLine(fd, "     timed waiting on %p @ %s\n", lockAddress, className);
      break;
    case THREAD_STATE_TERMINATED:
      printLine(fd, "     terminated\n");
      break;
    default:
      errorhandling::report::FatalErrors::runtimeError(
          kModule, kUnknownStateLine, "Unknown thread state %d", record->threadState);
  }

  if (lockObj != 0) {
    if (const ExecEnv* holder = LockWord::ownerOf(LockWord::load(lockObj)); holder != nullptr) {
      util::BStringBuffer holderName;
      holderName.init();
      JavaThread::queryName(holder, &holderName);
      printLine(fd, "     (locked by thread %X [\"%s\"])\n", holder->osThreadID,
                holderName.chars());
      holderName.free();
    }
  }
  name.free();
}

void JavaLockStatistics::dump() noexcept {
  // No collection runs while the list lock is held (stopping the world
  // takes it), so the objects read below stay where they are.
  gcAware([] { ThreadList::lock().enter(); });
  printLine(1, "%s\n",
            "---------------------------------------------------------------------------");
  ThreadList::Iterator it;
  ThreadList::startIteration(&it);
  while (const ExecEnv* record = ThreadList::next(&it)) {
    // A thread being started is listed before its OS thread exists and has
    // an id: it is dumped once it has one, never as thread 0.
    if (record->getThreadObject() != 0 && record->osThreadID != 0) dumpThread(1, record);
  }
  ThreadList::lock().leave();
}

}  // namespace qkrn::thread::sync
