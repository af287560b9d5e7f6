// The option parser's entry for option text in command-line form that
// components' "VMProperty" records carry.
//
// Temporary: the parser of the command line, VEXVMPROP and the invocation
// interface replaces this. Until then parseOptionString records the last
// text, its component and its origin, and answers true.
#pragma once

#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

struct VMOptionsParser {
  static bool parseOptionString(const char* text, bincomps::ComponentDescriptor* cd,
                                OptionOrigin origin) noexcept;

  struct Recorded {
    const char* text;
    bincomps::ComponentDescriptor* descriptor;
    OptionOrigin origin;
    unsigned calls;
  };
  static Recorded lastRecordedForTesting() noexcept;
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::vmopts
