// Real files and directories: reading, directory trees, search paths, unique
// names and path-buffer trimming.
#include "runtime/filesys/FSUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/filesys/vfs/Path.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSFileText.h"
#include "runtime/os/OSFileTree.h"
#include "runtime/os/OSUser.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::filesys {

using memory::gc::sections::runGCSafe;
using memory::rtalloc::RuntimeAllocator;

using os::OSCanonicalizer;
using os::OSFile;
using util::BStringBuffer;
using vfs::PathComponents;

namespace {

// lstat comes first so that a symbolic link with a missing target counts as a taken name.
bool pathExists(const char* path) noexcept {
  struct stat st;
  return ::lstat(path, &st) == 0 || ::stat(path, &st) == 0;
}

// makeUniqueName with the rights of a new directory.
bool makeUniqueName(const char* dir, const char* prefix, const char* suffix, bool directory,
                    mode_t directoryMode, BStringBuffer& out) noexcept {
  // The parent directory has to exist already; it is not created here.
  struct stat st;
  if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out.setLength(0);
  out.append(dir);
  out.append('/');
  out.append(prefix);
  const int32_t base = out.getLen();
  // The first try carries no number: prefix "a" and suffix ".x" give a.x, then a1.x, a2.x and so
  // on. Cutting back to base removes the previous number and suffix.
  for (int32_t counter = 0; counter < 2147483647; ++counter) {
    out.setLength(base);
    if (counter != 0) out.appendFormat("%d", counter);
    out.append(suffix);
    if (pathExists(out.chars())) continue;
    bool created;
    if (directory) {
      created = ::mkdir(out.chars(), directoryMode) == 0;
    } else {
      // The name may have been taken since the check above, so the open must fail on an existing
      // file instead of truncating it. The descriptor is closed at once: the caller gets the name
      // of an empty file, not an open one.
      const int32_t fd = OSFile::open(
          out.chars(), os::OPEN_WRITE | os::OPEN_CREATE_TRUNCATE | os::OPEN_EXCLUSIVE, nullptr);
      created = fd >= 0;
      if (created) OSFile::close(fd, nullptr);
    }
    // A failure with the name still free, such as a directory without write permission, would
    // repeat for the other numbers too, so the search ends there.
    if (created) return true;
    // Another process may have taken the name meanwhile: try the next one.
    if (!pathExists(out.chars())) return false;
  }
  return false;
}

}  // namespace

// Clearing the fields makes a second call harmless. The block has to come from
// RuntimeAllocator::checkedInstance, as in readFileBytes_gc_aware.
void FileBytes::release() noexcept {
  if (data != nullptr) RuntimeAllocator::checkedInstance.release(data);
  data = nullptr;
  length = 0;
}

bool FSUtils::canonicalize(const char* path, BStringBuffer& out) noexcept {
  return os::OSFileText::canonicalize(path, out);
}

bool FSUtils::clearDirectory(const char* path) noexcept {
  return os::OSFileTree::clear(path);
}

bool FSUtils::removeDirectory(const char* path) noexcept {
  return os::OSFileTree::remove(path);
}

// Walks the absolute path from the root and makes each missing directory. With mustCreate the last
// directory must be new: if /a exists, /a/b/c makes b and c and succeeds, while /a alone fails. An
// empty path has nothing to make, so it succeeds only without mustCreate.
bool FSUtils::createDirectories(const char* path, bool mustCreate) noexcept {
  if (path[0] == '\0') return !mustCreate;
  BStringBuffer absolute;
  if (!OSFile::getAbsolutePath(path, absolute, nullptr)) {
    absolute.free();
    return false;
  }
  PathComponents pc;
  PathComponents::init(&pc, absolute.chars(), false);
  bool created = false;
  bool ok = true;
  while (ok && PathComponents::hasNext(&pc)) {
    const char* component = PathComponents::next(&pc);
    // Empty components, as a doubled separator gives, name no directory of their own.
    if (*component == '\0') continue;
    // The string is cut just after this component: the prefix up to it.
    struct stat st;
    // stat follows symbolic links, so a link to a directory is accepted as a component.
    if (::stat(absolute.chars(), &st) != 0) {
      ok = ::mkdir(absolute.chars(), 0777) == 0;
      created = true;
    } else if (S_ISDIR(st.st_mode)) {
      // Reset at each existing directory, so that after the loop the flag tells about the last
      // component alone.
      created = false;
    } else {
      ok = false;
    }
  }
  PathComponents::restoreSeparator(&pc);
  absolute.free();
  return ok && (!mustCreate || created);
}

