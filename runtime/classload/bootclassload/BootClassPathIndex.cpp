// The boot class-path list: parsing the option value, searching and
// defining, appending, unpacking packed files and shutting down.
#include "runtime/classload/bootclassload/BootClassPathIndex.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "runtime/classload/bootclassload/ClassPathEntry.h"
#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload::bootclassload {

using memory::gc::sections::runGCSafe;
using memory::rtalloc::RuntimeAllocator;
using util::BStringBuffer;

namespace {

// Keeps the ordered list of boot class-path entries and serves searches from it. The first search
// or append splits the option value into unresolved entries. A search then walks the list in
// order, swaps each unresolved entry it reaches for its concrete form, asks it for the class
// file's bytes and hands them to the definition hook. Searches, appends and shutdown hold one lock
// for their whole run, because they share the list and the state flags. The helpers for start-up,
// unpacking and inspection take no lock themselves. After shutdown a search answers 0.
constinit os::CriticalSection indexLock;
constinit ClassPathEntry** entries = nullptr;
constinit int32_t entryTotal = 0;
constinit int32_t entryCapacity = 0;
constinit char* unpackDir = nullptr;
constinit bool parsed = false;
constinit bool shutDown = false;
constinit bool unpackDirCreated = false;

constexpr char kNoMemoryForName[] = "Not enough memory to allocate boot classpath entry name";

class LockScope {
 public:
  // Holds the index lock until the end of the block, so every early return of a locked method also
  // unlocks.
  LockScope() noexcept { BootClassPathIndex::lock(); }
  ~LockScope() { BootClassPathIndex::unlock(); }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;
};

void raiseNoMemory(thread::ExecEnv* ee) noexcept {
  excepts::FormattedExceptions::raise(ee, "java.lang.OutOfMemoryError", "%s", kNoMemoryForName);
}

// Appends an entry for a copy of the path: unknown, or missing at once for
// an empty path. False with OutOfMemoryError pending.
bool appendCopy(thread::ExecEnv* ee, const char* bytes, size_t length, bool fromValue) noexcept {
  // The entry needs its own terminated copy, because a piece of the option value ends at a ':' and
  // not at a zero byte.
  auto* name = static_cast<char*>(RuntimeAllocator::checkedInstance.allocate(length + 1));
  if (name == nullptr) {
    raiseNoMemory(ee);
    return false;
  }
  std::memcpy(name, bytes, length);
  name[length] = '\0';
  // The list grows before the entry is built: 16 slots at first, then 32, 64 and so on. The list
  // pointer and capacity change only after the allocation succeeded, so a failure leaves the
  // recorded list as it was and only the name copy has to be freed.
  if (entryTotal == entryCapacity) {
    const int32_t capacity = entryCapacity == 0 ? 16 : entryCapacity * 2;
    const auto words = static_cast<uint64_t>(capacity);
    void* grown = entries == nullptr
                      ? RuntimeAllocator::checkedInstance.allocateWords(words)
                      : RuntimeAllocator::checkedInstance.reallocateWords(entries, words);
    if (grown == nullptr) {
      RuntimeAllocator::checkedInstance.release(name);
      raiseNoMemory(ee);
      return false;
    }
    entries = static_cast<ClassPathEntry**>(grown);
    entryCapacity = capacity;
  }
  // The size is chosen by the same test as the constructor below; the two must stay in step, since
  // the object is built in place in this memory.
  void* memory = RuntimeAllocator::checkedInstance.allocate(
      length == 0 ? sizeof(MissingClassPathEntry) : sizeof(UnknownClassPathEntry));
  if (memory == nullptr) {
    RuntimeAllocator::checkedInstance.release(name);
    raiseNoMemory(ee);
    return false;
  }
  ClassPathEntry* entry;
  if (length == 0) {
    entry = new (memory) MissingClassPathEntry(name);
  } else {
    entry = new (memory) UnknownClassPathEntry(name);
  }
  // This mark is provisional: it records that the entry came from the option value, and resolving
  // later keeps it only for paths below java.home.
  entry->setTrusted(fromValue);
  entries[entryTotal++] = entry;
  return true;
}

bool parse(thread::ExecEnv* ee) noexcept {
  const char* value = BootClassPathOptions::bootClassPath;
  const size_t n = value == nullptr ? 0 : std::strlen(value);
  // Splits at each ':'. For "a::b" the pieces are "a", an empty one and "b"; the empty piece
  // becomes a missing entry and so keeps its place in the list. A trailing ':' adds nothing,
  // because i then equals n and the loop ends.
  for (size_t i = 0; i < n;) {
    const char* separator = static_cast<const char*>(std::memchr(value + i, ':', n - i));
    const size_t j = separator == nullptr ? n : static_cast<size_t>(separator - value);
    if (!appendCopy(ee, value + i, j - i, true)) return false;
    BootClassPathIndex::log("Boot classpath entry %s parsed\n", entries[entryTotal - 1]->getName());
    i = j + 1;
  }
  parsed = true;
  return true;
}

void freeEntries() noexcept {
  // The list owns both the entries and their names, so both are freed here.
  for (int32_t i = 0; i < entryTotal; ++i) ClassPathEntry::release(entries[i], true);
  if (entries != nullptr) RuntimeAllocator::checkedInstance.release(entries);
  entries = nullptr;
  entryTotal = entryCapacity = 0;
}

// A name the boot class path can hold: not empty and without '/'.
bool isSearchableName(const char* className) noexcept {
  return className != nullptr && className[0] != '\0' && std::strchr(className, '/') == nullptr;
}

}  // namespace

