// Class objects and their registry.
#include "runtime/typedesc/classobj/ClassObject.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::typedesc::classobj {

namespace {

using memory::rtalloc::RuntimeAllocator;

// Creates, describes and releases class objects, and keeps the registry that lists them. A class
// object is a native block with a body inside it: createBlock allocates and zeroes the block,
// copies the name, formats the header and registers the body, and the create functions then attach
// a descriptor or a loading record. Blocks come from a fixed pool once initClassObjectsHeap has
// made it, and from native memory before that. Loader and protection domain are worked out on
// first request and kept in the body. Registry changes take its lock, while readers use atomic
// loads of the count and the array.
const RuntimeAllocator* allocator() noexcept {
  return RuntimeAllocator::checkedMallocTable();
}

// Zero means not computed yet; blockSize then computes it on demand.
constinit uint64_t classObjectBlockSize = 0;
constinit memory::FixedPool* classObjectsPool = nullptr;

void computeBlockSize() noexcept {
  ClassTypeDesc* cls = CoreTypeDescs::getClass(CoreClass::Class);
  // Before the descriptor of java.lang.Class is known, the minimum body size stands in. A smaller
  // instance size is raised to that minimum as well, so the ClassBody fields always fit.
  const uint32_t instance = cls != nullptr ? cls->size : ClassBody::MIN_SIZE;
  classObjectBlockSize =
      (instance < ClassBody::MIN_SIZE ? ClassBody::MIN_SIZE : instance) + sizeof(ClassObjectBlock);
}

// The leak checker scans native memory but not heap pages: a pooled block,
// which holds the only pointer to its name copy, is shown to it as a root
// while it lives.
void showToLeakChecker([[maybe_unused]] void* block, [[maybe_unused]] uint64_t size,
                       [[maybe_unused]] bool live) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  if (live) {
    __lsan_register_root_region(block, size);
  } else {
    __lsan_unregister_root_region(block, size);
  }
#endif
}

// A block from the class-objects heap once it exists, else native memory;
// `pooled` records which, for the release.
ClassObjectBlock* allocateBlock(uint64_t size, bool gcAware) noexcept {
  memory::FixedPool* pool = classObjectsPool;
  // The GC-aware choice matters only for the pool; native memory is allocated the same way for
  // both kinds of caller.
  void* cell = pool == nullptr ? allocator()->allocate(size)
               : gcAware       ? memory::FixedPool::alloc_gc_aware(pool)
                               : memory::FixedPool::alloc(pool);
  if (cell == nullptr) return nullptr;
  // The creation code relies on zeroes: both "known" flags start clear, and the descriptor stays
  // null until it is attached.
  std::memset(cell, 0, size);
  auto* block = static_cast<ClassObjectBlock*>(cell);
  block->pooled = pool != nullptr ? 1 : 0;
  if (block->pooled) showToLeakChecker(block, size, true);
  return block;
}

void releaseBlock(ClassObjectBlock* block) noexcept {
  if (block->pooled) {
    // The region is withdrawn with the size it was registered with, and before the cell returns to
    // the pool and can be handed out again.
    showToLeakChecker(block, ClassObject::blockSize(), false);
    memory::FixedPool::free(classObjectsPool, block);
  } else {
    allocator()->release(block);
  }
}

struct Registry {
  os::CriticalSection lock;
  void** entries = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};
constinit Registry registry;

ClassLoadingServices* services() noexcept {
  return ClassLoadingServices::current;
}

uint64_t standardLoader(uint32_t id) noexcept {
  ClassLoadingServices* s = services();
  // Without the hook the answer is 0, the same value that getClassLoader gives for class loader ID
  // 0.
  return (s != nullptr && s->standardLoader != nullptr) ? s->standardLoader(id) : 0;
}

uint64_t protectionDomainOf(ClassOrInterfTypeDesc* td) noexcept {
  ClassLoadingServices* s = services();
  return (s != nullptr && s->protectionDomainOf != nullptr) ? s->protectionDomainOf(td) : 0;
}

