// The kernel's wrapper over the dynamic loader: loading and unloading shared
// libraries, finding symbols, the file name behind a module handle, finding a
// library that is already loaded by its base name, and the executable's own
// path. A path that names the executable itself loads as the main program's
// handle, which is never closed.
#pragma once

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

struct OSErrorInfo;

class DynamicLibs {
 public:
  // The module handle of the path, or null with the loader's text in error
  // (when given). Nothing is printed.
  static void* load(const char* path, util::BStringBuffer* error) noexcept;
  static void* load_gc_aware(const char* path, util::BStringBuffer* error) noexcept;
  // Closes a handle; the main program's handle stays open.
  static void unload(void* handle) noexcept;
  static void unload_gc_aware(void* handle) noexcept;
  // The symbol's address, or null when it is missing (or its value is null).
  static void* findSymbol(void* handle, const char* name) noexcept;
  // The module's file name: the executable's path for the main program,
  // otherwise the name under which the module was opened.
  static void getFileName(void* handle, util::BStringBuffer& out) noexcept;
  static void getFileName_gc_aware(void* handle, util::BStringBuffer& out) noexcept;
  // The target of /proc/self/exe.
  static void getExecutablePath(util::BStringBuffer& out) noexcept;
  static void getExecutablePath_gc_aware(util::BStringBuffer& out) noexcept;
  // The loaded module whose file has the same base name as name (directories
  // are not compared), or null. Takes no new reference on the module.
  static void* findLoaded(const char* name) noexcept;
  static void* mainHandle() noexcept;
  // Re-opens the module's own file and requires the same handle; another
  // handle is fatal.
  static void checkReload(void* handle, const char* componentName) noexcept;
  // The part of path after its last '/', or the whole path.
  static const char* baseName(const char* path) noexcept;
  // Asks the system to drop the cached pages of a loaded library's file, or of
  // the executable's.
  static bool adviseDontNeed(void* handle, OSErrorInfo* info) noexcept;
  static bool adviseDontNeedMain(OSErrorInfo* info) noexcept;

  static const char* libraryPrefix() noexcept { return "lib"; }
  static const char* librarySuffix() noexcept { return ".so"; }
};

}  // namespace qkrn::os

// Forwarders for compiled code and start-up code, each only calling the
// operation it stands for.
extern "C" {
// DynamicLibs::load without an error buffer, under two names.
void* DynamicLibs_load(const char* path) noexcept;
void* DynamicLibs_loadLibrary(const char* path) noexcept;
void DynamicLibs_getExecutablePath(qkrn::util::BStringBuffer* out) noexcept;
// The parts of a library file name around its base name: "lib" before it,
// ".so" after it, and between them an empty variant tag (this system builds
// one variant of each library).
const char* DynamicLibs_libraryPrefix() noexcept;
const char* DynamicLibs_librarySuffix() noexcept;
const char* DynamicLibs_libraryVariant() noexcept;
}
