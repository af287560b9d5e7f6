// Loading and binding the zip library, and the callbacks through which it
// reads files, locks and allocates.
#include "runtime/zip/ZipLibrary.h"

#include <dlfcn.h>

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSStringConversion.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::zip {

using errorhandling::report::FatalErrors;
using excepts::StandardExceptions;
using filesys::vfs::VirtualFile;
using filesys::vfs::VirtualFileSystem;
using memory::gc::sections::GCSafe;
using memory::gc::sections::runGCSafe;
using memory::rtalloc::RuntimeAllocator;

namespace {

// Loads the zip library, binds its entry points by name and hands it the callback table through
// which it opens files, locks and allocates. ZipLibrary::init has to succeed before the wrappers
// at the end are used, because they call through the slots bound there. A wrapper enters the
// library inside runGCSafe; the library comes back through the table, where runCallback turns
// exceptions of the file operations into failure values. The allocation callbacks also count
// native growth and may ask for a collection, which is put off while the thread holds one of the
// library's sections.
struct Entries {
  Z2R_initialize_t initialize;
  ZIP_Open_t open;
  ZIP_Close_t close;
  ZIP_FindEntry_t findEntry;
  ZIP_ReadEntry_t readEntry;
  ZIP_FreeEntry_t freeEntry;
  ZIP_GetNextEntry_t getNextEntry;
  ZIP_Adler32_t adler32;
};

// All slots are null until init binds them.
constinit Entries entries = {};
constinit bool initialized = false;

// Runs a callback body with the calling thread's record; an exception the
// body raises is dropped and the callback answers failure. An exception that
// was pending before stays pending.
template <typename T, typename Body>
T runCallback(T failure, Body body) noexcept {
  // A thread without a record (a native thread, or a test) runs the body on
  // a scratch record, which only carries the pending exception.
  alignas(16) uint8_t scratchRecord[EXECENV_SIZE + 16] = {};
  thread::ExecEnv* ee = GCSafe::currentExecEnv();
  if (ee == nullptr) ee = reinterpret_cast<thread::ExecEnv*>(scratchRecord);
  // The earlier exception is set aside and cleared first, so that the check after the body sees
  // only what the body itself raised.
  const uint64_t before = StandardExceptions::pending(ee);
  StandardExceptions::clearPending(ee);
  T answer = body(ee);
  // An exception overrides whatever the body returned, even a value that looks valid.
  if (StandardExceptions::pending(ee) != 0) answer = failure;
  if (before != 0) {
    StandardExceptions::raise(ee, before, StandardExceptions::lastMessage);
  } else {
    StandardExceptions::clearPending(ee);
  }
  return answer;
}

// A handle is the VirtualFile pointer carried as an integer. JVM_IO_ERR is no pointer, so the
// callbacks filter it out before they come here.
VirtualFile* fileOf(int64_t handle) {
  return reinterpret_cast<VirtualFile*>(handle);
}

int64_t openFile(thread::ExecEnv* ee, const char* path, int32_t mode) noexcept {
  VirtualFileSystem* vfs = VirtualFileSystem::instance();
  VirtualFile* file = nullptr;
  if (vfs != nullptr) {
    file = vfs->open(ee, path, static_cast<uint32_t>(mode));
  } else {
    // Before the virtual file system exists, real files only.
    file = filesys::vfs::OSFileProvider::instance()->open(ee, path, static_cast<uint32_t>(mode));
  }
  // A null file becomes -1, the failure value the library tests for. Any other handle stays usable
  // until cbFileClose releases the file.
  return file == nullptr ? JVM_IO_ERR : reinterpret_cast<int64_t>(file);
}

int64_t cbFileOpen(const char* path, int32_t mode) {
  return runCallback<int64_t>(JVM_IO_ERR,
                              [&](thread::ExecEnv* ee) { return openFile(ee, path, mode); });
}

int64_t cbFileOpenWide(const char16_t* path, int32_t mode) {
  util::BStringBuffer platform;
  os::OSStringConversion::toPlatform(path, platform);
  // The converted path lives in the local buffer, which may be freed only after the open has
  // returned.
  const int64_t handle = cbFileOpen(platform.chars(), mode);
  platform.free();
  return handle;
}

int32_t cbFileClose(int64_t handle) {
  if (handle == JVM_IO_ERR) return 0;
  const int32_t ok = runCallback<int32_t>(0, [&](thread::ExecEnv* ee) {
    fileOf(handle)->close(ee);
    return 1;
  });
  // The release stands outside the callback body, so the file object is given up even when close
  // raised an exception and the answer is 0. The handle must not be used again in either case.
  VirtualFile::release(fileOf(handle));
  return ok;
}

int64_t cbFileSeek(int64_t handle, int64_t offset, int32_t origin) {
  if (handle == JVM_IO_ERR) return JVM_IO_ERR;
  // The library passes offset before origin, while seek takes origin before offset.
  return runCallback<int64_t>(
      JVM_IO_ERR, [&](thread::ExecEnv* ee) { return fileOf(handle)->seek(ee, origin, offset); });
}

int32_t cbFileRead(int64_t handle, void* buffer, int32_t length) {
  if (handle == JVM_IO_ERR) return -1;
  return runCallback<int32_t>(-1, [&](thread::ExecEnv* ee) {
    const int32_t n = fileOf(handle)->read(ee, buffer, length);
    // A negative count without an exception is answered as 0, the end of the file; an exception is
    // answered as -1.
    return n < 0 ? 0 : n;
  });
}

void cbNativePath(char* path) {
  util::BStringBuffer normal;
  // The path is rewritten in place and the size of the library's buffer is not known, so a result
  // is copied only if it is no longer than the original. When 5 characters shrink to 4, 5 bytes
  // are copied, the last being the terminator. Otherwise the path stays as it was.
  if (os::OSFile::normalizePath(path, normal) &&
      normal.getLen() <= static_cast<int32_t>(std::strlen(path)) && normal.getLen() < 1024) {
    std::memcpy(path, normal.chars(), static_cast<size_t>(normal.getLen()) + 1);
  }
  normal.free();
}

// The collection the native-memory count asks for.
void requestCollection(uint32_t reason) noexcept {
  // Before the collector has booted, or on a thread without a record, the request is dropped.
  if (!memory::gc::GC::isBooted() || GCSafe::currentExecEnv() == nullptr) return;
  memory::gc::GCInvocation::explicitCall_gc_aware(reason);
}

// Tests can replace this at run time, hence the atomic loads and stores around it.
constinit ZipLibrary::CollectionRequest collectionRequest = requestCollection;
// The library's sections the thread holds, and a request that waits for
// the thread to leave them.
constinit thread_local int32_t sectionsHeld = 0;
constinit thread_local bool collectionOwed = false;

void countAllocation(size_t size) noexcept {
  using memory::gc::policies::MemoryPolicy;
  if (!MemoryPolicy::addNativeGrowth(size)) return;
  // A request made inside a section would start a collection with the library's lock still held.
  // It is only noted here, and several such requests merge into one.
  if (sectionsHeld > 0) {
    collectionOwed = true;
  } else {
    __atomic_load_n(&collectionRequest, __ATOMIC_ACQUIRE)(MemoryPolicy::REASON_NATIVE_GROWTH);
  }
}

void* cbCreateSection() {
  void* memory = RuntimeAllocator::checkedInstance.allocate(sizeof(os::CriticalSection));
  if (memory == nullptr) return nullptr;
  // Construction and init are separate steps; cbDestroySection undoes them with destroy before it
  // releases the memory.
  auto* section = new (memory) os::CriticalSection();
  section->init();
  return section;
}

void cbEnterSection(void* section) {
  static_cast<os::CriticalSection*>(section)->enter();
  // Counted after the lock is obtained, so a thread still waiting does not count as a holder. The
  // count covers all sections of the thread together.
  ++sectionsHeld;
}

void cbExitSection(void* section) {
  static_cast<os::CriticalSection*>(section)->leave();
  // The lock is already given up here. With two nested sections and a request owed, the first exit
  // brings the count to 1 and does nothing; the second brings it to 0 and sends the request.
  if (--sectionsHeld == 0 && collectionOwed) {
    collectionOwed = false;
    __atomic_load_n(&collectionRequest,
                    __ATOMIC_ACQUIRE)(memory::gc::policies::MemoryPolicy::REASON_NATIVE_GROWTH);
  }
}

void cbDestroySection(void* section) {
  static_cast<os::CriticalSection*>(section)->destroy();
  RuntimeAllocator::checkedInstance.release(section);
}

void* cbMalloc(size_t size) {
  // Growth is counted before the memory is taken, so a collection it triggers is requested ahead
  // of the allocation.
  countAllocation(size);
  return RuntimeAllocator::checkedInstance.allocate(size);
}

void cbFree(void* block) {
  // Null is accepted, as C's free does.
  if (block != nullptr) RuntimeAllocator::checkedInstance.release(block);
}

void* cbRealloc(void* block, size_t size) {
  // The full new size is counted, not the difference: growing a block from 100 to 150 bytes counts
  // 150.
  countAllocation(size);
  if (block == nullptr) return RuntimeAllocator::checkedInstance.allocate(size);
  return RuntimeAllocator::checkedInstance.reallocate(block, size);
}

// Temporary: virtual class files (class-file bytes the kernel builds for
// precompiled classes) do not exist yet, so none opens.
int64_t cbOpenVCF(const VCFData*, int64_t, const char*) {
  return JVM_IO_ERR;
}
int32_t cbReadVCF(int64_t, int64_t, void*, int32_t) {
  return -1;
}
void cbCloseVCF(int64_t) {}

// The entries are positional and must follow the field order of ZipCallbacks. Neighbours with the
// same signature, such as enter and exit, could be swapped without a compile error.
constinit const ZipCallbacks table = {
    Z2R_INTERFACE_VERSION,
    0,
    cbFileOpen,
    cbFileOpenWide,
    cbFileClose,
    cbFileSeek,
    cbFileRead,
    cbNativePath,
    cbCreateSection,
    cbEnterSection,
    cbExitSection,
    cbDestroySection,
    cbMalloc,
    cbFree,
    cbRealloc,
    cbOpenVCF,
    cbReadVCF,
    cbCloseVCF,
};

// Binds one entry point: missing when dlerror reports an error after dlsym.
void* bind(void* handle, const char* name) noexcept {
  return runGCSafe([&]() -> void* {
    ::dlerror();
    // The dlerror call before this one discards any older error, which would otherwise make a
    // symbol that was found look missing.
    void* address = ::dlsym(handle, name);
    return ::dlerror() != nullptr ? nullptr : address;
  });
}

}  // namespace

void ZipLibrary::setCollectionRequestForTests(CollectionRequest request) noexcept {
  // Null puts the default request back.
  __atomic_store_n(&collectionRequest, request != nullptr ? request : requestCollection,
                   __ATOMIC_RELEASE);
}

const ZipCallbacks& ZipLibrary::callbacks() noexcept {
  return table;
}

bool ZipLibrary::isInitialized() noexcept {
  return initialized;
}

void ZipLibrary::init(const char* libraryDirectory) noexcept {
  util::BStringBuffer path;
  path.append(libraryDirectory);
  path.append("/");
  path.append(os::DynamicLibs::libraryPrefix());
  path.append("zip");
  path.append(os::DynamicLibs::librarySuffix());
  // With the directory "/opt/lib", the prefix "lib" and the suffix ".so", the path is
  // "/opt/lib/libzip.so".
  void* handle = os::DynamicLibs::load_gc_aware(path.chars(), nullptr);
  if (handle == nullptr) {
    FatalErrors::runtimeError(QKRN_MODULE_PATH, 94, "Fatal Error: Unable to load '%s' library.",
                              path.chars());
  }
  // The slots and kNames run in parallel by index. A new entry point needs a place in both, at the
  // same position.
  void** slots[] = {
      reinterpret_cast<void**>(&entries.initialize),   reinterpret_cast<void**>(&entries.open),
      reinterpret_cast<void**>(&entries.close),        reinterpret_cast<void**>(&entries.findEntry),
      reinterpret_cast<void**>(&entries.readEntry),    reinterpret_cast<void**>(&entries.freeEntry),
      reinterpret_cast<void**>(&entries.getNextEntry), reinterpret_cast<void**>(&entries.adler32),
  };
  static constexpr const char* kNames[] = {"z2r_initialize",   "ZIP_Open",      "ZIP_Close",
                                           "ZIP_FindEntry",    "ZIP_ReadEntry", "ZIP_FreeEntry",
                                           "ZIP_GetNextEntry", "ZIP_Adler32"};
  bool missing = false;
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    *slots[i] = bind(handle, kNames[i]);
    // A symbol that resolves to a null address counts as missing too.
    missing = missing || *slots[i] == nullptr;
  }
  if (missing) {
    FatalErrors::runtimeError(QKRN_MODULE_PATH, 100,
                              "Fatal Error: '%s': API is inconsistent with runtime.", path.chars());
  }
  // The library may call back from here on. The table has static storage, so the pointer stays
  // valid after the call; an answer of 0 means failure.
  if (entries.initialize(&table) == 0) {
    FatalErrors::runtimeError(QKRN_MODULE_PATH, 109,
                              "Fatal Error: '%s': library initialization failed.", path.chars());
  }
  // Freed only now, because the error messages above quote the path.
  path.free();
  // The natives of java.util.zip are the library's; the bootstrap loader's
  // classes link them from its handle.
  libraryHandle = handle;
  // Set last, so isInitialized answers true only after every slot is bound and the library has
  // accepted the table.
  initialized = true;
}

