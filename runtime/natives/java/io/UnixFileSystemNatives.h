// The natives of java.io.UnixFileSystem, which java.io.File asks for every
// query and change of the file system. Queries that only read (attributes,
// access, length, time, listing, canonical form) go through the virtual file
// system, so files packed into a component look like ordinary files; changes
// (delete, rename, create, permissions, times, space) go to the operating
// system directly. Every C-library call runs GC-safe.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::io {

struct UnixFileSystemNatives {
  // The class library's attribute, access and space constants.
  static constexpr int32_t BA_EXISTS = 0x01;
  static constexpr int32_t BA_REGULAR = 0x02;
  static constexpr int32_t BA_DIRECTORY = 0x04;
  static constexpr int32_t BA_HIDDEN = 0x08;
  static constexpr int32_t ACCESS_EXECUTE = 1;
  static constexpr int32_t ACCESS_WRITE = 2;
  static constexpr int32_t ACCESS_READ = 4;
  static constexpr int32_t SPACE_TOTAL = 0;
  static constexpr int32_t SPACE_FREE = 1;
  static constexpr int32_t SPACE_USABLE = 2;

  // The class constants of a virtual-file-system attribute word.
  static int32_t booleanAttributesOf(uint32_t vfsAttributes) noexcept;
  // The mode bits one setPermission call changes; an unsupported access kind
  // is fatal.
  static uint32_t permissionBits(int32_t access, bool ownerOnly) noexcept;

  static int32_t getBooleanAttributes0(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  static bool checkAccess(thread::ExecEnv* env, uint64_t self, uint64_t file,
                          int32_t access) noexcept;
  static int64_t getLastModifiedTime(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  static int64_t getLength(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  // A new String[] of the directory's names (unsorted, as the providers
  // give them), or null when the path is not a listable directory.
  static uint64_t list(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  // IOException with the OS text when the existing prefix cannot be
  // canonicalized.
  static uint64_t canonicalize0(thread::ExecEnv* env, uint64_t self, uint64_t path) noexcept;
  static bool delete0(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  static bool rename0(thread::ExecEnv* env, uint64_t self, uint64_t from, uint64_t to) noexcept;
  static bool setLastModifiedTime(thread::ExecEnv* env, uint64_t self, uint64_t file,
                                  int64_t time) noexcept;
  static bool setPermission(thread::ExecEnv* env, uint64_t self, uint64_t file, int32_t access,
                            bool enable, bool ownerOnly) noexcept;
  static bool setReadOnly(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  // mkdir with mode 0777; on failure, parent directories the virtual file
  // system knows are made on disk and mkdir is tried once more.
  static bool createDirectory(thread::ExecEnv* env, uint64_t self, uint64_t file) noexcept;
  // False when the file exists (and for "/"); IOException with the OS text
  // for any other failure, a failing close included.
  static bool createFileExclusively(thread::ExecEnv* env, uint64_t self, uint64_t path) noexcept;
  static bool createFileExclusivelyRestrictive(thread::ExecEnv* env, uint64_t self, uint64_t path,
                                               bool restrictive) noexcept;
  static int64_t getSpace(thread::ExecEnv* env, uint64_t self, uint64_t file, int32_t t) noexcept;
  static void initIDs(thread::ExecEnv* env) noexcept;
};

// The I/O trace of the listing and canonicalizing natives, printed on
// standard output while the property vex.io.trace is on.
struct IOTrace {
  // [I/O TRACE] canonicalize("<path>") = "<result>"
  static void canonicalize(const char* path, const char* result) noexcept;
  // [I/O TRACE] FileSystem.list()("<path>") = "<text>"
  static void list(const char* path, const char* text) noexcept;
  static bool enabled() noexcept;
};

}  // namespace qkrn::natives::io
