// A processor described by a table of CPUID answers and an XCR0 value.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/os/CpuidSource.h"

namespace qvm::testing {

class FakeCpu final : public qkrn::os::CpuidSource {
 public:
  using Results = qkrn::os::CpuidResults;

  // Leaf 0 with the highest basic leaf and the vendor text; leaf 0x80000000
  // with the highest extended leaf (0: none).
  FakeCpu(const char vendor[13], std::uint32_t highestLeaf, std::uint32_t highestExtended) {
    Results r{highestLeaf, 0, 0, 0};
    std::memcpy(&r.ebx, vendor, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    set(0, r);
    set(0x80000000u, {highestExtended, 0, 0, 0});
  }

  FakeCpu& set(std::uint32_t leaf, Results r, std::uint32_t subleaf = 0) {
    leaves_[{leaf, subleaf}] = r;
    return *this;
  }
  FakeCpu& xcr0(std::uint64_t value) {
    xcr0_ = value;
    return *this;
  }
  FakeCpu& osSavesSse(bool saves) {
    osSaves_ = saves;
    return *this;
  }
  // Leaf 2 answers in turn (the instruction answers the next block each time).
  FakeCpu& leaf2Sequence(std::initializer_list<Results> rounds) {
    leaf2_.assign(rounds.begin(), rounds.end());
    return *this;
  }

  void cpuid(std::uint32_t leaf, std::uint32_t subleaf, Results* out) const noexcept override {
    ++calls_;
    if (leaf == 2 && !leaf2_.empty()) {
      *out = leaf2_[leaf2Next_ % leaf2_.size()];
      ++leaf2Next_;
      return;
    }
    auto it = leaves_.find({leaf, subleaf});
    *out = it == leaves_.end() ? Results{0, 0, 0, 0} : it->second;
  }
  std::uint64_t xgetbv(std::uint32_t index) const noexcept override {
    return index == 0 ? xcr0_ : 0;
  }
  bool osSavesSSEState() const noexcept override { return osSaves_; }

  unsigned leaf2Reads() const { return leaf2Next_; }

 private:
  std::map<std::pair<std::uint32_t, std::uint32_t>, Results> leaves_;
  std::vector<Results> leaf2_;
  std::uint64_t xcr0_ = 0;
  bool osSaves_ = true;
  mutable unsigned calls_ = 0;
  mutable unsigned leaf2Next_ = 0;
};

}  // namespace qvm::testing
