// The character-class module. The compiler uses nothing of it but its
// once-only initialisation, which the name table and the IR names run from
// their own.
#pragma once

namespace qjit::u {

struct CharClass {
  static void init() noexcept;
  static bool initialised() noexcept;
};

}  // namespace qjit::u
