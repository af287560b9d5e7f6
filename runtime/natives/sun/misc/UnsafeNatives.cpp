/*
 * Gives Java code access to raw memory, object slots, class data and thread parking. An address is
 * an object's body plus an offset, or the offset alone for a null object; the offsets come from
 * the field and array queries here, and reference fields of interface type carry an extra bit that
 * the reference accessors strip. Java exceptions are left pending in the ExecEnv, so a method that
 * raises one returns at once with 0 or nothing. Parking pairs a permit with an event, both held in
 * the target thread's ExecEnv.
 */
#include "runtime/natives/sun/misc/UnsafeNatives.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/Eop.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/memory/ReferenceStoreBarrier.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/natives/java/lang/ClassLoaderNatives.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
#include "runtime/natives/sun/misc/UnsafeOffsets.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSTime.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::natives::sun::misc {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaArray;
using jobject::JavaObj;
using jobject::Ref;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::TypeDesc;

// The address base + offset: a null object leaves an absolute address.
inline char* addressIn(uint64_t o, int64_t offset) noexcept {
  // The sum is unsigned, so a negative offset wraps modulo 2^64 to the lower address.
  return reinterpret_cast<char*>(Ref(o).bodyAddress() + static_cast<uint64_t>(offset));
}

inline char* absolute(int64_t address) noexcept {
  return reinterpret_cast<char*>(address);
}

template <class T>
inline T load(const char* at) noexcept {
  T value;
  // Copying the bytes allows an address that is not aligned for T, which a plain dereference would
  // not.
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
inline void store(char* at, T value) noexcept {
  std::memcpy(at, &value, sizeof value);
}

// With one processor no other processor can see the stores in another order, so the fence is left
// out there.
inline void fenceIfMultiprocessor() noexcept {
  if (common::AtomicOps::multiprocessor != 0) __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

// A reference slot: an array element at the full offset, a field at its
// offset without the interface bit.
inline uint64_t* referenceSlot(uint64_t o, int64_t offset) noexcept {
  // The interface bit is put only on field offsets. An element offset may be large enough to have
  // that bit set as part of its value, so stripping it there would address the wrong element.
  const bool array = JavaObj::isArray(Ref(o).body());
  const uint64_t at = array ? static_cast<uint64_t>(offset) : UnsafeOffsets::fieldSlot(offset);
  return reinterpret_cast<uint64_t*>(Ref(o).bodyAddress() + at);
}

// True means that the exception is already pending and the caller has to return.
inline bool nullClass(thread::ExecEnv* env, uint64_t cls) noexcept {
  if (cls != 0) return false;
  StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
  return true;
}

// A null result means that the type could not be prepared; the callers then return without raising
// anything themselves.
TypeDesc* compiledType(thread::ExecEnv* env, uint64_t cls) noexcept {
  return typedesc::classobj::ClassObject::ensureCompiled(env, JavaObj::fromReference(cls));
}

// The declaring class of a Field, compiled; null with the exception pending.
ClassOrInterfTypeDesc* declaringType(thread::ExecEnv* env, uint64_t field) noexcept {
  if (field == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return nullptr;
  }
  const uint64_t cls = lang::reflect::ReflectionObjects::declaringClassOf(field);
  TypeDesc* td = compiledType(env, cls);
  if (td == nullptr) return nullptr;
  // A field is declared by a class or an interface, so any other type here means corrupt data, and
  // the cast below would misread it.
  if (!td->isClassOrInterface()) {
    errorhandling::report::FatalErrors::fatalError(
        "Unknown type of field's declaring class (tag %d)", td->tag);
  }
  return reinterpret_cast<ClassOrInterfTypeDesc*>(td);
}

// Allocation, reallocation and release all take this one table. A block has to go back to the
// allocator it came from, so change the three together.
const memory::rtalloc::RuntimeAllocator* nativeMemory() noexcept {
  return memory::rtalloc::RuntimeAllocator::plainMallocTable();
}

// Has to run before the size is cast to an unsigned type, where -1 would become 2^64 - 1.
bool checkedSize(thread::ExecEnv* env, int64_t bytes) noexcept {
  if (bytes >= 0) return true;
  StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
  return false;
}

}  // namespace

// ---- Raw memory ----

#define QVM_UNSAFE_RAW(Name, Type)                                                          \
  Type UnsafeNatives::get##Name##At(Env*, uint64_t, int64_t address) noexcept {             \
    return load<Type>(absolute(address));                                                   \
  }                                                                                         \
  void UnsafeNatives::put##Name##At(Env*, uint64_t, int64_t address, Type value) noexcept { \
    store<Type>(absolute(address), value);                                                  \
  }
