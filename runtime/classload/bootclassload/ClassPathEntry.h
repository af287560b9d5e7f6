// The elements of the boot class path. Each answers, for a class name in
// dotted binary form, the bytes of that class's class file or nothing. An
// element starts as an UnknownClassPathEntry that knows only its path; the
// first search that reaches it resolves it into a directory, a zip archive,
// a packed archive or a missing entry by what the path is on the real disk.
#pragma once

#include <cstdint>

#include "runtime/filesys/FSUtils.h"
#include "runtime/zip/ZipApi.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::classload::bootclassload {

class ClassPathEntry {
 public:
  // The path as written in the boot class path; the entry owns it.
  const char* getName() const noexcept { return name_; }

  // The concrete entry (this one unless needsResolve), or null with
  // OutOfMemoryError pending.
  virtual ClassPathEntry* resolve(thread::ExecEnv* ee) noexcept;
  virtual void close() noexcept {}
  virtual bool needsResolve() const noexcept { return false; }
  // True with the class file's bytes in out; false when this entry has no
  // such class (or with an exception pending when reading failed badly).
  virtual bool loadClassBytes(thread::ExecEnv* ee, const char* className,
                              filesys::FileBytes& out) noexcept = 0;
  // The archive a class came from (zip entries), or null.
  virtual const char* getSourcePath() const noexcept { return nullptr; }

  // Entries live on the runtime allocator. release frees the entry and, when
  // ownName, its name.
  static void release(ClassPathEntry* entry, bool ownName) noexcept;

  // Whether classes from this entry are the runtime's own: the entry came
  // from the boot class-path value and lies under java.home.
  bool isTrusted() const noexcept { return trusted_; }
  void setTrusted(bool trusted) noexcept { trusted_ = trusted; }

  explicit ClassPathEntry(char* name) noexcept : name_(name) {}

 protected:
  virtual ~ClassPathEntry() = default;
  // The member name of a class: dots to slashes, then ".class".
  static void memberName(const char* className, util::BStringBuffer& out) noexcept;

  char* name_;
  bool trusted_ = false;
};

class UnknownClassPathEntry final : public ClassPathEntry {
 public:
  using ClassPathEntry::ClassPathEntry;
  ClassPathEntry* resolve(thread::ExecEnv* ee) noexcept override;
  bool needsResolve() const noexcept override { return true; }
  // Never reached: entries are resolved before they are read (fatal).
  bool loadClassBytes(thread::ExecEnv* ee, const char* className,
                      filesys::FileBytes& out) noexcept override;
};

class ZipClassPathEntry : public ClassPathEntry {
 public:
  // Opens the archive (loading the zip library first when needed).
  explicit ZipClassPathEntry(char* name) noexcept;
  // Entries are freed only when the list starts over (tests); the archive
  // goes with them.
  ~ZipClassPathEntry() override { closeArchive(); }
  bool isOpen() const noexcept { return archive_ != nullptr; }
  // Why the archive did not open (a static text), or null.
  const char* openFailure() const noexcept { return openFailure_; }
  void closeArchive() noexcept;
  bool loadClassBytes(thread::ExecEnv* ee, const char* className,
                      filesys::FileBytes& out) noexcept override;
  const char* getSourcePath() const noexcept override { return name_; }

 private:
  ZipArchive* archive_;
  const char* openFailure_ = nullptr;
};

class DirectoryClassPathEntry final : public ClassPathEntry {
 public:
  using ClassPathEntry::ClassPathEntry;
  bool loadClassBytes(thread::ExecEnv* ee, const char* className,
                      filesys::FileBytes& out) noexcept override;
};

class MissingClassPathEntry final : public ClassPathEntry {
 public:
  using ClassPathEntry::ClassPathEntry;
  bool loadClassBytes(thread::ExecEnv*, const char*, filesys::FileBytes&) noexcept override {
    return false;
  }
};

// A jar shipped packed: an index of its classes and the packed jar beside
// its path.
//
// Temporary: packed boot class-path entries are not built yet, so open
// answers false and the path becomes a missing entry.
class PackedClassPathEntry final : public ClassPathEntry {
 public:
  using ClassPathEntry::ClassPathEntry;
  bool open() noexcept { return false; }
  bool loadClassBytes(thread::ExecEnv*, const char*, filesys::FileBytes&) noexcept override {
    return false;
  }
};

}  // namespace qkrn::classload::bootclassload
