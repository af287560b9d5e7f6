/*
 * Unpacks the class files and manifest of a zip archive into a directory, with the zip library
 * bound at run time by dlopen and dlsym. The first call to zipLibrary fills a function table and
 * hands the library the file, lock and memory callbacks defined here, which has to happen before
 * an archive is opened. extractJarClasses then walks the entries by index, filters and checks each
 * name, reads the bytes into memory and writes them out. Failures surface as std::runtime_error,
 * and files written before one stay in the directory for the caller to remove.
 */
#include "aot/host/JarClasses.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/zip/ZipApi.h"

namespace qvm::aot {

namespace {

namespace fs = std::filesystem;

// Plain file calls for the zip library; one thread, so sections are no-ops.
int64_t fileOpen(const char* path, int32_t) {
  // The mode argument is ignored: archives are only read here. A failed open is turned into
  // JVM_IO_ERR rather than passed on as the raw -1.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 ? JVM_IO_ERR : fd;
}
int64_t fileOpenWide(const char16_t*, int32_t) {
  return JVM_IO_ERR;
}
int32_t fileClose(int64_t handle) {
  // The result is the reverse of close(2): 1 for success, 0 for failure.
  return ::close(static_cast<int>(handle)) == 0 ? 1 : 0;
}
int64_t fileSeek(int64_t handle, int64_t offset, int32_t origin) {
  // Origin 0 counts from the start, 1 from the current position, and any other value from the end.
  const int whence = origin == 0 ? SEEK_SET : (origin == 1 ? SEEK_CUR : SEEK_END);
  return ::lseek(static_cast<int>(handle), offset, whence);
}
int32_t fileRead(int64_t handle, void* buffer, int32_t length) {
  // A count below length is passed on as it is, and 0 means end of file; there is no loop here to
  // fill the buffer.
  const ssize_t n = ::read(static_cast<int>(handle), buffer, static_cast<size_t>(length));
  return n < 0 ? -1 : static_cast<int32_t>(n);
}
void nativePath(char*) {}
int sectionMark;
void* createSection() {
  // Every section is the same non-null address, which the three calls below ignore.
  return &sectionMark;
}
void enterSection(void*) {}
void exitSection(void*) {}
void destroySection(void*) {}
int64_t openVCF(const VCFData*, int64_t, const char*) {
  return -1;
}
int32_t readVCF(int64_t, int64_t, void*, int32_t) {
  return -1;
}
void closeVCF(int64_t) {}

struct Zip {
  Z2R_initialize_t initialize;
  ZIP_Open_t open;
  ZIP_Close_t close;
  ZIP_ReadEntry_t readEntry;
  ZIP_FreeEntry_t freeEntry;
  ZIP_GetNextEntry_t nextEntry;
};

const Zip& zipLibrary(const std::string& path) {
  // The table is built once per process, so the path of a later call is not looked at. If the
  // initializer throws, the static stays unset and the next call tries again.
  static Zip zip = [&path] {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      throw std::runtime_error("the zip library " + path +
                               " cannot be loaded: " + (why != nullptr ? why : "?"));
    }
    // A missing symbol stops the set-up here, so no null function pointer gets into the table.
    auto bind = [&](const char* name) {
      void* symbol = ::dlsym(handle, name);
      if (symbol == nullptr) throw std::runtime_error("the zip library " + path + " lacks " + name);
      return symbol;
    };
    Zip z;
    z.initialize = reinterpret_cast<Z2R_initialize_t>(bind("z2r_initialize"));
    z.open = reinterpret_cast<ZIP_Open_t>(bind("ZIP_Open"));
    z.close = reinterpret_cast<ZIP_Close_t>(bind("ZIP_Close"));
    z.readEntry = reinterpret_cast<ZIP_ReadEntry_t>(bind("ZIP_ReadEntry"));
    z.freeEntry = reinterpret_cast<ZIP_FreeEntry_t>(bind("ZIP_FreeEntry"));
    z.nextEntry = reinterpret_cast<ZIP_GetNextEntry_t>(bind("ZIP_GetNextEntry"));
    // Static, so that the table stays valid after initialize returns, should the library keep its
    // address.
    static const ZipCallbacks callbacks = {Z2R_INTERFACE_VERSION,
                                           0,
                                           &fileOpen,
                                           &fileOpenWide,
                                           &fileClose,
                                           &fileSeek,
                                           &fileRead,
                                           &nativePath,
                                           &createSection,
                                           &enterSection,
                                           &exitSection,
                                           &destroySection,
                                           &std::malloc,
                                           &std::free,
                                           &std::realloc,
                                           &openVCF,
                                           &readVCF,
                                           &closeVCF};
    if (z.initialize(&callbacks) != 1) {
      throw std::runtime_error("the zip library " + path + " refused its callbacks");
    }
    return z;
  }();
  return zip;
}

// An entry name that stays below the directory: relative, no empty, "." or
// ".." segment.
bool safeName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  // The bound is <= so that a trailing slash yields one last empty segment: for "a/" start becomes
  // 2, equal to the size, and the name is refused. For "a/b" start goes 0, 2, 4 and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

int extractJarClasses(const std::string& zipPath, const std::string& jar, const std::string& dir) {
  const Zip& zip = zipLibrary(zipPath);
  const char* message = nullptr;
  ZipArchive* archive = zip.open(jar.c_str(), &message);
  if (archive == nullptr) {
    throw std::runtime_error(jar + ": not a readable zip archive (" +
                             (message != nullptr ? message : "unknown reason") + ")");
  }
  // Closes the archive on return and on each throw below. It is declared after the open succeeded,
  // so it never holds a null archive.
  struct Closer {
    const Zip& zip;
    ZipArchive* archive;
    ~Closer() { zip.close(archive); }
  } closer{zip, archive};
  int extracted = 0;
  for (int32_t i = 0; i < archive->total; ++i) {
    const char* name = nullptr;
    int64_t size = 0;
    ZipEntry* entry = zip.nextEntry(archive, i, &name, &size);
    if (entry == nullptr) {
      throw std::runtime_error(jar + ": entry " + std::to_string(i) + " cannot be read");
    }
    // Copied because the name is still needed, for the target path and the messages, after the
    // entry is freed.
    const std::string entryName = name != nullptr ? name : "";
    // For "a/B.class", 9 characters, the comparison starts at index 3. A bare ".class" has only 6
    // and is skipped.
    const bool isClass = entryName.size() > 6 &&
                         entryName.compare(entryName.size() - 6, 6, ".class") == 0 &&
                         entryName.back() != '/';
    if (!isClass && entryName != "META-INF/MANIFEST.MF") {
      zip.freeEntry(archive, entry);
      continue;
    }
    // The size is checked before the buffer is allocated, since a negative one would become a huge
    // size_t. Exactly 1 GiB (1073741824 bytes) still passes.
    if (!safeName(entryName) || size < 0 || size > (int64_t{1} << 30)) {
      zip.freeEntry(archive, entry);
      throw std::runtime_error(jar + ": entry " + entryName + " cannot be extracted");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const bool read = zip.readEntry(archive, entry, bytes.data()) != 0;
    // Freed before the result is tested, so the failing path needs no release of its own.
    zip.freeEntry(archive, entry);
    if (!read) {
      throw std::runtime_error(jar + ": entry " + entryName + " cannot be read (" +
                               (archive->message != nullptr ? archive->message : "?") + ")");
    }
    const fs::path target = fs::path(dir) / entryName;
    fs::create_directories(target.parent_path());
    // A name that occurs twice in the archive overwrites the earlier file and is counted twice.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the one test after it covers a failed open, write or
    // flush.
    out.close();
    if (!out) throw std::runtime_error(dir + ": " + entryName + " cannot be written");
    ++extracted;
  }
  return extracted;
}

}  // namespace qvm::aot
