// The compiler's entry: the object the kernel makes through the library's
// factory for every request, and its one operation. It checks the interface
// and catalogue versions, keeps the kernel's objects for the request, runs
// the driver's four steps and turns a failed step into the failure the
// kernel receives.
#include <new>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/CompilerErrors.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/qcJIT.h"
#include "runtime/jit/CompilerInterface.h"
#include "runtime/util/Export.h"

namespace qjit::u {

namespace {

using qkrn::common::jit::ClassRef;
using qkrn::common::jit::CompileEntryError;
using qkrn::common::jit::CompilerOutputHandler;
using qkrn::common::jit::JITCompiler;
using qkrn::common::jit::KernelBytes;
using qkrn::common::jit::QStringRef;
using qkrn::common::jit::TypeInfoProvider;

// The outcome of the once-per-process comparison of the kernel's catalogue
// names with the compiler's.
struct KernelCheck {
  bool done = false;
  std::string failure;
};

KernelCheck& kernelCheck() {
  static KernelCheck check;
  return check;
}

void checkKernelOnce() {
  KernelCheck& check = kernelCheck();
  if (!check.done) {
    try {
      rts::RTSProcTable::checkKernel();
    } catch (const std::exception& e) {
      check.failure = e.what();
    }
    check.done = true;
  }
  if (!check.failure.empty()) throw CompileEntryError(check.failure);
}

// Whether the failure reaches the kernel unchanged: an out-of-memory error
// or a thread death.
bool passesUnchanged(const std::exception_ptr& failure) {
  qcJIT::FailureKind kind = qcJIT::kindOf(failure);
  return kind == qcJIT::FailureKind::kOutOfMemory || kind == qcJIT::FailureKind::kThreadDeath;
}

// The one-time start of the compiler. A failure reaches the kernel as it
// is when it is an out-of-memory error or a thread death, else as the
// entry's failure with the same text and the failure as its cause.
void startCompiler() {
  try {
    qcJIT::setUp();
  } catch (const CompileEntryError&) {
    throw;
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    if (passesUnchanged(failure)) throw;
    std::string text;
    try {
      throw;
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
      text = "qcJIT.setUp failed";
    }
    throw CompileEntryError(text, failure);
  }
}

class Compiler final : public JITCompiler {
 public:
  void compile(int32_t version, uint64_t arguments, ClassRef type, CompilerOutputHandler& output,
               TypeInfoProvider& typeInfo, QStringRef outputName) override {
    if (version != JIT_RT_intfModule::kInterfaceVersion) {
      throw CompileEntryError("Incorrect JIT interface version: " + std::to_string(version) +
                              " (expected 103)");
    }
    // A missing record carries no catalogue version.
    const int32_t catalogue = arguments == 0 ? 0 : KernelArguments::getRtsProcVersion(arguments);
    if (catalogue != JIT_RT_intfModule::kCatalogueVersion) {
      throw CompileEntryError("Incorrect RTSProc version: " + std::to_string(catalogue) +
                              " (expected 422)");
    }
    checkKernelOnce();
    JIT_RT_intfModule::init();
    JIT_RT_intfModule::setRequest(&typeInfo, &output, arguments);
    // A failure of an earlier request must not pass for this one's.
    LastFailure::clear();
    startCompiler();
    std::exception_ptr result;
    if (!qcJIT::Initialize(KernelBytes::string(outputName))) {
      result = std::make_exception_ptr(CompileEntryError("qcJIT.Initialize failed"));
    } else if (qcJIT::Compile(TypeInfoCalls::handle(type))) {
      qcJIT::finish();
      return;
    } else {
      std::exception_ptr failure = LastFailure::get();
      if (passesUnchanged(failure)) {
        result = failure;
      } else {
        result = std::make_exception_ptr(
            CompileEntryError("qcJIT.Compile failed: " + qcJIT::errorText(), failure));
      }
    }
    qcJIT::finish();
    std::rethrow_exception(result);
  }
};

}  // namespace

}  // namespace qjit::u

extern "C" QJIT_EXPORT qkrn::common::jit::JITCompiler* JIT_RT_intfModule_Compiler_new() {
  // The well-known names registry starts with the object model, and the code
  // generator's driver is the back end of the compiler's requests, unless a
  // test installed its own.
  qjit::known::KnownNames::install();
  if (!qjit::u::qcJIT::hasBackEnd()) qjit::u::CompileDriver::install();
  return new qjit::u::Compiler();
}
