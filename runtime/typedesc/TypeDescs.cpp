// Patching, registration and preparation of compiled descriptors, and the
// start-up steps of the type descriptors.
#include "runtime/typedesc/TypeDescs.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/CodeSegment.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/LongInterface.h"
#include "runtime/jobject/strings/LocalStringPool.h"
#include "runtime/memory/gc/GCRoots.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::typedesc {

namespace {

using bincomps::ComponentDescriptor;
using classobj::ClassObject;

// Takes compiled class descriptors from their stored form to one the runtime can use. Patching
// turns offsets and table indexes into pointers, registration hands the class to the code-segment
// index and the GC roots, and preparation adds literals, static values and the class object, then
// moves on to the imported types. prepareAtStartUp does this during start-up and prepareLocked
// afterwards, both under classObjectsLock. The PATCHED and PREPARED bits make repeated visits
// harmless and end import cycles. The TypeDescs methods check the core classes and create the
// first class objects.
constinit os::CriticalSection classObjectsLock;
// The number last given to an interface. Numbers must fit the 16-bit rtINum, so registerTypeDesc
// refuses to go past 0xffff.
constinit uint32_t interfaceCounter = 0;
// The next number waitUntilReady hands out; it is touched only through atomic operations.
constinit uint32_t runTimeClassNumber = 1;

ComponentDescriptor* componentOf(ClassOrInterfTypeDesc* td) noexcept {
  return reinterpret_cast<ComponentDescriptor*>(td->compDesc);
}

// Adds the descriptor's own address to a stored offset: 0x40 in a descriptor at 0x10000 becomes
// 0x10040. Zero means no data and stays zero. A second run would add the address twice, so this
// must happen once per word.
void selfRelativeToPointer(ClassOrInterfTypeDesc* td, uint64_t* word) noexcept {
  if (*word != 0) *word += reinterpret_cast<uint64_t>(td);
}

TypeDescOptions defaults;
TypeDescOptions* options() noexcept {
  return TypeDescOptions::current != nullptr ? TypeDescOptions::current : &defaults;
}

// Rewrites the descriptor in place. The order matters: the types table is prepared first because
// the superclass entries are looked up in it, and base0 must be a pointer before its entries are
// reached. kGcAware selects only the way the types table is prepared.
template <bool kGcAware>
void patchDescriptor(ClassOrInterfTypeDesc* td) noexcept {
  if (td->isPatched()) return;
  if (td->magic != TD_MAGIC) {
    QKRN_RUNTIME_ERROR("Incompatible type descriptor %s: magic %x, but runtime expects %x",
                       td->nameText(), td->magic, TD_MAGIC);
  }
  ComponentDescriptor* cd = componentOf(td);
  auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
  if (kGcAware) {
    TypesTable::prepare_gc_aware(table, cd);
  } else {
    TypesTable::prepare(table, cd);
  }
  // The 16 bytes before the statics block are an object header. Filling it in makes the block look
  // like a permanent java.lang.Object.
  if (td->sfBundle != 0) {
    auto* header = reinterpret_cast<jobject::HeapObj*>(td->sfBundle - 16);
    header->tsWord = jobject::tags::PERMANENT;
    header->typeDesc = reinterpret_cast<uint64_t>(CoreTypeDescs::get(CoreClass::Object));
  }
  // Object, Cloneable and Serializable are the types to which any Java array can be assigned, and
  // they get codes of their own. The comparison is by descriptor address, not by name.
  if (td == CoreTypeDescs::get(CoreClass::Object)) {
    td->elemTypeCode = ETC_OBJECT;
  } else if (td == CoreTypeDescs::get(CoreClass::Cloneable)) {
    td->elemTypeCode = ETC_CLONEABLE;
  } else if (td == CoreTypeDescs::get(CoreClass::Serializable)) {
    td->elemTypeCode = ETC_SERIALIZABLE;
  } else {
    td->elemTypeCode = ETC_OTHER;
  }
  selfRelativeToPointer(td, &td->importedTypes);
  selfRelativeToPointer(td, &td->activationFlags);
  selfRelativeToPointer(td, &td->initInfo);
  // The record's two pointers need adjusting only when the image has a relocation delta. This has
  // to follow the step above, since the record is reached through the initInfo pointer made there.
  if (td->initInfo != 0 && cd->imageRelocationDelta != 0) {
    TDInitInfo* info = td->initInfoRecord();
    ComponentDescriptor::relocate(cd, &info->localStringPool);
    ComponentDescriptor::relocate(cd, &info->staticFieldInitializers);
  }
  if (td->asTypeDesc()->isClass()) {
    auto* c = static_cast<ClassTypeDesc*>(td);
    selfRelativeToPointer(td, &c->base0);
    // Each entry holds a types-table index in its low 16 bits and is overwritten with the
    // descriptor found there.
    for (uint64_t& entry : c->base) entry = table[static_cast<uint16_t>(entry)];
    // Ancestors from level 7 on live in the table at base0. For a class of level 9 this patches
    // entries 0, 1 and 2, for levels 7, 8 and 9.
    for (uint32_t k = 7; k <= c->level; ++k) {
      uint64_t& entry = reinterpret_cast<uint64_t*>(c->base0)[k - 7];
      entry = table[static_cast<uint16_t>(entry)];
    }
    selfRelativeToPointer(td, &c->refFieldOffs);
    selfRelativeToPointer(td, &c->adjFieldOffs);
    selfRelativeToPointer(td, &c->finUsedFieldOffs);
    if (cd->imageRelocationDelta != 0) {
      ComponentDescriptor::relocate(cd, &c->nativeDesc);
      uint64_t* ivmt = c->ivmt();
      for (uint32_t i = 0; i < c->ivmtLen; ++i) ComponentDescriptor::relocate(cd, &ivmt[i]);
      for (uint32_t i = 0; i < c->codeTableLen; ++i) {
        ComponentDescriptor::relocate(cd, &c->codeTable[i]);
      }
    }
    // Comes after relocation, so that the entries are already addresses in the loaded image. Only
    // the first vmtLen entries of the code table are treated, whereas relocation covers all
    // codeTableLen.
    if (options()->removeImportJumpsFromVmt)
      bincomps::ImportJumps::replaceJumps(c->codeTable, c->vmtLen);
    if (options()->removeImportJumpsFromIvmt)
      bincomps::ImportJumps::replaceJumps(c->ivmt(), c->ivmtLen);
  }
  // Set last; from here on another call returns at once and cannot apply the offsets again.
  td->setModifier(mods::PATCHED);
}

// The class's static-field initialisers copy literal slots into static slots.
void runStaticFieldInitializers(ClassOrInterfTypeDesc* td) noexcept {
  TDInitInfo* info = td->initInfoRecord();
  if (info == nullptr || info->staticFieldInitNum == 0) return;
  const auto* inits =
      reinterpret_cast<const StaticFieldInitializer*>(info->staticFieldInitializers);
  const auto* pool = reinterpret_cast<const uint64_t*>(info->localStringPool);
  auto* statics = reinterpret_cast<uint64_t*>(td->sfBundle);
  for (uint32_t i = 0; i < info->staticFieldInitNum; ++i) {
    // Both indexes count 8-byte slots, not bytes: the pair {3, 1} copies pool slot 1 to byte
    // offset 24 of the statics.
    statics[inits[i].staticFieldIndex] = pool[inits[i].stringIndex];
  }
}

// The class's literal numbers become Strings: through the whole string pool
// after start-up, through the constant-literal table at start-up.
void createLocalStringPool(ClassOrInterfTypeDesc* td, bool gcAware) noexcept {
  // The record is used without a null test; both callers make sure that it exists and has at least
  // one literal.
  TDInitInfo* info = td->initInfoRecord();
  auto* slots = reinterpret_cast<uint64_t*>(info->localStringPool);
  if (gcAware) {
    jobject::strings::LocalStringPool::resolve_gc_aware(os::ThreadLocalStorage::get(), slots,
                                                        info->localStringNum, componentOf(td));
  } else {
    jobject::strings::LocalStringPool::resolve(slots, info->localStringNum, componentOf(td));
  }
}

// May be null, and single hooks may be unset as well, so callers test both before a call.
ClassLoadingServices* loading() noexcept {
  return ClassLoadingServices::current;
}

// Loader ID 0 stands for the null loader. In StandardLoader mode only 1 and 2 are accepted besides
// it; in other modes the ID is looked up through loaderOfId.
void setLoaderFromId(ClassOrInterfTypeDesc* td, void* body, PrepareMode mode) noexcept {
  const uint32_t id = td->classloaderID;
  if (id == 0) {
    ClassObject::setClassLoader(body, 0);
    ClassObject::setProtectionDomain(body, 0);
    return;
  }
  ClassLoadingServices* s = loading();
  if (mode == PrepareMode::StandardLoader) {
    if (id != 1 && id != 2) {
      QKRN_RUNTIME_ERROR(
          "Trying to get standard class loader for %s with non-standard class loader ID %d",
          td->nameText(), static_cast<int>(id));
    }
    ClassObject::setClassLoader(
        body, (s != nullptr && s->standardLoader != nullptr) ? s->standardLoader(id) : 0);
    return;
  }
  // An unknown ID leaves the new class object's loader untouched; prepareLocked then sees
  // classLoaderKnown as 0 and records no package.
  const uint64_t loader = (s != nullptr && s->loaderOfId != nullptr) ? s->loaderOfId(id) : 0;
  if (loader != 0) ClassObject::setClassLoader(body, loader);
}

// The caller holds classObjectsLock. The recursion into imported types calls this function
// directly, so a whole import graph is prepared under one hold of the lock.
PrepareResult prepareLocked(ClassOrInterfTypeDesc* td, PrepareMode mode) noexcept {
  if (td->isPrepared()) return PrepareResult::Done;
  patchDescriptor<true>(td);
  // Leaves PREPARED clear, so that a later call with another mode can still do the rest.
  if (mode == PrepareMode::PatchOnly) return PrepareResult::Done;
  // Set before the imports are visited: when A imports B and B imports A, the second visit to A
  // returns Done instead of recursing for ever.
  td->setPrepared();
  // The changed mode is also the one passed on to the imported types below.
  if (mode == PrepareMode::MaybeCustom && !td->hasModifier(mods::CUSTOM_CLASSLOADER)) {
    mode = PrepareMode::StandardLoader;
  }
  if (TypeDescPreparation::registerTypeDesc(td, false) != PrepareResult::Done) {
    // Nothing of the failed registration stays: the class is not prepared.
    td->clearPrepared();
    return PrepareResult::TooManyInterfaces;
  }
  TDInitInfo* info = td->initInfoRecord();
  if (!td->hasModifier(mods::JIT_TO_MEM) && info != nullptr && info->localStringNum > 0) {
    createLocalStringPool(td, true);
  }
  // Must follow the literal step, because it copies whatever the pool slots hold at that moment.
  runStaticFieldInitializers(td);
  // A class with a definition error gets no class object, yet the answer is still Done; callers
  // that need the object have to test CLASS_DEF_ERROR themselves.
  if (mode != PrepareMode::NoClassObject && !td->hasModifier(mods::CLASS_DEF_ERROR)) {
    void* body = ClassObject::create_gc_aware(td->asTypeDesc());
    if (body == nullptr) QKRN_OUT_OF_MEMORY("Not enough memory to create class object");
    td->classObject = jobject::JavaObj::toReference(body);
    setLoaderFromId(td, body, mode);
    ClassLoadingServices* s = loading();
    if (mode == PrepareMode::StandardLoader && s != nullptr && s->registerPrecompiled != nullptr) {
      s->registerPrecompiled(td);
    }
    // A class whose custom loader ID maps to no loader has no package record.
    const bool loaderKnown = ClassObject::blockOf(body)->classLoaderKnown != 0;
    if (td->packageInfo != 0 && loaderKnown && s != nullptr && s->registerClassPackage != nullptr) {
      s->registerClassPackage(td);
    }
  }
  if (td->importedTypes != 0) {
    auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
    // The list of 16-bit indexes ends at the first one whose table slot is 0. With indexes 4, 9, 2
    // and slots holding a descriptor, ABSENT_MARK and 0, type 4 is prepared, 9 is skipped and 2
    // ends the walk.
    for (const auto* index = reinterpret_cast<const uint16_t*>(td->importedTypes);; ++index) {
      if (table[*index] == 0) break;
      if (table[*index] == TypesTable::ABSENT_MARK) continue;
      auto* used = reinterpret_cast<TypeDesc*>(table[*index]);
      if (used->isClassOrInterface()) {
        const PrepareResult r = prepareLocked(reinterpret_cast<ClassOrInterfTypeDesc*>(used), mode);
        // The first failure ends the walk and is passed up through every level of the recursion.
        if (r != PrepareResult::Done) return r;
      }
    }
  }
  return PrepareResult::Done;
}

// The start-up counterpart of prepareLocked: it uses the calls that are not GC-aware, gives every
// class the null loader, and reports failures as runtime errors because it has no result. The
// caller holds classObjectsLock.
void prepareAtStartUp(ClassOrInterfTypeDesc* td) noexcept {
  if (td->isPrepared()) return;
  patchDescriptor<false>(td);
  td->setPrepared();
  // With startUp set, an excess of interfaces is reported inside the call, so the result is not
  // read here.
  TypeDescPreparation::registerTypeDesc(td, true);
  TDInitInfo* info = td->initInfoRecord();
  if (info != nullptr && info->localStringNum > 0) createLocalStringPool(td, false);
  runStaticFieldInitializers(td);
  ClassLoadingServices* s = loading();
  if (!td->hasModifier(mods::CLASS_DEF_ERROR)) {
    void* body = ClassObject::create(td->asTypeDesc());
    if (body == nullptr) QKRN_OUT_OF_MEMORY("Not enough memory to create class object");
    td->classObject = jobject::JavaObj::toReference(body);
    ClassObject::setClassLoader(body, 0);
    ClassObject::setProtectionDomain(body, 0);
    // The hook receives the Java hash of the dotted name along with the class object; false from
    // it is treated as memory having run out.
    if (s != nullptr && s->addSystemClass != nullptr &&
        !s->addSystemClass(body, util::ModifiedUtf8::javaHashCode(td->nameText()))) {
      QKRN_OUT_OF_MEMORY("Not enough memory to register system class");
    }
  }
  if (td->packageInfo != 0 && s != nullptr && s->lookupClassPackage != nullptr) {
    s->lookupClassPackage(td);
  }
  if (td->importedTypes != 0) {
    auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
    for (const auto* index = reinterpret_cast<const uint16_t*>(td->importedTypes);; ++index) {
      if (table[*index] == 0) break;
      if (table[*index] == TypesTable::ABSENT_MARK) continue;
      auto* used = reinterpret_cast<TypeDesc*>(table[*index]);
      if (used->isClassOrInterface())
        prepareAtStartUp(reinterpret_cast<ClassOrInterfTypeDesc*>(used));
    }
  }
}

}  // namespace

