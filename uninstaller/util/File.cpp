/*
 * Implements directories and files on top of POSIX calls. A constructor makes the path canonical
 * once and derives the native bytes from it, and lookups by name use those bytes. Queries such as
 * size() and mode() examine the path afresh on each call and need no open file, whereas read(),
 * write(), tell() and seek() work on the descriptor that open() stored. Failures mostly come back
 * as return values; exceptions are kept for broken preconditions and for reading a whole text.
 */
#include "uninstaller/util/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {

namespace {
// "/opt/app" has its last slash at 4 and gives "/opt"; a path without a slash has no parent.
// Callers must not ask for the parent of a path directly below the root, such as "/app": its slash
// is at 0, which raises AssertionFailedError.
std::optional<Directory> parentOf(const std::wstring& path) {
  std::size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return std::nullopt;
  if (slash == 0) UNINSTALLER_FAIL();
  return Directory(path.substr(0, slash));
}
}  // namespace

// native_ is computed from path_, so path_ has to stay declared first in the class.
Directory::Directory(const std::wstring& path)
    : path_(canonicalPath(path, nullptr)), native_(toNativePath(path_)) {}

Directory::Directory(const char* path) : Directory(fromNativePath(path)) {}

Directory::Directory(const Directory& parent, const std::wstring& name)
    : path_(canonicalPath(name, &parent)), native_(toNativePath(path_)) {}

Directory::Directory(const Directory& parent, const char* name)
    : Directory(parent, fromNativePath(name)) {}

bool Directory::exists() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0;
}

unsigned Directory::mode() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0 ? status.st_mode : 0;
}

int Directory::setMode(unsigned mode) const {
  // The mask drops the file type bits that mode() also returns. For example, 0700 becomes 0755,
  // while 01777 stays as it is.
  return ::chmod(native_.c_str(), (mode & 07777) | 0755) == 0 ? 0 : 1;
}

int Directory::remove(bool recursive) const {
  return removeTree(native_, recursive);
}

int Directory::create(DirectoryCreationListener* listener) const {
  if (exists()) return 0;
  int result = 0;
  auto make = [&](const std::string& prefix, const std::wstring& widePrefix) {
    if (::mkdir(prefix.c_str(), 0755) == 0) {
      result = 0;
      if (listener != nullptr) listener->directoryCreated(Directory(widePrefix));
    } else {
      // A directory that is already there counts as success, but the listener is not told, since
      // this call did not make it.
      result = errno == EEXIST ? 0 : 1;
    }
  };
  // The search starts at 1 to skip the root slash: "/a/b/c" makes "/a" and "/a/b" here and the
  // full path after the loop. Each step overwrites result, so the last one decides the answer.
  for (std::size_t slash = path_.find(L'/', 1); slash != std::wstring::npos;
       slash = path_.find(L'/', slash + 1)) {
    std::wstring prefix = path_.substr(0, slash);
    make(toNativePath(prefix), prefix);
  }
  make(native_, path_);
  return result;
}

std::optional<Directory> Directory::parent() const {
  return parentOf(path_);
}

File::File(const std::wstring& path) {
  path_ = canonicalPath(path, nullptr);
  native_ = toNativePath(path_);
}

File::File(const char* path) : File(fromNativePath(path)) {}

File::File(const Directory& directory, const std::wstring& name) {
  path_ = canonicalPath(name, &directory);
  native_ = toNativePath(path_);
}

File::File(const Directory& directory, const char* name) : File(directory, fromNativePath(name)) {}

// The copy takes the paths but starts closed; sharing the descriptor would let both destructors
// close it.
File::File(const File& other) : AbstractFile(other), descriptor_(-1) {}

File::~File() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int File::open(int mode) {
  // Opening twice would lose the first descriptor without closing it.
  UNINSTALLER_CHECK(descriptor_ < 0);
  int flags;
  switch (mode) {
    case kOpenRead:
      flags = O_RDONLY;
      break;
    case kOpenWrite:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case kOpenAppend:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    case kOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      UNINSTALLER_FAIL();
  }
  // 0600 matters only when the call creates the file, and the umask may narrow it. O_CLOEXEC keeps
  // the descriptor out of programs started with exec.
  descriptor_ = ::open(native_.c_str(), flags | O_CLOEXEC, 0600);
  return descriptor_ < 0 ? 1 : 0;
}

long File::read(void* buffer, std::size_t count) {
  return ::read(descriptor_, buffer, count);
}

