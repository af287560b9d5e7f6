// Directory listing: a record that the caller owns, filled by open and
// advanced by next, which skips "." and "..".
#pragma once

#include <dirent.h>

#include <cstdint>

namespace qkrn::os {

struct OSErrorInfo;

struct OSDirectoryStream {
  DIR* handle;
  // The current entry: the header fields and the 256-byte name, copied out of
  // the C library's storage so that the name stays valid until the next call.
  struct dirent64 entry;
  uint8_t error;
  int32_t errorCode;

  // Clears the error flag and opens path; the record, or null with the error
  // number in info.
  static OSDirectoryStream* open(OSDirectoryStream* stream, const char* path,
                                 OSErrorInfo* info) noexcept;
  static OSDirectoryStream* open_gc_aware(OSDirectoryStream* stream, const char* path,
                                          OSErrorInfo* info) noexcept;
  // True with the next entry's name in entryName; false at the end or when a
  // read failed (then takeError answers true).
  static bool next(OSDirectoryStream* stream) noexcept;
  static bool next_gc_aware(OSDirectoryStream* stream) noexcept;
  static const char* entryName(const OSDirectoryStream* stream) noexcept;
  static bool takeError(const OSDirectoryStream* stream) noexcept;
  static void close(OSDirectoryStream* stream) noexcept;
};

}  // namespace qkrn::os
