// The current user from the password database (reentrant lookup).
#include "runtime/os/OSUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::BStringBuffer;
using util::runGCSafe;

namespace {

enum class Field { kName, kHome };

// Looks up the real user id's entry, growing the scratch storage while the
// C library asks for more, and copies one field of it into out.
bool lookUp(Field field, BStringBuffer& out) noexcept {
  out.setLength(0);
  BStringBuffer scratch;
  struct passwd entry;
  struct passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(::getuid(), &entry, scratch.chars(),
                               static_cast<size_t>(scratch.capacity()), &found)) == ERANGE) {
    scratch.expand(scratch.capacity());
  }
  const bool ok = error == 0 && found != nullptr;
  if (ok) out.append(field == Field::kName ? entry.pw_name : entry.pw_dir);
  scratch.free();
  return ok;
}

}  // namespace

bool OSUser::getName(BStringBuffer& out) noexcept {
  return lookUp(Field::kName, out);
}

bool OSUser::getHome(BStringBuffer& out) noexcept {
  return lookUp(Field::kHome, out);
}

bool OSUser::getName_gc_aware(BStringBuffer& out) noexcept {
  return runGCSafe([&] { return getName(out); });
}

}  // namespace qkrn::os
