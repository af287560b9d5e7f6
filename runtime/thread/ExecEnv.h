// The thread record. Every thread that runs Java code owns one; compiled code
// keeps the current thread's record in r15, and the record's first word is the
// JNI function table, so its address is also the thread's JNIEnv. The fields
// and their offsets are the shared layout (runtime/jobject/declared/ThreadLayout.h);
// this type adds the kernel's operations on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ThreadLayout.h"

namespace qkrn::thread {

struct ThreadContext;

struct ExecEnv : jobject::ExecEnvLayout {
  static constexpr uint32_t kAllocatedSize = EXECENV_ALLOCATED_SIZE;
  static constexpr uint32_t kRegDumpSize = EXECENV_REG_DUMP_SIZE;

  // ---- Lock-word masks of a thread number ----
  static constexpr uint32_t maskFree(uint32_t n) noexcept {
    return ((n & 0x7f) << 1) | ((n >> 7) << 11);
  }
  static constexpr uint32_t maskLocked1(uint32_t n) noexcept { return maskFree(n) | 1; }
  static constexpr uint32_t maskOther(uint32_t n) noexcept { return n << LOCKWORD_OTHER_SHIFT; }

  // ---- Creation and destruction ----
  // Initialises a freshly allocated record for a java.lang.Thread reference
  // (0 for a thread whose object comes later). Answers the record, or null
  // when a thread number, an event, the allocation data, the local-reference
  // pool or the native-thread record cannot be had; a failed initialisation
  // has released whatever it took.
  static ExecEnv* init(ExecEnv* record, uint64_t threadRef) noexcept;
  static ExecEnv* init_gc_aware(ExecEnv* record, uint64_t threadRef) noexcept;
  // Releases what init created (not the memory-manager data, which the
  // thread's unregistering releases).
  static void destr(ExecEnv* record) noexcept;
  static void destr_gc_aware(ExecEnv* record) noexcept;

  static void setThreadMasks(ExecEnv* record, uint32_t n) noexcept;
  uint32_t threadNumber() const noexcept { return tmaskOther >> LOCKWORD_OTHER_SHIFT; }

  // ---- The current thread ----
  // The calling thread's record, or null for a thread without one.
  static ExecEnv* current() noexcept;
  // Binds the record to the calling thread, both for the kernel's own
  // lookups and in the thread-local storage that the fault handler reads.
  static void setCurrent(ExecEnv* record) noexcept;

  // Tests: the next `count` native-thread records that init asks for fail.
  static void failNextNativeRecords(int count) noexcept;

  // State changes of the current thread, each followed by a GC poll.
  static void setRunning() noexcept;
  static void setBlocked(uint64_t obj) noexcept;
  static void setWaiting(int32_t state, uint64_t obj) noexcept;
  void setRunningState() noexcept;
  void setBlockedState(uint64_t obj) noexcept;
  void setWaitingState(int32_t state, uint64_t obj) noexcept;

  // ---- GC-safe regions (registers and stack end saved first, then safe) ----
  void enterGCSafeRegion() noexcept;
  void leaveGCSafeRegion() noexcept;
  // Reads through the fast trap address; stops here while a collection runs.
  void gcPoll() noexcept;
  uint8_t gcSafetyState() const noexcept { return memoryManagerData[0xc8]; }

  // ---- Accessors ----
  // The thread object as a reference (the stored value has bit 0 cleared).
  uint64_t getThreadObject() const noexcept {
    return jobject::Ref::of(reinterpret_cast<const void*>(threadObj)).raw();
  }
  void setThreadObject(uint64_t ref) noexcept { threadObj = jobject::Ref(ref).bodyAddress(); }
  bool hasCompiledFrames() const noexcept { return rtCallList.frameAddr != RTCALL_NO_FRAMES; }
  bool testTag(uint32_t bit) const noexcept { return (tags & bit) != 0; }
  void setTag(uint32_t bit) noexcept { tags |= bit; }
  void clearTag(uint32_t bit) noexcept { tags &= ~bit; }
  bool hasJavaStack() const noexcept {
    return stackStart != 0 && !testTag(EXECENV_TAG_NO_JAVA_STACK);
  }

  struct Range {
    uint64_t low;
    uint64_t high;
  };
  // [stackEnd, stackStart), or {0, 0} while stackStart is 0. Bounds that are
  // not multiples of 8 are fatal ("Range bounds are not aligned").
  Range stackRange() const noexcept;
  // The register dump: regDump up to regDump + regDumpSize - 8, aligned down.
  Range registerDumpRange() const noexcept;

  // Privileged-frame stack, in the records' declared layout: pushing links
  // the frame's `previous` to the old head and makes it the head; popping
  // restores the head from that link. The frame's other words are the
  // caller's.
  void pushPrivilegedFrame(jobject::PrivilegedFrame* frame) noexcept;
  void popPrivilegedFrame(const jobject::PrivilegedFrame* frame) noexcept;

  // The dumped registers into a context (instruction pointer 0), and back
  // (stackEnd = the context's stack pointer).
  static void copyRegisterDump(ThreadContext* context, const ExecEnv* record) noexcept;
  static void copyRegistersToDump(ExecEnv* record, const ThreadContext* context) noexcept;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ExecEnv, murdered) == EXECENV_murdered);
static_assert(sizeof(ExecEnv) == sizeof(jobject::ExecEnvLayout));
#pragma GCC diagnostic pop

}  // namespace qkrn::thread

// Hand-written, compiled-code convention (the record in rcx): stores the 16
// general registers into regDump and the caller's stack pointer (before the
// call) into its slot and into stackEnd; answers the record's memory-manager
// data. Callers set regDumpSize first.
extern "C" void* VR_SaveContextToEE(qkrn::thread::ExecEnv* record) noexcept;
