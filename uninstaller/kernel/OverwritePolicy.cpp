/*
 * Turns a fixed mode into an overwrite answer; only kOverwriteOlder looks at the existing file and
 * the packaged time, and kOverwriteAsk ends in the failure branch here.
 */
#include "uninstaller/kernel/OverwritePolicy.h"

#include "uninstaller/util/Exceptions.h"

namespace uninstaller::kernel {

int ConstantOverwritePolicy::decide(util::File& existing, std::uint64_t modificationTime,
                                    std::int64_t) {
  switch (mode_) {
    case kOverwriteAlways:
      return 1;
    case kOverwriteNever:
      return 0;
    case kOverwriteOlder:
      return existing.isOlderThan(static_cast<std::int64_t>(modificationTime)) ? 1 : 0;
    default:
      UNINSTALLER_FAIL();
  }
}

}  // namespace uninstaller::kernel