// These pairs take an absolute address and ignore the object argument. The address has to be
// readable or writable for the full width of the type.
QVM_UNSAFE_RAW(Byte, int8_t)
QVM_UNSAFE_RAW(Short, int16_t)
QVM_UNSAFE_RAW(Char, uint16_t)
QVM_UNSAFE_RAW(Int, int32_t)
QVM_UNSAFE_RAW(Long, int64_t)
QVM_UNSAFE_RAW(Float, float)
QVM_UNSAFE_RAW(Double, double)
#undef QVM_UNSAFE_RAW

int64_t UnsafeNatives::allocateMemory(Env* env, uint64_t, int64_t bytes) noexcept {
  if (!checkedSize(env, bytes)) return 0;
  // Zero bytes give address 0 without an exception. freeMemory ignores that address and
  // reallocateMemory takes it as a request for a new block, so the result can be passed to either.
  if (bytes == 0) return 0;
  void* block =
      util::runGCSafe([&] { return nativeMemory()->allocate(static_cast<uint64_t>(bytes)); });
  if (block == nullptr) {
    StandardExceptions::throwCode(env, ExceptionCode::OutOfMemoryError);
    return 0;
  }
  return reinterpret_cast<int64_t>(block);
}

// Covers the whole life of a block: size 0 frees it and returns 0, address 0 allocates a new one,
// and the rest resizes. The block may move, so the caller has to go on with the returned address.
int64_t UnsafeNatives::reallocateMemory(Env* env, uint64_t self, int64_t address,
                                        int64_t bytes) noexcept {
  if (!checkedSize(env, bytes)) return 0;
  if (bytes == 0) {
    freeMemory(env, self, address);
    return 0;
  }
  if (address == 0) return allocateMemory(env, self, bytes);
  void* block = util::runGCSafe([&] {
    return nativeMemory()->reallocate(reinterpret_cast<void*>(address),
                                      static_cast<uint64_t>(bytes));
  });
  if (block == nullptr) {
    StandardExceptions::throwCode(env, ExceptionCode::OutOfMemoryError);
    return 0;
  }
  return reinterpret_cast<int64_t>(block);
}

void UnsafeNatives::freeMemory(Env*, uint64_t, int64_t address) noexcept {
  if (address == 0) return;
  util::runGCSafe([&] { nativeMemory()->release(reinterpret_cast<void*>(address)); });
}

void UnsafeNatives::setMemory(Env* env, uint64_t, uint64_t o, int64_t offset, int64_t bytes,
                              int8_t value) noexcept {
  if (!checkedSize(env, bytes)) return;
  // The length is in bytes, not elements: filling an int[10] takes 40. With a value of -1 each
  // byte becomes 0xFF.
  std::memset(addressIn(o, offset), static_cast<uint8_t>(value), static_cast<size_t>(bytes));
}

void UnsafeNatives::copyMemory(Env* env, uint64_t, uint64_t srcBase, int64_t srcOffset,
                               uint64_t destBase, int64_t destOffset, int64_t bytes) noexcept {
  if (!checkedSize(env, bytes)) return;
  // Copying raw bytes over reference slots would bypass the store barrier that putReference
  // applies, so a destination object has to be a one-dimensional primitive array. A null base
  // means an absolute address and skips the test.
  if (destBase != 0) {
    const auto* array = Ref(destBase).bodyAs<JavaArray>();
    if (!JavaObj::isArray(array) || !array->isPrimitive1D()) {
      StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
      return;
    }
  }
  // memmove rather than memcpy, as both ranges may lie in the same array and overlap.
  std::memmove(addressIn(destBase, destOffset), addressIn(srcBase, srcOffset),
               static_cast<size_t>(bytes));
}

