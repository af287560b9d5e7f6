// The one virtual file system every file the runtime opens by name goes
// through. It merges the real file system (OSFileProvider, asked first, so a
// real file wins) with the tree of virtual files (MountTable). A virtual
// file opened for writing is first copied out to the real file system, so
// that writes land in a real file.
#pragma once

#include <cstdint>

#include "runtime/filesys/vfs/VirtualTree.h"
#include "runtime/os/CriticalSection.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::filesys::vfs {

class VirtualFile;

// Open-mode bits this layer tests; the others pass through to the OS layer.
inline constexpr uint32_t OPEN_READ = 0x001;
inline constexpr uint32_t OPEN_WRITE = 0x002;
inline constexpr uint32_t OPEN_CREATE_TRUNCATE = 0x004;
inline constexpr uint32_t OPEN_CREATE = 0x020;
inline constexpr uint32_t OPEN_CLOSE_ON_EXEC = 0x080;

// The settings this layer reads, with their defaults: the option registry
// binds "vex.vfs.flush.files.disabled", "vex.vfs.flush.files.verbose" and
// "vex.do.not.cache.paths" and "vex.io.trace" (the trace of java.io's
// listing and canonicalizing natives), and start-up publishes java.home
// once the options are final. Tests may set them directly.
struct VfsSettings {
  static constinit inline bool flushFilesDisabled = false;
  static constinit inline bool flushFilesVerbose = false;
  static constinit inline bool doNotCachePaths = false;
  static constinit inline bool ioTrace = false;
  static constinit inline const char* javaHome = nullptr;
};

class FileSystemProvider {
 public:
  // The attribute set, 0 when this provider does not know the path.
  virtual uint32_t getAttributes(thread::ExecEnv* ee, const char* path) noexcept = 0;
  // 0 when not known here.
  virtual int64_t getLastModified(thread::ExecEnv* ee, const char* path) noexcept = 0;
  // A new open file, or null with an exception pending
  // (FileNotFoundException when this provider cannot open the path).
  virtual VirtualFile* open(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept = 0;
  // Called on every provider before any provider's open; false with an
  // exception pending.
  virtual bool prepareOpen(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept = 0;
  // Adds the directory's entry names; true on success.
  virtual bool list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept = 0;
  // -1 when not known here.
  virtual int64_t getLength(thread::ExecEnv* ee, const char* path) noexcept = 0;

 protected:
  ~FileSystemProvider() = default;
};

class OSFileProvider final : public FileSystemProvider {
 public:
  static OSFileProvider* instance() noexcept;

  uint32_t getAttributes(thread::ExecEnv* ee, const char* path) noexcept override;
  int64_t getLastModified(thread::ExecEnv* ee, const char* path) noexcept override;
  VirtualFile* open(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept override;
  bool prepareOpen(thread::ExecEnv*, const char*, uint32_t) noexcept override { return true; }
  bool list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept override;
  int64_t getLength(thread::ExecEnv* ee, const char* path) noexcept override;
};

class MountTable final : public FileSystemProvider {
 public:
  // The provider with its tree (made on first use); null with
  // OutOfMemoryError pending when the tree cannot be made.
  static MountTable* instance(thread::ExecEnv* ee) noexcept;

  uint32_t getAttributes(thread::ExecEnv* ee, const char* path) noexcept override;
  int64_t getLastModified(thread::ExecEnv* ee, const char* path) noexcept override;
  VirtualFile* open(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept override;
  bool prepareOpen(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept override;
  bool list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept override;
  int64_t getLength(thread::ExecEnv* ee, const char* path) noexcept override;

  VirtualNode* lookupNode(thread::ExecEnv* ee, const char* path, bool canonicalize) noexcept;
  // The directory node of a host path, made when missing; "$jre" names
  // java.home.
  VirtualNode* mountDir(thread::ExecEnv* ee, const char* path) noexcept;
  VirtualNode* jreRoot(thread::ExecEnv* ee) noexcept { return mountDir(ee, "$jre"); }
  static bool isJreMarker(const char16_t* text) noexcept;
  // The node file at the path when it can be copied to disk, else null.
  NodeFile* findFlushableFile(thread::ExecEnv* ee, const char* path) noexcept;
  // Copies a virtual file that is about to be opened for writing to the real
  // path (or only makes its parent directories); false only when an
  // exception other than an IOException is pending.
  bool flushToDisk(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept;
  VirtualTree* tree() const noexcept { return tree_; }

  constexpr MountTable() noexcept = default;

 private:
  VirtualTree* tree_ = nullptr;
  os::CriticalSection lock_;
};

class VirtualFileSystem final : public FileSystemProvider {
 public:
  // The facade; null before init.
  static VirtualFileSystem* instance() noexcept;
  // Mounts the component file systems and builds the facade over the two
  // providers; false with OutOfMemoryError pending.
  static bool init(thread::ExecEnv* ee) noexcept;

  uint32_t getAttributes(thread::ExecEnv* ee, const char* path) noexcept override;
  int64_t getLastModified(thread::ExecEnv* ee, const char* path) noexcept override;
  // The first provider's file. When none opens it, the first
  // FileNotFoundException (the real file system's) is pending.
  VirtualFile* open(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept override;
  bool prepareOpen(thread::ExecEnv*, const char*, uint32_t) noexcept override { return true; }
  // Real entries first, then the virtual names not already listed.
  bool list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept override;
  int64_t getLength(thread::ExecEnv* ee, const char* path) noexcept override;

  static constexpr int kProviders = 2;
  FileSystemProvider* providers[kProviders] = {};
};

}  // namespace qkrn::filesys::vfs
