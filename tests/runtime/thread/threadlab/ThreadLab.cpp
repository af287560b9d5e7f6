// threadlab: the bank scenario of Bank.java on the kernel's thread layer.
// Starts the layer in core-initialisation order (native threads, the
// thread-local storage, the fault handlers, thread numbers and lists, the
// main thread with the monitors), runs 8 Java threads over hand-built thread
// objects, each making 100,000 seeded transfers between 16 accounts under
// nested monitors entered through the hand-written entries and handing a
// baton round through wait/notifyAll. At its end each thread reads through a
// null reference in a compiled method, whose landing pad catches the
// NullPointerException the fault handler raises, and divides the minimum int
// and long by -1 in registered assembly "compiled code", which the fault
// handler completes with the quotients that Java defines. The lab
// joins the threads through their monitors, prints what Bank.java prints and
// detaches the main thread.
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/MainThread.h"
#include "runtime/thread/sync/SyncEntryPoints.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionHeap.h"

using qkrn::natives::JavaThreadObjects;
using qkrn::thread::ExecEnv;
using qkrn::thread::JavaThread;
using qkrn::thread::MainThread;
using qkrn::thread::sync::Synchronization;
using qkrn::thread::sync::WaitNotify;

extern "C" {
void labCall(void (*entry)() noexcept, ExecEnv* record, uint64_t ref) noexcept;
void labRun() noexcept;
void labThreadBody(ExecEnv* self, uint64_t thread) noexcept;
void labNullRead() noexcept;
extern const char labNullReadPad[];
extern const char labNullReadEnd[];
extern qkrn::jobject::CodeSegment lab_segNullRead;
int32_t labDivide32(ExecEnv* self, int32_t a, int32_t b, int32_t* remainder) noexcept;
int64_t labDivide64(ExecEnv* self, int64_t a, int64_t b, int64_t* remainder) noexcept;
extern const char labCompiledStart[];
extern const char labCompiledEnd[];
}

namespace {

constexpr int kAccounts = 16;
constexpr int kThreads = 8;
constexpr int kTransfers = 100000;
constexpr int kHandOffEvery = 10000;

// Thread object body: lock word, eetop, priority, daemon, stillborn,
// threadStatus, tid (the lab's thread index), name, throwableFromStop.
constexpr int32_t kEetop = 8, kPriority = 16, kDaemon = 20, kStillborn = 21, kStatus = 24,
                  kTid = 32, kName = 40, kStop = 48, kThreadBody = 56;

// Objects live until the end of the run: there is no collector here.
constexpr int kMaxObjects = 64;
char* objectMemory[kMaxObjects];
std::atomic<int> objectCount{0};

uint64_t newObject(uint32_t bodySize) {
  uint32_t size = (16 + bodySize + 15) & ~15u;
  auto* memory = static_cast<char*>(std::aligned_alloc(16, size));
  std::memset(memory, 0, size);
  *reinterpret_cast<uint32_t*>(memory) = size;
  int slot = objectCount++;
  if (slot >= kMaxObjects) std::abort();
  objectMemory[slot] = memory;
  return reinterpret_cast<uint64_t>(memory + 16) + 1;
}

int64_t& balance(uint64_t account) {
  return *reinterpret_cast<int64_t*>(account - 1 + 8);
}

// java.util.Random's linear congruential generator: the same multiplier,
// addend and 48-bit state, so both programs draw the same numbers.
struct JavaRandom {
  uint64_t seed;
  explicit JavaRandom(int64_t s)
      : seed((static_cast<uint64_t>(s) ^ 0x5DEECE66Dull) & ((1ull << 48) - 1)) {}
  int32_t next(int bits) {
    seed = (seed * 0x5DEECE66Dull + 0xB) & ((1ull << 48) - 1);
    return static_cast<int32_t>(static_cast<int64_t>(seed) >> (48 - bits));
  }
  int32_t nextInt(int32_t bound) {
    if ((bound & -bound) == bound) {
      return static_cast<int32_t>((static_cast<int64_t>(bound) * next(31)) >> 31);
    }
    int32_t bits, value;
    do {
      bits = next(31);
      value = bits % bound;
    } while (bits - value + (bound - 1) < 0);
    return value;
  }
};

uint64_t accounts[kAccounts];
uint64_t baton;
int turn = 0;
int counts[kThreads];
int64_t moved[kThreads];
int nullReads[kThreads];
int32_t quotients[kThreads];
int32_t remainders[kThreads];
int64_t longQuotients[kThreads];
int64_t longRemainders[kThreads];
uint64_t missing = 0;  // a null reference
int32_t minusOne = -1;
int64_t longMinusOne = -1;

// Reads through the reference in the compiled method: 1 when its pad caught
// a NullPointerException, 0 when the read succeeded; any other exception
// ends the lab with status 3.
int nullRead(ExecEnv* self, uint64_t ref) {
  struct {
    int64_t caught;
    uint64_t exception;
  } result{};
  qkrn::thread::JavaCall::invoke(self, &labNullRead, ref, reinterpret_cast<uint64_t>(&result));
  if (result.caught == 0) return 0;
  const auto* npe = qkrn::excepts::ExceptionClasses::lookup(
      static_cast<int32_t>(qkrn::excepts::ExceptionCode::NullPointerException));
  if (result.exception == 0 ||
      qkrn::jobject::JavaObj::headerOfReference(result.exception)->typeDesc !=
          reinterpret_cast<uint64_t>(npe->td)) {
    std::_Exit(3);
  }
  return 1;
}

void enter(ExecEnv* self, uint64_t ref) {
  labCall(&VR_MonitorEnter, self, ref);
}
void exit(ExecEnv* self, uint64_t ref) {
  labCall(&VR_MonitorExit, self, ref);
}

void handOff(ExecEnv* self, int me) {
  enter(self, baton);
  while (turn != me) WaitNotify::wait(self, baton, 0, true);
  turn = (turn + 1) % kThreads;
  WaitNotify::notify(self, baton, true);
  exit(self, baton);
}

}  // namespace

