/*
 * Answers java.io.File's questions about paths and carries out its changes. Each native taking a
 * path first copies it out of the java object into a NativePath, then hands those bytes to the
 * virtual file system for queries or to the operating system for changes. Because the bytes lie in
 * native memory, the GC-safe sections can use them without touching a java object. Listings are
 * gathered as packed names and turned into a String[] only once complete. Most refusals by the
 * system come back as false or 0; null arguments, exclusive creation and canonicalizing can leave
 * an exception pending.
 */
#include "runtime/natives/java/io/UnixFileSystemNatives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/io/PathText.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::natives::io {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using filesys::vfs::VFSHelpers;
using filesys::vfs::VirtualFileSystem;
using memory::gc::sections::runGCSafe;
using util::BStringBuffer;

// The open mode of a new file: read and write, created, refused when it
// exists; with owner-only permissions (0600 in place of 0666).
constexpr uint32_t kCreateExclusive =
    os::OPEN_READ | os::OPEN_WRITE | os::OPEN_CREATE_TRUNCATE | os::OPEN_EXCLUSIVE;
constexpr uint32_t kCreateExclusiveOwnerOnly = kCreateExclusive | os::OPEN_OWNER_ONLY;

// Querying before the virtual file system is set up is fatal, so callers use the result without a
// null test.
VirtualFileSystem* files() noexcept {
  VirtualFileSystem* vfs = VirtualFileSystem::instance();
  if (vfs == nullptr) QKRN_RUNTIME_ERROR("A file was queried before the virtual file system");
  return vfs;
}

// The offset of File.path, looked up once.
int32_t pathOffset(uint64_t file) noexcept {
  // Negative means not looked up yet. Relaxed order is enough: threads racing here find the same
  // number and store it twice, and no other data is published through it.
  static constinit int32_t offset = -1;
  int32_t known = __atomic_load_n(&offset, __ATOMIC_RELAXED);
  if (known < 0) {
    known = classload::LibraryObjects::instanceFieldOffsetOf(file, "path", "Ljava/lang/String;");
    if (known < 0) QKRN_RUNTIME_ERROR("java.io.File has no field path");
    __atomic_store_n(&offset, known, __ATOMIC_RELAXED);
  }
  return known;
}

// A path converted to the platform's byte form (PathText) in a stack
// buffer, released when the holder goes.
class NativePath {
 public:
  // From a String; false with NullPointerException pending for null.
  bool fromString(thread::ExecEnv* env, uint64_t string) noexcept {
    if (string == 0) {
      StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
      return false;
    }
    PathText::append(buffer_, string);
    return true;
  }
  // From a File's path.
  bool fromFile(thread::ExecEnv* env, uint64_t file) noexcept {
    if (file == 0) {
      StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
      return false;
    }
    // The File is tested for null before this read, and fromString tests the path field itself, so
    // either null ends in NullPointerException.
    return fromString(env, *classload::LibraryObjects::field<uint64_t>(file, pathOffset(file)));
  }
  const char* chars() const noexcept { return buffer_.chars(); }
  NativePath() noexcept = default;
  // The buffer is freed by hand, and doing it here covers every early return of the natives.
  // Copying is deleted so that one buffer has one holder.
  ~NativePath() { buffer_.free(); }
  NativePath(const NativePath&) = delete;
  NativePath& operator=(const NativePath&) = delete;

 private:
  BStringBuffer buffer_;
};

// The names of one listing, NUL-terminated one after another.
class CollectedNames final : public filesys::vfs::NameList {
 public:
  int32_t size() const noexcept override { return count_; }
  bool contains(const char* name) const noexcept override {
    const char* p = names_.chars();
    // The walk is bounded by count_, as nothing marks the end of the packed names; with no names
    // the pointer is never read.
    for (int32_t i = 0; i < count_; ++i) {
      if (std::strcmp(p, name) == 0) return true;
      p += std::strlen(p) + 1;
    }
    return false;
  }
  bool add(thread::ExecEnv*, const char* name) noexcept override {
    // The terminator is stored with the name: "a" and "bc" become the five bytes a, NUL, b, c,
    // NUL. contains, listText and stringArray all step by strlen + 1 and depend on it.
    names_.append(name, std::strlen(name) + 1);
    ++count_;
    return true;
  }
  const char* first() const noexcept { return names_.chars(); }
  CollectedNames() noexcept = default;
  ~CollectedNames() { names_.free(); }
  CollectedNames(const CollectedNames&) = delete;
  CollectedNames& operator=(const CollectedNames&) = delete;

