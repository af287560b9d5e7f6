// Static interface slots of the second group (`sfIObjects`) exist only on
// other platforms; meeting one here is a fatal error.
#pragma once

namespace qkrn::jobject {

struct LongInterface {
  [[noreturn]] static void notOnThisPlatform() noexcept;
};

}  // namespace qkrn::jobject
