// The contract between the kernel and the zip library ("zip", libzip.so):
// the callback table the kernel hands the library once through
// z2r_initialize, the records the library answers, and the signatures of its
// entry points. The library opens files, takes locks and allocates memory
// only through the callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The version of the callback table this header describes.
inline constexpr uint32_t Z2R_INTERFACE_VERSION = 7;
// The failure value of the file callbacks.
inline constexpr int64_t JVM_IO_ERR = -1;
// Open-mode bits the library passes to fileOpen (the kernel's own bits: read,
// delete when closed, close on exec).
inline constexpr int32_t VEX_O_RDONLY = 0x1;
inline constexpr int32_t VEX_O_TEMPORARY = 0x10;
inline constexpr int32_t VEX_O_CLOEXEC = 0x80;

// The stub a packed jar holds in place of a class file.
struct VCFData {
  uint32_t magic;
  uint32_t length;
  uint32_t classId;
  uint32_t nameHash;
};
static_assert(sizeof(VCFData) == 16 && alignof(VCFData) == 4);

struct ZipCallbacks {
  uint32_t version;
  uint32_t padding;
  int64_t (*fileOpen)(const char* path, int32_t mode);
  int64_t (*fileOpenWide)(const char16_t* path, int32_t mode);
  int32_t (*fileClose)(int64_t handle);  // 1 on success
  int64_t (*fileSeek)(int64_t handle, int64_t offset, int32_t origin);
  int32_t (*fileRead)(int64_t handle, void* buffer, int32_t length);  // 0 at the end
  void (*nativePath)(char* path);
  void* (*createSection)();
  void (*enterSection)(void* section);
  void (*exitSection)(void* section);
  void (*destroySection)(void* section);
  void* (*malloc)(size_t size);
  void (*free)(void* block);
  void* (*realloc)(void* block, size_t size);
  int64_t (*openVCF)(const VCFData* data, int64_t archiveHandle, const char* entryName);
  int32_t (*readVCF)(int64_t handle, int64_t position, void* buffer, int32_t length);
  void (*closeVCF)(int64_t handle);
};
static_assert(sizeof(ZipCallbacks) == 136 && alignof(ZipCallbacks) == 8);
static_assert(offsetof(ZipCallbacks, fileOpen) == 8 && offsetof(ZipCallbacks, closeVCF) == 128);

// An open archive: the fields callers may read.
struct ZipArchive {
  const char* name;     // the path it was opened with
  int32_t total;        // entries in the central directory
  const char* message;  // why the last read failed, or null
};

// An entry of an open archive, from its central-directory record.
struct ZipEntry {
  const char* name;  // NUL-terminated
  int64_t size;      // uncompressed bytes
  int64_t csize;     // stored bytes
  uint32_t crc;
  uint16_t method;  // 0 stored, 8 deflated
  uint16_t flag;
  int64_t localOffset;  // of the local header
};

// Entry points, bound by name.
using Z2R_initialize_t = int32_t (*)(const ZipCallbacks* callbacks);
// The archive, or null with a static text in *message (when not null).
using ZIP_Open_t = ZipArchive* (*)(const char* path, const char** message);
using ZIP_Close_t = void (*)(ZipArchive* archive);
// The entry of that name, or null; *size gets its uncompressed size and
// *nameLength the length of its name.
using ZIP_FindEntry_t = ZipEntry* (*)(ZipArchive* archive, const char* name, int64_t* size,
                                      int32_t* nameLength);
// Reads the whole entry (size bytes) into buffer; false with the reason in
// archive->message.
using ZIP_ReadEntry_t = int32_t (*)(ZipArchive* archive, ZipEntry* entry, void* buffer);
using ZIP_FreeEntry_t = void (*)(ZipArchive* archive, ZipEntry* entry);
// The entry at that index of the central directory, or null; its name and
// size through the out arguments.
using ZIP_GetNextEntry_t = ZipEntry* (*)(ZipArchive* archive, int32_t index, const char** name,
                                         int64_t* size);
using ZIP_Adler32_t = uint32_t (*)(uint32_t adler, const void* bytes, int32_t length);

}  // extern "C"