// ---- Object-relative access ----

#define QVM_UNSAFE_FIELD(Name, Type)                                                               \
  Type UnsafeNatives::get##Name(Env*, uint64_t, uint64_t o, int64_t offset) noexcept {             \
    return load<Type>(addressIn(o, offset));                                                       \
  }                                                                                                \
  void UnsafeNatives::put##Name(Env*, uint64_t, uint64_t o, int64_t offset, Type value) noexcept { \
    store<Type>(addressIn(o, offset), value);                                                      \
  }                                                                                                \
  void UnsafeNatives::put##Name##Volatile(Env*, uint64_t, uint64_t o, int64_t offset,              \
                                          Type value) noexcept {                                   \
    store<Type>(addressIn(o, offset), value);                                                      \
    fenceIfMultiprocessor();                                                                       \
  }
// The offset is used as it stands, since a primitive field is never of interface type and so has
// no extra bit to strip. In the volatile form the fence follows the store, which keeps the
// thread's later loads from being done ahead of it.
QVM_UNSAFE_FIELD(Boolean, uint8_t)
QVM_UNSAFE_FIELD(Byte, int8_t)
QVM_UNSAFE_FIELD(Short, int16_t)
QVM_UNSAFE_FIELD(Char, uint16_t)
QVM_UNSAFE_FIELD(Int, int32_t)
QVM_UNSAFE_FIELD(Long, int64_t)
QVM_UNSAFE_FIELD(Float, float)
QVM_UNSAFE_FIELD(Double, double)
#undef QVM_UNSAFE_FIELD

uint64_t UnsafeNatives::getReference(uint64_t o, int64_t offset) noexcept {
  // The atomic load reads the slot whole even while another thread stores to it; relaxed order
  // adds no ordering with other memory.
  return jobject::Eop::reference(__atomic_load_n(referenceSlot(o, offset), __ATOMIC_RELAXED));
}

void UnsafeNatives::putReference(uint64_t o, int64_t offset, uint64_t value,
                                 bool isVolatile) noexcept {
  // Reference stores, unlike primitive ones, apply the barrier to the holding object, and do so
  // before the slot changes. A new way of writing references has to do the same.
  memory::ReferenceStoreBarrier::apply(o);
  __atomic_store_n(referenceSlot(o, offset), value, __ATOMIC_RELAXED);
  if (isVolatile) fenceIfMultiprocessor();
}

uint64_t UnsafeNatives::getObject(Env*, uint64_t, uint64_t o, int64_t offset) noexcept {
  return getReference(o, offset);
}

void UnsafeNatives::putObject(Env*, uint64_t, uint64_t o, int64_t offset, uint64_t value) noexcept {
  putReference(o, offset, value, false);
}

void UnsafeNatives::putObjectVolatile(Env*, uint64_t, uint64_t o, int64_t offset,
                                      uint64_t value) noexcept {
  putReference(o, offset, value, true);
}

// Compares bit patterns, so the casts to unsigned do not change the outcome. The offset is used
// undecoded, as an int field's offset has no interface bit.
uint8_t UnsafeNatives::compareAndSwapInt(Env*, uint64_t, uint64_t o, int64_t offset,
                                         int32_t expected, int32_t value) noexcept {
  return common::AtomicOps::cas32(reinterpret_cast<uint32_t*>(addressIn(o, offset)),
                                  static_cast<uint32_t>(expected), static_cast<uint32_t>(value))
             ? 1
             : 0;
}

uint8_t UnsafeNatives::compareAndSwapLong(Env*, uint64_t, uint64_t o, int64_t offset,
                                          int64_t expected, int64_t value) noexcept {
  return common::AtomicOps::cas64(reinterpret_cast<uint64_t*>(addressIn(o, offset)),
                                  static_cast<uint64_t>(expected), static_cast<uint64_t>(value))
             ? 1
             : 0;
}

uint8_t UnsafeNatives::compareAndSwapObject(Env*, uint64_t, uint64_t o, int64_t offset,
                                            uint64_t expected, uint64_t value) noexcept {
  // The barrier comes before the outcome is known, so it has been applied even when the swap fails
  // and the slot keeps its value.
  memory::ReferenceStoreBarrier::apply(o);
  return jobject::Eop::casSlot(referenceSlot(o, offset), expected, value) ? 1 : 0;
}

