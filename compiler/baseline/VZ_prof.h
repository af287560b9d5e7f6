// The baseline tier's profile module. Profiled classes ("gencfgprof",
// "gencallorderprof") are not built: with both options off, which is how
// the kernel passes them, a class's start and end do nothing; with either
// on, the class's start fails the request. The module's start-up takes the
// attribute kind of the profile slots all the same, so that the kinds of
// the modules started after it do not depend on profiling.
#pragma once

#include <cstdint>

namespace qjit::fe {
class JClass;
}

namespace qjit::baseline {

struct VZ_prof {
  // Once: ir, FormatIds, opAttrs, the attribute registry, CodeDef, pcO and
  // pcK, then the slot attribute kind.
  static void init();
  static bool initialised() noexcept;
  static int8_t slotKind() noexcept;

  static void beginClass(fe::JClass* cls, bool cfgProfile, bool callOrderProfile);
  static void endClass(fe::JClass* cls) noexcept;
};

}  // namespace qjit::baseline
