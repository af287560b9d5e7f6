// The layouts of the thread layer that compiled code, the run-time compiler
// and the kernel's hand-written machine code share: the thread record
// `ExecEnv`, the saved register set `ThreadContext`, the lock-word masks, the
// counting critical section and the inflated `Monitor`.
//
// The first half is plain preprocessor constants, so that `.S` files include
// this header as it is (`#include "runtime/jobject/declared/ThreadLayout.h"`). The
// second half, for C++ only, gives the records as structs and checks every
// offset against those constants and against the declared-layout table.
// The kernel's thread layer derives its working types from these records and
// adds the operations (runtime/thread, runtime/thread/sync); the records
// themselves hold data only, so libqjit includes them freely.
#pragma once

// clang-format off

// ---- ExecEnv: the thread record (compiled code keeps it in r15) ----------

#define EXECENV_SIZE                  0x79c
#define EXECENV_ALLOCATED_SIZE        1954
#define EXECENV_jniFunctions          0x000
#define EXECENV_exceptionObj          0x008
#define EXECENV_tmaskFree             0x010
#define EXECENV_tmaskLocked1          0x014
#define EXECENV_tmaskOther            0x018
#define EXECENV_threadState           0x01c
#define EXECENV_lockObj               0x020
#define EXECENV_blockedCount          0x028
#define EXECENV_waitedCount           0x02c
#define EXECENV_localRefsPool         0x030
#define EXECENV_stackStart            0x040
#define EXECENV_stackEnd              0x048
#define EXECENV_next                  0x050
#define EXECENV_prev                  0x058
#define EXECENV_rtCallList            0x060
#define EXECENV_privilegedFrames      0x078
#define EXECENV_regDump               0x080
#define EXECENV_regDumpSize           0x100
#define EXECENV_filler3               0x104
#define EXECENV_peakStackTop          0x108
#define EXECENV_threadObj             0x110
#define EXECENV_interruptEvent        0x118
#define EXECENV_osThread              0x120
#define EXECENV_tags                  0x128
#define EXECENV_osThreadID            0x12c
#define EXECENV_exceptionIP           0x130
#define EXECENV_exceptionSP           0x138
#define EXECENV_exceptionSegment      0x140
#define EXECENV_body                  0x148
#define EXECENV_memoryManagerData     0x150
#define EXECENV_parkEvent             0x778
#define EXECENV_permit                0x780
#define EXECENV_filler4               0x784
#define EXECENV_stackBase             0x788
#define EXECENV_classCircularityInfo  0x790
#define EXECENV_transforming          0x798
#define EXECENV_waiting               0x799
#define EXECENV_interrupted           0x79a
#define EXECENV_murdered              0x79b
#define EXECENV_fastSyncStatCounters  0x79c

// Inside memoryManagerData: the GC-point data at its start.
#define EXECENV_gcSafetyState          0x218
#define EXECENV_gcPointTrapAddress     0x220
#define EXECENV_gcPointTrapAddressFast 0x228

// regDump slots, in register-number order.
#define EXECENV_REG_DUMP_SIZE 128
#define EXECENV_regDump_rax (EXECENV_regDump + 0 * 8)
#define EXECENV_regDump_rcx (EXECENV_regDump + 1 * 8)
#define EXECENV_regDump_rdx (EXECENV_regDump + 2 * 8)
#define EXECENV_regDump_rbx (EXECENV_regDump + 3 * 8)
#define EXECENV_regDump_rsp (EXECENV_regDump + 4 * 8)
#define EXECENV_regDump_rbp (EXECENV_regDump + 5 * 8)
#define EXECENV_regDump_rsi (EXECENV_regDump + 6 * 8)
#define EXECENV_regDump_rdi (EXECENV_regDump + 7 * 8)
#define EXECENV_regDump_r8  (EXECENV_regDump + 8 * 8)
#define EXECENV_regDump_r9  (EXECENV_regDump + 9 * 8)
#define EXECENV_regDump_r10 (EXECENV_regDump + 10 * 8)
#define EXECENV_regDump_r11 (EXECENV_regDump + 11 * 8)
#define EXECENV_regDump_r12 (EXECENV_regDump + 12 * 8)
#define EXECENV_regDump_r13 (EXECENV_regDump + 13 * 8)
#define EXECENV_regDump_r14 (EXECENV_regDump + 14 * 8)
#define EXECENV_regDump_r15 (EXECENV_regDump + 15 * 8)