// Makes a class object's block: zeroed, marked, named and registered.
void* createBlock(const char* name, bool gcAware) noexcept {
  ClassObjectBlock* block = allocateBlock(ClassObject::blockSize(), gcAware);
  if (block == nullptr) return nullptr;
  block->mark = ClassObjectBlock::MARK;
  // The block owns this copy, so callers can free their name buffer as soon as creation returns;
  // release frees it with the block.
  char* copy = allocator()->duplicate(name);
  if (copy == nullptr) {
    releaseBlock(block);
    return nullptr;
  }
  block->name = reinterpret_cast<uint64_t>(copy);
  // Before java.lang.Class is compiled (the core-class bootstrap) the header
  // has no class yet; start-up gives it one when Class binds.
  if (ClassTypeDesc* cls = CoreTypeDescs::getClass(CoreClass::Class)) {
    jobject::HeapObj::formatPermanent(&block->header, cls);
  }
  void* body = ClassObject::bodyOf(block);
  // Registration comes last, so a failure before it leaves nothing to unregister. If it fails
  // itself, the name is released before the block that holds its pointer.
  if (!ClassObjectRegistry::add(body)) {
    allocator()->release(copy);
    releaseBlock(block);
    return nullptr;
  }
  return body;
}

}  // namespace

int ClassObject::initClassObjectsHeap() noexcept {
  // The size has to be known first, because the pool is created with it as its fixed cell size.
  computeBlockSize();
  // An existing pool is kept, so blocks already taken from it can still be returned to it.
  if (classObjectsPool == nullptr) {
    classObjectsPool = memory::FixedPool::create(static_cast<uint32_t>(classObjectBlockSize));
    if (classObjectsPool == nullptr) {
      errorhandling::report::ErrorOutput::printf(
          "Not enough memory to initialize class objects heap");
      return 0;
    }
  }
  return 1;
}

memory::FixedPool* ClassObject::classObjectsHeap() noexcept {
  return classObjectsPool;
}

uint64_t ClassObject::blockSize() noexcept {
  if (classObjectBlockSize == 0) computeBlockSize();
  return classObjectBlockSize;
}

void* ClassObject::create0(const char* name) noexcept {
  return createBlock(name, false);
}

void* ClassObject::create0_gc_aware(const char* name) noexcept {
  return createBlock(name, true);
}

void* ClassObject::createForDefinedClass(uint64_t loadingRecord, uint64_t loader,
                                         uint64_t domain) noexcept {
  ClassLoadingServices* s = services();
  util::BStringBuffer name;
  if (s != nullptr && s->appendDefinedClassName != nullptr) {
    s->appendDefinedClassName(loadingRecord, &name);
  }
  // The name buffer is filled by the hook from the loading record; the object gets no descriptor
  // here, so registry walks skip it until one is attached.
  void* body = create0_gc_aware(name.chars());
  name.free();
  if (body == nullptr) {
    // The null result comes with a pending OutOfMemoryError, unlike create and create_gc_aware,
    // which only return null.
    excepts::StandardExceptions::throwCode(os::ThreadLocalStorage::get(),
                                           excepts::ExceptionCode::OutOfMemoryError,
                                           "Not enough memory to allocate class object");
    return nullptr;
  }
  // Storing the loader and domain also marks them as known, so the getters return these values and
  // do not derive them from a descriptor.
  setClassLoader(body, loader);
  setProtectionDomain(body, domain);
  setClassFileData(body, loadingRecord);
  if (s != nullptr && s->setRecordClassObject != nullptr) {
    // The record is told of the class object only after its fields are set, so it never points to
    // a half-filled one.
    s->setRecordClassObject(loadingRecord, jobject::Ref::of(body).raw());
  }
  return body;
}

namespace {

// A new class object for a descriptor; `gcAware`: the caller is a managed
// thread that may be GC-unsafe, so a fresh page of the class-objects heap is
// taken through the GC-aware heap lock and any collection it needs is
// requested GC-safe.
void* createFor(TypeDesc* td, bool gcAware) noexcept {
  util::BStringBuffer name;
  switch (td->tag) {
    case TAG_CLASS:
    case TAG_INTERFACE:
      name.append(reinterpret_cast<ElemTypeDesc*>(td)->nameText());
      break;
    case TAG_ARRAY:
      Signatures::appendSignature(td, &name);
      // Array names use dots but keep the signature form: [Ljava/lang/String; becomes
      // [Ljava.lang.String; as Class.getName reports it.
      name.replaceChar('/', '.');
      break;
    case TAG_PRIMITIVE:
      name.append(builtin::PrimTypeCode::nameOfTypeDesc(reinterpret_cast<PrimTypeDesc*>(td)));
      break;
    default:
      // Absent descriptors end up here too; they must be resolved before a class object is made
      // for them.
      QKRN_RUNTIME_ERROR("Unsupported type descriptor kind: %d", static_cast<int>(td->tag));
  }
  void* body = createBlock(name.chars(), gcAware);
  name.free();
  // The body is already registered by now. Until this store its descriptor is null, and the cursor
  // passes over such entries.
  if (body != nullptr) ClassObject::blockOf(body)->typeDesc = reinterpret_cast<uint64_t>(td);
  return body;
}

}  // namespace

