// Processor detection at start-up.
#pragma once

#include <cstdint>

namespace qkrn::bootstrap {

struct CPUInfo {
  // Logical processors per physical package, as detection found them.
  static std::int32_t getLogicalProcessors() noexcept;
};

}  // namespace qkrn::bootstrap
