#include "runtime/excepts/MetaCall.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StackOverflowHandling.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"

namespace qkrn::util {

namespace {

// Stores an argument into its slot; a stack argument beyond the announced
// slots has none and is dropped, so that nothing past the area is written
// before the count is checked.
void put(uint64_t* slot, uint64_t value) noexcept {
  if (slot != nullptr) *slot = value;
}

uint64_t bitsOf(float value) noexcept {
  uint32_t b;
  std::memcpy(&b, &value, 4);
  return b;
}

uint64_t bitsOf(double value) noexcept {
  uint64_t b;
  std::memcpy(&b, &value, 8);
  return b;
}

}  // namespace

void MetaCall::init(MetaCall* call, MetaCallPrepare prepare, uint64_t target, int32_t argsFrameSize,
                    int32_t retType) noexcept {
  call->prepareCall = prepare;
  call->targetMethod = target;
  call->argsFrameSize = argsFrameSize;
  call->retType = retType;
  call->preparationException = 0;
  call->invocationException = 0;
  call->returnValue = 0;
  call->result = NOT_CALLED;
}

int32_t MetaCall::invoke(thread::ExecEnv* ee, MetaCall* call) noexcept {
  if (!excepts::StackOverflowHandling::checkStack(ee)) return call->result;
  if (ee->rtCallList.frameAddr == 0) {
    // Already running compiled code (a native method's call back into Java).
    call->result = MetaCall_call0(call, ee);
    return call->result;
  }
  // From the kernel: a fresh head of the record's transition chain, so that
  // walks from the target stop at this call and then continue behind it.
  thread::JavaCall::ManagedScope scope(ee, nullptr);
  call->result = MetaCall_call0(call, ee);
  return call->result;
}

uint64_t* MetaCallArgsBuffer::nextIntSlot() noexcept {
  if (gprUsed < 4) return &gprSlots[gprUsed++];
  return nextStackSlot();
}

uint64_t* MetaCallArgsBuffer::nextVectorSlot() noexcept {
  if (xmmUsed < 4) return &xmmSlots[xmmUsed++];
  return nextStackSlot();
}

uint64_t* MetaCallArgsBuffer::nextStackSlot() noexcept {
  --stackLeft;
  if (stackLeft < 0) return nullptr;
  return &stackSlots[stackLeft];
}

void MetaCallArgsBuffer::addInt(int32_t value) noexcept {
  put(nextIntSlot(), static_cast<uint32_t>(value));
}

void MetaCallArgsBuffer::addByte(uint8_t value) noexcept {
  put(nextIntSlot(), value);
}

void MetaCallArgsBuffer::addLong(int64_t value) noexcept {
  put(nextIntSlot(), static_cast<uint64_t>(value));
}

void MetaCallArgsBuffer::addFloat(float value) noexcept {
  put(nextVectorSlot(), bitsOf(value));
}

void MetaCallArgsBuffer::addDouble(double value) noexcept {
  put(nextVectorSlot(), bitsOf(value));
}

void MetaCallArgsBuffer::addLongInterface() noexcept {
  QKRN_RUNTIME_ERROR("Long interfaces are not implemented on amd64");
}

}  // namespace qkrn::util

int32_t MetaCall_prepare0(qkrn::thread::ExecEnv* ee, qkrn::util::MetaCall* call, void* area,
                          int32_t size) noexcept {
  using qkrn::util::MetaCall;
  auto* slots = static_cast<uint64_t*>(area);
  qkrn::util::MetaCallArgsBuffer buffer{slots, slots + 4, slots + 8,
                                        0,     0,         (size - MetaCall::REGISTER_AREA) / 8};
  call->prepareCall(call, &buffer);
  if (ee->exceptionObj != 0) {
    call->preparationException = ee->exceptionObj;
    ee->exceptionObj = 0;
    return MetaCall::PREPARATION_FAILED;
  }
  if (buffer.stackLeft != 0) {
    QKRN_RUNTIME_ERROR("%d unused parameter stack slots when doing meta-call", buffer.stackLeft);
  }
  return MetaCall::OK;
}