void* ClassObject::create(TypeDesc* td) noexcept {
  return createFor(td, false);
}

void* ClassObject::create_gc_aware(TypeDesc* td) noexcept {
  return createFor(td, true);
}

void ClassObject::release(void* body) noexcept {
  // The body leaves the registry first, so later walks cannot reach a released block. A body that
  // is not registered is fatal here.
  ClassObjectRegistry::remove(body);
  ClassObjectBlock* block = blockOf(body);
  // An inflated monitor attached to the class object goes with it; threads
  // free it through the monitor table once they exist.
  allocator()->release(reinterpret_cast<void*>(block->name));
  releaseBlock(block);
}

uint64_t ClassObject::getClassLoader(void* body) noexcept {
  ClassObjectBlock* block = blockOf(body);
  // The flag is needed because 0 is a valid loader; testing the field alone would repeat the
  // derivation for such classes.
  if (block->classLoaderKnown) return field(body, ClassBody::CLASS_LOADER);
  const TypeDesc* td = typeDescOf(body);
  uint64_t loader = 0;
  if (td != nullptr && td->isArray()) {
    const TypeDesc* elem = reinterpret_cast<const ArrayTypeDesc*>(td)->elemTypeDesc();
    void* elemClass = fromReference(elem->classObject);
    // An array has the loader of its element type, found by recursion; if the element has no class
    // object, 0 is recorded.
    loader = elemClass != nullptr ? getClassLoader(elemClass) : 0;
  } else if (td != nullptr && td->isClassOrInterface()) {
    const auto* c = reinterpret_cast<const ClassOrInterfTypeDesc*>(td);
    // A custom loader cannot be derived from the descriptor, so setClassLoader must have been
    // called before the first query; otherwise this is fatal.
    if (c->hasModifier(mods::CUSTOM_CLASSLOADER)) {
      QKRN_RUNTIME_ERROR("Class loader is not set for %s (class loader ID %d)", c->nameText(),
                         static_cast<int>(c->classloaderID));
    }
    // IDs 1 and 2 are looked up through the hook and ID 0 leaves the loader at 0. Any other ID
    // belongs to a non-standard loader and is fatal.
    if (c->classloaderID == 1 || c->classloaderID == 2) {
      loader = standardLoader(c->classloaderID);
    } else if (c->classloaderID != 0) {
      QKRN_RUNTIME_ERROR(
          "Trying to get standard class loader for %s with non-standard class "
          "loader ID %d",
          c->nameText(), static_cast<int>(c->classloaderID));
    }
  }
  // Stores the derived value, so that later calls return from the field.
  setClassLoader(body, loader);
  return loader;
}

void ClassObject::setClassLoader(void* body, uint64_t loader) noexcept {
  field(body, ClassBody::CLASS_LOADER) = loader;
  blockOf(body)->classLoaderKnown = 1;
}

uint64_t ClassObject::getProtectionDomain(void* body) noexcept {
  ClassObjectBlock* block = blockOf(body);
  if (block->protectionDomainKnown) return field(body, ClassBody::PROTECTION_DOMAIN);
  const TypeDesc* td = typeDescOf(body);
  uint64_t domain = 0;
  if (td != nullptr && td->isArray()) {
    const TypeDesc* elem = reinterpret_cast<const ArrayTypeDesc*>(td)->elemTypeDesc();
    void* elemClass = fromReference(elem->classObject);
    // Arrays follow their element type here as well, and the element's own domain is recorded on
    // the way.
    domain = elemClass != nullptr ? getProtectionDomain(elemClass) : 0;
  } else if (td != nullptr && td->isClassOrInterface()) {
    auto* c = reinterpret_cast<ClassOrInterfTypeDesc*>(const_cast<TypeDesc*>(td));
    // Classes with class loader ID 0 get domain 0 without asking the hook. Primitives also keep 0.
    if (c->classloaderID != 0) {
      domain = protectionDomainOf(c);
    }
  }
  setProtectionDomain(body, domain);
  return domain;
}

