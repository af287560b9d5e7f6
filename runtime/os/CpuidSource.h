// Where processor detection reads its answers: the CPUID instruction and the
// extended control register XCR0 of the machine itself, or a table of
// answers in tests.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::os {

// The four registers one CPUID leaf answers. Shared with the hand-written
// routine that fills it.
struct CpuidResults {
  std::uint32_t eax;
  std::uint32_t ebx;
  std::uint32_t ecx;
  std::uint32_t edx;
};
using CPUInfo_IA32Impl_CpuidResults = CpuidResults;
QVM_DECL_ASSERT_LAYOUT(CPUInfo_IA32Impl_CpuidResults)

class CpuidSource {
 public:
  virtual void cpuid(std::uint32_t leaf, std::uint32_t subleaf,
                     CpuidResults* out) const noexcept = 0;
  // EDX:EAX of XGETBV with the index, as one 64-bit value.
  virtual std::uint64_t xgetbv(std::uint32_t index) const noexcept = 0;
  // Whether the operating system saves the SSE state across switches.
  virtual bool osSavesSSEState() const noexcept = 0;

 protected:
  constexpr CpuidSource() = default;
  ~CpuidSource() = default;
};

// The machine's own answers, through the hand-written primitives.
class MachineCpuidSource final : public CpuidSource {
 public:
  constexpr MachineCpuidSource() = default;
  void cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidResults* out) const noexcept override;
  std::uint64_t xgetbv(std::uint32_t index) const noexcept override;
  bool osSavesSSEState() const noexcept override;

  static const MachineCpuidSource instance;
};

}  // namespace qkrn::os
