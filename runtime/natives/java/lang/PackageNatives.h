// The natives of java.lang.Package that describe the bootstrap loader's
// packages, answered from the kernel's package registry.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct PackageNatives {
  // The internal names (java/lang/) of every registered package, in bucket
  // order and within a bucket newest first; read under the registry lock.
  static uint64_t getSystemPackages0(thread::ExecEnv* env) noexcept;
  // The canonical path of the archive that holds the package of that
  // internal name: "rt.jar" without a recorded location, a location relative
  // to java.home below it; null for a package the registry lacks. The whole
  // name is looked up in modified UTF-8.
  static uint64_t getSystemPackage0(thread::ExecEnv* env, uint64_t name) noexcept;
};

}  // namespace qkrn::natives::lang