void ClassObject::setProtectionDomain(void* body, uint64_t domain) noexcept {
  field(body, ClassBody::PROTECTION_DOMAIN) = domain;
  blockOf(body)->protectionDomainKnown = 1;
}

uint64_t ClassObject::getClassFileData(void* body) noexcept {
  const uint64_t record = field(body, ClassBody::CLASS_FILE_DATA);
  // Both 0 and 1 in the field mean that there is no record, so callers see a single "none" value.
  return record <= 1 ? 0 : record;
}

void ClassObject::setClassFileData(void* body, uint64_t record) noexcept {
  field(body, ClassBody::CLASS_FILE_DATA) = record;
}

uint32_t ClassObject::classModifiers(const TypeDesc* td) noexcept {
  switch (td->tag) {
    case TAG_PRIMITIVE:
      return 0x411;
    case TAG_ARRAY: {
      const TypeDesc* elem = reinterpret_cast<const ArrayTypeDesc*>(td)->elemTypeDesc();
      // The array takes its access from the element: an element with modifiers 0x1 gives 0x411,
      // one with 0x10 gives 0x410. Nested arrays pass the result on, since 0x411 has bit 1 set and
      // 0x410 has neither bit of the mask.
      if (elem->isPrimitive() || (classModifiers(elem) & 5) != 0) return 0x411;
      return 0x410;
    }
    default:
      return reinterpret_cast<const ClassOrInterfTypeDesc*>(td)->modifiers;
  }
}

bool ClassObject::isArray(const void* body) noexcept {
  const TypeDesc* td = typeDescOf(body);
  // A class object without a descriptor is neither an array nor primitive; both queries answer
  // false for it.
  return td != nullptr && td->isArray();
}

bool ClassObject::isPrimitive(const void* body) noexcept {
  const TypeDesc* td = typeDescOf(body);
  return td != nullptr && td->isPrimitive();
}

bool ClassObject::isPrecompiled(const void* body) noexcept {
  const TypeDesc* td = typeDescOf(body);
  if (td == nullptr) return false;
  if (td->isArray()) td = reinterpret_cast<const ArrayTypeDesc*>(td)->elemTypeDesc();
  // Primitive descriptors carry no class modifiers, so they must be answered before the cast
  // below.
  if (td->isPrimitive()) return true;
  return !reinterpret_cast<const ClassOrInterfTypeDesc*>(td)->hasModifier(mods::JIT_COMPILED);
}

int ClassObjectRegistry::init() noexcept {
  // Start-up asks twice (the class road first, then the core steps): the
  // class objects the core classes' compilation registered in between must
  // stay listed, or their static fields would not be collector roots.
  if (registry.entries != nullptr) return 1;
  registry.lock.init();
  registry.capacity = 1024;
  registry.count = 0;
  registry.entries = static_cast<void**>(allocator()->allocateWords(registry.capacity));
  if (registry.entries == nullptr) {
    errorhandling::report::ErrorOutput::printf(
        "Not enough memory for initializing registry of class objects.");
    return 0;
  }
  return 1;
}

int ClassObjectRegistry::add(void* body) noexcept {
  registry.lock.enter();
  if (registry.entries == nullptr || registry.count == registry.capacity) {
    // Capacity doubles, as from 1024 to 2048. The 1024 case serves a registry whose array was
    // dropped by reset.
    const uint32_t capacity = registry.capacity == 0 ? 1024 : registry.capacity * 2;
    auto* grown = static_cast<void**>(allocator()->allocateWords(capacity));
    if (grown == nullptr) {
      registry.lock.leave();
      return 0;
    }
    void** old = registry.entries;
    if (old != nullptr) std::memcpy(grown, old, sizeof(void*) * registry.count);
    common::AtomicOps::fence();
    __atomic_store_n(&registry.entries, grown, __ATOMIC_RELEASE);
    if (old != nullptr) allocator()->release(old);
    registry.capacity = capacity;
  }
  // The entry is written before the count is published, so a reader that sees the new count also
  // sees the body behind it.
  registry.entries[registry.count] = body;
  __atomic_store_n(&registry.count, registry.count + 1, __ATOMIC_RELEASE);
  registry.lock.leave();
  return 1;
}

