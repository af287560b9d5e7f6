// The kernel's side of the run-time compiler: loading libqjit, making a
// compiler object per request, running it over the output handler and
// turning its failures into Java exceptions; and the compile statistics
// (log lines and the progress file).
//
// TEMPORARY SEAM until the kernel's type queries exist: `compileClass`, the
// hook through which ClassObject::ensureCompiled compiles a class defined at
// run time, stays the test callback; unset, no class can be compiled and
// ensureCompiled raises NoClassDefFoundError. The steps below it are the
// driver's own and are reached directly.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/common/jit/CompilerInterface.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::jit {

namespace mem {
class CompilerOutputHandlerImpl;
}

struct JitDriver {
  // The class's descriptor, bound to its class object (body address), or
  // null with the failure pending.
  using CompileFn = typedesc::TypeDesc* (*)(void* ee, void* classBody) noexcept;
  static constinit inline CompileFn compileClass = nullptr;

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
  static bool loadLibrary(void* ee) noexcept;
  static bool isLoaded() noexcept;
  // A new compiler object; null with InternalError pending ("Unable to find
  // JIT compiler class ..." when the factory is missing, "Unable to create
  // instance of JIT compiler" when it answers none).
  static common::jit::JITCompiler* newCompiler(void* ee) noexcept;

  // At termination: the handler's memory total (when a handler was made),
  // then the statistics' totals.
  static void printTotals(const mem::CompilerOutputHandlerImpl* handler) noexcept;

  // "$jittomem<n>.so", n counting from 0 per process.
  static std::string nextComponentName();

  // One compilation of cls (named className) with a new compiler object:
  // resets the output handler, runs the compiler, finishes the output. The
  // new component, or null with the failure pending:
  // - the compiler's own failure (CompileEntryError) and any Java exception
  //   other than out of memory and thread death: InternalError "JIT compiler
  //   failed to compile <className>";
  // - out of memory and thread death stay pending unchanged;
  // - a C++ allocation failure: OutOfMemoryError.
  // The handler's tables are released on every path except success, where
  // the caller binds the classes first and then releases them.
  static bincomps::ComponentDescriptor* runCompiler(void* ee, common::jit::ClassRef cls,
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
