// Calls of our class library's methods from start-up: methods found by name
// and descriptor in a compiled class or its superclasses, called through
// the generic method call with up to four integer-class arguments, and the
// thread layer's binding to the compiled java.lang.Thread and ThreadGroup.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::bootstrap {

struct JavaCalls {
  // The code of the method declared by `td` or its nearest superclass, 0
  // when none has it. `modifiers` (when given) receives its access flags.
  static uint64_t findMethod(typedesc::ClassOrInterfTypeDesc* td, const char* name,
                             const char* descriptor, uint16_t* modifiers = nullptr) noexcept;
  // Calls the code with the arguments (receiver first for an instance
  // method); its 64-bit result, 0 with the exception left pending.
  static uint64_t call(thread::ExecEnv* ee, uint64_t code, const uint64_t* args,
                       int32_t count) noexcept;
  // The class of the boot loader of that name, loaded and compiled; null
  // with the exception pending.
  static typedesc::ClassOrInterfTypeDesc* bootClass(thread::ExecEnv* ee, const char* name) noexcept;

  // Properties.put(name, value) on the object's own class (the property
  // copy's PutProperty). False with the exception pending.
  static bool putProperty(thread::ExecEnv* ee, uint64_t properties, uint64_t name,
                          uint64_t value) noexcept;

  // Fills the thread layer's binding from the compiled Thread, ThreadGroup
  // and Shutdown: the field offsets by name, the methods, the allocations
  // and the exceptions. False with the reason printed.
  static bool bindThreadLayer(thread::ExecEnv* ee) noexcept;

  // Lets the class road ask Java class loaders: loadClass(String) on the
  // loader's own class, ClassLoader.findNative over the libraries a loader
  // loaded, the `parent` and `parallelLockMap` fields, its class's name and
  // the names in ClassLoader.loadedLibraryNames.
  static void installLoaderUpcalls() noexcept;
  // Lets kernel raises of classes without an ExceptionCode make instances
  // of our class library's classes.
  static void installNamedExceptions() noexcept;
  // Finalization runs each object's finalize()V (its class's or the nearest
  // superclass's, as the virtual table would), and the Finalizer thread
  // first makes its Java thread object: "Finalizer" in the system group,
  // daemon, priority 8. The GC Invoker makes its own: "System thread I",
  // daemon, priority 5.
  static void installFinalizers() noexcept;
  // The memory policy makes its java.lang.management.MemoryUsage objects
  // through our class library's constructor.
  static void installMemoryUsage() noexcept;
  // Reference processing over our java.lang.ref: the collector takes the
  // reference kinds from Reference and its Soft, Weak and Phantom
  // subclasses, makes references pending on Reference.pending under
  // Reference.lock and advances SoftReference.clock; the "Reference
  // Handler" thread that Reference.startHandler starts (its ReferenceHandler:
  // system group, daemon, priority 10) enqueues what becomes pending through
  // Reference.tryHandlePending. Before collections can run. False with the
  // exception pending.
  static bool startReferenceHandling(thread::ExecEnv* ee) noexcept;
  // The signal dispatcher starts its "Signal Dispatcher" thread (system
  // group, daemon, priority 10) through this layer: a runtime thread that
  // hands each signal it takes to sun.misc.Signal.dispatch(int); and the
  // "Signal file watcher" (system group, daemon, priority 5).
  static void installSignalDispatcher() noexcept;
};

}  // namespace qkrn::bootstrap
