// Files and directories named by canonical wide paths. Each path is held twice:
// the canonical wide path and the bytes that system calls receive.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uninstaller::util {

class Directory;

// Told of every directory that Directory::create makes.
class DirectoryCreationListener {
 public:
  virtual ~DirectoryCreationListener() = default;
  virtual void directoryCreated(const Directory& directory) = 0;
};

class Directory {
 public:
  explicit Directory(const std::wstring& path);
  explicit Directory(const wchar_t* path) : Directory(std::wstring(path)) {}
  explicit Directory(const char* path);
  Directory(const Directory& parent, const std::wstring& name);
  Directory(const Directory& parent, const char* name);

  const std::wstring& path() const { return path_; }
  const std::string& nativePath() const { return native_; }

  bool exists() const;
  unsigned mode() const;
  // Sets the permission bits to `mode` plus 0755; answers 1 on failure.
  int setMode(unsigned mode) const;
  // Answers 1 on failure.
  int remove(bool recursive) const;
  // Creates the directory and missing parents, telling the listener of each
  // one made; answers 1 on failure, 0 on success (also when it existed).
  int create(DirectoryCreationListener* listener) const;
  std::optional<Directory> parent() const;

 private:
  std::wstring path_;
  std::string native_;
};

// The interface of an open-able file.
class AbstractFile {
 public:
  virtual ~AbstractFile() = default;
  virtual int open(int mode) = 0;
  virtual long read(void* buffer, std::size_t count) = 0;
  virtual int write(const void* buffer, std::size_t count) = 0;
  virtual int close() = 0;
  virtual int remove() = 0;
  virtual std::int64_t tell() = 0;
  virtual int seek(int origin, std::int64_t offset) = 0;
  virtual std::int64_t size() const = 0;
  const std::wstring& path() const { return path_; }
  const std::string& nativePath() const { return native_; }
  virtual unsigned mode() const = 0;
  virtual int setExecutable(unsigned bits) = 0;
  virtual bool exists() const = 0;
  virtual bool isDirectory() const = 0;
  virtual std::int64_t modificationTime() const = 0;
  virtual int permissions() const = 0;
  virtual int setModificationTime(std::int64_t time) = 0;
  virtual int setPermissions(int flags) = 0;
  virtual bool isOlderThan(std::int64_t time) const = 0;

 protected:
  std::wstring path_;
  std::string native_;
};

inline constexpr int kOpenRead = 1;
inline constexpr int kOpenWrite = 2;   // create, truncate
inline constexpr int kOpenAppend = 3;  // create, append
inline constexpr int kOpenReadWrite = 4;

inline constexpr int kSeekStart = 1;
inline constexpr int kSeekCurrent = 2;
inline constexpr int kSeekEnd = 3;

class File : public AbstractFile {
 public:
  explicit File(const std::wstring& path);
  explicit File(const wchar_t* path) : File(std::wstring(path)) {}
  explicit File(const char* path);
  File(const Directory& directory, const std::wstring& name);
  File(const Directory& directory, const char* name);
  ~File() override;
  File(const File& other);
  File& operator=(const File&) = delete;

  int open(int mode) override;
  long read(void* buffer, std::size_t count) override;
  int write(const void* buffer, std::size_t count) override;
  int close() override;
  int remove() override;
  std::int64_t tell() override;
  int seek(int origin, std::int64_t offset) override;
  std::int64_t size() const override;
  unsigned mode() const override;
  int setExecutable(unsigned bits) override;
  bool exists() const override;
  bool isDirectory() const override;
  std::int64_t modificationTime() const override;
  int permissions() const override;
  int setModificationTime(std::int64_t time) override;
  int setPermissions(int flags) override;
  bool isOlderThan(std::int64_t time) const override;

  int descriptor() const { return descriptor_; }
  std::optional<Directory> parent() const;
  std::string name() const;
  std::optional<std::string> extension() const;
  bool isExecutable() const;
  bool isWritable() const;
  bool isWritableToo() const { return isWritable(); }
  // The whole file as UTF-16 text; 102 when it cannot be read.
  std::wstring readUtf16Text();
  std::optional<std::wstring> timeText() const;

 private:
  int descriptor_ = -1;
};

// Path canonicalisation.
std::wstring canonicalPath(const std::wstring& path, const Directory* base);
std::wstring normalizePath(const wchar_t* path);
std::optional<std::wstring> relativeUpPath(const std::wstring& path);
// True when the path a text names once resolved (blanks at either end
// trimmed, a leading "~" expanded, as canonicalPath does) has a ".."
// component: such a path is never reached, since its canonical form drops the
// climb without looking at the links it would cross.
bool climbsWhenResolved(const std::wstring& path);
// True when a path as written has a ".." component.
bool hasDotDotComponent(std::wstring_view path);

// Process-level file-system functions.
std::optional<std::wstring> timeText(std::int64_t time);
Directory rootDirectory();
Directory currentDirectory();
std::optional<File> executableFile();
int changeDirectory(const Directory& directory);
Directory homeDirectory();
std::optional<Directory> temporaryRoot();
Directory createTemporaryDirectory();
std::int64_t freeSpace(const std::wstring& path);
int renameFile(const char* oldPath, const char* newPath);
int compareNames(const char* left, const char* right);
bool samePath(const std::wstring& left, const std::wstring& right);

// Removes a directory; with `recursive`, its content first, without following
// symbolic links and without a depth limit. Never removes "/". Answers 1 when
// the directory itself could not be removed.
int removeTree(const std::string& path, bool recursive);
// Removes what removeTree(path, true) removes below the directory open as
// `directoryFd` (opened for reading), leaving the directory itself. The walk
// only goes down: it holds its parents' descriptors (or reopens them by name
// from above, checking that each is still the directory it left), so a
// subdirectory moved elsewhere meanwhile never leads it out of the tree.
void removeDirectoryContents(int directoryFd);

// Points of a recursive removal where tests can act (move a directory, for
// instance) between two directory steps: after a subdirectory was opened, and
// after it was emptied, before its parent is taken up again.
enum class RemovalStep { kEntered, kLeaving };
using RemovalStepHook = void (*)(RemovalStep step, const char* name, int depth, void* context);
// Installs the hook (null: none); for tests, not thread-safe.
void setRemovalStepHook(RemovalStepHook hook, void* context);
// True for the paths removeTree refuses: the root directory.
bool isRootPath(const std::string& path);

}  // namespace uninstaller::util