bool FSUtils::createDirectoriesFor(const char* path) noexcept {
  return createDirectories(path, false);
}

// A read may return fewer bytes than asked for, so the loop goes on from where the last one ended.
// End of file before count bytes is a failure, like an error; a count of 0 succeeds without
// reading.
bool FSUtils::readFully(int32_t fd, void* address, int32_t count, os::OSErrorInfo* info) noexcept {
  auto* bytes = static_cast<char*>(address);
  for (int32_t done = 0; done < count;) {
    const int64_t n = OSFile::read(fd, bytes + done, static_cast<uint32_t>(count - done), info);
    if (n <= 0) return false;
    done += static_cast<int32_t>(n);
  }
  return true;
}

bool FSUtils::readTextFile(const char* path, BStringBuffer& out) noexcept {
  return os::OSFileText::readTextFile(path, out);
}

// The size is taken once, before reading: a file that shrinks meanwhile fails, and bytes added to
// it later are not read. On failure out holds null and 0; on success the caller owns the block and
// frees it with release.
bool FSUtils::readFileBytes_gc_aware(const char* path, FileBytes& out) noexcept {
  out = FileBytes{};
  const int32_t fd = OSFile::open_gc_aware(path, os::OPEN_READ, nullptr);
  if (fd < 0) return false;
  const int64_t size = OSFile::size_gc_aware(fd, nullptr);
  // FileBytes keeps its length in an int32_t, so larger files are refused.
  bool ok = size >= 0 && size <= 2147483647;
  if (ok) {
    // One byte more than needed, so that an empty file still has a block.
    out.data = static_cast<uint8_t*>(
        RuntimeAllocator::checkedInstance.allocate(static_cast<uint64_t>(size) + 1));
    out.length = static_cast<int32_t>(size);
    ok = out.data != nullptr && readFully_gc_aware(fd, out.data, out.length, nullptr);
  }
  OSFile::close_gc_aware(fd, nullptr);
  // Also covers a read that failed halfway, whose block is already allocated.
  if (!ok) out.release();
  return ok;
}

// Takes the first element of the colon-separated list under which the name exists, be it a file or
// a directory. For "/x:/y/" and "n" it tries /x/n, then /y/n.
bool FSUtils::searchPath(const char* list, const char* name, BStringBuffer& out) noexcept {
  const char* element = list;
  for (;;) {
    const char* end = std::strchr(element, ':');
    const size_t n = end == nullptr ? std::strlen(element) : static_cast<size_t>(end - element);
    out.setLength(0);
    out.append(element, n);
    // An empty element gets no slash, so the name is tried as it stands, relative to the current
    // directory; an empty list behaves as one such element.
    if (!out.isEmpty() && out.chars()[out.getLen() - 1] != '/') out.append('/');
    out.append(name);
    struct stat st;
    if (::stat(out.chars(), &st) == 0) return true;
    if (end == nullptr) break;
    element = end + 1;
  }
  out.setLength(0);
  return false;
}

bool FSUtils::makeUniqueName_gc_aware(const char* dir, const char* prefix, const char* suffix,
                                      bool directory, BStringBuffer& out) noexcept {
  return runGCSafe([&] { return makeUniqueName(dir, prefix, suffix, directory, 0777, out); });
}

// Despite its name this creates a directory and leaves its path in out. For process 4321 that is
// /tmp/vex4321.tmp, or /tmp/vex4321.tmp1 when the first is taken.
bool FSUtils::makeTempFileName_gc_aware(BStringBuffer& out) noexcept {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "vex%d.tmp", static_cast<int>(::getpid()));
  // The run's private directory: only this user may read or enter it,
  // whatever the umask.
  return runGCSafe([&] { return makeUniqueName("/tmp", prefix, "", true, 0700, out); });
}

