/*
 * Records object references in the calling thread's pool and returns the same value, so the pool
 * entry is what makes a reference local. The creating functions differ in how they report a pool
 * that cannot grow: silently, or with OutOfMemoryError raised with or without a native frame
 * around it. The frame functions work as a pair on the thread record, setting the register dump
 * and pending exception aside and putting them back.
 */
#include "runtime/jni/LocalReference.h"

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/LocalRefsPool.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::jni {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

thread::ExecEnv* record(thread::ExecEnv* ee) noexcept {
  return ee;
}

}  // namespace

uint64_t LocalReference::add(thread::ExecEnv* ee, uint64_t ref) noexcept {
  if (ref == 0) return 0;
  thread::ExecEnv* r = record(ee);
  return LocalRefsPool::add(&r->localRefsPool, r, ref) ? ref : 0;
}

uint64_t LocalReference::createFromJNI(thread::ExecEnv* ee, uint64_t ref) noexcept {
  if (ref == 0) return 0;
  if (LocalRefsPool::add(&ee->localRefsPool, ee, ref)) return ref;
  // Raising the error may overwrite the register dump, hence the frame. The new exception survives
  // the restore and replaces one that was pending before.
  NativeFrame frame;
  saveNativeFrame(&frame, ee);
  StandardExceptions::throwCode(ee, ExceptionCode::OutOfMemoryError);
  restoreNativeFrame(&frame, ee);
  return 0;
}

uint64_t LocalReference::newLocalRef(uint64_t ref) noexcept {
  if (ref == 0) return 0;
  thread::ExecEnv* ee = thread::ExecEnv::current();
  if (LocalRefsPool::add(&ee->localRefsPool, ee, ref)) return ref;
  StandardExceptions::throwCode(ee, ExceptionCode::OutOfMemoryError,
                                "Not enough memory to create local reference");
  return 0;
}

void LocalReference::deleteReference(uint64_t ref, thread::ExecEnv* ee) noexcept {
  LocalRefsPool::remove(&record(ee)->localRefsPool, ref);
}

bool LocalReference::pushFrame(thread::ExecEnv* ee, int64_t capacity) noexcept {
  return LocalRefsPool::pushFrame(&ee->localRefsPool, ee, capacity);
}

void LocalReference::popFrame(thread::ExecEnv* ee) noexcept {
  LocalRefsPool::popFrame(&ee->localRefsPool);
}

bool LocalReference::ensureCapacity(thread::ExecEnv* ee, int64_t count) noexcept {
  return LocalRefsPool::ensureCapacity(&ee->localRefsPool, ee, count);
}

void LocalReference::saveNativeFrame(NativeFrame* frame, thread::ExecEnv* ee) noexcept {
  std::memcpy(frame->registers, ee->regDump, sizeof frame->registers);
  frame->extra = 0;
  frame->pendingException = ee->exceptionObj;
  // Cleared so that restoreNativeFrame can tell an exception raised in between from the one saved
  // here.
  ee->exceptionObj = 0;
  // The collector scans [stackEnd, stackStart): a frame above it (a thread
  // whose Java stack began below this native caller) must be covered, for
  // the exception it holds. A thread without a Java stack has no range.
  const auto at = reinterpret_cast<uint64_t>(frame) & ~uint64_t{7};
  // The frame takes 144 bytes: at 0x7f08 with stackStart 0x7f00, stackStart becomes 0x7f98.
  // restoreNativeFrame does not lower it again.
  if (ee->stackStart != 0 && at + sizeof(NativeFrame) > ee->stackStart) {
    ee->stackStart = (at + sizeof(NativeFrame) + 7) & ~uint64_t{7};
  }
}

void LocalReference::restoreNativeFrame(NativeFrame* frame, thread::ExecEnv* ee) noexcept {
  std::memcpy(ee->regDump, frame->registers, sizeof frame->registers);
  // Slot 4 of the dump is rsp.
  ee->stackEnd = frame->registers[4];
  if (ee->exceptionObj == 0) ee->exceptionObj = frame->pendingException;
}

}  // namespace qkrn::jni