void ClassObjectRegistry::remove(void* body) noexcept {
  os::CriticalSectionGuard guard(registry.lock);
  for (uint32_t i = 0; i < registry.count; ++i) {
    if (registry.entries[i] == body) {
      // The last entry fills the gap, which avoids shifting but changes that entry's index; an
      // index is not a lasting name for a class object.
      registry.entries[i] = registry.entries[registry.count - 1];
      --registry.count;
      return;
    }
  }
  QKRN_RUNTIME_ERROR("Class object not found during uregistration");
}

int64_t ClassObjectRegistry::indexOf(const void* body) noexcept {
  // The count is loaded before the array, so the array seen is at least as new as the one that
  // count was published for.
  const uint32_t n = count();
  void** entries = __atomic_load_n(&registry.entries, __ATOMIC_ACQUIRE);
  for (uint32_t i = 0; i < n; ++i) {
    if (entries[i] == body) return i;
  }
  return -1;
}

uint32_t ClassObjectRegistry::count() noexcept {
  return __atomic_load_n(&registry.count, __ATOMIC_ACQUIRE);
}

uint32_t ClassObjectRegistry::capacity() noexcept {
  return registry.capacity;
}

void* ClassObjectRegistry::at(uint32_t i) noexcept {
  // The index is not checked; callers stay below count().
  return __atomic_load_n(&registry.entries, __ATOMIC_ACQUIRE)[i];
}

namespace {
bool listed(const void* body) noexcept {
  const TypeDesc* td = ClassObject::typeDescOf(body);
  // Arrays, primitives and bodies still without a descriptor are left out of cursor walks.
  return td != nullptr && td->isClassOrInterface();
}
}  // namespace

void ClassObjectRegistry::forEach(void (*callback)(void* body, void* arg), void* arg) noexcept {
  for (ClassObjectCursor c; c.hasNext();) {
    void* body = c.next();
    // The cursor yields only classes and interfaces, so the descriptor is not null here. Those
    // with the GENERATED modifier are not passed to the callback.
    if (!(ClassObject::classModifiers(ClassObject::typeDescOf(body)) & mods::GENERATED)) {
      callback(body, arg);
    }
  }
}

void ClassObjectRegistry::reset() noexcept {
  os::CriticalSectionGuard guard(registry.lock);
  // Only the array of pointers is freed; the class objects themselves are left alone. A later add
  // starts again with a new array.
  if (registry.entries != nullptr) allocator()->release(registry.entries);
  registry.entries = nullptr;
  registry.count = 0;
  registry.capacity = 0;
}

void ClassObjectCursor::skip() noexcept {
  // Stops on the next listed body or at the count, so the cursor is exhausted once index_ reaches
  // the count.
  while (index_ < ClassObjectRegistry::count() && !listed(ClassObjectRegistry::at(index_))) {
    ++index_;
  }
}

}  // namespace qkrn::typedesc::classobj

uint64_t VR_GetClassObject(qkrn::typedesc::TypeDesc* td, uint32_t dims) noexcept {
  using namespace qkrn::typedesc;
  if (td->isAbsent()) {
    auto* absent = reinterpret_cast<AbsentTypeDesc*>(td);
    // A resolved type is kept in the absent descriptor, so the hook is not asked again. The
    // acquire load pairs with the release store below, making the descriptor's content visible to
    // a thread that sees the pointer.
    if (__atomic_load_n(&absent->resolvedTypeDesc, __ATOMIC_ACQUIRE) == 0) {
      ClassLoadingServices* s = ClassLoadingServices::current;
      TypeDesc* resolved =
          (s != nullptr && s->resolveAbsent != nullptr) ? s->resolveAbsent(absent) : nullptr;
      if (resolved != nullptr) {
        qkrn::common::AtomicOps::fence();
        __atomic_store_n(&absent->resolvedTypeDesc, reinterpret_cast<uint64_t>(resolved),
                         __ATOMIC_RELEASE);
      }
    }
    td = reinterpret_cast<TypeDesc*>(absent->resolvedTypeDesc);
    // Failed resolution yields 0 and leaves the field empty, so the next call tries again.
    if (td == nullptr) return 0;
  }
  // With no dimensions the stored reference is returned as it is; none is created here. Otherwise
  // dims counts array levels above td: int with dims 2 gives the class of int[][].
  if (dims == 0) return td->classObject;
  return qkrn::jobject::JavaObj::toReference(ArrayTypeRegistry::getArrayClass_gc_aware(td, dims));
}

uint64_t VR_GetClassObjectActivate(qkrn::typedesc::TypeDesc* td, uint32_t dims) noexcept {
  return VR_GetClassObject(td, dims);
}
