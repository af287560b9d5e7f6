// The JNI libraries that Java code loads, the class library's own "java"
// library, and native symbols for the method linker: a symbol of the "java"
// library is found for every loader before any library of the loader.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::classload::nativelibs {

// The class library's native-library directory ("<java.home>/lib/amd64"):
// start-up sets it from the installation it found, unless a test set its
// own first.
struct NativeLibrarySettings {
  static constinit inline const char* directory = nullptr;
};

struct NativeLibrariesLoading {
  // Opens "<directory>/libjava.so" and binds its strict sine, cosine and
  // tangent (StrictMathBinding); fatal "Unable to load %s" when it cannot.
  static void loadJavaDLL(thread::ExecEnv* ee) noexcept;
  // Opens the library at `name` (a path), or, when built in, the running
  // program, and runs its JNI_OnLoad (JNI_OnLoad_<name> when built in). The
  // handle, or null when the library cannot be opened, when JNI_OnLoad left
  // an exception pending, or when it answers a JNI version the kernel does
  // not offer (UnsatisfiedLinkError "unsupported JNI version 0x%X required
  // by %s" pending).
  static void* loadNativeLibrary(thread::ExecEnv* ee, uint64_t loader, const char* name,
                                 bool isBuiltin) noexcept;
  // JNI 1.1, 1.2, 1.4, 1.6 and 1.8.
  static bool isSupportedJNIVersion(int32_t version) noexcept;
  // "JNI_OnLoad", or "JNI_OnLoad_<libraryName>" when a name is given.
  static void* callOnLoad(void* handle, const char* libraryName) noexcept;
  // The symbol from the "java" library, then for the bootstrap loader (0)
  // from the zip library (the natives of java.util.zip), else from the
  // loader's libraries (ClassLoader.findNative); 0 when none has it.
  static void* findSymbol(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept;
  // Calls `log` with the path of the "java" library, then with every name of
  // ClassLoader.loadedLibraryNames in list order.
  static void logAllNativeLibraries(void (*log)(const char* path, void* arg) noexcept,
                                    void* arg) noexcept;
  // Appends "<directory>/lib<name>.so".
  static void libraryPath(const char* name, util::BStringBuffer& out) noexcept;

  static constinit inline void* javaLibrary = nullptr;
  static constinit inline void* processHandle = nullptr;
};

// The class-library libraries whose natives are part of the kernel: loading
// one of them opens nothing. Paths are matched as the canonical paths of
// "lib<name>.so" in the native-library directory, spelled exactly.
struct BuiltInLibraries {
  static constexpr const char* kNames[] = {"rmi", "management", "instrument", "jkernel"};
  static constexpr int kCount = 4;

  // Computes the paths from the native-library directory (a later call, as
  // in tests, computes them again).
  static void init() noexcept;
  static bool contains(const char* path) noexcept;

  static constinit inline char* paths[kCount] = {};
};

}  // namespace qkrn::classload::nativelibs
