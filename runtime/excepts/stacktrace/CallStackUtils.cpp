/*
 * Answers questions about callers by walking the current thread's stack from the innermost entry
 * outwards. The queries differ in which frames the walker skips and in which entry ends the walk;
 * the variants returning a class object or loader convert the descriptor that another query finds.
 * A walker has to be initialised before each walk, and each query uses its own, so no state is
 * shared between calls.
 */
#include "runtime/excepts/stacktrace/CallStackUtils.h"

#include "runtime/excepts/CallStackWalker.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::excepts::stacktrace {

namespace {

constexpr int32_t BOTH = CallStackWalker::SKIP_REFLECTIVE | CallStackWalker::SKIP_RUNTIME;

}  // namespace

uint64_t CallStackUtils::classObjectOf(const typedesc::TypeDesc* td) noexcept {
  // Passing null through as 0 lets the wrappers below convert a walk that found no caller without
  // a test of their own.
  return td == nullptr ? 0 : td->classObject;
}

uint64_t CallStackUtils::classLoaderOf(const typedesc::TypeDesc* td) noexcept {
  const uint64_t cls = classObjectOf(td);
  // Without a class object there is nothing to ask for a loader, so the result is the same 0 that
  // stands for the boot loader.
  if (cls == 0) return 0;
  return typedesc::classobj::ClassObject::getClassLoader(jobject::JavaObj::fromReference(cls));
}

typedesc::TypeDesc* CallStackUtils::getCallerClassTD(thread::ExecEnv* ee, int32_t depth) noexcept {
  CallStackWalker walker;
  CallStackWalker::init(ee, BOTH, &walker);
  CallStackEntry entry;
  // The walker has already left out skipped frames, so i counts just the entries it delivers. A
  // negative depth never matches and ends in null.
  for (int32_t i = 0; walker.next(&entry); ++i) {
    if (i == depth) return entry.type;
  }
  return nullptr;
}

typedesc::TypeDesc* CallStackUtils::getCallerClass(thread::ExecEnv* ee) noexcept {
  CallStackWalker walker;
  // Reflective frames are not skipped by the walker here, so they use up index positions;
  // filtering them there would move the entry at which the search begins. If entries 2 and 3 are
  // reflective, the class of entry 4 is returned.
  CallStackWalker::init(ee, CallStackWalker::SKIP_RUNTIME, &walker);
  CallStackEntry entry;
  for (int32_t i = 0; walker.next(&entry); ++i) {
    if (i >= 2 && !entry.isReflective()) return entry.type;
  }
  return nullptr;
}

uint64_t CallStackUtils::latestUserDefinedLoader(thread::ExecEnv* ee) noexcept {
  CallStackWalker walker;
  CallStackWalker::init(ee, BOTH, &walker);
  CallStackEntry entry;
  while (walker.next(&entry)) {
    const uint64_t loader = classLoaderOf(entry.type);
    // Boot loader classes yield 0 and are passed over, so the innermost class with a loader of its
    // own decides.
    if (loader != 0) return loader;
  }
  return 0;
}

uint64_t CallStackUtils::getClassContext(thread::ExecEnv* ee) noexcept {
  // Two walks of the same (own) stack: the first counts, the second fills.
  CallStackWalker walker;
  CallStackWalker::init(ee, BOTH, &walker);
  CallStackEntry entry;
  int32_t count = 0;
  while (walker.next(&entry)) ++count;
  // The first entry is left out of the result, and the test keeps an empty stack from asking for a
  // length of -1.
  const int32_t n = count > 0 ? count - 1 : 0;
  const uint64_t array = memory::jalloc::Allocator::newArray(
      ee, typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Class)->asTypeDesc(), n);
  if (array == 0) return 0;
  // The element address is taken after the allocation has succeeded, and no further allocation is
  // made while it is in use.
  auto* slots = reinterpret_cast<uint64_t*>(
      static_cast<jobject::JavaArray*>(static_cast<void*>(jobject::JavaObj::fromReference(array)))
          ->firstElement());
  // The first walk has used up the walker, so it starts again with the same skip flags; other
  // flags would make the entries disagree with the count.
  CallStackWalker::init(ee, BOTH, &walker);
  // With three entries n is 2, and entries 1 and 2 go to slots 0 and 1. The bound on i keeps the
  // stores inside the array.
  for (int32_t i = 0; walker.next(&entry) && i <= n; ++i) {
    if (i > 0) slots[i - 1] = classObjectOf(entry.type);
  }
  return array;
}

uint64_t CallStackUtils::getCallerClassObject(thread::ExecEnv* ee) noexcept {
  return classObjectOf(getCallerClass(ee));
}

uint64_t CallStackUtils::getCallerClassObjectAt(thread::ExecEnv* ee, int32_t depth) noexcept {
  return classObjectOf(getCallerClassTD(ee, depth));
}

uint64_t CallStackUtils::getCallerClassLoader(thread::ExecEnv* ee) noexcept {
  // Depth 0 is the Java method that entered the kernel; depth 1 is the method that called it,
  // whose loader is wanted.
  return classLoaderOf(getCallerClassTD(ee, 1));
}

}  // namespace qkrn::excepts::stacktrace
