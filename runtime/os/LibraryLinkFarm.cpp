// Filling the library link farm with symbolic links.
#include "runtime/os/LibraryLinkFarm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "runtime/os/OSConsole.h"
#include "runtime/os/OSDirectoryStream.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::BStringBuffer;
using util::runGCSafe;

namespace {

// Seam state: set by the start-up options once they exist (tests set it).
constinit std::atomic<const char*> farm{nullptr};
constinit std::atomic<const char*> nativeLibraries{nullptr};

bool endsWithLibrarySuffix(const char* name) noexcept {
  static constexpr char suffix[] = ".so";
  const size_t length = std::strlen(name);
  // The length test comes first so that the suffix pointer cannot start before the name. "libx.so"
  // matches, "libx.so.6" does not.
  return length >= sizeof suffix - 1 &&
         std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0;
}

}  // namespace

const char* LibraryLinkFarm::farmDirectory() noexcept {
  return farm.load(std::memory_order_acquire);
}

const char* LibraryLinkFarm::nativeLibraryDirectory() noexcept {
  return nativeLibraries.load(std::memory_order_acquire);
}

// Only the pointers are stored, so both strings must stay valid for as long as the farm is used.
void LibraryLinkFarm::setDirectories(const char* farmPath, const char* nativeLibraryPath) noexcept {
  farm.store(farmPath, std::memory_order_release);
  nativeLibraries.store(nativeLibraryPath, std::memory_order_release);
}

void LibraryLinkFarm::create() noexcept {
  const char* directory = nativeLibraryDirectory();
  if (directory == nullptr) return;
  // The subdirectory goes second, so a library name found in both places ends up linked to the
  // "vexvm" copy. A directory that cannot be opened gives a warning and does not keep the other
  // from being linked.
  populate(directory);
  BStringBuffer shim;
  shim.append(directory);
  shim.append("/vexvm");
  populate(shim.chars());
  shim.free();
}

void LibraryLinkFarm::populate(const char* directory) noexcept {
  const char* farmPath = farmDirectory();
  struct stat st;
  // Tested before the directory is opened, so a run without a farm prints no warnings.
  if (farmPath == nullptr || ::stat(farmPath, &st) != 0) return;

  OSDirectoryStream stream;
  if (OSDirectoryStream::open(&stream, directory, nullptr) == nullptr) {
    OSConsole::println("Warning: Could not access directory '%s'", directory);
    return;
  }
  BStringBuffer target;
  BStringBuffer link;
  while (OSDirectoryStream::next(&stream)) {
    const char* name = OSDirectoryStream::entryName(&stream);
    if (!endsWithLibrarySuffix(name)) continue;
    // Both buffers are reused for each entry and emptied first. With directory "/a/lib" and farm
    // "/t", the entry "libx.so" gives the link "/t/libx.so" to "/a/lib/libx.so".
    target.setLength(0);
    target.append(directory);
    target.append('/');
    target.append(name);
    link.setLength(0);
    link.append(farmPath);
    link.append('/');
    link.append(name);
    ::unlink(link.chars());
    // symlink fails when the name already exists, which is why the old link is removed first; that
    // removal may fail harmlessly when there was none. A relative directory would be resolved from
    // the farm, not from the working directory.
    if (::symlink(target.chars(), link.chars()) != 0) {
      OSConsole::println("Warning: Could not create symbolic link '%s' to '%s'", link.chars(),
                         target.chars());
    }
  }
  // The loop ends the same way at the last entry and on a read error; this tells them apart. Links
  // made before an error stay.
  if (OSDirectoryStream::takeError(&stream)) {
    OSConsole::println("Warning: Could not read libraries '%s'", directory);
  }
  OSDirectoryStream::close(&stream);
  target.free();
  link.free();
}

void LibraryLinkFarm::populate_gc_aware(const char* directory) noexcept {
  runGCSafe([&] { return populate(directory); });
}

}  // namespace qkrn::os