void labThreadBody(ExecEnv* self, uint64_t thread) noexcept {
  int me = static_cast<int>(JavaThreadObjects::tid(thread));
  JavaRandom random(1000 + me);
  for (int n = 1; n <= kTransfers; ++n) {
    int from = random.nextInt(kAccounts);
    int to = random.nextInt(kAccounts);
    int amount = random.nextInt(100);
    if (from != to) {
      uint64_t first = accounts[from < to ? from : to];
      uint64_t second = accounts[from < to ? to : from];
      enter(self, first);
      enter(self, second);
      balance(accounts[from]) -= amount;
      balance(accounts[to]) += amount;
      exit(self, second);
      exit(self, first);
      counts[me]++;
      moved[me] += amount;
    }
    if (n % kHandOffEvery == 0) handOff(self, me);
  }
  nullReads[me] += nullRead(self, missing);
  quotients[me] = labDivide32(self, INT32_MIN, minusOne, &remainders[me]);
  longQuotients[me] = labDivide64(self, INT64_MIN, longMinusOne, &longRemainders[me]);
}

int main() {
  // The heap, whose objects the exceptions are, and the preallocated ones.
  qvm::testing::exceptionHeapRecord();
  // The null read's compiled method with its site, and the divisions' code.
  qvm::testing::describeFixture(&lab_segNullRead, reinterpret_cast<const void*>(&labNullRead),
                                labNullReadEnd, labNullReadPad);
  qkrn::excepts::CodeSegmentIndex::insert(&lab_segNullRead);
  static qkrn::excepts::CodeSegment segment{};
  segment.start = reinterpret_cast<uint64_t>(labCompiledStart);
  segment.length = static_cast<uint32_t>(labCompiledEnd - labCompiledStart);
  qkrn::excepts::CodeSegmentIndex::insert(&segment);
  auto& b = JavaThreadObjects::binding;
  b.fields = {kEetop, kPriority, kName, kDaemon, kStillborn, kStop, kTid, kStatus};
  b.run = &labRun;
  b.allocateThread = [](ExecEnv*) noexcept { return newObject(kThreadBody); };
  b.allocateThreadGroup = [](ExecEnv*) noexcept { return newObject(16); };
  if (!qkrn::os::OSThread::initThreading() || !qkrn::os::ThreadLocalStorage::init()) return 1;
  qkrn::os::OSExceptionHandler::installAll();
  JavaThread::initThreading();
  if (!MainThread::init(reinterpret_cast<uint64_t>(__builtin_frame_address(0)))) return 1;
  ExecEnv* main = MainThread::record();

  for (uint64_t& a : accounts) {
    a = newObject(16);
    balance(a) = 10000;
  }
  baton = newObject(16);
  uint64_t threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads[t] = newObject(kThreadBody);
    JavaThreadObjects::tid(threads[t]) = t;
    if (JavaThread::start(main, threads[t]) == nullptr) return 1;
  }
  for (uint64_t t : threads) {
    Synchronization::enter(main, t);
    while (JavaThreadObjects::threadStatus(t) != THREAD_STATE_TERMINATED) {
      WaitNotify::wait(main, t, 0, true);
    }
    Synchronization::exit(main, t);
  }
  // After the terminated status an ending thread still clears its object's
  // record pointer, under the threads lock while its record leaves the
  // list: the objects are freed only once every record but main's is gone.
  for (;;) {
    {
      qkrn::os::CriticalSectionGuard guard(JavaThread::threadsLock());
      if (JavaThread::liveCount() == 1) break;
    }
    sched_yield();
  }
  int64_t total = 0;
  for (int i = 0; i < kAccounts; ++i) {
    total += balance(accounts[i]);
    std::printf("account %d %lld\n", i, static_cast<long long>(balance(accounts[i])));
  }
  std::printf("total %lld\n", static_cast<long long>(total));
  for (int t = 0; t < kThreads; ++t) {
    std::printf("thread %d transfers %d moved %lld null reads %d\n", t, counts[t],
                static_cast<long long>(moved[t]), nullReads[t]);
  }
  for (int t = 0; t < kThreads; ++t) {
    std::printf("thread %d quotient %d remainder %d long quotient %lld remainder %lld\n", t,
                quotients[t], remainders[t], static_cast<long long>(longQuotients[t]),
                static_cast<long long>(longRemainders[t]));
  }
  std::fflush(stdout);
  JavaThread::detachCurrentThread(main, false, false);
  for (int i = 0; i < objectCount; ++i) std::free(objectMemory[i]);
  return 0;
}
