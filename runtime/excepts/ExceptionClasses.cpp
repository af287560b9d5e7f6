/*
 * Maps exception codes to Java class names and, once the class library is ready, to its
 * descriptors and constructors. Names are there from the start, so lookup, codeOf and the type
 * tests work before anything is bound; descriptors and constructors arrive through
 * bindLibraryClass, one class at a time. A flag per class, stored after the data and loaded before
 * it, tells readers on other threads that a slot is filled. Type tests compare names along the
 * superclass chain and do not use the bound descriptors.
 */
#include "runtime/excepts/ExceptionClasses.h"

#include <array>
#include <cstring>

#include "runtime/jobject/HeapObj.h"

namespace qkrn::excepts {

namespace {

// Throwable has no code of its own and takes the extra slot after the last one. The position of a
// name in the table is its code, so inserting a name renumbers those after it.
constexpr int kThrowable = kExceptionCodeCount;
constexpr int kClassCount = kExceptionCodeCount + 1;

// By code, then java.lang.Throwable.
constexpr const char* kNames[kClassCount] = {
    "java.lang.StackOverflowError",
    "java.lang.ArithmeticException",
    "java.lang.NullPointerException",
    "java.lang.ArrayStoreException",
    "java.lang.ArrayIndexOutOfBoundsException",
    "java.lang.IllegalMonitorStateException",
    "java.lang.Error",
    "java.lang.LinkageError",
    "java.lang.ClassCircularityError",
    "java.lang.ClassFormatError",
    "java.lang.UnsupportedClassVersionError",
    "java.lang.ExceptionInInitializerError",
    "java.lang.IncompatibleClassChangeError",
    "java.lang.AbstractMethodError",
    "java.lang.IllegalAccessError",
    "java.lang.InstantiationError",
    "java.lang.NoSuchFieldError",
    "java.lang.NoSuchMethodError",
    "java.lang.NoClassDefFoundError",
    "java.lang.UnsatisfiedLinkError",
    "java.lang.VerifyError",
    "java.lang.VirtualMachineError",
    "java.lang.InternalError",
    "java.lang.OutOfMemoryError",
    "java.lang.UnknownError",
    "java.lang.Exception",
    "java.lang.ClassNotFoundException",
    "java.lang.CloneNotSupportedException",
    "java.lang.IllegalAccessException",
    "java.lang.InstantiationException",
    "java.lang.InterruptedException",
    "java.lang.NoSuchMethodException",
    "java.lang.NoSuchFieldException",
    "java.lang.RuntimeException",
    "java.lang.ClassCastException",
    "java.lang.IllegalArgumentException",
    "java.lang.IllegalThreadStateException",
    "java.lang.NumberFormatException",
    "java.lang.IndexOutOfBoundsException",
    "java.lang.StringIndexOutOfBoundsException",
    "java.lang.NegativeArraySizeException",
    "java.lang.IllegalStateException",
    "java.lang.SecurityException",
    "java.lang.ThreadDeath",
    "java.io.IOException",
    "java.io.UTFDataFormatException",
    "java.io.SyncFailedException",
    "java.io.InterruptedIOException",
    "java.util.zip.ZipException",
    "java.util.zip.DataFormatException",
    "java.lang.Throwable",
};

using Classes = std::array<ExceptionClasses::Class, kClassCount>;

// Evaluated at compile time, which lets the table start out with its names filled in and no
// start-up code to run.
constexpr Classes unboundClasses() noexcept {
  Classes all{};
  for (int i = 0; i < kClassCount; ++i) all[i].name = kNames[i];
  return all;
}

constinit Classes classes = unboundClasses();
// Which classes are bound (written before `classes` is read by a raise on
// another thread: release and acquire).
constinit bool libraryBound[kClassCount] = {};

// Translates -1 to the Throwable slot and passes other values through unchecked, so callers must
// test the range afterwards.
int indexOf(int32_t code) noexcept {
  return code == -1 ? kThrowable : code;
}

}  // namespace

// The result may be an unbound slot with a name but a null descriptor; isLibraryBound tells the
// two apart. Unlike the binding functions, this one gives null for -1.
const ExceptionClasses::Class* ExceptionClasses::lookup(int32_t code) noexcept {
  if (code < 0 || code >= kExceptionCodeCount) return nullptr;
  return &classes[code];
}

// A linear search by exact dotted name: "java.lang.ArithmeticException" gives 1. It stops before
// the Throwable slot, so "java.lang.Throwable" gives -1 just as an unknown name does, and
// bindLibraryClass would take that -1 to mean Throwable.
int32_t ExceptionClasses::codeOf(const char* dottedName) noexcept {
  if (dottedName == nullptr) return -1;
  for (int32_t code = 0; code < kExceptionCodeCount; ++code) {
    if (std::strcmp(kNames[code], dottedName) == 0) return code;
  }
  return -1;
}

typedesc::ClassTypeDesc* ExceptionClasses::throwable() noexcept {
  // The flag is checked first because its acquire load is what makes the descriptor stored by
  // another thread visible.
  return isLibraryBound(-1) ? classes[kThrowable].td : nullptr;
}

bool ExceptionClasses::isThrowable(uint64_t reference) noexcept {
  if (reference == 0) return false;
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(reference)->typeDesc);
  if (td == nullptr || !td->isClass()) return false;
  const auto* c = reinterpret_cast<const typedesc::ClassTypeDesc*>(td);
  // Level 0 is java.lang.Object, which has no ancestor at level 1 to look at.
  if (c->level < 1) return false;
  // By name: the class below java.lang.Object may be these descriptors'
  // Throwable or a compiled one.
  const typedesc::ClassTypeDesc* top = c->ancestorAt(1, nullptr);
  return top != nullptr && std::strcmp(top->nameText(), "java.lang.Throwable") == 0;
}

