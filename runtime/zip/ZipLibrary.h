// The kernel's binding of the zip library (lib/amd64/libzip.so under
// java.home): loading it, binding its entry points, handing it the callback
// table (files through the virtual file system, recursive locks, the runtime
// allocator), and the archive operations the kernel itself uses.
#pragma once

#include <cstdint>

#include "runtime/zip/ZipApi.h"

namespace qkrn::zip {

class ZipLibrary {
 public:
  // Loads <directory>/libzip.so, binds the eight entry points and
  // initialises the library; any failure is fatal. Once per process.
  static void init(const char* libraryDirectory) noexcept;
  static bool isInitialized() noexcept;
  // The library's handle once init has loaded it (null before): the
  // bootstrap loader's classes link the natives of java.util.zip from it.
  static void* handle() noexcept { return libraryHandle; }

  // The open archive, or null when the file is no readable archive (the
  // library's reason in *message when not null).
  static ZipArchive* open(const char* path, const char** message = nullptr) noexcept;
  static void close(ZipArchive* archive) noexcept;
  // The member of that name, or null; free it with freeEntry.
  static ZipEntry* findEntry(ZipArchive* archive, const char* name) noexcept;
  // Reads the whole member (entry->size bytes); false with the reason in
  // archive->message.
  static bool readEntry(ZipArchive* archive, ZipEntry* entry, void* buffer) noexcept;
  static void freeEntry(ZipArchive* archive, ZipEntry* entry) noexcept;
  static ZipEntry* entryAt(ZipArchive* archive, int32_t index) noexcept;

  // The table handed to the library.
  static const ZipCallbacks& callbacks() noexcept;

  // The library's malloc and realloc add the requested size to the
  // collector's count of native memory held for Java objects; the call whose
  // add takes it across 64 MiB requests one collection (reason 7), GC-safe,
  // once the collector is booted, and not inside one of the library's
  // sections: there the request waits until the thread leaves its last one.
  // Tests put their own request behind the count (null restores the real one).
  using CollectionRequest = void (*)(uint32_t reason) noexcept;
  static void setCollectionRequestForTests(CollectionRequest request) noexcept;

 private:
  static constinit inline void* libraryHandle = nullptr;
};

}  // namespace qkrn::zip