// Patches without taking classObjectsLock and leaves PREPARED clear, so full preparation can still
// follow.
void TypeDescPreparation::patch(ClassOrInterfTypeDesc* td) noexcept {
  patchDescriptor<false>(td);
}

void TypeDescPreparation::patch_gc_aware(ClassOrInterfTypeDesc* td) noexcept {
  patchDescriptor<true>(td);
}

// Tests the interface limit before anything is registered, so a refused interface leaves no trace
// and uses up no number. It takes no lock itself; the callers in this file hold classObjectsLock,
// which also protects the counter.
PrepareResult TypeDescPreparation::registerTypeDesc(ClassOrInterfTypeDesc* td,
                                                    bool startUp) noexcept {
  if (td->sfIObjects != 0) jobject::LongInterface::notOnThisPlatform();
  if (td->asTypeDesc()->isInterface()) {
    // A counter of 0xfffe still allows one more interface, number 0xffff; at 0xffff the next one
    // is refused.
    if (interfaceCounter + 1 > 0xffff) {
      if (startUp) QKRN_RUNTIME_ERROR("Number of loaded interfaces exceeds %d.", 0xffff);
      return PrepareResult::TooManyInterfaces;
    }
  }
  // A class defined at run time registers on a managed thread: its waits for
  // the registration and heap locks must let a collection through (the
  // collector takes the heap lock, then waits for every managed thread).
  if (startUp) {
    excepts::CodeSegments::registerClass(td);
  } else {
    excepts::CodeSegments::registerClass_gc_aware(td);
  }
  memory::gc::GCRoots::registerRuntimeTypes(td);
  if (td->asTypeDesc()->isInterface()) {
    // Incremented before use, so the first interface gets 1. The test above guarantees that the
    // cast loses no bits.
    static_cast<InterfTypeDesc*>(td)->rtINum = static_cast<uint16_t>(++interfaceCounter);
  }
  return PrepareResult::Done;
}