// ---- Fields, classes and objects ----

int64_t UnsafeNatives::fieldOffset(Env* env, uint64_t field) noexcept {
  ClassOrInterfTypeDesc* td = declaringType(env, field);
  if (td == nullptr) return 0;
  const auto slot = static_cast<uint32_t>(lang::reflect::ReflectionObjects::slotOf(field));
  // The field's declared type is looked up only to learn whether it is an interface; a null entry
  // counts as not being one.
  TypeDesc* type = typedesc::TypesTable::typeAt(reinterpret_cast<uint64_t*>(td->typesTable),
                                                typedesc::Members::fieldTypeIndex(td, slot));
  const bool interfaceTyped = type != nullptr && type->isInterface();
  // The result is a token for the accessors here, not always a plain byte distance: for an
  // interface-typed field it has to pass through UnsafeOffsets::fieldSlot before it is added to an
  // address.
  return UnsafeOffsets::encode(static_cast<uint32_t>(typedesc::Members::fieldOffset(td, slot)),
                               interfaceTyped);
}

int64_t UnsafeNatives::objectFieldOffset(Env* env, uint64_t, uint64_t field) noexcept {
  return fieldOffset(env, field);
}

// The offset counts from the object that staticFieldBase returns for the same field, not from the
// Class object.
int64_t UnsafeNatives::staticFieldOffset(Env* env, uint64_t, uint64_t field) noexcept {
  return fieldOffset(env, field);
}

uint64_t UnsafeNatives::staticFieldBase(Env* env, uint64_t, uint64_t field) noexcept {
  ClassOrInterfTypeDesc* td = declaringType(env, field);
  // Both cases return 0, but only the first has an exception pending; a type without a static
  // field bundle simply has no base.
  if (td == nullptr || td->sfBundle == 0) return 0;
  return Ref::of(reinterpret_cast<const void*>(td->sfBundle)).raw();
}

// The class is not looked at, as all arrays share one base offset. Element i lies at this offset
// plus i times arrayIndexScale.
int32_t UnsafeNatives::arrayBaseOffset(Env*, uint64_t, uint64_t) noexcept {
  return UnsafeOffsets::ARRAY_BASE_OFFSET;
}

int32_t UnsafeNatives::arrayIndexScale(Env* env, uint64_t, uint64_t cls) noexcept {
  if (nullClass(env, cls)) return 0;
  TypeDesc* td = compiledType(env, cls);
  if (td == nullptr) return 0;
  if (!td->isArray()) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return 0;
  }
  const auto* array = reinterpret_cast<const typedesc::ArrayTypeDesc*>(td);
  const TypeDesc* elem = array->elemTypeDesc();
  // An int[] has one dimension and a primitive element, so its scale is 4. An int[][] has two
  // dimensions and holds references, so it falls through to 8, as does a String[].
  if (array->dimNum == 1 && elem->isPrimitive()) {
    return static_cast<int32_t>(reinterpret_cast<const typedesc::PrimTypeDesc*>(elem)->size);
  }
  return 8;
}

int32_t UnsafeNatives::addressSize(Env*, uint64_t) noexcept {
  return 8;
}

int32_t UnsafeNatives::pageSize(Env*, uint64_t) noexcept {
  return static_cast<int32_t>(os::VirtualMemory::pageSize());
}

uint8_t UnsafeNatives::shouldBeInitialized(Env* env, uint64_t, uint64_t cls) noexcept {
  if (nullClass(env, cls)) return 0;
  TypeDesc* td = compiledType(env, cls);
  // Arrays and primitive types have no initializer to run, so the answer for them is 0. A failed
  // preparation also gives 0, but with its exception pending.
  if (td == nullptr || !td->isClassOrInterface()) return 0;
  return reinterpret_cast<ClassOrInterfTypeDesc*>(td)->initialized == 0 ? 1 : 0;
}

