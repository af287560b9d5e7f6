// The compiler core's numbers of the intrinsic methods. The core classifies a
// well-known method of the low-level dialect by its method code (0 to 63, 64
// for none) and any method by its intrinsic code (0 to 102, 103 for none;
// codes 16, 17, 42 and 47 to 50 are unassigned). The two tables give the
// Intrinsic of every code; every Intrinsic but Address_getAddrVolatile and
// Address_putAddrVolatile has exactly one code in exactly one space.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "compiler/be_386/components/Intrinsic.h"

namespace qjit::rts {

struct CoreEnumIds {
  using Intrinsic = be386::Intrinsic;

  static constexpr int32_t methodCodeCount = 64;
  static constexpr int32_t intrinsicCodeCount = 103;

  // The Intrinsic of each method code.
  static const std::array<Intrinsic, methodCodeCount> kByMethodCode;
  // The Intrinsic of each intrinsic code; unassigned codes hold none.
  static const std::array<std::optional<Intrinsic>, intrinsicCodeCount> kByIntrinsicCode;

  // The code of an intrinsic in either space, or -1 when it has none there.
  static int32_t methodCodeOf(Intrinsic i) noexcept;
  static int32_t intrinsicCodeOf(Intrinsic i) noexcept;

  // Module initialisation: the first call initialises the object model
  // (pcO); later calls do nothing.
  static void init();
  static bool initialised() noexcept;

  // The flag of intrinsic code c (0 to 103; another code is an index
  // failure). Flagged codes answer true only until the first request has
  // read its options; from then on every code answers false.
  static bool isFlagged(int32_t c);
};

}  // namespace qjit::rts
