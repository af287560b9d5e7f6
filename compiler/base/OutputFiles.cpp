/*
 * Writes output files through POSIX calls and turns failures into a stored error text.
 * OutputFiles::open yields an OutputFile or nothing; its write and close pass the handle to
 * FileIOImpl and record an error when that reports failure. The text sits in one process-wide
 * slot, so a later failure replaces an earlier one.
 */
#include "compiler/base/OutputFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::u {

namespace {

// The last error text, and whether one was set ("none at start").
struct LastError {
  std::string text;
  bool set = false;
};

LastError& lastErrorText() {
  static LastError last;
  return last;
}

// Borrows the bytes without copying. Generation 0 skips the liveness check, so the name is usable
// only while the text stays unchanged in memory.
fe::Name viewOf(std::string_view text) {
  return fe::Name::over(reinterpret_cast<const uint8_t*>(text.data()),
                        static_cast<int32_t>(text.size()), 0);
}

void recordError(std::string_view format, std::string_view file) {
  FormatArg arg(viewOf(file));
  OutputFiles::setLastError(ErrorUtil::formatToString(format, std::span<const FormatArg>(&arg, 1)));
}

}  // namespace

int32_t FileIOImpl::openFileOutputStream(const fe::Name& name) {
  std::string path = name.str();
  // A path with an inner 0 byte is refused, since c_str() would end there and name a different
  // file.
  if (path.find('\0') != std::string::npos) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Loops because the system may take fewer bytes than asked: if 100 are wanted and 60 are taken,
// the next call offers the remaining 40. An interrupted call is repeated; any other error returns
// false, with the earlier bytes already written.
bool FileIOImpl::write(int32_t handle, const uint8_t* bytes, int32_t offset, int32_t count) {
  const uint8_t* p = bytes + offset;
  size_t left = static_cast<size_t>(count);
  while (left > 0) {
    ssize_t n = ::write(handle, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool FileIOImpl::close(int32_t handle) {
  return ::close(handle) == 0;
}

std::optional<OutputFile> OutputFiles::open(const fe::Name& name) {
  int32_t handle = FileIOImpl::openFileOutputStream(name);
  if (handle == -1) {
    recordError("Unable to open file \"%S\"", name.view());
    return std::nullopt;
  }
  return OutputFile(handle, name.view());
}

void OutputFile::write(std::span<const uint8_t> bytes, int32_t offset, int32_t count) {
  Assert::check(handle_ != -1, "src/u/OutputFiles", 80);
  if (offset < 0 || count < 0 ||
      static_cast<size_t>(offset) + static_cast<size_t>(count) > bytes.size()) {
    Traps::indexOutOfBounds(static_cast<int64_t>(offset) + count,
                            static_cast<int64_t>(bytes.size()));
  }
  if (FileIOImpl::write(handle_, bytes.data(), offset, count)) {
    // Counts only complete writes; after a failure the count stays as it was, even if some bytes
    // reached the file.
    bytesWritten_ += count;
  } else {
    recordError(OutputFiles::writeErrorFormat(), name_);
  }
}

void OutputFile::close() {
  Assert::check(handle_ != -1, "src/u/OutputFiles", 95);
  if (!FileIOImpl::close(handle_)) recordError(OutputFiles::writeErrorFormat(), name_);
  // Cleared even when closing failed, so a further write or close fails its handle check.
  handle_ = -1;
}

fe::Name OutputFiles::lastError() {
  const LastError& last = lastErrorText();
  return last.set ? viewOf(last.text) : fe::Name();
}

void OutputFiles::setLastError(std::string_view text) {
  // The text may be a view of the current one.
  std::string copy(text);
  LastError& last = lastErrorText();
  last.text = std::move(copy);
  last.set = true;
}

}  // namespace qjit::u
