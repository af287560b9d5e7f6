// The compile driver: starts the compiler once per process, sets up each
// request (option store, diagnostics, the kernel's settings), makes the
// compiler objects of the requested class and of every class it refers to,
// runs the front-end, middle and back-end passes over each class read from a
// class file in this request, and releases the request's state.
//
// Setup, Initialize, Compile and finish are the four steps the compiler entry
// runs; Initialize, Compile and finish never let a failure out: they record
// it (LastFailure) and answer false.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "compiler/base/Diagnostics.h"
#include "compiler/fe/ClassResolver.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcK.h"
#include "compiler/u/TypeInfoCalls.h"

namespace qjit::u {

// The request's message sink: counts errors and warnings; an error, fault or
// soft fault sets the request's error text; a fault then ends the request
// (every fault reaches the sink as a report of kind 'f').
// The message text of number n is n in decimal; nothing is printed.
class DriverDiagnostics final : public Diagnostics {
 public:
  void report(const SourcePos& pos, char kind, const std::string& numberText,
              std::span<const FormatArg> args, int32_t number) override;
  // Reports the fault, which ends the request with the driver's abort.
  void fault(const SourcePos& pos, int32_t number, std::span<const FormatArg> args) override;
  std::string messageText(int32_t number) override { return numberText(number); }
  static std::string numberText(int32_t n) { return std::to_string(n); }

  int16_t errorCount = 0;
  int16_t warningCount = 0;
};

// The back end's part of a request, as the driver calls it: configure once
// per request (answers the pass that generates a class's code), and the
// module initialisations of the code generator once per process. The
// driver's own stand-in, in place while no back end is installed, fails both
// with "qcJIT: no back end installed".
class BackEndDriver {
 public:
  virtual void init();
  virtual fe::IRHooks* configure();

 protected:
  ~BackEndDriver() = default;
};

struct qcJIT {
  static constexpr std::string_view kOutOfMemoryText = "JIT compiler: out of memory";
  static constexpr std::string_view kErrorPrefix = "Internal crash while bytecode compiling";

  // Once per process; a failed start is retried by the next request (each
  // module's own once flag keeps the modules that did start).
  static void setUp();
  static bool isSetUp() noexcept;
  static bool Initialize(std::string_view outputName);
  static bool Compile(const ClassHandle* cls);
  // Every step runs, whatever an earlier one threw; the first failure is
  // recorded.
  static void finish();
  static std::string errorText();
  // With a message: the prefix, ": " and the message. Without: the text of
  // the last failure unless it is the request's own abort.
  static void setErrorText(const std::string* message);
  static std::string severityWord(char kind);
  static DriverDiagnostics* diagnostics() noexcept;

  // What a recorded failure is: an out-of-memory error (std::bad_alloc or
  // the kernel's), a thread death, or anything else.
  enum class FailureKind { kNone, kOutOfMemory, kThreadDeath, kOther };
  static FailureKind kindOf(const std::exception_ptr& failure) noexcept;

  // The back end that init and configure reach. The code generator's driver
  // (`CompileDriver`, which lives above this driver) registers itself here
  // when the kernel makes the compiler (`CompileDriver::install`); a test
  // installs a back end of its own in its place, and none removes it. Without
  // one, `backEnd` answers the driver's stand-in, which fails.
  static void setBackEnd(BackEndDriver* backEnd) noexcept;
  static bool hasBackEnd() noexcept;
  static BackEndDriver& backEnd();

  // Completer steps.
  static void completeClass(fe::JClass* cls, bool check);
  static void resolveHostClass(fe::JClass* cls);
};

// The driver's resolver: finds or makes the class of a name in the context
// of the current unit's class.
class JitCompiler final : public fe::ClassResolver {
 public:
  fe::JClass* resolve(const fe::Name& className, int32_t level) override {
    return makeObjects(className, level, false);
  }
  static fe::JClass* makeObjects(const fe::Name& name, int32_t level, bool useInterfaceClass);
};

// The completer of classes declared with their parts pending.
class DriverClassCompleter final : public fe::ClassCompleter {
 public:
  void complete(fe::JClass* cls, uint32_t mask) override;
};

}  // namespace qjit::u