// GC-safety states (the byte at EXECENV_gcSafetyState).
#define GC_SAFETY_SAFE       0
#define GC_SAFETY_UNSAFE     1
#define GC_SAFETY_PROHIBITED 2

// Thread states (threadState).
#define THREAD_STATE_NEW           0
#define THREAD_STATE_RUNNABLE      1
#define THREAD_STATE_BLOCKED       2
#define THREAD_STATE_WAITING       3
#define THREAD_STATE_TIMED_WAITING 4
#define THREAD_STATE_TERMINATED    5

// Bits of tags.
#define EXECENV_TAG_MAIN_THREAD    0x001
#define EXECENV_TAG_STOP_PENDING   0x010
#define EXECENV_TAG_GC_SUSPENDED   0x040
#define EXECENV_TAG_LATE_SUSPENDED 0x080
#define EXECENV_TAG_NO_JAVA_STACK  0x100
#define EXECENV_TAG_STARTED        0x400

// rtCallList.frameAddr of a record without compiled frames below it.
#define RTCALL_NO_FRAMES (-3)
// The words of a runtime-call record.
#define RTCALL_frameAddr 0x00
#define RTCALL_frameBase 0x08
#define RTCALL_next      0x10

// ---- ThreadContext: 16 general registers and the instruction pointer ------

#define THREADCONTEXT_SIZE   136
#define THREADCONTEXT_N_GPRS 16
#define THREADCONTEXT_rip    128

// Register numbers (the order of regDump and ThreadContext).
#define REG_NUMBER_RAX 0
#define REG_NUMBER_RCX 1
#define REG_NUMBER_RDX 2
#define REG_NUMBER_RBX 3
#define REG_NUMBER_RSP 4
#define REG_NUMBER_RBP 5
#define REG_NUMBER_RSI 6
#define REG_NUMBER_RDI 7

// ---- Thread numbers and the lock word -------------------------------------

#define THREAD_NUMBER_MAX 16383
#define THREAD_NUMBER_SLOTS 16384

#define LOCKWORD_STATUS            0x1
#define LOCKWORD_OWNER_MASK        0x3f8fe
#define LOCKWORD_SHAPE             0x100
#define LOCKWORD_RCNT_MASK         0x600
#define LOCKWORD_RCNT_INC          0x200
#define LOCKWORD_RCNT_SHIFT        9
#define LOCKWORD_RCNT_BYTE_OFFS    1
#define LOCKWORD_RCNT_BYTE_INC     2
#define LOCKWORD_OTHER_MASK        0xfffc0000
#define LOCKWORD_OTHER_SHIFT       18
#define LOCKWORD_OTHER_WORD_OFFS   2
#define LOCKWORD_OTHER_WORD_MASK   0xfffc
#define LOCKWORD_STATUS_BYTE_OFFS  0
#define LOCKWORD_FREE_OBJECT       0
// Held by the reserving owner (compared with tmaskLocked1): the owner bits,
// STATUS and SHAPE, whatever the count.
#define LOCKWORD_OWNER_HELD_MASK   0x3f9ff
// Owner bits and STATUS, without RCNT.
#define LOCKWORD_OWNER_STATUS_MASK 0x3f8ff
// Anything that makes a word not enterable by the reserving owner's fast
// path: a second holder or the inflated shape.
#define LOCKWORD_OTHER_OR_SHAPE    0xfffc0100
// No holder and not inflated.
#define LOCKWORD_HOLDERS_OR_SHAPE  0xfffc0101
#define LOCKWORD_MONITOR_ID_MASK   0xfffffe00
#define LOCKWORD_MONITOR_ID_SHIFT  9
#define LOCKWORD_MAX_MONITORS      8388608

// The object header seen from a reference (the object address + 1).
#define OBJREF_LOCKWORD (-1)
#define OBJREF_TSWORD   (-0x11)
#define TSWORD_FLC_MASK 0x1

// ---- CountingCriticalSection and Monitor ----------------------------------

