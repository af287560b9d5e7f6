#include "runtime/excepts/PrologueInterpreter.h"

#include <atomic>

#include "runtime/errorhandling/report/FatalErrors.h"

namespace qkrn::excepts {

namespace {

constinit std::atomic<const PrologueInterpreter::Double*> installed{nullptr};

}  // namespace

bool PrologueInterpreter::decodeInstruction(std::uint64_t pc) noexcept {
  const Double* d = installed.load(std::memory_order_acquire);
  return d != nullptr && d->decodeInstruction(pc);
}

std::uint64_t PrologueInterpreter::checkProbe(std::uint64_t pc, std::uint64_t rsp,
                                              std::uint64_t rbp) noexcept {
  const Double* d = installed.load(std::memory_order_acquire);
  if (d == nullptr) {
    errorhandling::report::FatalErrors::runtimeError("excepts/PrologueInterpreter", 106,
                                                     "Unexpected stack overflow check instruction");
  }
  return d->checkProbe(pc, rsp, rbp);
}

void PrologueInterpreter::unwind(thread::ThreadContext* context,
                                 const CodeSegment* segment) noexcept {
  const Double* d = installed.load(std::memory_order_acquire);
  if (d == nullptr) {
    errorhandling::report::FatalErrors::fatalError("Unexpected instruction");
  }
  d->unwind(context, segment);
}

void PrologueInterpreter::installDouble(const Double* implementation) noexcept {
  installed.store(implementation, std::memory_order_release);
}

}  // namespace qkrn::excepts