 private:
  BStringBuffer names_;
  int32_t count_ = 0;
};

// The listing as java.util.List's text: "[a, b]".
void listText(const CollectedNames& names, BStringBuffer& out) noexcept {
  out.append('[');
  const char* p = names.first();
  for (int32_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(p);
    p += std::strlen(p) + 1;
  }
  out.append(']');
}

// head already ends in an opening parenthesis and quote, so only the closing ones are added here.
// The line is passed as an argument to "%s", since a path may itself contain percent signs.
void traceLine(const char* head, const char* path, const char* result) noexcept {
  BStringBuffer line;
  line.append(head);
  line.append(path);
  line.append("\") = \"");
  line.append(result);
  line.append('"');
  runGCSafe([&] { return os::OSConsole::println("%s", line.chars()); });
  line.free();
}

// A new String[] of the names; 0 with the exception pending.
uint64_t stringArray(thread::ExecEnv* env, const CollectedNames& names) noexcept {
  typedesc::ClassTypeDesc* stringClass =
      classload::LibraryObjects::bootClass(env, "java.lang.String");
  if (stringClass == nullptr) return 0;
  const uint64_t array =
      memory::jalloc::Allocator::newArray(env, stringClass->asTypeDesc(), names.size());
  if (array == 0) return 0;
  // Creating each String may start a collection, and the loop goes on using the array's address
  // across those calls; the pin keeps it valid. Each exit after this point has to unpin.
  const uint64_t pinned = memory::ObjectPin::pin(env, array);
  if (pinned == 0) return 0;
  const char* p = names.first();
  for (int32_t i = 0; i < names.size(); ++i) {
    const uint64_t name = PathText::newString(env, p);
    if (name == 0) {
      memory::ObjectPin::unpin(env, pinned);
      return 0;
    }
    auto* a = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(array));
    // Stored at once, before the next String is created, so the new name is reachable from the
    // pinned array and no bare reference to it is held across an allocation.
    reinterpret_cast<uint64_t*>(a->firstElement())[i] = name;
    p += std::strlen(p) + 1;
  }
  memory::ObjectPin::unpin(env, pinned);
  return array;
}

bool createExclusively(thread::ExecEnv* env, uint64_t path, bool restrictive) noexcept {
  NativePath name;
  if (!name.fromString(env, path)) return false;
  // The root always exists.
  if (std::strcmp(name.chars(), "/") == 0) return false;
  os::OSErrorInfo error;
  // The exclusive flag makes the existence test and the creation one step, so of two callers
  // racing for a name only one gets true. EEXIST is the expected answer, not an error, and raises
  // nothing.
  const int32_t fd = os::OSFile::open_gc_aware(
      name.chars(), restrictive ? kCreateExclusiveOwnerOnly : kCreateExclusive, &error);
  if (fd < 0) {
    if (error.get() == EEXIST) return false;
    VFSHelpers::throwFromOSError(env, error);
    return false;
  }
  // The file is made; a failing close (EIO on a network file system) loses
  // its data, which the caller learns as an IOException.
  if (!os::OSFile::close_gc_aware(fd, &error)) {
    VFSHelpers::throwFromOSError(env, error);
    return false;
  }
  return true;
}

}  // namespace

// Without ATTR_EXISTS the other bits are ignored. An existing hidden directory gives 1 | 4 | 8 =
// 13; access bits in the word are dropped, as checkAccess reads those itself.
int32_t UnixFileSystemNatives::booleanAttributesOf(uint32_t vfsAttributes) noexcept {
  if ((vfsAttributes & filesys::vfs::ATTR_EXISTS) == 0) return 0;
  int32_t bits = BA_EXISTS;
  if ((vfsAttributes & filesys::vfs::ATTR_DIRECTORY) != 0) bits |= BA_DIRECTORY;
  if ((vfsAttributes & filesys::vfs::ATTR_REGULAR) != 0) bits |= BA_REGULAR;
  if ((vfsAttributes & filesys::vfs::ATTR_HIDDEN) != 0) bits |= BA_HIDDEN;
  return bits;
}

