/*
 * Collects pairs in fixed storage and then in a growing native array, and finally copies them into
 * one backtrace array. Call init first, then add for each frame, toLongArray once the capture is
 * complete, and free on every path, including after a failed add. The count spans both parts, and
 * the overflow array is in use only once it exceeds INLINE_PAIRS.
 */
#include "runtime/excepts/stacktrace/FrameBuffer.h"

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/rtalloc/OSMalloc.h"

namespace qkrn::excepts::stacktrace {

// The inline pairs stay uninitialised; count tells which of them may be read.
void FrameBuffer::init() noexcept {
  count = 0;
  overflowCapacity = 0;
  overflow = nullptr;
}

bool FrameBuffer::add(thread::ExecEnv* ee, uint64_t first, uint64_t second) noexcept {
  if (count < INLINE_PAIRS) {
    pairs[count++] = {first, second};
    return true;
  }
  const int32_t index = count - INLINE_PAIRS;
  // Pair 65 arrives with index 0 and capacity 0 and allocates 64 pairs; pair 129 arrives with
  // index 64 and doubles that to 128.
  if (index == overflowCapacity) {
    const int32_t capacity = overflowCapacity == 0 ? INLINE_PAIRS : overflowCapacity * 2;
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(Pair);
    void* grown =
        overflow == nullptr ? os::OSMalloc::malloc(bytes) : os::OSMalloc::realloc(overflow, bytes);
    // The pointer and capacity are replaced only after success, so on failure the buffer still
    // refers to the pairs stored earlier and free can release them.
    if (grown == nullptr) {
      StandardExceptions::throwOutOfMemoryError(ee);
      return false;
    }
    overflow = static_cast<Pair*>(grown);
    overflowCapacity = capacity;
  }
  overflow[index] = {first, second};
  ++count;
  return true;
}

uint64_t FrameBuffer::toLongArray(thread::ExecEnv* ee) const noexcept {
  const uint64_t array = Backtrace::newBacktrace(ee, count);
  if (array == 0) return 0;
  auto* words = reinterpret_cast<uint64_t*>(
      static_cast<jobject::JavaArray*>(static_cast<void*>(jobject::JavaObj::fromReference(array)))
          ->firstElement());
  const int32_t inlined = count < INLINE_PAIRS ? count : INLINE_PAIRS;
  std::memcpy(words, pairs, static_cast<size_t>(inlined) * sizeof(Pair));
  if (count > INLINE_PAIRS) {
    // Each pair fills two words, so the overflow part starts at word 128.
    std::memcpy(words + 2 * INLINE_PAIRS, overflow,
                static_cast<size_t>(count - INLINE_PAIRS) * sizeof(Pair));
  }
  return array;
}

void FrameBuffer::free() noexcept {
  if (overflow != nullptr) os::OSMalloc::free(overflow);
  // Clearing the pointer makes a second call harmless. The count is kept, so call init before
  // using the buffer again.
  overflow = nullptr;
  overflowCapacity = 0;
}

}  // namespace qkrn::excepts::stacktrace
