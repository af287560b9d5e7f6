/*
 * Packs a list of files into one compressed stream and expands such a stream back into files. The
 * stream holds no file boundaries: both directions walk the entries in order and use the recorded
 * sizes to tell where one file ends and the next begins, so order and sizes must match the data
 * exactly. pack pulls bytes through FPInputStream, while unpack pushes decompressed bytes into
 * FPOutputStream, which first drops the bytes before the package's data offset. Abort flags are
 * polled around each transfer and between files, and surface as a return value of 0.
 */
#include "uninstaller/kernel/FilesPackage.h"

#include "uninstaller/kernel/Logger.h"
#include "uninstaller/kernel/OverwritePolicy.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/Streams.h"

namespace uninstaller::kernel {

using util::FatalError;

FilesPackageEntry::FilesPackageEntry(const std::wstring& name, const util::File* source,
                                     int notLogged)
    : name_(name), notLogged_(notLogged) {
  // Without a source, size_ keeps its initial -1, which is what makes the entry a directory.
  if (source == nullptr) return;
  source_ = std::make_unique<util::File>(source->path());
  modificationTime_ = static_cast<std::uint64_t>(source_->modificationTime());
  size_ = source_->size();
  permissions_ = source_->mode();
  // A negative size must not get through, since -1 would turn an unreadable file into a directory
  // entry.
  if (modificationTime_ == 0 || size_ < 0)
    throw FatalError(util::kMsgCannotReadFile, source_->path().c_str());
}

// Such an entry can be unpacked, but packing it raises an assertion in source() unless it is a
// directory or empty, as those are passed over before the source is asked for.
FilesPackageEntry::FilesPackageEntry(const std::wstring& name, std::uint64_t modificationTime,
                                     std::int64_t size, std::uint32_t permissions, int notLogged)
    : name_(name),
      modificationTime_(modificationTime),
      size_(size),
      permissions_(permissions),
      notLogged_(notLogged) {}

// The source is held by a unique_ptr, so the copy gets a File object of its own for the same path
// and shares no open handle with the original.
FilesPackageEntry::FilesPackageEntry(const FilesPackageEntry& other)
    : name_(other.name_),
      modificationTime_(other.modificationTime_),
      size_(other.size_),
      permissions_(other.permissions_),
      source_(other.source_ ? std::make_unique<util::File>(other.source_->path()) : nullptr),
      notLogged_(other.notLogged_) {}

util::File& FilesPackageEntry::source() const {
  if (!source_) UNINSTALLER_FAIL();
  return *source_;
}

FilesPackage::FilesPackage(std::uint64_t dataOffset, int initialCapacity)
    : dataOffset_(dataOffset) {
  if (initialCapacity > 0) entries_.reserve(static_cast<std::size_t>(initialCapacity));
}

void FilesPackage::add(std::unique_ptr<FilesPackageEntry> entry) {
  // A directory's size of -1 must stay out of the sum: sizes 10, -1 and 5 give 15, where adding
  // all three would give 14.
  if (!entry->isDirectory()) totalSize_ += static_cast<std::uint64_t>(entry->size());
  entries_.push_back(std::move(entry));
}

// Entries are copied, so both packages own theirs. `other` must be a different package, because
// add grows the vector that would be walked here.
void FilesPackage::addAll(const FilesPackage& other) {
  for (const auto& entry : other.entries_) add(std::make_unique<FilesPackageEntry>(*entry));
}

const FilesPackageEntry& FilesPackage::at(int index) const {
  if (index < 0 || index >= count()) UNINSTALLER_FAIL();
  return *entries_[static_cast<std::size_t>(index)];
}

bool isSafeEntryName(const std::wstring& name) {
  return !name.empty() && name[0] != L'/' && !util::hasDotDotComponent(name);
}

namespace {

// The package data as one stream, read from the entries' source files.
class FPInputStream : public util::InputStream {
 public:
  FPInputStream(FilesPackage& package, std::atomic<int>& aborted, ProgressListener* listener)
      : package_(package), aborted_(aborted), listener_(listener) {}

  void begin() override {
    left_ = static_cast<std::int64_t>(package_.totalSize());
    if (listener_ != nullptr) listener_->begin(package_.totalSize(), 0);
    index_ = -1;
    nextFile();
  }

