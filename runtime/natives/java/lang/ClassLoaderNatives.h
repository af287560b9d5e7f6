// The natives of java.lang.ClassLoader that our class library declares:
// definition from a byte array, lookup of loaded and bootstrap classes, and
// resolution; and the natives of ClassLoader.NativeLibrary, which load JNI
// libraries, look their symbols up and keep them loaded. Class names are
// copied into kernel buffers; definition and loading belong to the
// class-loading road.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ClassLoaderNatives {
  // Defines b[off, off + len) for this loader; the name may use '/' or '.'
  // (null: the class file's own name). The source is not recorded.
  static uint64_t defineClass1(thread::ExecEnv* env, uint64_t self, uint64_t name, uint64_t bytes,
                               int32_t offset, int32_t length, uint64_t domain,
                               uint64_t source) noexcept;
  // NullPointerException for null; else the class gets its code.
  static void resolveClass0(thread::ExecEnv* env, uint64_t self, uint64_t cls) noexcept;
  // The class the loader has recorded under the name, or null.
  static uint64_t findLoadedClass0(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;
  // The boot loader's class of that name ('/' read as '.'), or null when it
  // has none; other loading failures pass through.
  static uint64_t findBootstrapClass(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;

  // ClassLoader.findBuiltinLib: a file name of more than six bytes without
  // its first three and last three ("lib", ".so") when the process holds
  // that library's JNI_OnLoad_<name>, else null; a null name raises
  // InternalError "NULL filename for native library".
  static uint64_t findBuiltinLib(thread::ExecEnv* env, uint64_t name) noexcept;
  // NativeLibrary.load: `handle` set to 1 for a library built into the
  // kernel, else to the loaded library's handle (0 when it cannot be opened
  // or its JNI_OnLoad asks for a JNI version the kernel lacks), for the
  // loader of `fromClass`; `loaded` says whether it is.
  static void nativeLibraryLoad(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                uint8_t isBuiltin) noexcept;
  // NativeLibrary.find: the symbol's address, 0 when the library has none
  // (and for a library built into the kernel).
  static int64_t nativeLibraryFind(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;
  // NativeLibrary.unload: libraries stay loaded for the life of the process.
  static void nativeLibraryUnload(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                  uint8_t isBuiltin) noexcept;
};

}  // namespace qkrn::natives::lang
