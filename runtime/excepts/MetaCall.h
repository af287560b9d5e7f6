// The generic call of a compiled method whose signature is known only at run
// time (reflective calls, the JNI call functions). The caller's preparation
// routine fills an argument area on the machine stack through a
// MetaCallArgsBuffer in the compiled convention (rcx, rdx, r8, r9; xmm0-3;
// then stack slots, the first stack argument highest); MetaCall_call0 loads
// the registers, calls the target with the thread record in r15 and stores
// the outcome back into the record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {

struct MetaCallArgsBuffer;
struct MetaCall;

// Fails by leaving an exception pending in the thread record.
using MetaCallPrepare = void (*)(MetaCall* call, MetaCallArgsBuffer* buffer) noexcept;

struct MetaCall {
  // MetaCall_Result.
  static constexpr int32_t NOT_CALLED = 1;
  static constexpr int32_t PREPARATION_FAILED = 2;
  static constexpr int32_t EXCEPTION = 3;
  static constexpr int32_t OK = 4;
  // BasicType values the result depends on.
  static constexpr int32_t FLOAT = 7;
  static constexpr int32_t DOUBLE = 8;
  // Bytes of register slots before the stack slots.
  static constexpr int32_t REGISTER_AREA = 64;
  static constexpr int32_t DECLARED_SIZE = 52;

  MetaCallPrepare prepareCall;
  uint64_t targetMethod;
  int32_t argsFrameSize;
  int32_t retType;
  uint64_t preparationException;
  uint64_t invocationException;
  uint64_t returnValue;
  int32_t result;

  static void init(MetaCall* call, MetaCallPrepare prepare, uint64_t target, int32_t argsFrameSize,
                   int32_t retType) noexcept;
  // Runs the call on the current thread and answers (and stores) the result.
  // Where the stack check of calls into Java fails
  // (StackOverflowHandling::checkStack), StackOverflowError is left pending
  // and the record stays NOT_CALLED.
  static int32_t invoke(thread::ExecEnv* ee, MetaCall* call) noexcept;
  uint64_t* returnValueAddress() noexcept { return &returnValue; }
};

static_assert(offsetof(MetaCall, prepareCall) == 0 && offsetof(MetaCall, targetMethod) == 8 &&
              offsetof(MetaCall, argsFrameSize) == 16 && offsetof(MetaCall, retType) == 20 &&
              offsetof(MetaCall, preparationException) == 24 &&
              offsetof(MetaCall, invocationException) == 32 &&
              offsetof(MetaCall, returnValue) == 40 && offsetof(MetaCall, result) == 48);
static_assert(offsetof(MetaCall, result) + sizeof(int32_t) == MetaCall::DECLARED_SIZE);

struct MetaCallArgsBuffer {
  uint64_t* gprSlots;
  uint64_t* xmmSlots;
  uint64_t* stackSlots;
  int32_t gprUsed;
  int32_t xmmUsed;
  int32_t stackLeft;

  // Integer kind: the next general slot while fewer than four are used,
  // else a stack slot. Vector kind likewise with the vector slots.
  void addInt(int32_t value) noexcept;
  void addByte(uint8_t value) noexcept;
  void addLong(int64_t value) noexcept;
  void addFloat(float value) noexcept;
  void addDouble(double value) noexcept;
  uint64_t* nextIntSlot() noexcept;
  uint64_t* nextVectorSlot() noexcept;
  // A stack slot whatever the registers: the count left goes down first and
  // that slot is used, so the first stack argument lies highest. Beyond the
  // announced slots there is none (null: the argument is dropped), and the
  // preparation ends with the unused-slots error.
  uint64_t* nextStackSlot() noexcept;
  [[noreturn]] void addLongInterface() noexcept;
};

static_assert(sizeof(MetaCallArgsBuffer) == 40);

}  // namespace qkrn::util

extern "C" {
// Fills the area (register slots, then size - 64 bytes of stack slots) by
// the record's preparation routine: OK, or PREPARATION_FAILED with the
// exception moved into the record.
int32_t MetaCall_prepare0(qkrn::thread::ExecEnv* ee, qkrn::util::MetaCall* call, void* area,
                          int32_t size) noexcept;
// The machine-level call (MetaCallEntry.S): C convention, the thread record
// second; r15 holds it across the target and is given back.
int32_t MetaCall_call0(qkrn::util::MetaCall* call, qkrn::thread::ExecEnv* ee) noexcept;
}
