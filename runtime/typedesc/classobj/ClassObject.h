// Class objects: the java.lang.Class of each type. A class object never
// lives in the collected heap: each sits in a native block of its own, a
// kernel prefix, then the object header and the instance, so its address can
// stay in the type descriptor and in compiled code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/HeapObj.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory {
struct FixedPool;
}

namespace qkrn::typedesc::classobj {

// The native block that holds one class object.
struct ClassObjectBlock {
  static constexpr uint32_t MARK = 0xdada0004u;

  uint32_t mark;
  uint8_t classLoaderKnown;
  uint8_t protectionDomainKnown;
  uint8_t loadingState;         // owned by class loading, 0 at creation
  uint8_t pooled;               // 1: a cell of the class-objects pool, else native memory
  uint64_t nextDimensionClass;  // body of the array class with one more dimension
  uint64_t jniMethodIds;        // head of the class's chain of JNI method-ID blocks, 0 for none
  uint64_t reserved18;
  uint64_t typeDesc;  // 0 for a class defined at run time until compiled
  uint64_t name;      // native copy of the dotted name
  // Bit 0: the class is trusted (defined by the boot loader from the
  // runtime's own home); kept here once its loading record is dropped.
  uint64_t kernelFlags;
  jobject::HeapObj header;
  // The java.lang.Class body follows at 0x48.
};
static_assert(offsetof(ClassObjectBlock, nextDimensionClass) == 0x08);
static_assert(offsetof(ClassObjectBlock, typeDesc) == 0x20);
static_assert(offsetof(ClassObjectBlock, name) == 0x28);
static_assert(offsetof(ClassObjectBlock, header) == 0x38);
static_assert(sizeof(ClassObjectBlock) == 0x48);

// Fields of the java.lang.Class body that the kernel reads and writes.
struct ClassBody {
  static constexpr uint32_t NAME = 0x18;
  static constexpr uint32_t CLASS_LOADER = 0x20;
  static constexpr uint32_t CLASS_FILE_DATA = 0x60;
  static constexpr uint32_t PROTECTION_DOMAIN = 0x68;
  // The class's signers (an Object[]), set by its loader.
  static constexpr uint32_t SIGNERS = 0x70;
  static constexpr uint32_t MIN_SIZE = 0x78;
};

struct ClassObject {
  static ClassObjectBlock* blockOf(const void* body) noexcept {
    return reinterpret_cast<ClassObjectBlock*>(const_cast<char*>(static_cast<const char*>(body)) -
                                               sizeof(ClassObjectBlock));
  }
  static void* bodyOf(ClassObjectBlock* block) noexcept { return block + 1; }
  static void* fromReference(uint64_t ref) noexcept { return jobject::JavaObj::fromReference(ref); }
  static uint64_t& field(void* body, uint32_t offset) noexcept {
    return *reinterpret_cast<uint64_t*>(static_cast<char*>(body) + offset);
  }

  // Start-up: computes the block size from java.lang.Class's instance size
  // and makes the class-objects heap, a fixed-size record pool of blocks;
  // 0, after printing "Not enough memory to initialize class objects heap",
  // when the pool cannot be made. Until it exists, blocks come from the
  // kernel's native allocator.
  static int initClassObjectsHeap() noexcept;
  static uint64_t blockSize() noexcept;
  // The class-objects heap, or null before start-up made it.
  static memory::FixedPool* classObjectsHeap() noexcept;

  // A new class object for a descriptor (body address), or 0.
  static void* create(TypeDesc* td) noexcept;
  static void* create_gc_aware(TypeDesc* td) noexcept;
  // A new class object with a name and no descriptor (body address), or 0.
  static void* create0(const char* name) noexcept;
  static void* create0_gc_aware(const char* name) noexcept;
  // The class object of a class defined at run time from a loading record:
  // named after the record's class, with the class loader, the protection
  // domain and the record set (each loader and domain known), and linked
  // from the record. Answers the body, or 0 with java.lang.OutOfMemoryError
  // "Not enough memory to allocate class object" pending on the thread.
  static void* createForDefinedClass(uint64_t loadingRecord, uint64_t loader,
                                     uint64_t domain) noexcept;
  // Removes a class object from the registry and frees it.
  static void release(void* body) noexcept;

  static TypeDesc* typeDescOf(const void* body) noexcept {
    return reinterpret_cast<TypeDesc*>(blockOf(body)->typeDesc);
  }
  // The class's descriptor; a class defined at run time that has none yet is
  // first compiled by the run-time compiler (one compilation at a time, so
  // each class is compiled once), whose failure stays pending (null).
  static TypeDesc* ensureCompiled(thread::ExecEnv* ee, void* body) noexcept;
  static const char* nameOf(const void* body) noexcept {
    return reinterpret_cast<const char*>(blockOf(body)->name);
  }

  static uint64_t getClassLoader(void* body) noexcept;
  static void setClassLoader(void* body, uint64_t loader) noexcept;
  static uint64_t getProtectionDomain(void* body) noexcept;
  static void setProtectionDomain(void* body, uint64_t domain) noexcept;
  static uint64_t getClassFileData(void* body) noexcept;
  static void setClassFileData(void* body, uint64_t record) noexcept;
  static void clearClassFileData(void* body) noexcept { setClassFileData(body, 0); }
  static bool isTrustedMark(const void* body) noexcept {
    return (blockOf(body)->kernelFlags & 1) != 0;
  }
  static void setTrustedMark(void* body) noexcept { blockOf(body)->kernelFlags |= 1; }

  // Class modifiers of a descriptor: 0x411 for primitives; for arrays 0x411
  // or 0x410 from the element type; the modifiers word otherwise.
  static uint32_t classModifiers(const TypeDesc* td) noexcept;
  static bool isArray(const void* body) noexcept;
  static bool isPrimitive(const void* body) noexcept;
  static bool isPrecompiled(const void* body) noexcept;
};

// All class objects, in a growable array under a lock of its own.
struct ClassObjectRegistry {
  // Makes the registry; one already made keeps its entries.
  static int init() noexcept;
  static int add(void* body) noexcept;
  static int add_gc_aware(void* body) noexcept { return add(body); }
  static void remove(void* body) noexcept;
  static int64_t indexOf(const void* body) noexcept;
  static bool contains(const void* body) noexcept { return indexOf(body) >= 0; }
  static uint32_t count() noexcept;
  static uint32_t capacity() noexcept;
  static void* at(uint32_t i) noexcept;
  // Calls back for each class or interface class object not generated at
  // run time.
  static void forEach(void (*callback)(void* body, void* arg), void* arg) noexcept;
  // Empties the registry and frees its array (tests).
  static void reset() noexcept;
};

// A cursor over the class and interface class objects of the registry.
class ClassObjectCursor {
 public:
  ClassObjectCursor() noexcept : index_(0) { skip(); }
  bool hasNext() const noexcept { return index_ < ClassObjectRegistry::count(); }
  void* next() noexcept {
    void* body = ClassObjectRegistry::at(index_++);
    skip();
    return body;
  }

 private:
  void skip() noexcept;
  uint32_t index_;
};

}  // namespace qkrn::typedesc::classobj

// Runtime entries of compiled code: the class object reference of a
// descriptor (dimensions 0) or of its array type with that many dimensions;
// 0 when there is none. The Activate variant behaves the same.
extern "C" uint64_t VR_GetClassObject(qkrn::typedesc::TypeDesc* td, uint32_t dims) noexcept;
extern "C" uint64_t VR_GetClassObjectActivate(qkrn::typedesc::TypeDesc* td, uint32_t dims) noexcept;
