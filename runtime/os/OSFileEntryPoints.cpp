// The file layer's entry points for compiled code and start-up code; each
// only calls the operation it stands for.
#include "runtime/os/OSDirectoryStream.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"

using qkrn::os::OSDirectoryStream;
using qkrn::os::OSFile;

bool OSFile_exists(const char* path) noexcept {
  return OSFile::exists(path);
}

bool OSFile_isDirectory(const char* path) noexcept {
  return OSFile::isDirectory(path);
}

bool OSFile_rename(const char* from, const char* to) noexcept {
  return OSFile::rename(from, to);
}

bool OSFile_remove(const char* path) noexcept {
  return OSFile::remove(path);
}

bool OSFile_makeDirectory(const char* path) noexcept {
  return OSFile::makeDirectory(path);
}

// The third argument of the underlying operation is fixed to null, so callers of this entry point
// cannot supply one.
OSDirectoryStream* OSDirectoryStream_open(OSDirectoryStream* stream, const char* path) noexcept {
  return OSDirectoryStream::open(stream, path, nullptr);
}

void OSFile_initPreCloseFd() noexcept {
  OSFile::initPreCloseFd();
}

// out is dereferenced before the call to bind a reference, so it must point to a live buffer; null
// is not allowed here.
bool OSFile_getAbsolutePath(const char* path, qkrn::util::BStringBuffer* out) noexcept {
  return OSFile::getAbsolutePath(path, *out, nullptr);
}

int64_t OSFile_getLength(const char* path) noexcept {
  return OSFile::getLength(path);
}

uint32_t OSFile_getAttributes(const char* path) noexcept {
  return OSFile::getAttributes(path);
}

int64_t OSFile_getLastModified(const char* path) noexcept {
  return OSFile::getLastModified(path);
}

// Hands back the same pointer and not a copy, so the result is valid only as long as the caller's
// path.
const char* OSFile_identityPath(const char* path) noexcept {
  return path;
}

// The descriptor is not checked: -1 comes back as -1.
int32_t OSFile_identityDescriptor(int32_t fd) noexcept {
  return fd;
}

// Stays 64 bits wide on both sides, so a length of 5000000000 passes unchanged.
int64_t OSFile_identityLength(int64_t length) noexcept {
  return length;
}
