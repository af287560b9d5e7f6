// What a back-end context is built for: the assembler features its emitters
// are made with, by target architecture. The 32-bit list holds three
// features; the 64-bit one the same three in the same order and two more
// (the run-time generators' set: 64-bit code with SSE2, never short jumps,
// so label positions are final when the catch and jump tables read them).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "assembler/md/Feature.h"

namespace qjit::fe_jbc {

// The target architectures a context is built for, as the target platform
// names them.
enum class TargetArchitecture : uint8_t { X86, AMD64 };

struct ContextFactory {
  // The feature list of the architecture; any other value is "should not
  // reach here".
  static std::span<const qkrn::assembler::md::Feature> architectureList(TargetArchitecture a);
  // The list as the set an emitter takes.
  static qkrn::assembler::md::Feature::Set featureSet(TargetArchitecture a);
};

}  // namespace qjit::fe_jbc
