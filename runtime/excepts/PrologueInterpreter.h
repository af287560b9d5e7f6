// TEMPORARY SEAM until the stack-overflow handling lands its prologue
// interpreter: every instruction answers "not a probe". Tests install a
// double for the prologue forms their assembly uses.
#pragma once

#include <cstdint>

#include "runtime/jobject/ExportedDeclarations.h"
#include "runtime/thread/ThreadContext.h"

namespace qkrn::excepts {

using jobject::CodeSegment;

struct PrologueInterpreter {
  struct Double {
    bool (*decodeInstruction)(std::uint64_t pc) noexcept;
    std::uint64_t (*checkProbe)(std::uint64_t pc, std::uint64_t rsp, std::uint64_t rbp) noexcept;
    void (*unwind)(thread::ThreadContext* context, const CodeSegment* segment) noexcept;
  };

  // Non-zero when the instruction is one of a prologue's stack probes.
  static bool decodeInstruction(std::uint64_t pc) noexcept;
  // The address the probe at pc reads.
  static std::uint64_t checkProbe(std::uint64_t pc, std::uint64_t rsp, std::uint64_t rbp) noexcept;
  // Undoes the prologue instructions executed before the context's pc.
  static void unwind(thread::ThreadContext* context, const CodeSegment* segment) noexcept;

  // Tests only; null restores "not a probe".
  static void installDouble(const Double* implementation) noexcept;
};

}  // namespace qkrn::excepts
