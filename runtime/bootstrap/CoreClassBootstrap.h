// The start of the Java side on the main thread, once the core
// initialisation is done: no component carries compiled core classes, so
// they are compiled here from the class library on the boot class path,
// before any other Java class can be used.
//
//   1. the class road's own start (the class-object registry, the loaded
//      classes, the definition guard, the boot class path and its zip
//      library, the virtual file system), brought forward from the
//      Java-level start, which then finds it done;
//   2. java.lang.Object, then String, Class, Thread, ThreadGroup,
//      Throwable, the preallocated exceptions, the reference classes, the
//      compiler-interface class and the other core classes the kernel names
//      (those our class library has), each loaded by the boot loader,
//      compiled and registered as a core class;
//   3. the layout checks, the object model's steps that read the core
//      classes, the compiler's arguments record;
//   4. the thread layer's binding to java.lang.Thread, ThreadGroup and
//      Shutdown; the start entry then attaches the main thread, which makes
//      the "system" and "main" groups and the main thread's Thread object.
//
// A failure prints its reason (a class that does not bind names itself and
// the compiler's reason) and answers false: the start entry then ends with
// status 9, JNI_CreateJavaVM answers -1.
#pragma once

#include <cstdint>

#include "runtime/typedesc/CoreTypeDescs.h"

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::bootstrap {

struct CoreClassBootstrap {
  // One class of step 2: its name, its core-class slot (Count: none) and
  // whether the class library may lack it.
  struct CoreClassEntry {
    const char* name;
    typedesc::CoreClass slot;
    bool optional;
  };
  static const CoreClassEntry* coreClasses(uint32_t* count) noexcept;

  // Steps 1 to 4, once; a second call answers the first call's result.
  static bool run(thread::ExecEnv* ee) noexcept;

  static bool startClassRoad(thread::ExecEnv* ee) noexcept;
  static bool compileCoreClasses(thread::ExecEnv* ee) noexcept;
  static bool completeCoreSteps(thread::ExecEnv* ee) noexcept;
  static bool createMainThreadObjects(thread::ExecEnv* ee) noexcept;
  // Binds the library's classes of every standard exception (and
  // Throwable) for the kernel's raises, so that Java code catches them.
  // False with the reason printed when one cannot be loaded or compiled.
  static bool bindExceptionClasses(thread::ExecEnv* ee) noexcept;

  // Loads a class through the boot loader and compiles it; its descriptor,
  // or null with the reason printed ("Core class %s cannot be compiled:
  // ..."), nothing left pending.
  static typedesc::ClassOrInterfTypeDesc* compileBootClass(thread::ExecEnv* ee,
                                                           const char* name) noexcept;
  // "<class>: <message>" of the pending exception (and its cause), cleared.
  static void describePending(thread::ExecEnv* ee, util::BStringBuffer* out) noexcept;
};

}  // namespace qkrn::bootstrap
