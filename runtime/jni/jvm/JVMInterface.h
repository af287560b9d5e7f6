// The table of fourteen virtual-machine services handed to the shim library
// ("jvm" in the vexvm directory below the native-library directory) through
// its JVM_Initialize, and the loading of the shim and of the class library's
// "java" library during core initialisation.
#pragma once

#include <cstdint>

#include "runtime/util/Export.h"

namespace qkrn::jni::jvm {

struct JVMInterface {
  static constexpr uint32_t ENTRIES = 14;
  static constexpr int32_t INIT_VERSION = 0x455;

  // The table (filled once, on first use).
  static void* const* table() noexcept;

  // Core initialisation: loads the shim, hands it the table, loads "java".
  // False (after "FATAL ERROR: Unable to load %s (%s)", "FATAL ERROR:
  // Unable to load %s" or "FATAL ERROR: Unable to find %s in %s" on
  // standard error) when one of them is missing.
  static bool loadVMLibraries() noexcept;
  // Its first half: loads the shim and hands it the table (start-up, whose
  // native-library loader loads "java" as the boot loader's library).
  static bool loadShim() noexcept;
  // The exit actions: closes the "java" library, then the shim.
  static void unloadVMLibraries() noexcept;
  // "<native-library directory>/[<subdirectory>/]lib<name>.so" into the
  // buffer; false when it does not fit or no directory is known.
  static bool libraryPath(char* buffer, uint64_t size, const char* subdirectory,
                          const char* name) noexcept;
  static void* shimHandle() noexcept;
  static void* javaHandle() noexcept;
};

}  // namespace qkrn::jni::jvm

QKRN_ENTRY int JVMI_InitJVMInterface(int (*initialize)(int, void* const*)) noexcept;
