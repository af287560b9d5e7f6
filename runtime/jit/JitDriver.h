// The kernel's side of the run-time compiler: loading libqjit, making a
// compiler object per request, running it over the type queries and the
// output handler, turning its failures into Java exceptions and binding the
// classes it produced to their class objects; and the compile statistics
// (log lines and the progress file).
//
// Compilations are serial: one lock, taken GC-safe, covers the whole of
// `compileClass`, so a class that several threads need at once is compiled
// once and the others answer its descriptor.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/jit/CompilerInterface.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::jit {

namespace mem {
class CompilerOutputHandlerImpl;
}

class TypeInfoProviderImpl;
class JitCompileSession;

struct JitDriver {
  // Start-up: the statistics (progress file and log flag) and the type
  // queries' constant texts. False with the exception pending when a text
  // cannot be made.
  static bool init(thread::ExecEnv* ee) noexcept;

  // The descriptor of a class defined at run time (class object body):
  // the one it has, or the one a compilation gives it. Null with the
  // failure pending: the compiler's (see runCompiler and the binding), or
  // NoClassDefFoundError with the class name when the compilation produced
  // no descriptor for it.
  static typedesc::TypeDesc* compileClass(thread::ExecEnv* ee, void* classBody) noexcept;

  // A stand-in for the whole compilation, run under the driver's lock in
  // place of the compiler (tests whose classes the compiler cannot build
  // yet describe them by hand). Null: the compiler runs.
  using CompileFn = typedesc::TypeDesc* (*)(thread::ExecEnv* ee, void* classBody) noexcept;
  static constinit inline CompileFn compilerStandInForTesting = nullptr;
  // The output handler compilations use; null: the one over the run-time
  // code memory, made on the first compilation.
  static void setOutputHandlerForTesting(mem::CompilerOutputHandlerImpl* handler) noexcept;

  // The arguments record every compilation gets (a reference, kept as a
  // root): made on the first compilation from the settings then in force;
  // `fillArguments` makes it again (start-up, once the compiler-interface
  // class and the method-handle classes are compiled). False with the
  // exception pending when it cannot be made.
  static bool fillArguments(thread::ExecEnv* ee) noexcept;
  static uint64_t arguments() noexcept;
  // The type queries' object every compilation uses.
  static TypeInfoProviderImpl& typeQueries() noexcept;
  // The kind the compiler sees of the exception pending on ee: out of
  // memory and thread death (or a subclass) pass unchanged.
  static common::jit::JavaExceptionPending::Kind pendingKind(thread::ExecEnv* ee) noexcept;
  // Binds every class of a finished component to the class object that the
  // session recorded under its class ID; the number bound, or -1 with
  // InternalError pending (a class of no recorded class file, or too many
  // interfaces).
  static int32_t bindCompiledClasses(thread::ExecEnv* ee, bincomps::ComponentDescriptor* cd,
                                     const JitCompileSession& session) noexcept;

  static constexpr const char* kCompilerClass =
      "com.corvantis.t2n.compiler.JIT_RT_intfModule$Compiler";
  static constexpr const char* kFactory = "JIT_RT_intfModule_Compiler_new";

  // "<java.home>/vexrt/libqjit<product version><Java version code>.so", or
  // the path a test set.
  static std::string libraryPath();
  static void setLibraryPathForTesting(const char* path) noexcept;
  // Loads the library once; a failure raises InternalError "Unable to load
  // JIT compiler library \"<path>\": <loader's text>" and the next call
  // tries again.
  static bool loadLibrary(thread::ExecEnv* ee) noexcept;
  static bool isLoaded() noexcept;
  // A new compiler object; null with InternalError pending ("Unable to find
  // JIT compiler class ..." when the factory is missing, "Unable to create
  // instance of JIT compiler" when it answers none).
  static common::jit::JITCompiler* newCompiler(thread::ExecEnv* ee) noexcept;

  // At termination: the handler's memory total (when a handler was made),
  // then the statistics' totals; the first form with the handler the
  // compilations used.
  static void printTotals() noexcept;
  static void printTotals(const mem::CompilerOutputHandlerImpl* handler) noexcept;

  // "$jittomem<n>.so", n counting from 0 per process.
  static std::string nextComponentName();

  // One compilation of cls (named className) with a new compiler object:
  // resets the output handler, runs the compiler, finishes the output. The
  // new component, or null with the failure pending:
  // - the compiler's own failure (CompileEntryError) and any Java exception
  //   other than out of memory and thread death: InternalError "JIT compiler
  //   failed to compile <className>", its cause the exception a callback
  //   left pending, else an InternalError of the compiler's text;
  // - out of memory and thread death stay pending unchanged;
  // - a C++ allocation failure: OutOfMemoryError.
  // The handler's tables are released on every path except success, where
  // the caller binds the classes first and then releases them.
  static bincomps::ComponentDescriptor* runCompiler(thread::ExecEnv* ee, common::jit::ClassRef cls,
                                                    const char* className, uint64_t arguments,
                                                    common::jit::QStringRef outputName,
                                                    common::jit::TypeInfoProvider& types,
                                                    mem::CompilerOutputHandlerImpl& out) noexcept;
};

// Timing, class counts, log lines and the progress file of run-time
// compilation, driven by the "vex.jit." settings.
struct JitStatistics {
  // Opens the progress file when one is named; sets the log flag.
  static void init() noexcept;
  static bool logging() noexcept;
  // "[JIT compiler] compile <dotted name>" (loud), then the start time.
  static void logCompile(const char* dottedName) noexcept;
  // The finish line (loud), the totals and the progress file.
  static void logFinished(int32_t classes) noexcept;
  static void logMemoryDelta(uint64_t bytes) noexcept;
  static void logTotalMemory(uint64_t bytes) noexcept;
  // At termination: closes the progress file; the total line (loud: log,
  // else with vex.jit.show.total.time: standard output).
  static void printTotals() noexcept;
  static int32_t totalClasses() noexcept;
  // Closes the file and clears the totals (tests).
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::jit
