// The host classes of classes defined with one (lambda classes): such a
// class has its host's access. Class objects do not move, so the table keys
// on their bodies; a host's class object is reachable through its loader
// for as long as the defined class is.
#pragma once

#include <cstdint>

namespace qkrn::classload {

struct HostClasses {
  // Records `host` (a class reference) as the host of the class `cls`.
  static void record(uint64_t cls, uint64_t host) noexcept;
  // The host of `cls`, 0 when it has none.
  static uint64_t hostOf(uint64_t cls) noexcept;
};

}  // namespace qkrn::classload
