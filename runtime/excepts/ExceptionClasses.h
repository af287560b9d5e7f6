// The classes of the standard exceptions (codes 0-49, plus
// java.lang.Throwable and java.lang.ReflectiveOperationException as their
// ancestors). Start-up binds our class library's compiled classes
// (`bindLibraryClass`): the classes compiled code's traps and the compiler
// raise at once, the rest on their first raise through the binder.
//
// TEMPORARY SEAM until a raise before Throwable is bound is fatal (naming
// the asker) and the kernel tests run over the class library's classes:
// each code also has a hand-built kernel descriptor with Java's superclass
// chain and constructors <init>()V and <init>(Ljava/lang/String;)V written
// in assembly (ExceptionClasses.S) with the compiled convention (`this` in
// rcx, the message in rdx), used while the library class is not bound (the
// core-class bootstrap before Throwable, a thread that cannot compile the
// class at that moment, kernel tests). An instance keeps its message String
// at MESSAGE_OFFSET from the object (Throwable.detailMessage) and its cause
// at CAUSE_OFFSET; the collector follows both.
#pragma once

#include <cstdint>

#include "runtime/excepts/ExceptionCode.h"
#include "runtime/typedesc/TypeDesc.h"

extern "C" {
void ExceptionClasses_initNoArgs() noexcept;
void ExceptionClasses_initString() noexcept;
}

namespace qkrn::excepts {

struct ExceptionClasses {
  using Constructor = void (*)() noexcept;
  struct Class {
    const char* name;  // dotted
    typedesc::ClassTypeDesc* td;
    Constructor noArgs;      // <init>()V, null when the class has none
    Constructor withString;  // <init>(Ljava/lang/String;)V, null when none
    // <init>(Ljava/lang/Throwable;)V of the class library's class; null for
    // the kernel's descriptors, whose cause is stored at CAUSE_OFFSET.
    Constructor withCause;
  };

  // Throwable.detailMessage, from the object address.
  static constexpr uint32_t MESSAGE_OFFSET = 8;
  // Throwable.cause, from the object address.
  static constexpr uint32_t CAUSE_OFFSET = 16;
  // Instance size with the header: lock word, detailMessage, cause.
  static constexpr uint32_t INSTANCE_SIZE = 40;

  // The class of a code from 0 to 49 (VirtualMachineError's too, which is
  // abstract); null for any other code.
  static const Class* lookup(int32_t code) noexcept;
  // The code of a dotted class name; -1 for a class without one.
  static int32_t codeOf(const char* dottedName) noexcept;
  static typedesc::ClassTypeDesc* throwable() noexcept;
  // Whether the object's class descends from java.lang.Throwable (its class
  // directly below java.lang.Object is named java.lang.Throwable).
  static bool isThrowable(uint64_t reference) noexcept;
  // The message String of an exception made here (0: none).
  static uint64_t message(uint64_t exception) noexcept;
  // Start-up hands over the class library's compiled class of a code (or of
  // Throwable, code -1) with its constructors (null when it has none): the
  // kernel's raises make instances of it from then on, so that Java code
  // catches them by their library class. Called before any Java code runs.
  static void bindLibraryClass(int32_t code, typedesc::ClassTypeDesc* td, Constructor noArgs,
                               Constructor withString, Constructor withCause = nullptr) noexcept;
  // Every code's class is the kernel's own descriptor again (a process that
  // defines the class library anew, as each kernel test does, binds again).
  static void unbindLibraryClasses() noexcept;

  // Whether the code's class is the class library's.
  static bool isLibraryBound(int32_t code) noexcept;
  // Whether the object (not null) is an instance of the code's class, by
  // the names of its superclasses: only the boot loader defines java.*
  // classes, so the name decides for the kernel's descriptors and the
  // library's alike, bound or not.
  static bool isInstanceOf(uint64_t object, int32_t code) noexcept;
};

}  // namespace qkrn::excepts
