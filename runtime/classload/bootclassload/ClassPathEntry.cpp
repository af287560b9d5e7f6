// Directory, zip, missing and packed entries of the boot class path.
#include "runtime/classload/bootclassload/ClassPathEntry.h"

#include <cstring>

#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/OSConsole.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/zip/ZipLibrary.h"

namespace qkrn::classload::bootclassload {

using filesys::FileBytes;
using memory::rtalloc::RuntimeAllocator;
using util::BStringBuffer;
using zip::ZipLibrary;

namespace {
// Reads class files out of directories and zip archives for the boot class-path search. Both kinds
// first turn the class name into a member path; a directory entry then reads the file below its
// own path, while a zip entry looks the member up in an archive that it opened when it was
// constructed. The bytes go into a buffer that the caller releases after a successful load. A
// class that is not there is only logged and answered with false, so that the search can move on.
// The shared code that frees an entry is here too.
constexpr int64_t kMaxClassFile = 2147483647;
}  // namespace

ClassPathEntry* ClassPathEntry::resolve(thread::ExecEnv*) noexcept {
  return this;
}

void ClassPathEntry::release(ClassPathEntry* entry, bool ownName) noexcept {
  if (entry == nullptr) return;
  // The name pointer is read before the destructor runs, because the object may not be touched
  // afterwards.
  char* name = entry->name_;
  entry->~ClassPathEntry();
  // Entries are built in place in memory from this allocator, so they must go back to it and
  // cannot be freed with delete.
  RuntimeAllocator::checkedInstance.release(entry);
  if (ownName && name != nullptr) RuntimeAllocator::checkedInstance.release(name);
}

void ClassPathEntry::memberName(const char* className, BStringBuffer& out) noexcept {
  out.setLength(0);
  out.append(className);
  // The dots are replaced before the suffix is added, or the dot of ".class" would become a slash
  // too. "java.lang.String" gives "java/lang/String.class".
  out.replaceChar('.', '/');
  out.append(".class");
}

// ---- ZipClassPathEntry ----

ZipClassPathEntry::ZipClassPathEntry(char* name) noexcept : ClassPathEntry(name) {
  // The zip library is loaded before the first archive is opened.
  if (!ZipLibrary::isInitialized()) {
    ZipLibrary::init(BootClassPathOptions::nativeLibraryDirectory != nullptr
                         ? BootClassPathOptions::nativeLibraryDirectory
                         : ".");
  }
  // A failed open leaves archive_ null and the object usable; the resolver checks isOpen and can
  // then ask for the reason.
  archive_ = ZipLibrary::open(name, &openFailure_);
}

void ZipClassPathEntry::closeArchive() noexcept {
  if (archive_ != nullptr) ZipLibrary::close(archive_);
  // Clearing the pointer makes a second close harmless and makes later loads answer false.
  archive_ = nullptr;
}

bool ZipClassPathEntry::loadClassBytes(thread::ExecEnv*, const char* className,
                                       FileBytes& out) noexcept {
  if (archive_ == nullptr) return false;
  BStringBuffer member;
  memberName(className, member);
  bool found = false;
  ZipEntry* entry = ZipLibrary::findEntry(archive_, member.chars());
  if (entry == nullptr) {
    BootClassPathIndex::log("Class %s from zip classpath entry %s not found.", className, name_);
  } else if (entry->size > kMaxClassFile) {
    BootClassPathIndex::log("Class %s from zip classpath entry %s is too long", className, name_);
  } else {
    out.length = static_cast<int32_t>(entry->size);
    // One byte more than the member is requested, so an empty member still asks for a non-zero
    // size. The sum is done in 64 bits and cannot overflow at the largest length.
    out.data = static_cast<uint8_t*>(
        RuntimeAllocator::checkedInstance.allocate(static_cast<uint64_t>(out.length) + 1));
    if (out.data != nullptr && ZipLibrary::readEntry(archive_, entry, out.data)) {
      BootClassPathIndex::log("Bytecode for class %s is loaded from zip classpath entry %s.",
                              className, name_);
      found = true;
    } else {
      // Both failures arrive here, so the buffer is tested first; the archive's message is used
      // only when a read was really tried.
      const char* reason = out.data == nullptr            ? "out of memory"
                           : archive_->message != nullptr ? archive_->message
                                                          : "read failed";
      // A damaged member of the installation's own library leaves the
      // runtime without a class it depends on: the process stops here,
      // naming the member, rather than running on with the class missing.
      if (isTrusted()) {
        errorhandling::report::FatalErrors::fatalError(
            "The class library archive %s is damaged: entry %s: %s", name_, member.chars(), reason);
      }
      // For other archives the error is printed as text and not raised, so no exception is pending
      // and the search goes on to the next entry.
      os::OSConsole::fprintf(2, "java.io.IOException: %s\n", reason);
      BootClassPathIndex::log("error reading zip entry %s in classpath entry %s.", member.chars(),
                              name_);
      // The search does not release the buffer of a load that answered false, so it has to be
      // freed here.
      out.release();
    }
  }
  if (entry != nullptr) ZipLibrary::freeEntry(archive_, entry);
  member.free();
  return found;
}

// ---- DirectoryClassPathEntry ----

bool DirectoryClassPathEntry::loadClassBytes(thread::ExecEnv*, const char* className,
                                             FileBytes& out) noexcept {
  BStringBuffer member;
  memberName(className, member);
  BStringBuffer path;
  path.append(name_);
  path.append('/');
  path.append(member.chars());
  // A file that cannot be read is logged and counts as not found; this method raises nothing
  // itself.
  const bool ok = filesys::FSUtils::readFileBytes_gc_aware(path.chars(), out);
  if (!ok) BootClassPathIndex::log("Unable to read class file %s.", path.chars());
  path.free();
  member.free();
  return ok;
}

}  // namespace qkrn::classload::bootclassload