void UnsafeNatives::ensureClassInitialized(Env* env, uint64_t, uint64_t cls) noexcept {
  if (nullClass(env, cls)) return;
  TypeDesc* td = compiledType(env, cls);
  if (td == nullptr || !td->isClassOrInterface()) return;
  classload::ClassInitialization::ensureInitialized(env,
                                                    reinterpret_cast<ClassOrInterfTypeDesc*>(td));
}

// Creates the object without running a constructor here. The tests go from general to special:
// first that the type is a class at all, then that it is not abstract, then that it is not
// java.lang.Class itself.
uint64_t UnsafeNatives::allocateInstance(Env* env, uint64_t, uint64_t cls) noexcept {
  if (nullClass(env, cls)) return 0;
  TypeDesc* td = compiledType(env, cls);
  if (td == nullptr) return 0;
  if (!td->isClass()) {
    StandardExceptions::throwCode(env, ExceptionCode::InstantiationException);
    return 0;
  }
  auto* ctd = reinterpret_cast<typedesc::ClassTypeDesc*>(td);
  // 0x400 is the abstract bit of Java's class modifiers.
  if (typedesc::classobj::ClassObject::classModifiers(td) & 0x400) {
    StandardExceptions::throwCode(env, ExceptionCode::InstantiationException);
    return 0;
  }
  if (reinterpret_cast<TypeDesc*>(typedesc::CoreTypeDescs::get(typedesc::CoreClass::Class)) == td) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalAccessException);
    return 0;
  }
  return memory::jalloc::Allocator::newInstance(env, ctd);
}

