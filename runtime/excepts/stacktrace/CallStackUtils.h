// Questions about the calling thread's Java stack for access control and
// class loading. Each walk starts inside the operation, in C++, so its
// first entry is the Java method that called into the kernel; inlined
// methods count as frames of their own.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts::stacktrace {

struct CallStackUtils {
  // The class of entry `depth` (0: the Java caller of the kernel), reflective
  // frames and frames of runtime classes not counted; null when the stack
  // ends first.
  static typedesc::TypeDesc* getCallerClassTD(thread::ExecEnv* ee, int32_t depth) noexcept;
  // The class of the first entry from index 2 on that is not reflective
  // (frames of runtime classes skipped); null when the stack ends first.
  static typedesc::TypeDesc* getCallerClass(thread::ExecEnv* ee) noexcept;
  // The class loader of the first entry whose class has one; 0 when every
  // class on the stack belongs to the boot loader.
  static uint64_t latestUserDefinedLoader(thread::ExecEnv* ee) noexcept;
  // A Class[] of the classes of every entry but the first, innermost first;
  // 0 with the allocation's exception pending.
  static uint64_t getClassContext(thread::ExecEnv* ee) noexcept;

  static uint64_t getCallerClassObject(thread::ExecEnv* ee) noexcept;
  static uint64_t getCallerClassObjectAt(thread::ExecEnv* ee, int32_t depth) noexcept;
  // The loader of getCallerClassTD(1)'s class; 0 for none or the boot loader.
  static uint64_t getCallerClassLoader(thread::ExecEnv* ee) noexcept;

  // The class object of a descriptor (0 for null).
  static uint64_t classObjectOf(const typedesc::TypeDesc* td) noexcept;
  // The class loader of a descriptor's class (0: the boot loader).
  static uint64_t classLoaderOf(const typedesc::TypeDesc* td) noexcept;
};

}  // namespace qkrn::excepts::stacktrace
