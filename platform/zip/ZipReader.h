// The zip library's own view of its archives, shared by the entry points the
// kernel binds (ZipLibrary.cpp) and the JNI natives of java.util.zip
// (ZipFileNatives.cpp, ZlibNatives.cpp). Nothing here leaves the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/zip/ZipApi.h"

#define ZIP_EXPORT extern "C" __attribute__((visibility("default")))

namespace zipreader {

// An entry handed out by the library: the shared record first, then where it
// came from.
struct EntryRecord {
  ZipEntry pub;
  ZipArchive* archive;
  int32_t index;       // in the central directory
  int64_t dataOffset;  // of the member's data, -1 until the local header is read
};

inline EntryRecord* recordOf(ZipEntry* entry) {
  return reinterpret_cast<EntryRecord*>(entry);
}

// The callbacks the kernel handed over (valid once initialised).
const ZipCallbacks& callbacks();
// Allocation through the callbacks (counted by the kernel); release takes null.
void* allocate(size_t size);
void release(void* block);

// The entry's central-directory record: name at 46, then extra and comment
// (lengths at 28, 30, 32), times at 12 (DOS time and date).
const uint8_t* centralRecord(const ZipEntry* entry);
// The archive's comment and its length (null and 0 when it has none).
const uint8_t* archiveComment(ZipArchive* archive, int32_t* length);
// The member named by `length` bytes, or null.
ZipEntry* findEntry(ZipArchive* archive, const char* name, size_t length);
// Reads up to `length` stored bytes of the member from `position` (counted
// from the start of its data, at most its compressed size); the count, 0 at
// the end, -1 with the reason in archive->message.
int32_t readStored(ZipArchive* archive, ZipEntry* entry, int64_t position, void* buffer,
                   int32_t length);
// Whether the first member's local header starts the file.
bool startsWithLocalHeader(ZipArchive* archive);

}  // namespace zipreader

// The entry points the kernel binds, called by the natives too.
extern "C" {
ZipArchive* ZIP_Open(const char* path, const char** message);
void ZIP_Close(ZipArchive* archive);
void ZIP_FreeEntry(ZipArchive* archive, ZipEntry* entry);
ZipEntry* ZIP_GetNextEntry(ZipArchive* archive, int32_t index, const char** name, int64_t* size);
}
