// Which class object is known under which binary name for which class
// loader. Classes of the null loader live in SystemClassesRegistry, keyed by
// name alone; the classes of every other loader live in the table of
// LoadedClassesRegistry, keyed by name and loader, the loader held weakly so
// that registering a class does not keep its initiating loaders alive.
//
// Names are the class objects' own dotted names (never copied); every caller
// passes the name hash (ModifiedUtf8::javaHashCode). Loaders and classes are
// references; 0 is the null loader. Operations that fail leave an exception
// pending in the thread record `ee` and answer false or 0.
#pragma once

#include <cstdint>

#include "runtime/classload/KernelLockObject.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/util/CStringHashtable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

// An entry (its hash lives in its slot of the table).
struct LoadedClassEntry {
  const char* name;  // the class object's name
  uint64_t loader;   // weak global reference
  uint64_t classObject;

  static LoadedClassEntry* create(thread::ExecEnv* ee, uint64_t classObject,
                                  uint64_t loader) noexcept;
  static void free(LoadedClassEntry* entry) noexcept;
  // The live loader, or 0 once it was collected.
  uint64_t liveLoader() const noexcept;
};

// A slot of the table: the entry and its hash beside it, so that a look-up
// passes the slots of other names without touching their entries.
struct LoadedClassSlot {
  LoadedClassEntry* entry;  // null: an empty slot
  uint32_t hash;            // name hash XOR the loader's identity hash
};

// Open addressing with linear probing from a slot that mixes the hash (the
// names' Java hashes of one package lie close together); an entry's removal
// moves the later entries of its run back, so that no slot is left marked.
struct LoadedClassesTable {
  static constexpr uint32_t kInitialCapacity = 1024;

  LoadedClassSlot* slots;
  uint32_t count;
  uint32_t capacity;
  uint32_t threshold;

  bool init() noexcept;
  void release() noexcept;
  LoadedClassEntry* find(const char* name, int32_t nameHash, uint64_t loader) noexcept;
  bool add(thread::ExecEnv* ee, uint64_t classObject, int32_t nameHash, uint64_t loader) noexcept;
  // Frees every entry whose loader was collected.
  void purgeDead() noexcept;
  // Doubles the slot array; false with OutOfMemoryError pending.
  bool grow(thread::ExecEnv* ee) noexcept;

  // Visits the entries in slot order.
  template <typename F>
  void forEach(F visit) const {
    for (uint32_t i = 0; i < capacity; ++i) {
      if (LoadedClassEntry* e = slots[i].entry) visit(e);
    }
  }

 private:
  uint32_t home(uint32_t hash) const noexcept {
    const uint32_t h = hash * 0x9E3779B1u;
    return (h ^ (h >> 15)) & (capacity - 1);
  }
  // Empties slot i, moving back the entries of the run after it whose home
  // slot does not lie between i and their own.
  void erase(uint32_t i) noexcept;
  // Frees the entry of slot i and empties the slot.
  void drop(uint32_t i) noexcept;
};

struct LoadedClassesRegistry {
  // Creates the table, then the lock; false with OutOfMemoryError pending.
  // A later call (tests) drops every entry and starts over.
  static bool init(thread::ExecEnv* ee) noexcept;
  static uint64_t lockRef() noexcept { return lock.ref(); }

  static uint64_t find(thread::ExecEnv* ee, const char* name, int32_t nameHash,
                       uint64_t loader) noexcept;
  // Checks the loader constraints, then enters the class; does not look for
  // an existing entry (callers find first, under the lock).
  static bool registerClass(thread::ExecEnv* ee, uint64_t classObject, int32_t nameHash,
                            uint64_t loader) noexcept;
  static int32_t loadedClassCount() noexcept;
  // Every system class, then every class whose live loader is its defining
  // loader. The visitor answers false to stop.
  static void allClasses(thread::ExecEnv* ee, bool (*visit)(uint64_t cls, void* arg) noexcept,
                         void* arg) noexcept;
  // The classes for which the loader is a defining or initiating loader
  // (every system class for the null loader).
  static void classesOfLoader(thread::ExecEnv* ee, uint64_t loader,
                              bool (*visit)(uint64_t cls, void* arg) noexcept, void* arg) noexcept;

  static constinit inline KernelLockObject lock = {};
  static constinit inline LoadedClassesTable table = {};
  static constinit inline int32_t ownLoaderCount = 0;
  // Where entries and buckets come from (tests install failing ones).
  static constinit inline const memory::rtalloc::RuntimeAllocator* allocator =
      &memory::rtalloc::RuntimeAllocator::checkedInstance;
};

struct SystemClassRecord {
  util::CStringHashtableEntry head;  // key: the class object's name
  uint64_t classObject;
};

struct SystemClassesRegistry {
  // False when the table cannot be allocated. A later call (tests) forgets
  // every record.
  static bool init() noexcept;
  static bool add(uint64_t classObject, int32_t nameHash) noexcept;
  static bool add_gc_aware(uint64_t classObject, int32_t nameHash) noexcept;
  static uint64_t find(const char* name, int32_t nameHash) noexcept;
  static int32_t count() noexcept;
  // Visits every class in table order; the visitor answers false to stop.
  static void forEach(bool (*visit)(uint64_t cls, void* arg) noexcept, void* arg) noexcept;
  // Gives the test-run log every system class compiled at run time (no
  // descriptor yet, or one marked JIT_COMPILED), in table order.
  static void logAll(void (*logJitBootClass)(uint64_t cls, void* arg) noexcept, void* arg) noexcept;
  // Installs addSystemClass into the type descriptors' class-loading hooks.
  static void installHook() noexcept;

  static constinit inline os::CriticalSection lock = {};
  static constinit inline util::CStringHashtable table = {};
};

}  // namespace qkrn::classload