// Goes back to the state before the first parse: the next search or append reads the option value
// again and builds new entries. Entry pointers handed out earlier are dangling after this.
void BootClassPathIndex::initialize() noexcept {
  LockScope scope;
  freeEntries();
  if (unpackDir != nullptr) RuntimeAllocator::checkedInstance.release(unpackDir);
  unpackDir = nullptr;
  parsed = shutDown = unpackDirCreated = false;
}

void BootClassPathIndex::lock() noexcept {
  // Waiting here can last as long as another thread's whole search and definition, so the wait
  // runs as a GC-safe section.
  runGCSafe([] { indexLock.enter(); });
}

void BootClassPathIndex::unlock() noexcept {
  indexLock.leave();
}

void BootClassPathIndex::log(const char* format, ...) noexcept {
  // The test comes before any formatting, so a trace that is off costs only the argument
  // evaluation at the call.
  if (!BootClassPathOptions::logBootClassLoading) return;
  BStringBuffer text;
  va_list args;
  va_start(args, format);
  text.appendFormatV(format, args);
  va_end(args);
  BStringBuffer line;
  line.append("[BootClassLoad] ");
  line.append(text.chars(), static_cast<size_t>(text.getLen()));
  line.append('\n');
  // The prefix, text and line end are joined first and go out in one write call instead of three.
  os::OSFile::write(1, line.chars(), static_cast<uint32_t>(line.getLen()), nullptr);
  text.free();
  line.free();
}

uint64_t BootClassPathIndex::findAndDefineClass(thread::ExecEnv* ee,
                                                const char* className) noexcept {
  LockScope scope;
  if (shutDown) return 0;
  // A name with '/' would leave the entry ("../x"), an empty one names no
  // class: neither is searched.
  if (!isSearchableName(className)) return 0;
  // A failed parse answers 0 with OutOfMemoryError pending, which is how the caller tells it from
  // a class that was not found.
  if (!parsed && !parse(ee)) return 0;
  const int32_t count = entryTotal;
  for (int32_t k = 0; k < count; ++k) {
    ClassPathEntry* e = entries[k];
    log("Looking for class %s in classPathEntry %s\n", className, e->getName());
    if (e->needsResolve()) {
      ClassPathEntry* resolved = e->resolve(ee);
      if (resolved == nullptr) return 0;
      if (resolved != e) {
        // The concrete entry takes the same slot, so the search order stays the same and later
        // searches skip the resolving step.
        entries[k] = resolved;
        ClassPathEntry::release(e, false);  // the name went to the resolution
        e = resolved;
      }
    }
    filesys::FileBytes bytes;
    if (!e->loadClassBytes(ee, className, bytes)) {
      // A false answer has two meanings. Without a pending exception the entry merely lacks the
      // class and the next one is tried; with one the search must stop, so that no further entry
      // runs with an exception pending.
      if (excepts::StandardExceptions::pending(ee) != 0) return 0;
      continue;
    }
    log("Class %s found in classPathEntry %s\n", className, e->getName());
    log("Defining class with name %s\n", className);
    // Without an installed hook the result is 0, which is handled below like a failed definition.
    const uint64_t defined = BootClassDefinition::defineClass == nullptr
                                 ? 0
                                 : BootClassDefinition::defineClass(ee, className, bytes.data,
                                                                    bytes.length, e->isTrusted());
    // The hook may use the bytes only during the call, so they are freed here for success and
    // failure alike.
    bytes.release();
    // The first entry that supplies bytes decides the outcome: when its definition fails, a copy
    // of the class in a later entry is not tried.
    if (defined == 0) {
      log("Defining of class %s failed\n", className);
      return 0;
    }
    packages::PackageRegistry::registerJarPackage(defined, e->getSourcePath());
    log("Defining Class with name %s succeeded\n", className);
    return defined;
  }
  log("Class %s not found in boot class path\n", className);
  return 0;
}

