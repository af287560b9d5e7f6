// The classes of the standard exceptions (codes 0-49, plus
// java.lang.Throwable as their root): their names, and the class library's
// compiled classes with their constructors once start-up binds them
// (`bindLibraryClass`, every code with Throwable, before any Java code runs).
// Until then a code's class has its name only: a raise is told by the
// by-name placeholder (StandardExceptions), and creating an instance is
// fatal. An instance keeps its message String at MESSAGE_OFFSET from the
// object (Throwable.detailMessage) and its cause at CAUSE_OFFSET, where
// the start-up layout check finds them in our Throwable.
#pragma once

#include <cstdint>

#include "runtime/excepts/ExceptionCode.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::excepts {

struct ExceptionClasses {
  using Constructor = void (*)() noexcept;
  struct Class {
    const char* name;             // dotted
    typedesc::ClassTypeDesc* td;  // null until bound
    Constructor noArgs;           // <init>()V, null when the class has none
    Constructor withString;       // <init>(Ljava/lang/String;)V, null when none
    // <init>(Ljava/lang/Throwable;)V; null when none (the cause is then
    // stored at CAUSE_OFFSET).
    Constructor withCause;
  };

  // Throwable.detailMessage, from the object address.
  static constexpr uint32_t MESSAGE_OFFSET = 8;
  // Throwable.cause, from the object address.
  static constexpr uint32_t CAUSE_OFFSET = 16;
  // The class of a code from 0 to 49 (VirtualMachineError's too, which is
  // abstract), its name always, its descriptor once bound; null for any
  // other code.
  static const Class* lookup(int32_t code) noexcept;
  // The code of a dotted class name; -1 for a class without one.
  static int32_t codeOf(const char* dottedName) noexcept;
  // Throwable's bound class; null before start-up binds it.
  static typedesc::ClassTypeDesc* throwable() noexcept;
  // Whether the object's class descends from java.lang.Throwable (its class
  // directly below java.lang.Object is named java.lang.Throwable).
  static bool isThrowable(uint64_t reference) noexcept;
  // The message String of an exception (0: none).
  static uint64_t message(uint64_t exception) noexcept;
  // Start-up hands over the class library's compiled class of a code (or of
  // Throwable, code -1) with its constructors (null when it has none): the
  // kernel's raises make instances of it from then on, so that Java code
  // catches them by their library class. Called before any Java code runs;
  // kernel tests bind stand-ins of their own the same way.
  static void bindLibraryClass(int32_t code, typedesc::ClassTypeDesc* td, Constructor noArgs,
                               Constructor withString, Constructor withCause = nullptr) noexcept;
  // Every code's class is unbound again (a process that defines the class
  // library anew, as each kernel test does, binds again).
  static void unbindLibraryClasses() noexcept;

  // Whether the code's (or Throwable's, code -1) class is bound.
  static bool isLibraryBound(int32_t code) noexcept;
  // Whether the object (not null) is an instance of the code's class, by
  // the names of its superclasses: only the boot loader defines java.*
  // classes, so the name decides, bound or not.
  static bool isInstanceOf(uint64_t object, int32_t code) noexcept;
};

}  // namespace qkrn::excepts