PrepareResult TypeDescPreparation::ensureClassObject(ClassOrInterfTypeDesc* td,
                                                     PrepareMode mode) noexcept {
  classObjectsLock.enter();
  const PrepareResult r = prepareLocked(td, mode);
  classObjectsLock.leave();
  return r;
}

// Takes the lock itself, so the caller need not hold it.
void TypeDescPreparation::ensureClassObjectLocked(ClassOrInterfTypeDesc* td) noexcept {
  classObjectsLock.enter();
  prepareAtStartUp(td);
  classObjectsLock.leave();
}

void TypeDescPreparation::initClassObjectsLock() noexcept {
  classObjectsLock.init();
}

// Holds back every preparation in other threads until unlockClassObjects is called; the two must
// be paired.
void TypeDescPreparation::lockClassObjects() noexcept {
  classObjectsLock.enter();
}

void TypeDescPreparation::unlockClassObjects() noexcept {
  classObjectsLock.leave();
}

uint32_t TypeDescPreparation::interfaceCount() noexcept {
  return interfaceCounter;
}

// The next interface registered gets n + 1, so n must not lie below a number already in use.
void TypeDescPreparation::setInterfaceCount(uint32_t n) noexcept {
  interfaceCounter = n;
}

// Checks that Object and String match what the runtime expects before the built-in descriptors are
// set up from the core classes.
void TypeDescs::checkCompatibility() noexcept {
  ClassTypeDesc* object = CoreTypeDescs::getClass(CoreClass::Object);
  if (object == nullptr || object->magic != TD_MAGIC) {
    QKRN_RUNTIME_ERROR("Type descriptors generated by compiler are incompatible with runtime.");
  }
  ClassTypeDesc* string = CoreTypeDescs::getClass(CoreClass::String);
  if (string == nullptr || string->size != 24) {
    QKRN_RUNTIME_ERROR(
        "Sizes of java.lang.String object calculated by compiler and runtime differ.");
  }
  // Indexed by primitive type code, the order in which initPrimitiveDescriptors receives the
  // wrapper classes.
  ClassTypeDesc* wrappers[builtin::PrimTypeCode::COUNT];
  for (uint32_t code = 0; code < builtin::PrimTypeCode::COUNT; ++code) {
    wrappers[code] = CoreTypeDescs::wrapperOf(code);
  }
  builtin::BuiltinTypeDescs::initPrimitiveDescriptors(wrappers);
  builtin::BuiltinTypeDescs::initArrayTD();
}

