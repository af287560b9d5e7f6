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

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

// The system (application) class loader: the Java-level start stores the
// loader that ClassLoader.getSystemClassLoader answers; tests set their own.
struct StandardClassLoaders {
  static constinit inline uint64_t systemLoader = 0;
};

struct ClassLoading {
  // Never 0 without an exception pending.
  static uint64_t loadClass(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept;
  // 0 when the class is not known for the loader; never calls loader code.
  static uint64_t findLoadedClass(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept;
  // Loads a superclass or superinterface named by the class file of
  // `className` (both names in internal form, '/' separators).
  static uint64_t loadSuperType(thread::ExecEnv* ee, uint64_t loader, const char* className,
                                const char* superName) noexcept;
  // A class that no loader finds is a missing definition: a pending
  // ClassNotFoundException becomes the cause of a NoClassDefFoundError whose
  // message is `name`. Any other pending exception stays as it is.
  static void replaceClassNotFound(thread::ExecEnv* ee, const char* name) noexcept;
  // Whether the pending exception (raised by name or as an object) says a
  // class was not found: a ClassNotFoundException, or a NoClassDefFoundError
  // for it or one of its supertypes, rather than a class found and refused.
  static bool isNotFoundPending(thread::ExecEnv* ee) noexcept;
  // Whether the loader is the system loader or one of its ancestors.
  static bool isSystemLoaderOrAncestor(uint64_t loader) noexcept;

  // Defines a class from the bytes of its class file for the loader.
  // `name` is the binary name or null (the file's own name is used);
  // `hostClass` non-zero defines an anonymous class, which is neither
  // checked for a prohibited package nor registered.
  static uint64_t defineClass(thread::ExecEnv* ee, uint64_t loader, const char* name,
                              const uint8_t* bytes, int32_t length, uint64_t protectionDomain,
                              uint64_t hostClass, bool verifyRequested,
                              bool trusted = false) noexcept;
  // The flags that definition hands to the parser, by verification mode.
  static bool needsVerification(uint64_t loader, bool verifyRequested) noexcept;
  static bool relaxedChecks(uint64_t loader) noexcept;
  // Makes the boot class path define its classes through defineClass.
  static void installBootDefinition() noexcept;
};

}  // namespace qkrn::classload
