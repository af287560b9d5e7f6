#include "runtime/excepts/ExceptionClasses.h"

#include <cstring>

#include "runtime/common/KernelClassDesc.h"
#include "runtime/common/OnceFlag.h"
#include "runtime/jobject/HeapObj.h"

namespace qkrn::excepts {

namespace {

constexpr int kThrowable = kExceptionCodeCount;
constexpr int kReflective = kExceptionCodeCount + 1;
constexpr int kClassCount = kExceptionCodeCount + 2;

enum Ctors : uint8_t { NONE = 0, NO_ARGS = 1, STRING = 2, BOTH = 3 };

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

constinit common::KernelClassDesc descriptors[kClassCount] = {};
constinit ExceptionClasses::Class classes[kClassCount] = {};
constinit common::OnceFlag built;
// Which classes are the library's (written before `classes` is read by a
// raise on another thread: release and acquire).
constinit bool libraryBound[kClassCount] = {};

uint32_t levelOf(int index) noexcept {
  uint32_t level = 0;
  for (int i = index; i >= 0; i = kSpecs[i].parent) ++level;
  return level;
}

void bindKernelClasses() noexcept {
  for (int i = 0; i < kClassCount; ++i) {
    __atomic_store_n(&libraryBound[i], false, __ATOMIC_RELEASE);
    classes[i] = {kSpecs[i].name, descriptors[i].td(),
                  (kSpecs[i].ctors & NO_ARGS) ? &ExceptionClasses_initNoArgs : nullptr,
                  (kSpecs[i].ctors & STRING) ? &ExceptionClasses_initString : nullptr, nullptr};
  }
}

bool buildAll() noexcept {
  for (int i = 0; i < kClassCount; ++i) {
    descriptors[i].build(kSpecs[i].name, ExceptionClasses::INSTANCE_SIZE, levelOf(i),
                         {ExceptionClasses::MESSAGE_OFFSET, ExceptionClasses::CAUSE_OFFSET});
  }
  for (int i = 0; i < kClassCount; ++i) {
    typedesc::ClassTypeDesc* td = descriptors[i].td();
    for (int a = kSpecs[i].parent; a >= 0; a = kSpecs[a].parent) {
      td->setAncestorAt(levelOf(a), descriptors[a].td());
    }
  }
  bindKernelClasses();
  return true;
}

void ensureBuilt() noexcept {
  built.run([]() noexcept { return buildAll(); });
}

}  // namespace

const ExceptionClasses::Class* ExceptionClasses::lookup(int32_t code) noexcept {
  if (code < 0 || code >= kExceptionCodeCount) return nullptr;
  ensureBuilt();
  return &classes[code];
}

int32_t ExceptionClasses::codeOf(const char* dottedName) noexcept {
  if (dottedName == nullptr) return -1;
  for (int32_t code = 0; code < kExceptionCodeCount; ++code) {
    if (std::strcmp(kSpecs[code].name, dottedName) == 0) return code;
  }
  return -1;
}

typedesc::ClassTypeDesc* ExceptionClasses::throwable() noexcept {
  ensureBuilt();
  return classes[kThrowable].td;
}

bool ExceptionClasses::isThrowable(uint64_t reference) noexcept {
  if (reference == 0) return false;
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(reference)->typeDesc);
  if (td == nullptr || !td->isClass()) return false;
  const auto* c = reinterpret_cast<const typedesc::ClassTypeDesc*>(td);
  if (c->level < 1) return false;
  // By name: the class below java.lang.Object may be these descriptors'
  // Throwable or a compiled one.
  const typedesc::ClassTypeDesc* top = c->ancestorAt(1, nullptr);
  return top != nullptr && std::strcmp(top->nameText(), "java.lang.Throwable") == 0;
}

void ExceptionClasses::bindLibraryClass(int32_t code, typedesc::ClassTypeDesc* td,
                                        Constructor noArgs, Constructor withString,
                                        Constructor withCause) noexcept {
  const int index = code == -1 ? kThrowable : code;
  if (index < 0 || index >= kClassCount || td == nullptr) return;
  ensureBuilt();
  classes[index].td = td;
  classes[index].noArgs = noArgs;
  classes[index].withString = withString;
  classes[index].withCause = withCause;
  __atomic_store_n(&libraryBound[index], true, __ATOMIC_RELEASE);
}

void ExceptionClasses::unbindLibraryClasses() noexcept {
  ensureBuilt();
  bindKernelClasses();
}

bool ExceptionClasses::isLibraryBound(int32_t code) noexcept {
  const int index = code == -1 ? kThrowable : code;
  if (index < 0 || index >= kClassCount) return false;
  return __atomic_load_n(&libraryBound[index], __ATOMIC_ACQUIRE);
}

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

uint64_t ExceptionClasses::message(uint64_t exception) noexcept {
  uint64_t value;
  std::memcpy(
      &value,
      reinterpret_cast<const char*>(jobject::JavaObj::fromReference(exception)) + MESSAGE_OFFSET,
      8);
  return value;
}

}  // namespace qkrn::excepts