int File::write(const void* buffer, std::size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  // One logical write: a short write of a regular file is retried for the rest,
  // so that only a real failure answers 1.
  while (count > 0) {
    ssize_t written = ::write(descriptor_, bytes, count);
    if (written <= 0) return 1;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

int File::close() {
  if (descriptor_ < 0) return 1;
  int result = ::close(descriptor_);
  // Forgotten even after a failed close: Linux has released the number by then, and a second close
  // could hit another file that reused it.
  descriptor_ = -1;
  return result == 0 ? 0 : 1;
}

int File::remove() {
  return std::remove(native_.c_str()) == 0 ? 0 : 1;
}

std::int64_t File::tell() {
  return ::lseek(descriptor_, 0, SEEK_CUR);
}

int File::seek(int origin, std::int64_t offset) {
  int whence;
  switch (origin) {
    case kSeekStart:
      whence = SEEK_SET;
      break;
    case kSeekCurrent:
      whence = SEEK_CUR;
      break;
    case kSeekEnd:
      whence = SEEK_END;
      break;
    default:
      return 1;
  }
  return ::lseek(descriptor_, offset, whence) < 0 ? 1 : 0;
}

// -1 tells a failed lookup from an empty file, which gives 0.
std::int64_t File::size() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0 ? status.st_size : -1;
}

unsigned File::mode() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0 ? status.st_mode : 0;
}

int File::setExecutable(unsigned bits) {
  // Replaces the whole mode, not just the execute bits: 0755 gives 0755, and 0640 gives 0644.
  return ::chmod(native_.c_str(), 0644 | (bits & 0111)) == 0 ? 0 : 1;
}

bool File::exists() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0;
}

bool File::isDirectory() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::int64_t File::modificationTime() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0 ? status.st_mtime : 0;
}

int File::permissions() const {
  struct stat status;
  if (::stat(native_.c_str(), &status) != 0) return 0;
  // Only the owner's bits count, with read as 1 and execute as 4, the reverse of an octal mode
  // digit: 0644 gives 3 and 0500 gives 5.
  return ((status.st_mode & S_IRUSR) ? 1 : 0) | ((status.st_mode & S_IWUSR) ? 2 : 0) |
         ((status.st_mode & S_IXUSR) ? 4 : 0);
}

int File::setModificationTime(std::int64_t time) {
  UNINSTALLER_CHECK(descriptor_ < 0);
  // A negative time leaves the file alone and still counts as success.
  if (time < 0) return 0;
  struct timespec times[2];
  times[0].tv_sec = time;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, native_.c_str(), times, 0) == 0 ? 0 : 1;
}

int File::setPermissions(int flags) {
  // Each flag is granted to owner, group and others alike: 3 gives 0666 and 5 gives 0555.
  mode_t mode = ((flags & 1) ? 0444 : 0) | ((flags & 2) ? 0222 : 0) | ((flags & 4) ? 0111 : 0);
  return ::chmod(native_.c_str(), mode) == 0 ? 0 : 1;
}

bool File::isOlderThan(std::int64_t time) const {
  // A file that cannot be examined has time 0, so it is older than any positive time.
  return modificationTime() < time;
}

std::optional<Directory> File::parent() const {
  return parentOf(path_);
}

std::string File::name() const {
  std::size_t slash = native_.rfind('/');
  return slash == std::string::npos ? native_ : native_.substr(slash + 1);
}

std::optional<std::string> File::extension() const {
  std::string base = name();
  std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  // "a.tar.gz" gives "gz", ".profile" gives "profile", and a name ending in a dot gives an empty
  // text rather than nothing.
  return base.substr(dot + 1);
}

bool File::isExecutable() const {
  struct stat status;
  return ::stat(native_.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & 0111) != 0;
}

bool File::isWritable() const {
  return ::access(native_.c_str(), W_OK) == 0;
}

std::wstring File::readUtf16Text() {
  std::int64_t bytes = size();
  if (bytes < 0 || open(kOpenRead) != 0) throw FatalError(kMsgCannotReadFile, path_.c_str());
  // An odd last byte is ignored: 7 bytes make 3 units, so 6 bytes are read. The buffer has one
  // unit more for the terminator.
  std::size_t units = static_cast<std::size_t>(bytes) / 2;
  std::vector<char16_t> buffer(units + 1, u'\0');
  std::size_t done = 0;
  std::size_t want = units * 2;
  while (done < want) {
    long got = read(reinterpret_cast<char*>(buffer.data()) + done, want - done);
    // Stops on an error or when the file has become shorter than size() said; the check after
    // close() then throws.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  close();
  if (done < want) throw FatalError(kMsgCannotReadFile, path_.c_str());
  buffer[units] = u'\0';
  return utf16ToWide(buffer.data());
}

std::optional<std::wstring> File::timeText() const {
  struct stat status;
  if (::stat(native_.c_str(), &status) != 0) return std::nullopt;
  // Without the qualifier the name would find this method instead of the namespace's function.
  return util::timeText(status.st_mtime);
}

}  // namespace uninstaller::util
