// The library link farm: symbolic links, in the run's temporary directory,
// to the runtime's native libraries. The temporary directory is at the front
// of LD_LIBRARY_PATH, so libraries found through the farm need no other
// search path. Problems are warnings on standard output and never stop
// start-up.
#pragma once

namespace qkrn::os {

class LibraryLinkFarm {
 public:
  // Populates the farm from the class library's native-library directory and
  // from its "vexvm" subdirectory.
  static void create() noexcept;
  // Links every file of directory whose name ends in ".so" into the farm,
  // replacing older links of the same names. Does nothing while the farm
  // directory does not exist.
  static void populate(const char* directory) noexcept;
  static void populate_gc_aware(const char* directory) noexcept;

  // Seams until the start-up options own these directories: the run's
  // temporary directory (the farm) and the class library's native-library
  // directory. Both are null (nothing to do) until set.
  static const char* farmDirectory() noexcept;
  static const char* nativeLibraryDirectory() noexcept;
  static void setDirectories(const char* farm, const char* nativeLibraries) noexcept;
};

}  // namespace qkrn::os
