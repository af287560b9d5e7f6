// The start-up module that every compiled component links in, hidden inside
// it: the dynamic loader runs onLoad as the component's DT_INIT entry (before
// any constructor of the component) and onUnload as its DT_FINI entry.
//
// onLoad finds the component's module handle and load bias, reads its
// configuration block (the last loadable segment), fills its descriptor
// "CDES", finds the runtime kernel (already in the process, at a redirected
// path, or in the installation profile found through PATH) and hands the
// descriptor to the kernel's VR_Loader. onUnload unregisters a component that
// registered.
//
// The module runs before the kernel exists in the process, so it uses only the
// C library and the dynamic loader: no kernel allocator, lock or thread. Every
// failure ends the process: the two failures of the dynamic loader itself
// print to standard output and abort, all others go through fatal (standard
// error, exit status 1).
#pragma once

#include <cstdint>

namespace startup {

class ComponentStartup {
 public:
  static void onLoad() noexcept;
  static void onUnload() noexcept;
  // Fills the descriptor and calls the kernel's loader entry; answers its
  // result. executableFlag is 1 for the executable's own component.
  static bool start(void* handle, uintptr_t bias, uint32_t executableFlag) noexcept;

  // Formats the message into 1,024 bytes, writes it and "\n" to standard
  // error and exits with status 1; a null format only exits.
  [[noreturn]] static void fatal(const char* format, ...) noexcept
      __attribute__((format(printf, 1, 2)));
  [[noreturn]] static void assertFailed(const char* file, int line) noexcept;
  [[noreturn]] static void assertFailed(const char* file, int line, const char* format,
                                        ...) noexcept __attribute__((format(printf, 3, 4)));
  [[noreturn]] static void assertFailedCode(const char* file, int line, int code) noexcept;
  [[noreturn]] static void assertFailedText(const char* file, int line, const char* text) noexcept;

  // What the configuration said; the last record of each kind wins.
  static uint32_t productMajor() noexcept;
  static uint32_t productMinor() noexcept;
  static const char* kernelComponentName() noexcept;
  static const char* profileName() noexcept;
  static uint32_t stackLimit() noexcept;
  static const char* vmProperty() noexcept;
  static const char* serviceName() noexcept;
  static bool haveSplash() noexcept;
  static uint32_t splashMinTime() noexcept;
  static const char* splashCloseOnTitle() noexcept;
  static bool splashCloseOnAWTWindow() noexcept;
  static bool splashCloseOnClick() noexcept;
  static const char* ercpWindowingSystem() noexcept;
  static const char* ercpVersion() noexcept;
  static bool multiMain() noexcept;
  // 1 once the loader registered this component.
  static bool loadResult() noexcept;
};

}  // namespace startup

// The DT_INIT and DT_FINI entries that the kit names at link time.
extern "C" void qvm_component_init() noexcept;
extern "C" void qvm_component_fini() noexcept;