// Takes exactly one access kind: a combination such as 6 (read and write) is fatal. Write gives
// 0200 for the owner alone or 0222 for owner, group and others.
uint32_t UnixFileSystemNatives::permissionBits(int32_t access, bool ownerOnly) noexcept {
  switch (access) {
    case ACCESS_EXECUTE:
      return ownerOnly ? 0100 : 0111;
    case ACCESS_WRITE:
      return ownerOnly ? 0200 : 0222;
    case ACCESS_READ:
      return ownerOnly ? 0400 : 0444;
    default:
      QKRN_RUNTIME_ERROR("Unsupported access kind %d in UnixFileSystem.setPermission()", access);
  }
}

int32_t UnixFileSystemNatives::getBooleanAttributes0(thread::ExecEnv* env, uint64_t,
                                                     uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return 0;
  return booleanAttributesOf(files()->getAttributes(env, path.chars()));
}

bool UnixFileSystemNatives::checkAccess(thread::ExecEnv* env, uint64_t, uint64_t file,
                                        int32_t access) noexcept {
  // The kind is translated before the path is read, so an unsupported one is fatal even for a null
  // file.
  uint32_t bit = 0;
  switch (access) {
    case ACCESS_READ:
      bit = filesys::vfs::ATTR_READABLE;
      break;
    case ACCESS_WRITE:
      bit = filesys::vfs::ATTR_WRITABLE;
      break;
    case ACCESS_EXECUTE:
      bit = filesys::vfs::ATTR_EXECUTABLE;
      break;
    default:
      QKRN_RUNTIME_ERROR("Unsupported access kind %d in UnixFileSystem.checkAccess()", access);
  }
  NativePath path;
  if (!path.fromFile(env, file)) return false;
  return (files()->getAttributes(env, path.chars()) & bit) != 0;
}

int64_t UnixFileSystemNatives::getLastModifiedTime(thread::ExecEnv* env, uint64_t,
                                                   uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return 0;
  return files()->getLastModified(env, path.chars());
}

int64_t UnixFileSystemNatives::getLength(thread::ExecEnv* env, uint64_t, uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return 0;
  const int64_t length = files()->getLength(env, path.chars());
  // A negative length from the virtual file system becomes 0, which is what File.length() answers
  // for a file that does not exist.
  return length < 0 ? 0 : length;
}

uint64_t UnixFileSystemNatives::list(thread::ExecEnv* env, uint64_t, uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return 0;
  CollectedNames names;
  const bool listed = files()->list(env, path.chars(), names);
  uint64_t result = 0;
  // An exception may be pending even when a listing was delivered, and no array is built on top of
  // it. An empty directory gives an array of length 0, distinct from the null of a failed listing.
  if (listed && env->exceptionObj == 0) result = stringArray(env, names);
  // Traces what the file system delivered, not the java result: the names are printed even if
  // building the array failed.
  if (IOTrace::enabled()) {
    if (listed) {
      BStringBuffer text;
      listText(names, text);
      IOTrace::list(path.chars(), text.chars());
      text.free();
    } else {
      IOTrace::list(path.chars(), "null");
    }
  }
  return result;
}

uint64_t UnixFileSystemNatives::canonicalize0(thread::ExecEnv* env, uint64_t,
                                              uint64_t pathString) noexcept {
  NativePath path;
  if (!path.fromString(env, pathString)) return 0;
  BStringBuffer canonical;
  uint64_t result = 0;
  if (filesys::vfs::VirtualPaths::canonicalize(env, path.chars(), canonical)) {
    if (IOTrace::enabled()) IOTrace::canonicalize(path.chars(), canonical.chars());
    result = PathText::newString(env, canonical.chars());
  }
  // Unlike the path, canonical has no holder to free it, so success and failure both have to pass
  // through here.
  canonical.free();
  return result;
}

bool UnixFileSystemNatives::delete0(thread::ExecEnv* env, uint64_t, uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return false;
  // remove() takes files and empty directories alike and deletes a symbolic link itself, not its
  // target. A directory with entries stays and gives false, without an exception.
  return runGCSafe([&] { return std::remove(path.chars()) == 0; });
}

bool UnixFileSystemNatives::rename0(thread::ExecEnv* env, uint64_t, uint64_t from,
                                    uint64_t to) noexcept {
  NativePath source;
  NativePath target;
  // The || stops at the first failure, so the second path is not converted while an exception is
  // pending.
  if (!source.fromFile(env, from) || !target.fromFile(env, to)) return false;
  return os::OSFile::rename_gc_aware(source.chars(), target.chars());
}

