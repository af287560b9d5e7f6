// What the kernel asks of a java.lang.ClassLoader object. Start-up installs
// the operations over our class library's ClassLoader
// (JavaCalls::installLoaderUpcalls); tests install loaders with C++
// behaviour; unset operations answer the neutral value noted beside them.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

struct ClassLoaderUpcalls {
  // The loader's public loadClass(String) for a binary name ('.'
  // separators): the class reference, or 0 (an exception may be pending).
  // Unset: 0.
  uint64_t (*loadClass)(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept = nullptr;
  // ClassLoader.findNative(loader, name): the address of a native symbol in
  // the libraries loaded for the loader, or 0. Unset: 0.
  void* (*findNative)(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept = nullptr;
  // The name of the loader's class, for messages. Unset: "?".
  const char* (*loaderClassName)(uint64_t loader) noexcept = nullptr;
  // The loader's `parent` field. Unset: 0.
  uint64_t (*parent)(uint64_t loader) noexcept = nullptr;
  // The loader's `parallelLockMap` field. Unset: 0.
  uint64_t (*parallelLockMap)(uint64_t loader) noexcept = nullptr;
  // Visits the names of ClassLoader.loadedLibraryNames in list order.
  // Unset: none.
  void (*forEachLoadedLibraryName)(void (*visit)(const char* name, void* arg) noexcept,
                                   void* arg) noexcept = nullptr;

  // ClassLoader.definePackage on the loader for a package of a precompiled
  // class: texts are the dotted name, the six manifest texts (specTitle to
  // implVendor, 0 for none) and the path of the jar whose code source is the
  // seal base (0 when not sealed), relative to java.home when jarRelToJRE.
  // The exception it throws stays pending. Unset: nothing is defined.
  static constexpr int32_t kPackageTexts = 8;
  void (*definePackage)(thread::ExecEnv* ee, uint64_t loader, const uint64_t* texts,
                        bool jarRelToJRE) noexcept = nullptr;

  static constinit inline ClassLoaderUpcalls* current = nullptr;
};

}  // namespace qkrn::classload
