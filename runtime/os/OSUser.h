// The current user's login name and home directory from the password
// database entry of the real user id.
#pragma once

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

class OSUser {
 public:
  // False (and an empty buffer) when the user has no entry.
  static bool getName(util::BStringBuffer& out) noexcept;
  static bool getName_gc_aware(util::BStringBuffer& out) noexcept;
  static bool getHome(util::BStringBuffer& out) noexcept;
};

}  // namespace qkrn::os
