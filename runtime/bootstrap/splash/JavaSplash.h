// The executable's splash screen, shown between the Java-level start and the
// main method through the class library's "libsplashscreen.so". The image
// comes from the executable component's descriptor: a file name
// (`multiAppSplash`) or an image block {u32 length; bytes}
// (`splashImageData`).
#pragma once

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bootstrap::splash {

struct JavaSplash {
  static constexpr const char* kLibraryName = "libsplashscreen.so";

  // The executable descriptor's showSplash; false without an executable
  // component.
  static bool hasSplash() noexcept;
  // Shows the image when there is one and the library can be opened: an
  // absent library shows nothing and reports nothing; a library without one
  // of its three entries is the fatal "Invalid splash library \"<path>\"".
  static void showSplash(thread::ExecEnv* self) noexcept;
  // Opens <native library directory>/libsplashscreen.so (lazy binding,
  // global symbols) and looks up its entries; false when the library
  // cannot be opened.
  static bool bindLibrary() noexcept;
};

}  // namespace qkrn::bootstrap::splash
