// The files of an installation carried as one stream: the contents of the
// non-directory entries back to back, compressed by the package codec.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uninstaller/util/File.h"

namespace uninstaller::kernel {

class Logger;
class OverwritePolicy;

class FilesPackageEntry {
 public:
  // With a source, takes its time, size and mode (102 when it has no time or
  // no size); without one, a directory.
  FilesPackageEntry(const std::wstring& name, const util::File* source, int notLogged);
  // A stored entry without a source.
  FilesPackageEntry(const std::wstring& name, std::uint64_t modificationTime, std::int64_t size,
                    std::uint32_t permissions, int notLogged);
  FilesPackageEntry(const FilesPackageEntry& other);

  const std::wstring& name() const { return name_; }
  std::uint64_t modificationTime() const { return modificationTime_; }
  std::int64_t size() const { return size_; }
  std::uint32_t permissions() const { return permissions_; }
  int notLogged() const { return notLogged_; }
  bool isDirectory() const { return size_ == -1; }
  util::File& source() const;

 private:
  std::wstring name_;
  std::uint64_t modificationTime_ = 0;
  std::int64_t size_ = -1;
  std::uint32_t permissions_ = 0;
  std::unique_ptr<util::File> source_;
  int notLogged_ = 0;
};

// begin(total, direction 0 packing / 1 unpacking), item(size, size, path),
// advance(bytes, 0).
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  virtual void begin(std::uint64_t total, int direction) = 0;
  virtual void item(std::int64_t size, std::int64_t size2, const std::wstring& path) = 0;
  virtual void advance(std::int64_t count, int zero) = 0;
};

class FilesPackage {
 public:
  FilesPackage(std::uint64_t dataOffset, int initialCapacity);

  void add(std::unique_ptr<FilesPackageEntry> entry);
  void addAll(const FilesPackage& other);
  int count() const { return static_cast<int>(entries_.size()); }
  const FilesPackageEntry& at(int index) const;
  std::uint64_t totalSize() const { return totalSize_; }
  std::uint64_t dataOffset() const { return dataOffset_; }
  void setDataOffset(std::uint64_t value) { dataOffset_ = value; }
  void abortPack() { packAborted_ = 1; }
  bool isPackAborted() const { return packAborted_ != 0; }
  void abortUnpack() { unpackAborted_ = 1; }
  bool isUnpackAborted() const { return unpackAborted_ != 0; }

  // Compresses the package data into `out` at its position; 1, or 0 when
  // aborted.
  int pack(util::File& out, ProgressListener* listener);
  // Expands the byte range of `in` into files below `base`; 1 when every file
  // was written, 0 when aborted. Entry names that would leave `base` give 181
  // before anything is written.
  int unpack(util::File& in, std::uint64_t position, std::uint32_t length,
             const util::Directory& base, ProgressListener* listener, OverwritePolicy* policy,
             Logger* logger);

 private:
  std::uint64_t dataOffset_;
  std::uint64_t totalSize_ = 0;
  std::vector<std::unique_ptr<FilesPackageEntry>> entries_;
  std::atomic<int> unpackAborted_{0};
  std::atomic<int> packAborted_{0};
};

// True for a relative name that stays below its base: not empty, not
// absolute, without ".." components.
bool isSafeEntryName(const std::wstring& name);

}  // namespace uninstaller::kernel
