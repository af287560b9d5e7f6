// Directory listing over readdir64; the entry is copied into the record.
#include "runtime/os/OSDirectoryStream.h"

#include <cerrno>
#include <cstring>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::runGCSafe;

namespace {

// The tests run left to right and stop at the terminator, so a short name is not read past its
// end. Names such as ".a" and "..." are ordinary entries.
bool isDotOrDotDot(const char* name) noexcept {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

// After a failure the handle is null, so close may still be called on the record.
OSDirectoryStream* OSDirectoryStream::open(OSDirectoryStream* stream, const char* path,
                                           OSErrorInfo* info) noexcept {
  stream->error = 0;
  stream->errorCode = 0;
  stream->entry.d_name[0] = '\0';
  stream->handle = ::opendir(path);
  if (stream->handle == nullptr) {
    OSErrorInfo::set(info, errno);
    return nullptr;
  }
  return stream;
}

bool OSDirectoryStream::next(OSDirectoryStream* stream) noexcept {
  // A read error is final: next answers false from then on, until open clears the flag.
  if (stream->error != 0) return false;
  for (;;) {
    // readdir64 returns null both at the end and on failure, and leaves errno alone at the end.
    // Only a zero stored before each call tells the two apart.
    errno = 0;
    const struct dirent64* found = ::readdir64(stream->handle);
    if (found == nullptr) {
      if (errno != 0) {
        stream->error = 1;
        stream->errorCode = errno;
      }
      return false;
    }
    if (isDotOrDotDot(found->d_name)) continue;
    stream->entry.d_ino = found->d_ino;
    stream->entry.d_off = found->d_off;
    stream->entry.d_reclen = found->d_reclen;
    stream->entry.d_type = found->d_type;
    // At most 255 bytes are copied, which leaves the last byte of the 256 for the terminator.
    const size_t length = ::strnlen(found->d_name, sizeof stream->entry.d_name - 1);
    std::memcpy(stream->entry.d_name, found->d_name, length);
    stream->entry.d_name[length] = '\0';
    return true;
  }
}

const char* OSDirectoryStream::entryName(const OSDirectoryStream* stream) noexcept {
  return stream->entry.d_name;
}

// Only looks at the flag, so asking again gives the same answer.
bool OSDirectoryStream::takeError(const OSDirectoryStream* stream) noexcept {
  return stream->error != 0;
}

void OSDirectoryStream::close(OSDirectoryStream* stream) noexcept {
  if (stream->handle != nullptr) ::closedir(stream->handle);
  // With the handle cleared, a second close does nothing; next needs an open handle.
  stream->handle = nullptr;
}

OSDirectoryStream* OSDirectoryStream::open_gc_aware(OSDirectoryStream* stream, const char* path,
                                                    OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return open(stream, path, info); });
}

bool OSDirectoryStream::next_gc_aware(OSDirectoryStream* stream) noexcept {
  return runGCSafe([&] { return next(stream); });
}

}  // namespace qkrn::os
