// Stand-ins for the class library's standard exception classes, for kernel
// tests that raise the kernel's exceptions without compiling our library:
// hand-built descriptors with Java's superclass chains (ExceptionClassesProbe
// checks them against java 17) and constructors <init>()V and
// <init>(Ljava/lang/String;)V written in assembly (ExceptionStandIns.S) with
// the compiled convention (`this` in rcx, the message in rdx). An instance
// keeps its message at ExceptionClasses::MESSAGE_OFFSET and its cause at
// CAUSE_OFFSET, which the collector follows.
//
// Linking this fixture binds the stand-ins (`ExceptionClasses::
// bindLibraryClass`) before main: a test program finds every code's class
// bound, as a started runtime does. A test that binds the library's
// classes binds the stand-ins again when it is done.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

extern "C" {
void ExceptionStandIns_initNoArgs() noexcept;
void ExceptionStandIns_initString() noexcept;
}

namespace qvm::testing {

struct ExceptionStandIns {
  // Instance size with the header: lock word, detailMessage, cause.
  static constexpr uint32_t INSTANCE_SIZE = 40;

  // Binds the stand-in of every code and of Throwable (code -1).
  static void bind() noexcept;
  // The stand-in of a code (or of Throwable, -1), bound or not.
  static qkrn::typedesc::ClassTypeDesc* of(int32_t code) noexcept;
};

}  // namespace qvm::testing