// Answers 1 on success and 0 when memory runs out. Unlike class preparation, it leaves the
// reaction to the caller; class objects made before the failure stay in place.
int TypeDescs::initPrimitiveTypes() noexcept {
  for (uint32_t code = 0; code < builtin::PrimTypeCode::COUNT; ++code) {
    PrimTypeDesc* td = builtin::PrimTypeCode::typeDescOf(code);
    void* body = ClassObject::create(reinterpret_cast<TypeDesc*>(td));
    if (body == nullptr) {
      errorhandling::report::ErrorOutput::printf(
          "Not enough memory for primitive types initialization");
      return 0;
    }
    ClassObject::setClassLoader(body, 0);
    ClassObject::setProtectionDomain(body, 0);
    td->classObject = jobject::JavaObj::toReference(body);
  }
  return 1;
}

void TypeDescs::createCoreClassObjects() noexcept {
  static constexpr CoreClass kOrder[] = {CoreClass::Object,
                                         CoreClass::Class,
                                         CoreClass::String,
                                         CoreClass::CompilerInterface,
                                         CoreClass::Reference,
                                         CoreClass::Throwable,
                                         CoreClass::Field,
                                         CoreClass::Constructor,
                                         CoreClass::NativeCall,
                                         CoreClass::ZipFile,
                                         CoreClass::ZipEntry,
                                         CoreClass::Inflater,
                                         CoreClass::Adler32,
                                         CoreClass::InvocationTargetException,
                                         CoreClass::MethodAccessorBase,
                                         CoreClass::ConstructorAccessorBase,
                                         CoreClass::MagicAccessorImpl,
                                         CoreClass::StringConcat,
                                         CoreClass::KeyStrings};
  for (CoreClass c : kOrder) {
    // Core classes without a descriptor are skipped. One already prepared as an import of an
    // earlier entry returns at once.
    if (ClassOrInterfTypeDesc* td = CoreTypeDescs::get(c))
      TypeDescPreparation::ensureClassObjectLocked(td);
  }
  // Done after the loop, when Object's code table has been patched and holds its final addresses.
  if (ClassTypeDesc* object = CoreTypeDescs::getClass(CoreClass::Object)) {
    builtin::BuiltinTypeDescs::adoptObjectVirtuals(object);
  }
}