#define COUNTINGCS_SIZE      56
#define COUNTINGCS_lockCount 0
#define COUNTINGCS_filler1   4
#define COUNTINGCS_owner     8
#define COUNTINGCS_lock      16

#define MONITOR_SIZE           84
#define MONITOR_POOL_ELEMENT   88
#define MONITOR_objectRef      0
#define MONITOR_lock           8
#define MONITOR_next           64
#define MONITOR_waitingThreads 72
#define MONITOR_monitorID      80
#define MONITOR_lockCount      (MONITOR_lock + COUNTINGCS_lockCount)
#define MONITOR_owner          (MONITOR_lock + COUNTINGCS_owner)
#define MONITOR_mutex          (MONITOR_lock + COUNTINGCS_lock)

// ---- Frame header pushed before every call out of hand-written code ------

#define FRAMEHEADER_SIZE            24
#define FRAMEHEADER_codeSegment     0
#define FRAMEHEADER_callerFrameBase 8
#define FRAMEHEADER_returnAddress   16

// clang-format on

#ifndef __ASSEMBLER__

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::os {
struct Event;
struct OSThread;
}  // namespace qkrn::os

namespace qkrn::thread {
struct ExecEnv;
namespace sync {
struct Monitor;
}
}  // namespace qkrn::thread

