// FindClass's road: the loader chosen as the JNI asks, the C name of native
// code in the class-loading subsystem's form, and the class initialised.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct JNIClassLoading {
  // The class object of `name` (internal form, '/' separators; "Lx/Y;" and
  // array names accepted), compiled and initialised; 0 with the exception
  // pending. A dotted name, or a class no loader finds, gives
  // NoClassDefFoundError with the name as native code passed it (the
  // loader's ClassNotFoundException as its cause).
  static uint64_t findClass(thread::ExecEnv* ee, const char* name) noexcept;

  // The loader FindClass uses: that of the class of the nearest Java frame
  // (set from its loader ID first when needed); the system class loader
  // when no Java frame is on the stack (a host's attached thread); inside a
  // library's JNI_OnLoad (the frame of ClassLoader$NativeLibrary) the
  // loader of the class that loads the library.
  static uint64_t chooseLoader(thread::ExecEnv* ee) noexcept;

  // DefineClass's road: the class of `length` bytes at `buffer` defined in
  // `loader` (a decoded reference, 0 for the boot loader) under `name`
  // (modified UTF-8 with '/' or '.', null: the class file's own), without a
  // protection domain; 0 with the exception pending. A loader that is not a
  // ClassLoader raises ClassCastException; a negative length, or a null
  // buffer with bytes, ClassFormatError; the definition's own errors pass.
  static uint64_t defineClass(thread::ExecEnv* ee, const char* name, uint64_t loader,
                              const uint8_t* buffer, int32_t length) noexcept;
};

}  // namespace qkrn::jni