// A code out of range or a null descriptor is ignored without any report, so a caller that must
// know can ask isLibraryBound.
void ExceptionClasses::bindLibraryClass(int32_t code, typedesc::ClassTypeDesc* td,
                                        Constructor noArgs, Constructor withString,
                                        Constructor withCause) noexcept {
  const int index = indexOf(code);
  if (index < 0 || index >= kClassCount || td == nullptr) return;
  classes[index].td = td;
  classes[index].noArgs = noArgs;
  classes[index].withString = withString;
  classes[index].withCause = withCause;
  // The flag has to be stored last: with release order, a reader that sees true also sees the four
  // fields above.
  __atomic_store_n(&libraryBound[index], true, __ATOMIC_RELEASE);
}

void ExceptionClasses::unbindLibraryClasses() noexcept {
  for (int i = 0; i < kClassCount; ++i) {
    __atomic_store_n(&libraryBound[i], false, __ATOMIC_RELEASE);
    // The name is put back because lookup and isInstanceOf need it in an unbound slot too.
    // Pointers that lookup gave out still point at this slot and now show null fields.
    classes[i] = {kNames[i], nullptr, nullptr, nullptr, nullptr};
  }
}

bool ExceptionClasses::isLibraryBound(int32_t code) noexcept {
  const int index = indexOf(code);
  if (index < 0 || index >= kClassCount) return false;
  return __atomic_load_n(&libraryBound[index], __ATOMIC_ACQUIRE);
}

// Walks from the object's own class up towards the root, comparing names. For an
// ArithmeticException (level 4) and code 33, RuntimeException, level 4 differs and level 3
// matches. Level 0 is never compared, and code -1 answers false because lookup rejects it;
// isThrowable is the test for that case.
bool ExceptionClasses::isInstanceOf(uint64_t object, int32_t code) noexcept {
  const Class* c = lookup(code);
  if (c == nullptr || object == 0) return false;
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(object)->typeDesc);
  if (td == nullptr || !td->isClass()) return false;
  const auto* cls = reinterpret_cast<const typedesc::ClassTypeDesc*>(td);
  for (uint32_t level = cls->level; level > 0; --level) {
    const typedesc::ClassTypeDesc* a = level == cls->level ? cls : cls->ancestorAt(level, nullptr);
    if (a != nullptr && std::strcmp(a->nameText(), c->name) == 0) return true;
  }
  return false;
}

// Reads the raw 8-byte field without checking its argument: exception must be a non-null reference
// to a Throwable, or the bytes at this offset mean something else.
uint64_t ExceptionClasses::message(uint64_t exception) noexcept {
  uint64_t value;
  std::memcpy(
      &value,
      reinterpret_cast<const char*>(jobject::JavaObj::fromReference(exception)) + MESSAGE_OFFSET,
      8);
  return value;
}

}  // namespace qkrn::excepts
