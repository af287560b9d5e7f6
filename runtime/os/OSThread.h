// The record of one native thread. The operations that the thread layer
// adds (creation, suspension, contexts) join this class.
#pragma once

#include <cstdint>

namespace qkrn::os {

struct OSThread {
  // The caller's kernel thread id.
  static std::uint32_t currentTid() noexcept;
  static std::uint32_t currentTid_gc_aware() noexcept;
};

}  // namespace qkrn::os