  int read(void* buffer, int count) override {
    // No current file means all data has been delivered, and 0 tells the reader so.
    if (current_ == nullptr) return 0;
    // A read stops at the end of the current file. With files of 10 and 5 bytes and a count of 8,
    // full reads return 8, 2, 5 and then 0. Bytes a file has gained since its entry was made are
    // not read.
    std::int64_t want = count < fileLeft_ ? count : fileLeft_;
    checkAborted();
    long got = current_->read(buffer, static_cast<std::size_t>(want));
    if (got < 0) throw FatalError(util::kMsgCannotReadFile, current_->path().c_str());
    fileLeft_ -= got;
    left_ -= got;
    if (listener_ != nullptr) listener_->advance(got, 0);
    // Checked again because the abort may have been requested while the read or the listener was
    // running.
    checkAborted();
    if (fileLeft_ == 0) {
      current_->close();
      nextFile();
    } else if (got == 0) {
      // The file is shorter than when its entry was made.
      throw FatalError(util::kMsgCannotReadFile, current_->path().c_str());
    }
    return static_cast<int>(got);
  }

  std::int64_t remaining() override { return left_; }

 private:
  void checkAborted() {
    // Needs an open current_; read calls this only after its null check and before nextFile
    // replaces the file.
    if (aborted_ != 0) {
      current_->close();
      throw util::OperationAbortedException(L"abort pack operation");
    }
  }

  void nextFile() {
    current_ = nullptr;
    while (++index_ < package_.count()) {
      const FilesPackageEntry& entry = package_.at(index_);
      // Directories and empty files add no bytes to the stream, and fileLeft_ must be above zero
      // for read to make progress.
      if (entry.isDirectory() || entry.size() == 0) continue;
      current_ = std::make_unique<util::File>(entry.source().path());
      fileLeft_ = entry.size();
      if (current_->open(util::kOpenRead) != 0)
        throw FatalError(util::kMsgCannotReadFile, current_->path().c_str());
      if (listener_ != nullptr) listener_->item(entry.size(), entry.size(), current_->path());
      return;
    }
  }

  FilesPackage& package_;
  std::atomic<int>& aborted_;
  ProgressListener* listener_;
  std::unique_ptr<util::File> current_;
  std::int64_t left_ = 0;
  std::int64_t fileLeft_ = 0;
  int index_ = -1;
};

// Writes the package data into files below a base directory.
class FPOutputStream : public util::OutputStream {
 public:
  FPOutputStream(const FilesPackage& package, std::atomic<int>& aborted,
                 const util::Directory& base, ProgressListener* listener, OverwritePolicy* policy,
                 Logger* logger)
      : package_(package),
        aborted_(aborted),
        base_(base),
        listener_(listener),
        policy_(policy),
        logger_(logger) {}

  void begin() override {
    if (listener_ != nullptr) listener_->begin(package_.totalSize(), 1);
    index_ = -1;
    // Must be set before openNext, which may add the sizes of files that are to be kept.
    skip_ = package_.dataOffset();
    openNext();
  }

  void write(const void* buffer, int count) override {
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t n = count;
    while (n > 0) {
      // With 100 bytes to skip and blocks of 64, the first block is dropped whole and leaves 36;
      // the second loses its first 36 bytes and the other 28 go to the file.
      if (skip_ > 0) {
        if (skip_ >= static_cast<std::uint64_t>(n)) {
          skip_ -= static_cast<std::uint64_t>(n);
          return;
        }
        bytes += skip_;
        n -= static_cast<std::int64_t>(skip_);
        skip_ = 0;
      }
      // Bytes beyond the last file may belong to another package in the same stream. The exception
      // stops the decompressor early, and unpack turns it into success.
      if (current_ == nullptr) throw util::OperationFinishedSuccessfullyException();
      std::int64_t take = n < fileLeft_ ? n : fileLeft_;
      checkAborted();
      if (current_->write(bytes, static_cast<std::size_t>(take)) != 0) {
        current_->close();
        throw FatalError(util::kMsgCannotWriteFile, current_->path().c_str());
      }
      checkAborted();
      fileLeft_ -= take;
      bytes += take;
      n -= take;
      if (listener_ != nullptr) listener_->advance(take, 0);
      if (fileLeft_ == 0) {
        finish();
        openNext();
      }
    }
  }

  // A file cut off midway leaves current_ set, and a stream never begun leaves index_ at -1, so
  // neither counts as complete.
  bool complete() const { return current_ == nullptr && index_ >= package_.count(); }

 private:
  void checkAborted() {
    if (aborted_ != 0) {
      // Between files there is no current file, hence the null check.
      if (current_ != nullptr) current_->close();
      throw util::OperationAbortedException(L"abort unpack operation");
    }
  }