uint64_t UnsafeNatives::defineClass(Env* env, uint64_t, uint64_t name, uint64_t bytes,
                                    int32_t offset, int32_t length, uint64_t loader,
                                    uint64_t domain) noexcept {
  // Only the byte array is tested for null here; name, offset, length, loader and domain go on to
  // defineClass1 as they came.
  if (bytes == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  return lang::ClassLoaderNatives::defineClass1(env, loader, name, bytes, offset, length, domain,
                                                0);
}

void UnsafeNatives::throwException(Env* env, uint64_t, uint64_t throwable) noexcept {
  if (throwable == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  // The throwable becomes the thread's pending exception, whether checked or not, with no
  // wrapping.
  StandardExceptions::raise(env, throwable, nullptr);
}

void UnsafeNatives::monitorEnter(Env* env, uint64_t, uint64_t o) noexcept {
  if (o == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  // Nothing here ties the lock to a block of code, so the caller has to pair each enter with a
  // monitorExit on the same object.
  thread::sync::Synchronization::enter(env, o);
}

void UnsafeNatives::monitorExit(Env* env, uint64_t, uint64_t o) noexcept {
  if (o == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  thread::sync::Synchronization::exit(env, o);
}

void UnsafeNatives::fullFence(Env*, uint64_t) noexcept {
  fenceIfMultiprocessor();
}

int32_t UnsafeNatives::getLoadAverage(Env* env, uint64_t, uint64_t loadavg,
                                      int32_t nelems) noexcept {
  if (loadavg == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  auto* array = Ref(loadavg).bodyAs<JavaArray>();
  // The buffer below holds three samples, the most getloadavg supplies. The negative test comes
  // first because the cast to unsigned would turn -1 into 4294967295.
  if (nelems < 0 || nelems > 3 || static_cast<uint32_t>(nelems) > array->length) {
    StandardExceptions::throwCode(env, ExceptionCode::ArrayIndexOutOfBoundsException);
    return 0;
  }
  double samples[3] = {0, 0, 0};
  // The samples go to a local buffer, so the GC-safe call touches no Java object; the array's
  // address is taken afresh afterwards.
  const int got = util::runGCSafe([&] { return ::getloadavg(samples, nelems); });
  if (got < 0) return -1;
  // Fewer samples than asked for may arrive. Only those are copied, and the remaining elements
  // keep their old values.
  std::memcpy(Ref(loadavg).bodyAs<JavaArray>()->firstElement(), samples,
              sizeof(double) * static_cast<size_t>(got));
  return got;
}

// ---- Parking ----

void UnsafeNatives::park(Env* env, uint64_t, uint8_t absolute, int64_t time) noexcept {
  // Taking the permit consumes the wake-up that gave it, so the event is
  // reset with it: the next park waits.
  if (__atomic_exchange_n(&env->permit, 0u, __ATOMIC_ACQ_REL) != 0) {
    os::Event::reset(env->parkEvent);
    return;
  }
  // The flag is only read, so it is still set for the caller to find. As the permit is tested
  // first, an interrupted thread that holds one uses it up before this matters.
  if (__atomic_load_n(&env->interrupted, __ATOMIC_ACQUIRE) != 0) return;
  int64_t millis;
  if (absolute == 0) {
    if (time < 0) return;
    // A relative time is in nanoseconds and 0 waits without limit. 2,500,000 becomes 2 ms, while
    // 999,999 would divide to 0 and is raised to 1 so that it still waits.
    millis = time == 0 ? os::Event::kInfinite : std::max<int64_t>(time / 1'000'000, 1);
  } else {
    // An absolute time is a deadline in milliseconds since the epoch; one already reached returns
    // without waiting.
    millis = time - os::OSTime::currentTimeMillis();
    if (millis <= 0) return;
  }
  env->threadState =
      millis == os::Event::kInfinite ? THREAD_STATE_WAITING : THREAD_STATE_TIMED_WAITING;
  env->waitedCount += 1;
  // An unpark0 that comes after the permit test above has set the event, so this wait still
  // notices it. The caller is not told why the wait ended and has to test its own condition again.
  os::Event::timedWait_gc_aware(env->parkEvent, millis);
  env->threadState = THREAD_STATE_RUNNABLE;
  env->lockObj = 0;
  // The wait has used up the wake-up, so the permit that came with it is cleared too; left at 1,
  // it would let the next park return at once.
  __atomic_store_n(&env->permit, 0u, __ATOMIC_RELEASE);
}

void UnsafeNatives::unpark0(Env*, uint64_t, uint64_t threadObject) noexcept {
  if (threadObject == 0) return;
  // The guard covers reading the target's ExecEnv address and each use of it up to the end of the
  // method; keep any further use of target inside it.
  thread::JavaThread::LockGuard guard(thread::JavaThread::threadsLock());
  auto* target = reinterpret_cast<thread::ExecEnv*>(JavaThreadObjects::eetop(threadObject));
  if (target == nullptr) return;
  // The permit is set before the event, so a thread parking at this moment meets one or the other.
  // It is a flag and not a count: two unparks before a park let only one park through.
  __atomic_store_n(&target->permit, 1u, __ATOMIC_RELEASE);
  if (target->parkEvent != nullptr) os::Event::set(target->parkEvent);
}

uint64_t UnsafeNatives::defineAnonymousClass0(Env* env, uint64_t, uint64_t hostClass,
                                              uint64_t data) noexcept {
  // Only the length is read through this pointer, before the copy is made. The data has to be an
  // array, as nothing tests it for null here.
  const auto* source = reinterpret_cast<JavaArray*>(JavaObj::fromReference(data));
  const uint64_t copy =
      classload::ClassNames::copyClassBytes(env, data, 0, static_cast<int32_t>(source->length));
  if (copy == 0) return 0;
  const uint64_t loader = typedesc::classobj::ClassObject::getClassLoader(
      typedesc::classobj::ClassObject::fromReference(hostClass));
  // defineClass receives a raw pointer into the copy, so the array has to stay in place until it
  // returns. The element address is therefore taken only after the pin.
  const uint64_t pin = memory::ObjectPin::pin(env, copy);
  if (pin == 0) return 0;
  auto* array = reinterpret_cast<JavaArray*>(JavaObj::fromReference(copy));
  // The class gets no name from the caller and takes the loader of its host class.
  const uint64_t cls = classload::ClassLoading::defineClass(
      env, loader, nullptr, reinterpret_cast<const uint8_t*>(array->firstElement()),
      static_cast<int32_t>(array->length), 0, hostClass, true);
  // Reached when the definition fails as well, so the pin does not outlive the call; cls is then
  // returned as defineClass gave it.
  memory::ObjectPin::unpin(env, pin);
  return cls;
}

}  // namespace qkrn::natives::sun::misc
