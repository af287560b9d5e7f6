// TEMPORARY SEAM until the operating-system thread layer provides the
// 412-byte native-thread record with its initialisation and detachment: the
// thread record allocates, initialises and frees its `OSThread` only through
// these three calls, so that the real record drops in here.
#pragma once

#include <cstdint>

namespace qkrn::os {
struct OSThread;
}

namespace qkrn::thread {

struct OSThreadBinding {
  static constexpr uint32_t kRecordSize = 412;

  // A fresh, initialised record, or null when memory or the initialisation
  // fails.
  static os::OSThread* create() noexcept;
  // Detaches and frees it.
  static void destroy(os::OSThread* record) noexcept;

  // Tests: the next `count` creations fail.
  static void failNextCreations(int count) noexcept;
};

}  // namespace qkrn::thread
