// The module of object-format identifiers. The compiler uses nothing of it but
// its once-only initialisation, which a dozen modules (the object model, the
// Java utilities, the descriptor writer, the start-up chains) run from their
// own.
#pragma once

namespace qjit::u {

struct FormatIds {
  static void init() noexcept;
  static bool initialised() noexcept;
};

}  // namespace qjit::u