void TypeDescs::markReady() noexcept {
  // The release store pairs with the acquire load in waitUntilReady: a thread that reads this
  // value also sees what was written before it.
  __atomic_store_n(&runTimeClassNumber, 1u, __ATOMIC_RELEASE);
  common::AtomicOps::fence();
}

// Answers the counter's value from before its own increment, so concurrent callers get different
// numbers: 1 for the first after markReady, then 2. A failed exchange reloads seen, which is why
// the loop body is empty.
uint32_t TypeDescs::waitUntilReady() noexcept {
  uint32_t seen = __atomic_load_n(&runTimeClassNumber, __ATOMIC_ACQUIRE);
  while (!__atomic_compare_exchange_n(&runTimeClassNumber, &seen, seen + 1, false, __ATOMIC_SEQ_CST,
                                      __ATOMIC_SEQ_CST)) {
  }
  return seen;
}

}  // namespace qkrn::typedesc

void VR_PrepareType(qkrn::typedesc::ClassOrInterfTypeDesc* td) noexcept {
  using namespace qkrn::typedesc;
  // A quick exit without the lock; prepareLocked repeats the test once the lock is held.
  if (td->isPrepared()) return;
  TypeDescPreparation::ensureClassObject(td, PrepareMode::StandardLoader);
  // Preparation does not report a definition error in its result, so the bit is tested here.
  if (td->hasModifier(mods::CLASS_DEF_ERROR)) {
    QKRN_RUNTIME_ERROR("Unable to prepare class %s for managed call: class definition error",
                       td->nameText());
  }
}
