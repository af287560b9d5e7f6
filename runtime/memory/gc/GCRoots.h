// The runtime-type roots: type descriptors registered at run time whose
// static reference slots the collector treats as roots, because no
// component's data that the root scan covers holds them. The table lives in
// the kernel's native memory, starts at 4,096 entries and only grows, by
// doubling; entries are never removed. It has no lock: types are appended by
// the registering thread and read by the collector with the world stopped.
#pragma once

#include <cstdint>

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}
namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

struct GCRoots {
  static constexpr int32_t INITIAL_CAPACITY = 4'096;

  // Start-up step: count 0, capacity 4,096. On failure prints "Not enough
  // memory for initialization" to standard error and answers false. A table
  // that already exists is kept.
  static bool init() noexcept;

  // Appends the descriptor when it has static reference slots (one-word or
  // interface ones); a growth that finds no memory is fatal. Runs init
  // first if start-up has not.
  static void registerRuntimeTypes(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // The same with each native-allocator call inside a GC-safe region.
  static void registerRuntimeTypes_gc_aware(typedesc::ClassOrInterfTypeDesc* td) noexcept;

  // Marks every object the registered static slots refer to (null slots
  // skipped; an odd value is the reference, an even one an interface value
  // reference << 16 | method-table distance). Interface slots are a fatal
  // error on this platform.
  static void markRuntimeTypes() noexcept;

  // What a collection that records the object graph learns while the roots
  // are marked: where each root came from. The collector's recording
  // marker implements it over its root descriptions.
  class Recorder {
   public:
    // A root group by its name ("g-roots" here).
    virtual void pushGroup(const char* name) noexcept = 0;
    virtual void pushType(const typedesc::ClassOrInterfTypeDesc* td) noexcept = 0;
    // A root slot: its address and the object it refers to.
    virtual void pushSlot(const uint64_t* slot, uint64_t object) noexcept = 0;
    // Ends the description pushed last.
    virtual void pop() noexcept = 0;
    // Marks a root under the current description.
    virtual void recordRoot(uint64_t object) noexcept = 0;

   protected:
    ~Recorder() = default;
  };
  // markRuntimeTypes for a recording collection: the group "g-roots" around
  // everything, each registered type around its slots, each non-null slot
  // around its root, which goes to the recorder instead of the marker.
  static void markRuntimeTypesRecording(Recorder& recorder) noexcept;

  // After defragmentation: every static slot whose object was moved out of
  // an evacuated block (the page's TAG_EVACUATED, the object's MOVED bit)
  // gains the object's forwarding distance (the word that held its type
  // descriptor), shifted left by 16 for an interface value. Interface slots
  // are a fatal error on this platform.
  static void adjustRuntimeTypes() noexcept;

  // ---- The roots of one collection, world stopped ----
  // Thread stacks and saved registers, conservatively: every thread with a
  // started stack that is not excluded (tag 0x100) and still exists (a
  // vanished one is reported through the thread layer and skipped when the
  // process goes on). Then the buffered candidates are resolved.
  static void markThreadStacks() noexcept;
  // Per thread its record's object slots and JNI local references, then
  // the class objects, then the direct global references.
  static void markSystemRoots() noexcept;
  // threadObj, exceptionObj and lockObj, in this order, null skipped.
  static void markThreadRecord(thread::ExecEnv* ee) noexcept;
  // Entries 0 and 1 skipped; a heap object's block is flagged as pinned.
  static void markLocalReferences(thread::ExecEnv* ee) noexcept;
  // Every registered class object as an object root: its referent when it
  // is a reference object, then each reference slot of java.lang.Class.
  static void markClassObjects() noexcept;

  static int32_t runtimeTypeCount() noexcept;
  static int32_t runtimeTypeCapacity() noexcept;
  static typedesc::ClassOrInterfTypeDesc* const* runtimeTypes() noexcept;

  struct RuntimeTypeIterator {
    int32_t index = 0;
    bool hasNext() const noexcept { return index < runtimeTypeCount(); }
    typedesc::ClassOrInterfTypeDesc* next() noexcept { return runtimeTypes()[index++]; }
  };

  // Tests: frees the table; the next registration starts a fresh one.
  static void releaseForTests() noexcept;
};

}  // namespace qkrn::memory::gc
