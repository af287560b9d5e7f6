// The road by which the kernel turns a class name and a class loader into a
// class: array names go to ArrayClassLoading, the null loader reads the
// system classes and the boot class path under the boot class path's lock,
// other loaders are asked through their loadClass under their own monitor
// (unless parallel capable) and the class-loading guard.
//
// Names are binary names with '.' separators (arrays in descriptor form);
// loaders and classes are references, 0 for the null loader. Failures leave
// an exception pending in `ee` and answer 0.
#pragma once

#include <cstdint>

namespace qkrn::classload {

// TEMPORARY SEAM until the standard class loaders are created at start-up:
// the system (application) class loader, set by tests.
struct StandardClassLoaders {
  static constinit inline uint64_t systemLoader = 0;
};

struct ClassLoading {
  // Never 0 without an exception pending.
  static uint64_t loadClass(void* ee, uint64_t loader, const char* name) noexcept;
  // 0 when the class is not known for the loader; never calls loader code.
  static uint64_t findLoadedClass(void* ee, uint64_t loader, const char* name) noexcept;
  // Loads a superclass or superinterface named by the class file of
  // `className` (both names in internal form, '/' separators).
  static uint64_t loadSuperType(void* ee, uint64_t loader, const char* className,
                                const char* superName) noexcept;
  // Whether the loader is the system loader or one of its ancestors.
  static bool isSystemLoaderOrAncestor(uint64_t loader) noexcept;
};

}  // namespace qkrn::classload
