// Loading libraries, finding symbols and naming modules through the dynamic
// loader and its list of loaded modules.
#include "runtime/os/DynamicLibs.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSFileText.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using errorhandling::report::FatalErrors;
using util::BStringBuffer;
using util::runGCSafe;

namespace {

// The main program's handle, opened on first need and never closed. Two
// threads may race to set it; both store the same value.
constinit std::atomic<void*> mainProgram{nullptr};

// Whether path names the executable itself (after canonicalising both).
bool isExecutable(const char* path) noexcept {
  // One exit frees the three buffers on every outcome. A path that cannot be canonicalised, such
  // as one that does not exist, makes the answer false.
  BStringBuffer given;
  BStringBuffer executable;
  BStringBuffer canonicalExecutable;
  DynamicLibs::getExecutablePath(executable);
  const bool same = OSFileText::canonicalize(path, given) &&
                    OSFileText::canonicalize(executable.chars(), canonicalExecutable) &&
                    std::strcmp(given.chars(), canonicalExecutable.chars()) == 0;
  given.free();
  executable.free();
  canonicalExecutable.free();
  return same;
}

}  // namespace

void* DynamicLibs::mainHandle() noexcept {
  void* handle = mainProgram.load(std::memory_order_acquire);
  // Null doubles as "not opened yet", so a failed open is tried again on the next call.
  if (handle == nullptr) {
    handle = ::dlopen(nullptr, RTLD_LAZY);
    mainProgram.store(handle, std::memory_order_release);
  }
  return handle;
}

void* DynamicLibs::load(const char* path, BStringBuffer* error) noexcept {
  void* handle = ::dlopen(path, RTLD_LAZY);
  if (handle != nullptr) return handle;
  // Keep the loader's text before anything else can replace it.
  BStringBuffer reason;
  const char* text = ::dlerror();
  reason.append(text != nullptr ? text : "");
  // The loader can refuse to open an executable by its path, so a failed load counts as an error
  // only after this check. When the path is the program's own, error is left untouched and the
  // caller gets the shared main handle.
  if (isExecutable(path)) {
    reason.free();
    return mainHandle();
  }
  if (error != nullptr) {
    // Emptied first, so the text replaces what the caller's buffer held instead of following it.
    error->setLength(0);
    error->append(reason.chars(), static_cast<size_t>(reason.getLen()));
  }
  reason.free();
  return nullptr;
}

void DynamicLibs::unload(void* handle) noexcept {
  // The main handle is cached and handed to many callers, so a caller's unload must not close it.
  if (handle == mainHandle()) return;
  const int result = ::dlclose(handle);
  if (result != 0) {
    const char* text = ::dlerror();
    QKRN_RUNTIME_ERROR("dlclose() failed with result %d, error: %s", result,
                       text != nullptr ? text : "");
  }
}

void* DynamicLibs::findSymbol(void* handle, const char* name) noexcept {
  ::dlerror();
  void* address = ::dlsym(handle, name);
  // Null can be a symbol's real value, so the loader's error state decides, not the address. That
  // is why the state is cleared before the lookup: an older error would otherwise look like a
  // failure of this one.
  if (::dlerror() != nullptr) return nullptr;
  return address;
}

void DynamicLibs::getFileName(void* handle, BStringBuffer& out) noexcept {
  // The loader's record of the main program carries an empty name, so its path has to come from
  // the system instead.
  if (handle == mainHandle()) {
    getExecutablePath(out);
    return;
  }
  // With glibc, a handle from dlopen points to the module's link_map, which makes this cast
  // possible.
  const char* name = static_cast<const struct link_map*>(handle)->l_name;
  if (name == nullptr) {
    QKRN_RUNTIME_ERROR("Unexpected link_map.l_name == null");
  }
  out.setLength(0);
  out.append(name);
}

void DynamicLibs::getExecutablePath(BStringBuffer& out) noexcept {
  out.setLength(0);
  for (;;) {
    // readlink neither terminates the text nor reports that it was cut, so only a count below the
    // capacity proves a whole path. With a capacity of 64, a count of 63 is accepted and a count
    // of 64 leads to another round.
    const ssize_t n = ::readlink("/proc/self/exe", out.chars(), out.capacity());
    if (n < 0) {
      QKRN_OS_FAILURE_ERRNO("Unable to read link /proc/self/exe\n");
    }
    if (n < out.capacity()) {
      out.setLength(static_cast<int32_t>(n));
      return;
    }
    // The link filled the storage: it may have been cut, so read it again
    // with twice the room.
    out.setLength(0);
    out.expand(out.capacity());
  }
}

