/*
 * Builds one class descriptor per exception code, plus two ancestors without a code, from a
 * constant table, and registers them with ExceptionClasses. An initializer runs bind() while the
 * program loads; bind() and of() both pass through ensureBuilt(), so whichever is called first
 * triggers the one build. The table's indices tie everything together: a row's position is its
 * code, parents are named by position, and the descriptor array runs parallel to it.
 */
#include "tests/runtime/excepts/testing/ExceptionStandIns.h"

#include "runtime/common/KernelClassDesc.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/ExceptionCode.h"

namespace qvm::testing {

namespace {

using qkrn::excepts::ExceptionClasses;
using qkrn::excepts::kExceptionCodeCount;

// The codes occupy the rows from 0, so the two classes without a code come right after them and
// cannot collide with one.
constexpr int kThrowable = kExceptionCodeCount;
constexpr int kReflective = kExceptionCodeCount + 1;
constexpr int kClassCount = kExceptionCodeCount + 2;

// Bit flags, tested with & in bind(): BOTH is NO_ARGS | STRING. ThreadDeath carries NO_ARGS alone,
// so its String constructor is bound as null; SyncFailedException is the reverse.
enum Ctors : uint8_t { NONE = 0, NO_ARGS = 1, STRING = 2, BOTH = 3 };

// The parent is a row number of kSpecs, so inserting or moving a row means renumbering each parent
// that points past it.
struct Spec {
  const char* name;
  int parent;  // index of the superclass; -1: java.lang.Object
  Ctors ctors;
};

// By code, then the two ancestors without one.
constexpr Spec kSpecs[kClassCount] = {
    {"java.lang.StackOverflowError", 21, BOTH},
    {"java.lang.ArithmeticException", 33, BOTH},
    {"java.lang.NullPointerException", 33, BOTH},
    {"java.lang.ArrayStoreException", 33, BOTH},
    {"java.lang.ArrayIndexOutOfBoundsException", 38, BOTH},
    {"java.lang.IllegalMonitorStateException", 33, BOTH},
    {"java.lang.Error", kThrowable, BOTH},
    {"java.lang.LinkageError", 6, BOTH},
    {"java.lang.ClassCircularityError", 7, BOTH},
    {"java.lang.ClassFormatError", 7, BOTH},
    {"java.lang.UnsupportedClassVersionError", 9, BOTH},
    {"java.lang.ExceptionInInitializerError", 7, BOTH},
    {"java.lang.IncompatibleClassChangeError", 7, BOTH},
    {"java.lang.AbstractMethodError", 12, BOTH},
    {"java.lang.IllegalAccessError", 12, BOTH},
    {"java.lang.InstantiationError", 12, BOTH},
    {"java.lang.NoSuchFieldError", 12, BOTH},
    {"java.lang.NoSuchMethodError", 12, BOTH},
    {"java.lang.NoClassDefFoundError", 7, BOTH},
    {"java.lang.UnsatisfiedLinkError", 7, BOTH},
    {"java.lang.VerifyError", 7, BOTH},
    {"java.lang.VirtualMachineError", 6, BOTH},
    {"java.lang.InternalError", 21, BOTH},
    {"java.lang.OutOfMemoryError", 21, BOTH},
    {"java.lang.UnknownError", 21, BOTH},
    {"java.lang.Exception", kThrowable, BOTH},
    {"java.lang.ClassNotFoundException", kReflective, BOTH},
    {"java.lang.CloneNotSupportedException", 25, BOTH},
    {"java.lang.IllegalAccessException", kReflective, BOTH},
    {"java.lang.InstantiationException", kReflective, BOTH},
    {"java.lang.InterruptedException", 25, BOTH},
    {"java.lang.NoSuchMethodException", kReflective, BOTH},
    {"java.lang.NoSuchFieldException", kReflective, BOTH},
    {"java.lang.RuntimeException", 25, BOTH},
    {"java.lang.ClassCastException", 33, BOTH},
    {"java.lang.IllegalArgumentException", 33, BOTH},
    {"java.lang.IllegalThreadStateException", 35, BOTH},
    {"java.lang.NumberFormatException", 35, BOTH},
    {"java.lang.IndexOutOfBoundsException", 33, BOTH},
    {"java.lang.StringIndexOutOfBoundsException", 38, BOTH},
    {"java.lang.NegativeArraySizeException", 33, BOTH},
    {"java.lang.IllegalStateException", 33, BOTH},
    {"java.lang.SecurityException", 33, BOTH},
    {"java.lang.ThreadDeath", 6, NO_ARGS},
    {"java.io.IOException", 25, BOTH},
    {"java.io.UTFDataFormatException", 44, BOTH},
    {"java.io.SyncFailedException", 44, STRING},
    {"java.io.InterruptedIOException", 44, BOTH},
    {"java.util.zip.ZipException", 44, BOTH},
    {"java.util.zip.DataFormatException", 25, BOTH},
    {"java.lang.Throwable", -1, BOTH},
    {"java.lang.ReflectiveOperationException", 25, BOTH},
};

// Descriptors refer to each other by address through their ancestor entries, so they live in a
// static array whose elements never move.
qkrn::common::KernelClassDesc descriptors[kClassCount] = {};

// Counts the class itself and its ancestors in the table, leaving java.lang.Object at level 0:
// Throwable is 1, and ArithmeticException (then 33, 25, Throwable) is 4.
uint32_t levelOf(int index) noexcept {
  uint32_t level = 0;
  for (int i = index; i >= 0; i = kSpecs[i].parent) ++level;
  return level;
}

bool buildAll() noexcept {
  for (int i = 0; i < kClassCount; ++i) {
    descriptors[i].build(kSpecs[i].name, ExceptionStandIns::INSTANCE_SIZE, levelOf(i),
                         {ExceptionClasses::MESSAGE_OFFSET, ExceptionClasses::CAUSE_OFFSET});
  }
  // A second pass, because an ancestor can stand later in the table: row 0 has parent 21, which
  // must be built before its descriptor is linked.
  for (int i = 0; i < kClassCount; ++i) {
    qkrn::typedesc::ClassTypeDesc* td = descriptors[i].td();
    // For UTFDataFormatException this sets IOException at level 3, Exception at 2 and Throwable at
    // 1.
    for (int a = kSpecs[i].parent; a >= 0; a = kSpecs[a].parent) {
      td->setAncestorAt(levelOf(a), descriptors[a].td());
    }
  }
  return true;
}

void ensureBuilt() noexcept {
  // The local static makes the build run once, even with concurrent callers; binding again reuses
  // the same descriptors.
  static const bool built = buildAll();
  (void)built;
}

// Bound before main.
const bool boundAtLoad = (ExceptionStandIns::bind(), true);

}  // namespace

void ExceptionStandIns::bind() noexcept {
  ensureBuilt();
  // Stops at Throwable, which is registered under -1. ReflectiveOperationException has no code and
  // serves just as an ancestor, so it is not bound.
  for (int i = 0; i <= kThrowable; ++i) {
    ExceptionClasses::bindLibraryClass(
        i == kThrowable ? -1 : i, descriptors[i].td(),
        (kSpecs[i].ctors & NO_ARGS) ? &ExceptionStandIns_initNoArgs : nullptr,
        (kSpecs[i].ctors & STRING) ? &ExceptionStandIns_initString : nullptr);
  }
}

qkrn::typedesc::ClassTypeDesc* ExceptionStandIns::of(int32_t code) noexcept {
  const int index = code == -1 ? kThrowable : code;
  if (index < 0 || index >= kThrowable) return nullptr;
  // Lets a static initializer that runs before bind() still get a complete descriptor.
  ensureBuilt();
  return descriptors[index].td();
}

}  // namespace qvm::testing
