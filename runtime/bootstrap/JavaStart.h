// The Java-level start on the main thread (after the core classes are in
// place) and the launch of the application's main method.
//
// TEMPORARY SEAMS of the Java-level start (Init::initJava, JavaStart.cpp)
// until their owners land: the agents: without -javaagent: nothing, with
// one "Error initializing instrumentation: check -javaagent option" and a
// failed start; the management agent is not started when a
// com.sun.management property is given.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::bootstrap {

struct MainMethodLauncher {
  // Loads the configured main class through the system loader, finds its
  // public static main(String[]) (in the class or a superclass) and runs it
  // with the program's arguments; every launch failure is reported and sets
  // the exit status 1, as does an exception escaping main (handed to the
  // thread's uncaught-exception dispatch first).
  static void runMain(thread::ExecEnv* ee) noexcept;
  // The class named by the configured text ('/' or '.' between the parts),
  // loaded through the system loader, compiled and initialised; its class
  // object goes to *classObject. Null with the exception pending: a class
  // that cannot be found is NoClassDefFoundError with the first exception
  // as its cause, and *notFound (when given) tells that case (the class or
  // a supertype missing or misnamed, as java's launcher counts it) from a
  // class found but refused (not defined, linked, compiled or initialised).
  static typedesc::ClassOrInterfTypeDesc* loadClass(thread::ExecEnv* ee, const char* configured,
                                                    uint64_t* classObject,
                                                    bool* notFound = nullptr) noexcept;
  // Prints the exception as an uncaught exception of the current thread
  // (when given) and the message (when given) on standard error; the exit
  // status becomes 1.
  static void reportLaunchError(thread::ExecEnv* ee, uint64_t exception,
                                const char* message) noexcept;
};

// Entries of the application that this kernel build does not contain: each
// prints its name and "\r\n" and ends the process with status 42.
struct ApplicationEntries {
  [[noreturn]] static void checkJava(void* env) noexcept;
};

}  // namespace qkrn::bootstrap