bool BootClassPathIndex::appendEntry(thread::ExecEnv* ee, const char* path) noexcept {
  LockScope scope;
  // An append after shutdown is ignored but reported as success, since false promises a pending
  // OutOfMemoryError.
  if (shutDown) return true;
  // The option value must be parsed first, or the new entry would stand ahead of the entries that
  // come from it.
  if (!parsed && !parse(ee)) return false;
  // Passing false means the entry is never treated as the runtime's own, even when its path lies
  // below java.home.
  if (!appendCopy(ee, path, std::strlen(path), false)) return false;
  log("Appended new boot class path entry %s\n", path);
  return true;
}

// An entry added this way before the first parse is searched ahead of the option value's entries.
// The caller must make sure that no other thread uses the list meanwhile.
bool BootClassPathIndex::addEntryName(thread::ExecEnv* ee, const char* path) noexcept {
  return appendCopy(ee, path, std::strlen(path), false);
}

// Takes no lock itself, so a caller that shares the index with other threads must already hold it.
bool BootClassPathIndex::ensureParsed(thread::ExecEnv* ee) noexcept {
  return parsed || parse(ee);
}

bool BootClassPathIndex::unpackToTemp(const char* source, Unpacker* unpacker, const char* prefix,
                                      const char* suffix, BStringBuffer& out) noexcept {
  out.setLength(0);
  // The directory name is chosen on the first call and reused by later ones.
  if (!unpackDirCreated) {
    BStringBuffer scratch;
    const bool made = filesys::FSUtils::makeTempFileName_gc_aware(scratch);
    if (!made) {
      scratch.free();
      log("Unable to create temp directory\n");
      return false;
    }
    unpackDir = scratch.strDup();
    scratch.free();
    if (unpackDir == nullptr) {
      log("Unable to create temp directory: no memory for string allocation\n");
      return false;
    }
    // Set only once the name is stored, so a call that failed earlier leaves the next one free to
    // try again.
    unpackDirCreated = true;
  }
  if (!filesys::FSUtils::makeUniqueName_gc_aware(unpackDir, prefix, suffix, false, out)) {
    log("Unable to make temp file name in directory %s (prefix %s, suffix %s)\n", unpackDir, prefix,
        suffix);
    return false;
  }
  const bool unpacked =
      runGCSafe([&] { return unpacker->unpackFileIntoFile(unpacker, source, out.chars()); });
  // After a failure out still holds the target path, so callers must go by the result and not by
  // whether out is empty.
  if (!unpacked) log("Unable to unpack %s to %s\n", source, out.chars());
  return unpacked;
}

void BootClassPathIndex::shutdown() noexcept {
  LockScope scope;
  for (int32_t i = 0; i < entryTotal; ++i) entries[i]->close();
  if (unpackDirCreated && unpackDir != nullptr) {
    filesys::FSUtils::removeDirectory_gc_aware(unpackDir);
  }
  // The entries stay in the list after shutdown; it is this flag that makes searches answer 0 and
  // appends do nothing.
  shutDown = true;
}

bool BootClassPathIndex::isShutDown() noexcept {
  LockScope scope;
  return shutDown;
}

int32_t BootClassPathIndex::entryCount() noexcept {
  return entryTotal;
}

ClassPathEntry* BootClassPathIndex::entryAt(int32_t index) noexcept {
  // An index outside the list, negative ones included, gives null. The pointer is good only until
  // the slot is resolved or the list starts over.
  return index >= 0 && index < entryTotal ? entries[index] : nullptr;
}

const char* BootClassPathIndex::unpackDirectory() noexcept {
  return unpackDir;
}

}  // namespace qkrn::classload::bootclassload
