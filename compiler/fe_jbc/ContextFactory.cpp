#include "compiler/fe_jbc/ContextFactory.h"

#include <array>

#include "compiler/u/ErrorUtil.h"

namespace qjit::fe_jbc {

namespace {

using qkrn::assembler::md::Feature;

constexpr std::array<Feature, 3> kX86 = {Feature::FPU, Feature::I486, Feature::CMOV};
constexpr std::array<Feature, 5> kAmd64 = {Feature::FPU, Feature::I486, Feature::CMOV,
                                           Feature::AMD64, Feature::SSE2};

}  // namespace

std::span<const Feature> ContextFactory::architectureList(TargetArchitecture a) {
  switch (a) {
    case TargetArchitecture::X86:
      return kX86;
    case TargetArchitecture::AMD64:
      return kAmd64;
  }
  u::ErrorUtil::shouldNotReachHere();
}

Feature::Set ContextFactory::featureSet(TargetArchitecture a) {
  std::span<const Feature> list = architectureList(a);
  if (list.size() == kX86.size()) return Feature::Set::of({kX86[0], kX86[1], kX86[2]});
  return Feature::Set::of({kAmd64[0], kAmd64[1], kAmd64[2], kAmd64[3], kAmd64[4]});
}

}  // namespace qjit::fe_jbc