  util::DirectoryCreationListener* listenerFor(int notLogged) {
    if (logger_ == nullptr || notLogged != 0) return nullptr;
    return &logger_->dirListener();
  }

  // Loops over entries that need no data, such as directories, kept files and empty files, and
  // returns once a file awaits bytes or the entries run out.
  void openNext() {
    for (;;) {
      checkAborted();
      current_ = nullptr;
      if (++index_ >= package_.count()) return;
      entry_ = &package_.at(index_);
      if (entry_->isDirectory()) {
        util::Directory directory(base_, entry_->name());
        if (directory.create(listenerFor(entry_->notLogged())) != 0)
          throw FatalError(util::kMsgCannotWriteFile, directory.path().c_str());
        continue;
      }
      auto file = std::make_unique<util::File>(base_, entry_->name());
      fileLeft_ = entry_->size();
      if (listener_ != nullptr) listener_->item(entry_->size(), entry_->size(), file->path());
      // Without a policy an existing file is overwritten; a decision of 0 keeps it.
      if (file->exists() && policy_ != nullptr &&
          policy_->decide(*file, entry_->modificationTime(), entry_->size()) == 0) {
        // A kept file still counts as progress, and its bytes are still in the stream, so write
        // has to drop them before the next file starts.
        if (listener_ != nullptr) listener_->advance(entry_->size(), 0);
        skip_ += static_cast<std::uint64_t>(entry_->size());
        continue;
      }
      std::optional<util::Directory> parent = file->parent();
      // Missing parents are reported to the logger even when the entry itself is marked as not
      // logged.
      if (parent && !parent->exists())
        parent->create(logger_ != nullptr ? &logger_->dirListener() : nullptr);
      if (file->open(util::kOpenWrite) != 0)
        throw FatalError(util::kMsgCannotWriteFile, file->path().c_str());
      if (logger_ != nullptr && entry_->notLogged() == 0) logger_->addFile(*file);
      current_ = std::move(file);
      // No write call will ever finish an empty file, so it is completed at once.
      if (entry_->size() == 0) {
        finish();
        continue;
      }
      return;
    }
  }

  void finish() {
    util::File& file = *current_;
    // Closing comes first so that no later write through this handle can change the modification
    // time set next.
    if (file.close() != 0 ||
        file.setModificationTime(static_cast<std::int64_t>(entry_->modificationTime())) != 0 ||
        file.setExecutable(entry_->permissions()) != 0)
      throw FatalError(util::kMsgCannotWriteFile, file.path().c_str());
    current_ = nullptr;
  }

  const FilesPackage& package_;
  std::atomic<int>& aborted_;
  const util::Directory& base_;
  ProgressListener* listener_;
  OverwritePolicy* policy_;
  Logger* logger_;
  std::unique_ptr<util::File> current_;
  const FilesPackageEntry* entry_ = nullptr;
  std::uint64_t skip_ = 0;
  std::int64_t fileLeft_ = 0;
  int index_ = -1;
};

}  // namespace

// On abort the output is left as it stands, with whatever was already compressed into it.
int FilesPackage::pack(util::File& out, ProgressListener* listener) {
  std::unique_ptr<util::Compressor> compressor = util::createCompressor();
  FPInputStream input(*this, packAborted_, listener);
  util::FileOutputStream output(out);
  try {
    compressor->compress(input, output);
  } catch (const util::OperationAbortedException&) {
    return 0;
  }
  return 1;
}

int FilesPackage::unpack(util::File& in, std::uint64_t position, std::uint32_t length,
                         const util::Directory& base, ProgressListener* listener,
                         OverwritePolicy* policy, Logger* logger) {
  unpackAborted_ = 0;
  // All names are checked before the first file is created, so a bad name late in the list leaves
  // nothing half unpacked.
  for (const auto& entry : entries_)
    if (!isSafeEntryName(entry->name())) throw FatalError(util::kMsgCorruptedPackage);
  std::unique_ptr<util::Decompressor> decompressor = util::createDecompressor();
  util::FileInputStream input(in, position, length);
  FPOutputStream output(*this, unpackAborted_, base, listener, policy, logger);
  try {
    decompressor->decompress(input, output);
  } catch (const util::OperationFinishedSuccessfullyException&) {
    return 1;
  } catch (const util::OperationAbortedException&) {
    return 0;
  }
  // The data ended before every file was complete.
  if (!output.complete()) throw FatalError(util::kMsgCannotReadFile, in.path().c_str());
  return 1;
}

}  // namespace uninstaller::kernel