namespace qkrn::jobject {

// A thread's pool of JNI local references.
struct LocalRefsPoolLayout {
  uint64_t objects;
  uint32_t size;
  uint32_t index;
};

// A transition from compiled code into code that keeps no frame headers.
struct RTCallListLayout {
  int64_t frameAddr;
  uint64_t frameBase;
  uint64_t next;
};

struct ExecEnvLayout {
  const void* jniFunctions;
  uint64_t exceptionObj;
  uint32_t tmaskFree;
  uint32_t tmaskLocked1;
  uint32_t tmaskOther;
  int32_t threadState;
  uint64_t lockObj;
  uint32_t blockedCount;
  uint32_t waitedCount;
  LocalRefsPoolLayout localRefsPool;
  uint64_t stackStart;
  uint64_t stackEnd;
  thread::ExecEnv* next;
  thread::ExecEnv* prev;
  RTCallListLayout rtCallList;
  uint64_t privilegedFrames;
  uint64_t regDump[16];
  uint32_t regDumpSize;
  uint32_t filler3;
  uint64_t peakStackTop;
  uint64_t threadObj;
  os::Event* interruptEvent;
  os::OSThread* osThread;
  uint32_t tags;
  uint32_t osThreadID;
  uint64_t exceptionIP;
  uint64_t exceptionSP;
  uint64_t exceptionSegment;
  uint64_t body;
  alignas(8) uint8_t memoryManagerData[0x628];
  os::Event* parkEvent;
  uint32_t permit;
  uint32_t filler4;
  uint64_t stackBase;
  uint64_t classCircularityInfo;
  uint8_t transforming;
  uint8_t waiting;
  uint8_t interrupted;
  uint8_t murdered;
  // The lock-statistics area is empty (counting is off); the array covers
  // the record's tail padding, which keeps the record free of a flexible
  // member and its size unchanged.
  uint8_t fastSyncStatCounters[4];
};

struct ThreadContextLayout {
  union {
    struct {
      uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
      uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    };
    uint64_t regs[THREADCONTEXT_N_GPRS];
  };
  uint64_t rip;
};

struct CountingCriticalSectionLayout {
  uint32_t lockCount;
  uint32_t filler1;
  thread::ExecEnv* owner;
  pthread_mutex_t lock;  // a recursive mutex, as the kernel's CriticalSection
};

// Waiter record of Object.wait, in the waiting thread's frame.
struct WaiterLayout {
  WaiterLayout* newer;
  WaiterLayout* older;
  thread::ExecEnv* thread;
  uint8_t queued;
};

struct MonitorLayout {
  uint64_t objectRef;
  CountingCriticalSectionLayout lock;
  thread::sync::Monitor* next;
  WaiterLayout* waitingThreads;
  int32_t monitorID;
};

// clang-format off
#define QVM_THREAD_LAYOUT_CHECK(rec, field, value) \
  static_assert(offsetof(rec, field) == (value), #rec "." #field " is not at its declared offset");
// clang-format on

namespace threadlayoutcheck {

namespace decl = ExportedDeclarations;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Every field that the declared layout gives ExecEnv has its assembly
// constant, at the declared offset, and the struct has it there too: the
// list is the declaration's own, so a field declared without a constant (or
// a constant that moved) does not compile.
#define QVM_EE_S(rec, size, align)
#define QVM_EE_O(rec, field, offset)                             \
  QVM_THREAD_LAYOUT_CHECK(ExecEnvLayout, field, EXECENV_##field) \
  static_assert(EXECENV_##field == (offset),                     \
                "ExecEnv." #field ": the assembly constant differs from the declared layout");
#define QVM_EE_V(rec, name, type, value)
QVM_DECL_ExecEnv(QVM_EE_S, QVM_EE_O, QVM_EE_V)
#undef QVM_EE_S
#undef QVM_EE_O
#undef QVM_EE_V
#pragma GCC diagnostic pop

    static_assert(EXECENV_SIZE == decl::ExecEnv::SIZE);
static_assert(EXECENV_ALLOCATED_SIZE == decl::ExecEnv::ALLOCATED_SIZE_VAL);
static_assert(EXECENV_REG_DUMP_SIZE == decl::ExecEnv::REG_DUMP_SIZE_VAL);
static_assert(alignof(ExecEnvLayout) == decl::ExecEnv::ALIGN);
static_assert(sizeof(ExecEnvLayout) == (EXECENV_SIZE + 7) / 8 * 8);
static_assert(EXECENV_ALLOCATED_SIZE >= sizeof(ExecEnvLayout));
static_assert(sizeof(ExecEnvLayout::memoryManagerData) == decl::ThreadLocalMMData::SIZE);
static_assert(EXECENV_gcSafetyState == EXECENV_memoryManagerData +
                                           decl::ThreadLocalMMData::gcPointsTLD_OFFS +
                                           decl::GCPoints_ThreadLocalData::gcSafetyState_OFFS);
static_assert(EXECENV_gcPointTrapAddress ==
              EXECENV_memoryManagerData + decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS);
static_assert(EXECENV_gcPointTrapAddressFast ==
              EXECENV_memoryManagerData +
                  decl::GCPoints_ThreadLocalData::gcPointTrapAddressFast_OFFS);
static_assert(GC_SAFETY_SAFE == decl::GCSafetyState::SAFE_VAL);
static_assert(GC_SAFETY_UNSAFE == decl::GCSafetyState::UNSAFE_VAL);
static_assert(GC_SAFETY_PROHIBITED == decl::GCSafetyState::PROHIBITED_VAL);
static_assert(sizeof(LocalRefsPoolLayout) == 16);
// The runtime-call record and the frame header, each against its declared
// layout, field by field from the declaration.
static_assert(sizeof(RTCallListLayout) == decl::RTCallList::SIZE &&
              alignof(RTCallListLayout) == decl::RTCallList::ALIGN);
static_assert(RTCALL_NO_FRAMES == decl::RTCallList::BOTTOM_OF_STACK_VAL);
#define QVM_RTCALL_S(rec, size, align)
#define QVM_RTCALL_O(rec, field, offset)                           \
  QVM_THREAD_LAYOUT_CHECK(RTCallListLayout, field, RTCALL_##field) \
  static_assert(RTCALL_##field == (offset),                        \
                "RTCallList." #field ": the assembly constant differs from the declared layout");
#define QVM_RTCALL_V(rec, name, type, value)
QVM_DECL_RTCallList(QVM_RTCALL_S, QVM_RTCALL_O, QVM_RTCALL_V)
#undef QVM_RTCALL_S
#undef QVM_RTCALL_O
#undef QVM_RTCALL_V
    static_assert(FRAMEHEADER_SIZE == decl::FrameHeader::SIZE);
#define QVM_FRAMEHEADER_S(rec, size, align)
#define QVM_FRAMEHEADER_O(rec, field, offset)    \
  static_assert(FRAMEHEADER_##field == (offset), \
                "FrameHeader." #field ": the assembly constant differs from the declared layout");
#define QVM_FRAMEHEADER_V(rec, name, type, value)
QVM_DECL_FrameHeader(QVM_FRAMEHEADER_S, QVM_FRAMEHEADER_O, QVM_FRAMEHEADER_V)
#undef QVM_FRAMEHEADER_S
#undef QVM_FRAMEHEADER_O
#undef QVM_FRAMEHEADER_V
    static_assert(EXECENV_regDump_r15 == 0xf8);

static_assert(sizeof(ThreadContextLayout) == THREADCONTEXT_SIZE);
static_assert(alignof(ThreadContextLayout) == 8);
QVM_THREAD_LAYOUT_CHECK(ThreadContextLayout, rax, 0)
QVM_THREAD_LAYOUT_CHECK(ThreadContextLayout, rsp, REG_NUMBER_RSP * 8)
QVM_THREAD_LAYOUT_CHECK(ThreadContextLayout, rdi, REG_NUMBER_RDI * 8)
QVM_THREAD_LAYOUT_CHECK(ThreadContextLayout, r8, 64)
QVM_THREAD_LAYOUT_CHECK(ThreadContextLayout, r15, 120)
QVM_THREAD_LAYOUT_CHECK(ThreadContextLayout, rip, THREADCONTEXT_rip)

static_assert(sizeof(pthread_mutex_t) == 40);
static_assert(sizeof(CountingCriticalSectionLayout) == COUNTINGCS_SIZE);
static_assert(alignof(CountingCriticalSectionLayout) == 8);
QVM_THREAD_LAYOUT_CHECK(CountingCriticalSectionLayout, lockCount, COUNTINGCS_lockCount)
QVM_THREAD_LAYOUT_CHECK(CountingCriticalSectionLayout, filler1, COUNTINGCS_filler1)
QVM_THREAD_LAYOUT_CHECK(CountingCriticalSectionLayout, owner, COUNTINGCS_owner)
QVM_THREAD_LAYOUT_CHECK(CountingCriticalSectionLayout, lock, COUNTINGCS_lock)

// 84 bytes of fields; the struct (and the pool element) rounds up to 88.
static_assert(offsetof(MonitorLayout, monitorID) + sizeof(int32_t) == MONITOR_SIZE);
static_assert(sizeof(MonitorLayout) == MONITOR_POOL_ELEMENT && alignof(MonitorLayout) == 8);
QVM_THREAD_LAYOUT_CHECK(MonitorLayout, objectRef, MONITOR_objectRef)
QVM_THREAD_LAYOUT_CHECK(MonitorLayout, lock, MONITOR_lock)
QVM_THREAD_LAYOUT_CHECK(MonitorLayout, next, MONITOR_next)
QVM_THREAD_LAYOUT_CHECK(MonitorLayout, waitingThreads, MONITOR_waitingThreads)
QVM_THREAD_LAYOUT_CHECK(MonitorLayout, monitorID, MONITOR_monitorID)
static_assert(MONITOR_POOL_ELEMENT % 8 == 0 && MONITOR_POOL_ELEMENT >= MONITOR_SIZE);

static_assert(sizeof(WaiterLayout) == 32);

static_assert(TSWORD_FLC_MASK == decl::ObjTags::FLC_MASK_VAL);
static_assert(-OBJREF_TSWORD == decl::HeapObj::SIZE + 1);
static_assert(LOCKWORD_MONITOR_ID_MASK == 0xfffffe00u &&
              (1u << LOCKWORD_MONITOR_ID_SHIFT) == LOCKWORD_SHAPE * 2);
static_assert(LOCKWORD_OWNER_HELD_MASK == (LOCKWORD_OWNER_MASK | LOCKWORD_SHAPE | 1));
static_assert(LOCKWORD_OWNER_STATUS_MASK == (LOCKWORD_OWNER_MASK | 1));
static_assert(LOCKWORD_OTHER_OR_SHAPE == (LOCKWORD_OTHER_MASK | LOCKWORD_SHAPE));
static_assert(LOCKWORD_HOLDERS_OR_SHAPE == (LOCKWORD_OTHER_OR_SHAPE | LOCKWORD_STATUS));
static_assert(LOCKWORD_OTHER_WORD_MASK == (LOCKWORD_OTHER_MASK >> 16));

}  // namespace threadlayoutcheck

}  // namespace qkrn::jobject

#endif  // __ASSEMBLER__