ZipArchive* ZipLibrary::open(const char* path, const char** message) noexcept {
  const char* reason = nullptr;
  ZipArchive* archive = runGCSafe([&] { return entries.open(path, &reason); });
  // The reason starts as null, so the caller's variable is overwritten on success as well.
  if (message != nullptr) *message = reason;
  return archive;
}

void ZipLibrary::close(ZipArchive* archive) noexcept {
  runGCSafe([&] { entries.close(archive); });
}

ZipEntry* ZipLibrary::findEntry(ZipArchive* archive, const char* name) noexcept {
  // The length and size outputs are not requested; the size can be read from the entry itself.
  return runGCSafe([&] { return entries.findEntry(archive, name, nullptr, nullptr); });
}

bool ZipLibrary::readEntry(ZipArchive* archive, ZipEntry* entry, void* buffer) noexcept {
  // The buffer must hold the entry's full uncompressed size. On false the reason is in the
  // archive's message.
  return runGCSafe([&] { return entries.readEntry(archive, entry, buffer) != 0; });
}

void ZipLibrary::freeEntry(ZipArchive* archive, ZipEntry* entry) noexcept {
  runGCSafe([&] { entries.freeEntry(archive, entry); });
}

ZipEntry* ZipLibrary::entryAt(ZipArchive* archive, int32_t index) noexcept {
  // Indexes count from 0 in central-directory order, so an archive with a total of 3 has entries 0
  // to 2.
  return runGCSafe([&] { return entries.getNextEntry(archive, index, nullptr, nullptr); });
}

}  // namespace qkrn::zip