const char* DynamicLibs::baseName(const char* path) noexcept {
  const char* slash = std::strrchr(path, '/');
  // The result points into path and lives only as long as it does. "/usr/lib/libz.so" gives
  // "libz.so", and a path ending in '/' gives an empty string.
  return slash == nullptr ? path : slash + 1;
}

void* DynamicLibs::findLoaded(const char* name) noexcept {
  const char* wanted = baseName(name);
  const auto* self = static_cast<const struct link_map*>(mainHandle());
  if (self == nullptr) return nullptr;
  // The main program heads the loader's list, so the walk starts after it; its empty name could
  // not match and it is compared by its real path below. If several modules share a base name, the
  // first in list order is the answer.
  for (const struct link_map* module = self->l_next; module != nullptr; module = module->l_next) {
    if (module->l_name != nullptr && std::strcmp(baseName(module->l_name), wanted) == 0) {
      return const_cast<struct link_map*>(module);
    }
  }
  BStringBuffer executable;
  getExecutablePath(executable);
  const bool isMain = std::strcmp(baseName(executable.chars()), wanted) == 0;
  executable.free();
  return isMain ? mainHandle() : nullptr;
}

void DynamicLibs::checkReload(void* handle, const char* componentName) noexcept {
  BStringBuffer file;
  getFileName(handle, file);
  // Opening a file that is already loaded gives back its existing handle, so a different one means
  // the file no longer leads to the same module. For the main program, load falls back to
  // mainHandle and the comparison holds too.
  void* again = load(file.chars(), nullptr);
  if (again != handle) {
    FatalErrors::fatalError("Reloading of %s (%s) component results in different handle",
                            componentName, file.chars());
  }
  file.free();
}

bool DynamicLibs::adviseDontNeed(void* handle, OSErrorInfo* info) noexcept {
  // Without a module there is no file to name; info is left as it was.
  if (handle == nullptr) return false;
  BStringBuffer file;
  getFileName(handle, file);
  const bool ok = OSFile::adviseDontNeed(file.chars(), info);
  file.free();
  return ok;
}

bool DynamicLibs::adviseDontNeedMain(OSErrorInfo* info) noexcept {
  return adviseDontNeed(mainHandle(), info);
}

void* DynamicLibs::load_gc_aware(const char* path, BStringBuffer* error) noexcept {
  // Opening a library can wait on the disk and runs its initialisers, so this may take long.
  return runGCSafe([&] { return load(path, error); });
}

void DynamicLibs::unload_gc_aware(void* handle) noexcept {
  runGCSafe([&] { return unload(handle); });
}

void DynamicLibs::getFileName_gc_aware(void* handle, BStringBuffer& out) noexcept {
  runGCSafe([&] { return getFileName(handle, out); });
}

void DynamicLibs::getExecutablePath_gc_aware(BStringBuffer& out) noexcept {
  runGCSafe([&] { return getExecutablePath(out); });
}

}  // namespace qkrn::os

void* DynamicLibs_load(const char* path) noexcept {
  // With no error buffer, a caller learns of a failure only from the null result.
  return qkrn::os::DynamicLibs::load(path, nullptr);
}

void* DynamicLibs_loadLibrary(const char* path) noexcept {
  return qkrn::os::DynamicLibs::load(path, nullptr);
}

void DynamicLibs_getExecutablePath(qkrn::util::BStringBuffer* out) noexcept {
  qkrn::os::DynamicLibs::getExecutablePath(*out);
}

const char* DynamicLibs_libraryPrefix() noexcept {
  return qkrn::os::DynamicLibs::libraryPrefix();
}

const char* DynamicLibs_librarySuffix() noexcept {
  return qkrn::os::DynamicLibs::librarySuffix();
}

const char* DynamicLibs_libraryVariant() noexcept {
  return "";
}
