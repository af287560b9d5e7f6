// Java version codes (major x 1,000 + update: 8091 for 1.8.0_91) and the
// Java family they belong to.
#pragma once

#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::vmopts {

struct OraclePropsDetection {
  // 1 for Java 6, 2 for Java 7, 3 for Java 8; 0 for code 0 and anything else.
  static std::uint32_t jreFamily(std::uint32_t code) noexcept {
    if (code == 0) return 0;
    switch (code / 1000) {
      case 6:
        return 1;
      case 7:
        return 2;
      case 8:
        return 3;
      default:
        return 0;
    }
  }
  // The code when its family is supported, else 0.
  static std::uint32_t checkVersionCode(std::uint32_t code) noexcept {
    return jreFamily(code) != 0 ? code : 0;
  }
  // Appends "1.<major>.0_<update, two digits>"; an unsupported code is fatal.
  static void versionString(std::uint32_t code, util::BStringBuffer* out) noexcept;
};

}  // namespace qkrn::vmopts
