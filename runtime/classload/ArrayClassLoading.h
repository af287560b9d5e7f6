// Array classes by name: "[" * n (1 to 255) followed by one primitive letter
// or by "L" + a non-array binary name + ";", with '.' separators. The
// element class is loaded (or only looked up) for the loader; the array
// class object comes from the array-type registry.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

struct ArrayClassLoading {
  static constexpr uint32_t kMaxDimensions = 255;
  enum Service : int32_t { kLoad = 0, kFindLoaded = 1 };

  // The class reference; a malformed name gives ClassNotFoundException with
  // the name; the element load's exceptions pass unchanged.
  static uint64_t loadArray(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept;
  // The class reference, or 0 when the element class is not known for the
  // loader; never loads.
  static uint64_t findLoadedArray(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept;
  // The worker: 0 for a malformed name or a missing element.
  static uint64_t arrayClass(thread::ExecEnv* ee, uint64_t loader, const char* name,
                             int32_t service) noexcept;
};

}  // namespace qkrn::classload
