// The baseline tier's linkage module: its start-up runs the start-ups of
// the modules the tier's generators and their support code need, then takes
// the attribute kind under which the support object marks each method of
// the open class with its index in the class file's method table.
#pragma once

#include <cstdint>

namespace qjit::baseline {

struct BaselineLinkage {
  // Once: JIT_RT_intfModule, MemUtilModule, NumUtil, CodeDef, opStd, opDef,
  // opAttrs, ir, KnownNames, the attribute registry, the runtime-procedure
  // table, field numbering, the bytecode front end and RtConstInit, in this
  // order, then the method-index attribute kind.
  static void init();
  static bool initialised() noexcept;
  static int8_t methodIndexKind() noexcept;
};

}  // namespace qjit::baseline
