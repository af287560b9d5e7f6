// Resolving a boot class-path element by what its path is on the real disk.
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/bootclassload/ClassPathEntry.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload::bootclassload {

using memory::gc::sections::runGCSafe;
using memory::rtalloc::RuntimeAllocator;

namespace {

// Turns a bare path into a concrete entry by looking at the disk. An empty or unreachable path
// becomes a missing entry, a directory becomes a directory entry, and anything else is tried as a
// zip archive and becomes a missing entry if it does not open. Each new entry is built around the
// same name pointer as the unresolved one, so rejected candidates are freed here without their
// name, and the caller must free the old entry the same way. A failed allocation gives null with
// OutOfMemoryError pending and leaves the old entry intact.
template <typename T>
T* make(thread::ExecEnv* ee, char* name) noexcept {
  void* memory = RuntimeAllocator::checkedInstance.allocate(sizeof(T));
  if (memory == nullptr) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return nullptr;
  }
  return new (memory) T(name);
}

// Whether path lies below java.home (both canonical).
bool isUnderJavaHome(const char* path) noexcept {
  const char* home = BootClassPathOptions::javaHome;
  if (home == nullptr || path[0] == '\0') return false;
  util::BStringBuffer canonicalHome, canonicalPath;
  bool under = false;
  // If either path cannot be made canonical the answer stays false, and the entry is not treated
  // as the runtime's own.
  if (filesys::FSUtils::canonicalize_gc_aware(home, canonicalHome) &&
      filesys::FSUtils::canonicalize_gc_aware(path, canonicalPath)) {
    const auto n = static_cast<size_t>(canonicalHome.getLen());
    // A shared prefix is not enough; it must end at a path separator. With home "/opt/rt",
    // "/opt/rt/lib/a.jar" has '/' at index 7 and matches, while "/opt/rt2/a.jar" has '2' there and
    // does not. The second test covers a home that itself ends in '/', such as the root.
    under = std::strncmp(canonicalPath.chars(), canonicalHome.chars(), n) == 0 &&
            (canonicalPath.chars()[n] == '/' || canonicalHome.chars()[n - 1] == '/');
  }
  canonicalHome.free();
  canonicalPath.free();
  return under;
}

}  // namespace

ClassPathEntry* UnknownClassPathEntry::resolve(thread::ExecEnv* ee) noexcept {
  ClassPathEntry* resolved;
  struct stat st;
  if (name_[0] == '\0') {
    // An empty element names nothing (not the current directory's packed
    // index files).
    resolved = make<MissingClassPathEntry>(ee, name_);
  } else if (runGCSafe([&] { return ::stat(name_, &st); }) != 0) {
    // Any failure of stat leads here, not only a path that does not exist.
    PackedClassPathEntry* packed = make<PackedClassPathEntry>(ee, name_);
    if (packed == nullptr) return nullptr;
    if (packed->open()) {
      BootClassPathIndex::log("Classpath entry %s is packed.", name_);
      resolved = packed;
    } else {
      // The name must survive this release, because the missing entry built next points to it.
      ClassPathEntry::release(packed, false);
      resolved = make<MissingClassPathEntry>(ee, name_);
    }
  } else if ((os::OSFile::getAttributes_gc_aware(name_) & os::ATTR_DIRECTORY) != 0) {
    BootClassPathIndex::log("Classpath entry %s is directory.", name_);
    resolved = make<DirectoryClassPathEntry>(ee, name_);
  } else {
    // Nothing checks the file's type beforehand: constructing the entry tries to open the archive,
    // and isOpen tells the outcome.
    ZipClassPathEntry* zip = make<ZipClassPathEntry>(ee, name_);
    if (zip == nullptr) return nullptr;
    if (zip->isOpen()) {
      BootClassPathIndex::log("Classpath entry %s is zip file.", name_);
      resolved = zip;
    } else {
      BootClassPathIndex::log("Unable to open classpath entry %s as zip file.", name_);
      // An archive of the installation's own library that exists but does
      // not open is a damaged installation: the process stops with the
      // reason instead of failing later on the first class it lacks.
      if (trusted_ && isUnderJavaHome(name_)) {
        errorhandling::report::FatalErrors::fatalError(
            "The class library archive %s cannot be opened: %s", name_,
            zip->openFailure() != nullptr ? zip->openFailure() : "unknown reason");
      }
      ClassPathEntry::release(zip, false);
      resolved = make<MissingClassPathEntry>(ee, name_);
    }
  }
  // Trust needs both conditions: the entry came from the option value and its path lies below
  // java.home. An appended entry already fails the first, so its path is not examined. The null
  // check covers a failed allocation in the branches above.
  if (resolved != nullptr) resolved->setTrusted(trusted_ && isUnderJavaHome(name_));
  return resolved;
}

bool UnknownClassPathEntry::loadClassBytes(thread::ExecEnv*, const char*,
                                           filesys::FileBytes&) noexcept {
  // No value is returned after this, so the macro must not come back. The search avoids this path
  // by testing needsResolve first.
  QKRN_RUNTIME_ERROR("Resolve should be called before load");
}

}  // namespace qkrn::classload::bootclassload
