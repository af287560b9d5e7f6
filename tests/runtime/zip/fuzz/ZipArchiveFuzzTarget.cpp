// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the zip stand-in's archive reader, reached through the
// kernel's binding as the boot class path reaches it, over an archive image
// served from memory by a packed channel (so the channel's reads, positions
// and sizes are fuzzed too). The input is the archive. Opening either
// succeeds or fails with a text; every entry of an opened archive is read
// into a buffer with a guard byte after its declared size, and the read
// either succeeds or leaves a text. Anything else (a crash, a write past the
// guard, an out-of-bounds read, a leak) is a finding. With
// QVM_FUZZ_SOUND_INPUTS set (the replay over real jars), every input must
// open and every entry must read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/filesys/vfs/VirtualTree.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/zip/ZipLibrary.h"

namespace {

using qkrn::zip::ZipLibrary;
namespace vfs = qkrn::filesys::vfs;

constexpr const char* kArchivePath = "/qvm-zip-fuzz/archive.zip";

// The archive image, served to every open from memory.
class Image final : public vfs::NodeFile {
 public:
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t getAttributes() const noexcept override { return vfs::ATTR_EXISTS | vfs::ATTR_READABLE; }
  bool isFlushable() const noexcept override { return false; }
  vfs::VirtualFile* open(qkrn::thread::ExecEnv* ee, uint32_t) noexcept override {
    return vfs::MemoryFileChannel::create(ee, data, static_cast<int64_t>(size));
  }
  bool flushToDisk(qkrn::thread::ExecEnv*, const char*) noexcept override { return false; }
  int64_t getLastModified() const noexcept override { return 0; }
  void describe(qkrn::util::BStringBuffer&) const noexcept override {}
  int64_t getLength() const noexcept override { return static_cast<int64_t>(size); }
};

Image& image() {
  static Image* img = [] {
    alignas(16) static unsigned char ee[EXECENV_SIZE + 16];
    if (!vfs::VirtualFileSystem::init(reinterpret_cast<qkrn::thread::ExecEnv*>(ee))) std::abort();
    ZipLibrary::init(QVM_NATIVE_LIBRARY_DIR);
    auto* i = new Image();
    vfs::MountTable::instance(reinterpret_cast<qkrn::thread::ExecEnv*>(ee))
        ->mountDir(reinterpret_cast<qkrn::thread::ExecEnv*>(ee), kArchivePath)
        ->setFile(i);
    return i;
  }();
  return *img;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image& img = image();
  img.data = data;
  img.size = size;
  const char* message = nullptr;
  ZipArchive* archive = ZipLibrary::open(kArchivePath, &message);
  if (archive == nullptr) {
    if (message == nullptr) std::abort();  // a refusal names its reason
    // Replays of sound archives ask that they open.
    if (std::getenv("QVM_FUZZ_SOUND_INPUTS") != nullptr) std::abort();
    return 0;
  }
  for (int32_t i = 0; i < archive->total; ++i) {
    ZipEntry* entry = ZipLibrary::entryAt(archive, i);
    if (entry == nullptr) std::abort();
    if (entry->size >= 0 && entry->size <= (1 << 20)) {
      std::string buffer(static_cast<size_t>(entry->size) + 1, '\x5a');
      if (!ZipLibrary::readEntry(archive, entry, buffer.data()) &&
          (archive->message == nullptr || std::getenv("QVM_FUZZ_SOUND_INPUTS") != nullptr)) {
        std::abort();  // a failed read names its reason
      }
      if (buffer.back() != '\x5a') std::abort();  // written past the declared size
    }
    ZipLibrary::freeEntry(archive, entry);
  }
  ZipLibrary::close(archive);
  return 0;
}