// Only composes the path, /tmp/<user>-<executable's file name>, and creates nothing there.
bool FSUtils::makeUserTempPath(BStringBuffer& out) noexcept {
  BStringBuffer user;
  if (!os::OSUser::getName(user) || user.isEmpty()) {
    user.setLength(0);
    user.append("unknown");
  }
  BStringBuffer executable;
  os::DynamicLibs::getExecutablePath(executable);
  stripDirectory(executable);
  out.setLength(0);
  out.append("/tmp/");
  out.append(user.chars());
  out.append('-');
  out.append(executable.chars());
  user.free();
  executable.free();
  return true;
}

// "/a/b" becomes "/a"; "/a" and a name without a separator both become empty.
void FSUtils::removeLastComponent(BStringBuffer& buffer) noexcept {
  const int32_t slash = vfs::Path::lastSeparator(buffer.chars());
  buffer.setLength(slash < 0 ? 0 : slash);
}

void FSUtils::stripDirectory(BStringBuffer& buffer) noexcept {
  const int32_t slash = vfs::Path::lastSeparator(buffer.chars());
  if (slash >= 0) buffer.deleteHead(slash + 1, buffer.getLen());
}

// The dot must come after the last separator: "a.d/file" stays as it is, because its dot belongs
// to the directory. Only the last extension goes, so "x.tar.gz" becomes "x.tar".
void FSUtils::removeExtension(BStringBuffer& buffer) noexcept {
  const char* dot = std::strrchr(buffer.chars(), '.');
  if (dot == nullptr) return;
  const int32_t at = static_cast<int32_t>(dot - buffer.chars());
  if (at > vfs::Path::lastSeparator(buffer.chars())) buffer.setLength(at);
}

// The directory has to go first, or the "lib" test would look at the start of the path.
// "/x/libfoo.so" becomes "libfoo.so", then "foo.so", then "foo".
void FSUtils::baseNameWithoutExtension(BStringBuffer& buffer) noexcept {
  stripDirectory(buffer);
  if (std::strncmp(buffer.chars(), "lib", 3) == 0) buffer.deleteHead(3, buffer.getLen());
  removeExtension(buffer);
}

// Without bit 0x01 the result is 0 whatever the other bits say. Otherwise the parts add up: 0x93
// has 0x01, 0x02, 0x10 and 0x80 set and gives 5 + 2 + 8 = 15.
int32_t FSUtils::toJavaIoFlags(uint32_t attributes) noexcept {
  if ((attributes & 0x01) == 0) return 0;
  int32_t flags = (attributes & 0x02) != 0 ? 5 : 1;
  if ((attributes & 0x80) != 0) flags += 2;
  if ((attributes & 0x10) != 0) flags += 8;
  return flags;
}

// ---- GC-aware twins ----

bool FSUtils::canonicalize_gc_aware(const char* path, BStringBuffer& out) noexcept {
  return runGCSafe([&] { return canonicalize(path, out); });
}

bool FSUtils::clearDirectory_gc_aware(const char* path) noexcept {
  return runGCSafe([&] { return clearDirectory(path); });
}

bool FSUtils::removeDirectory_gc_aware(const char* path) noexcept {
  return runGCSafe([&] { return removeDirectory(path); });
}

bool FSUtils::createDirectories_gc_aware(const char* path, bool mustCreate) noexcept {
  return runGCSafe([&] { return createDirectories(path, mustCreate); });
}

// The whole read loop runs inside one runGCSafe section instead of entering one for each partial
// read.
bool FSUtils::readFully_gc_aware(int32_t fd, void* address, int32_t count,
                                 os::OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return readFully(fd, address, count, info); });
}

bool FSUtils::readTextFile_gc_aware(const char* path, BStringBuffer& out) noexcept {
  return runGCSafe([&] { return readTextFile(path, out); });
}

bool FSUtils::searchPath_gc_aware(const char* list, const char* name, BStringBuffer& out) noexcept {
  return runGCSafe([&] { return searchPath(list, name, out); });
}

bool FSUtils::makeUserTempPath_gc_aware(BStringBuffer& out) noexcept {
  return runGCSafe([&] { return makeUserTempPath(out); });
}

}  // namespace qkrn::filesys