bool UnixFileSystemNatives::setLastModifiedTime(thread::ExecEnv* env, uint64_t, uint64_t file,
                                                int64_t time) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return false;
  return os::OSFile::setLastModified_gc_aware(path.chars(), time);
}

bool UnixFileSystemNatives::setPermission(thread::ExecEnv* env, uint64_t, uint64_t file,
                                          int32_t access, bool enable, bool ownerOnly) noexcept {
  const mode_t bits = permissionBits(access, ownerOnly);
  NativePath path;
  if (!path.fromFile(env, file)) return false;
  return runGCSafe([&] {
    struct stat st;
    if (::stat(path.chars(), &st) != 0) return false;
    // Starts from the present mode so that the other bits survive: 0644 with write enabled for all
    // becomes 0666, and with read disabled for the owner 0244. st_mode also holds the file type,
    // which the 07777 mask removes before chmod.
    const mode_t mode = enable ? (st.st_mode | bits) : (st.st_mode & ~bits);
    return ::chmod(path.chars(), mode & 07777) >= 0;
  });
}

bool UnixFileSystemNatives::setReadOnly(thread::ExecEnv* env, uint64_t, uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return false;
  return runGCSafe([&] {
    struct stat st;
    if (::stat(path.chars(), &st) != 0) return false;
    // Clears write for owner, group and others and keeps the rest, so 0755 becomes 0555.
    return ::chmod(path.chars(), st.st_mode & 07777 & ~static_cast<mode_t>(0222)) == 0;
  });
}

bool UnixFileSystemNatives::createDirectory(thread::ExecEnv* env, uint64_t,
                                            uint64_t file) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return false;
  // A lambda because the same mkdir may run twice. The process's umask is taken off 0777, so with
  // 022 the directory gets 0755.
  auto makeDirectory = [&] { return runGCSafe([&] { return ::mkdir(path.chars(), 0777) == 0; }); };
  if (makeDirectory()) return true;
  // A parent that exists only in the virtual file system is made on disk.
  if (VFSHelpers::createParentDirectories(env, path.chars())) return makeDirectory();
  return false;
}

bool UnixFileSystemNatives::createFileExclusively(thread::ExecEnv* env, uint64_t,
                                                  uint64_t path) noexcept {
  // Not restrictive: the permissions are 0666 less the umask.
  return createExclusively(env, path, false);
}

bool UnixFileSystemNatives::createFileExclusivelyRestrictive(thread::ExecEnv* env, uint64_t,
                                                             uint64_t path,
                                                             bool restrictive) noexcept {
  return createExclusively(env, path, restrictive);
}

int64_t UnixFileSystemNatives::getSpace(thread::ExecEnv* env, uint64_t, uint64_t file,
                                        int32_t t) noexcept {
  NativePath path;
  if (!path.fromFile(env, file)) return 0;
  struct statvfs fs;
  if (!runGCSafe([&] { return ::statvfs(path.chars(), &fs) == 0; })) return 0;
  // statvfs counts blocks in units of f_frsize: 1000 blocks of 4096 make 4096000 bytes. f_bavail
  // leaves out blocks reserved for privileged users, which f_bfree includes, so usable space can
  // be below free space.
  const auto fragment = static_cast<int64_t>(fs.f_frsize);
  switch (t) {
    case SPACE_TOTAL:
      return fragment * static_cast<int64_t>(fs.f_blocks);
    case SPACE_FREE:
      return fragment * static_cast<int64_t>(fs.f_bfree);
    case SPACE_USABLE:
      return fragment * static_cast<int64_t>(fs.f_bavail);
    default:
      return 0;
  }
}

// Nothing to prepare: pathOffset looks up the one field offset on first use.
void UnixFileSystemNatives::initIDs(thread::ExecEnv*) noexcept {}

// Callers ask this first, so the listing's text is built only while tracing is on.
bool IOTrace::enabled() noexcept {
  return filesys::vfs::VfsSettings::ioTrace;
}

void IOTrace::canonicalize(const char* path, const char* result) noexcept {
  traceLine("[I/O TRACE] canonicalize(\"", path, result);
}

void IOTrace::list(const char* path, const char* text) noexcept {
  traceLine("[I/O TRACE] FileSystem.list()(\"", path, text);
}

}  // namespace qkrn::natives::io
