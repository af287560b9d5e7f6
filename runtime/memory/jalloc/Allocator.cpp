#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/HeapWords.h"

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/jalloc/AllocationEntryLayout.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/AllocEngines.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

// The descriptors the string entries read: java.lang.String's and char's;
// 0 until the String class is registered, which sends the entries to C++.
extern "C" {
constinit uint64_t QKRN_StringEntryRefs[2] = {0, 0};
}

namespace qkrn::memory::jalloc {

namespace decl = jobject::ExportedDeclarations;
using jobject::HeapObj;
using jobject::JavaArray;
using typedesc::ClassTypeDesc;
using typedesc::TypeDesc;

// The entries' constants match the declared layouts.
static_assert(QA_EE_SMALL_HEAPLETS ==
              decl::ExecEnv::memoryManagerData_OFFS + decl::ThreadLocalMMData::smallHeaplets_OFFS);
static_assert(QA_EE_KEY_HEAPLETS ==
              decl::ExecEnv::memoryManagerData_OFFS + decl::ThreadLocalMMData::keyHeaplets_OFFS);
static_assert(QA_EE_TRAP_ADDRESS == decl::ExecEnv::memoryManagerData_OFFS +
                                        decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS);
static_assert(QA_HEAPLET_HIGH == decl::Heaplet::high_OFFS);
static_assert(QA_TD_ELEM_TYPE_CODE == decl::ElemTypeDesc::elemTypeCode_OFFS);
static_assert(QA_TD_ELEM_LOG2SIZE == decl::ElemTypeDesc::elemLog2size_OFFS);
static_assert(QA_TD_OBJ_TYPE_INFO == decl::ClassTypeDesc::objTypeInfo_OFFS);
static_assert(QA_TEMPLATE_CLEAR == jobject::tags::TEMPLATE_CLEAR);
static_assert(QA_FINALIZABLE == jobject::tags::FINALIZABLE);
static_assert(QA_LARGE == jobject::tags::LARGE);
static_assert(QA_SIZE_MASK == jobject::tags::SIZE_MASK);
static_assert(QA_BUNDLE_1D == JavaArray::makeBundle(0, 1));
static_assert(QA_PRIM_ARRAY_TAGS == jobject::tags::PRIM_ARRAY_TAGS);
static_assert(QA_REF_ARRAY_TAGS == jobject::tags::REF_ARRAY_TAGS);
static_assert(QA_MAX_PRIM_LENGTH == decl::Allocator::MAX_LENGTH_OF_SPECIALIZED_PRIM_ARRAY_VAL);
static_assert(QA_MAX_REF_LENGTH == decl::Allocator::MAX_LENGTH_OF_SPECIALIZED_REF_ARRAY_VAL);
static_assert(QA_MAX_KSTRING_CHARS == decl::Allocator::MAX_CHAR_COUNT_OF_SPECIALIZED_KSTRING_VAL);
static_assert(QA_MAX_DISPATCHED_ARRAY_SIZE == decl::Allocator::MAX_DISPATCHED_ARRAY_SIZE_VAL);
static_assert(Allocator::ARRAY_DISPATCH_TABLE_SIZE ==
              decl::Allocator::ARRAY_DISPATCH_TABLE_SIZE_VAL);
static_assert(Allocator::KSTRING_DISPATCH_TABLE_SIZE ==
              decl::Allocator::KSTRING_DISPATCH_TABLE_SIZE_VAL);
static_assert(Allocator::MAX_SMALL_ARRAY_BODY == decl::Allocator::MAX_SMALL_ARRAY_BODY_VAL);
static_assert(Allocator::MAX_NORMAL_OBJ_SIZE == decl::AllocConfig::MAX_NORMAL_OBJ_SIZE_VAL);
static_assert(QA_BOUND(24) == 0x3fe8 && QA_BOUND(64) == 0x3fc8 && QA_BOUND(144) == 0x3f88);

namespace {

using engines::small::SmallEngine;

constexpr uint32_t kStringSize = decl::JavaString_Instance::SIZE;
constexpr uint32_t kKeyStringTag = 0x4000 | kStringSize;
constexpr uint32_t kCharBundle = JavaArray::makeBundle(typedesc::ETC_CHAR, 1);

Heaplets* heapletsOf(void* ee) noexcept {
  return &ThreadLocalMMData::of(ee)->heaplets;
}

bool hasPending(void* ee) noexcept {
  return excepts::StandardExceptions::pending(ee) != 0;
}

// A SMALL cell of g granules (3 to 32) with its size in the first word; the
// zero flag in bit 1. 0 with OutOfMemoryError pending.
uint64_t smallCell(void* ee, uint32_t granules) noexcept {
  if (granules < Heaplets::MIN_GRANULES) granules = Heaplets::MIN_GRANULES;
  const uint64_t cell = SmallEngine::allocateCell(heapletsOf(ee), granules, false);
  if (cell == 0) excepts::StandardExceptions::throwOutOfMemoryError(ee);
  return cell;
}

// A NORMAL chunk for an object of g granules (g + 1 are requested).
uint64_t normalCell(void* ee, uint32_t granules) noexcept {
  return engines::AllocEngines::allocateNormal(ee, granules);
}

// SMALL up to 32 granules, else NORMAL.
uint64_t cellFor(void* ee, uint32_t granules) noexcept {
  return granules <= SmallEngine::MAX_GRANULES ? smallCell(ee, granules) : normalCell(ee, granules);
}

// A LARGE chunk's object header for `bytes` (already with its extra granule).
// The thread's LARGE cache first, then the shared engine under the heap lock.
uint64_t largeCell(void* ee, uint64_t bytes) noexcept {
  uint64_t header = LargeEngine::allocateFromCache(ee, bytes / 8);
  if (header != 0) return header;
  MemoryManager::lockHeap();
  header = LargeEngine::allocate(ee, bytes / 8, true);
  MemoryManager::unlockHeap();
  if (header == 0) excepts::StandardExceptions::throwOutOfMemoryError(ee);
  return header;
}

uint64_t addressOf(uint64_t cell) noexcept {
  return cell & ~uint64_t{7};
}
bool knownZero(uint64_t cell) noexcept {
  return (cell & 2) != 0;
}
uint32_t sizeWordOf(uint64_t address) noexcept {
  return *reinterpret_cast<heapword::u32*>(address) & jobject::tags::SIZE_MASK;
}
uint64_t cellBytesOf(uint64_t address) noexcept {
  HeapObj* h = reinterpret_cast<HeapObj*>(address);
  return HeapObj::sizeOf(h);
}

void clearRange(uint64_t from, uint64_t to) noexcept {
  if (to > from) std::memset(reinterpret_cast<void*>(from), 0, to - from);
}

void writeInstanceHeader(uint64_t address, uint32_t tsWord, const void* td) noexcept {
  *reinterpret_cast<heapword::u64*>(address) = tsWord;
  *reinterpret_cast<heapword::u64*>(address + 8) = reinterpret_cast<uint64_t>(td);
  *reinterpret_cast<heapword::u64*>(address + 0x10) = 0;
}

void writeArrayHeader(uint64_t address, uint32_t tsWord, const TypeDesc* elem, uint32_t dims,
                      uint32_t length) noexcept {
  writeInstanceHeader(address, tsWord, typedesc::builtin::BuiltinTypeDescs::arrayTD());
  // The bundle and the length as whole words, so that no stale bytes of a
  // reused cell stay between the fields.
  *reinterpret_cast<heapword::u64*>(address + 0x18) = JavaArray::makeBundle(
      reinterpret_cast<const uint8_t*>(elem)[QA_TD_ELEM_TYPE_CODE], static_cast<uint8_t>(dims));
  *reinterpret_cast<heapword::u64*>(address + 0x20) = length;
  *reinterpret_cast<heapword::u64*>(address + 0x28) = reinterpret_cast<uint64_t>(elem);
}

// Puts the object whose lock word is at `lockWord` on the thread's list of
// finalizable objects.
void addFinalizable(void* ee, uint64_t lockWord) noexcept {
  gc::Finalization::registerFinalizable(
      reinterpret_cast<gc::FinalizableList*>(&ThreadLocalMMData::of(ee)->finalizableHead),
      lockWord);
}

uint64_t registerIfFinalizable(void* ee, uint64_t address) noexcept {
  if (*reinterpret_cast<heapword::u32*>(address) & jobject::tags::FINALIZABLE) {
    addFinalizable(ee, address + 0x10);
  }
  return address + 0x11;
}

ClassTypeDesc* stringTD() noexcept {
  return typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::String);
}
const TypeDesc* charTD() noexcept {
  return reinterpret_cast<const TypeDesc*>(
      typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_CHAR));
}

void refreshEntryRefs() noexcept {
  if (QKRN_StringEntryRefs[0] != 0) return;
  if (ClassTypeDesc* s = stringTD()) {
    QKRN_StringEntryRefs[1] = reinterpret_cast<uint64_t>(charTD());
    __atomic_store_n(&QKRN_StringEntryRefs[0], reinterpret_cast<uint64_t>(s), __ATOMIC_RELEASE);
  }
}

// Initialises the class when its template says it is not; false when the
// initialiser left an exception pending.
bool initialized(void* ee, ClassTypeDesc* td) noexcept {
  if ((td->objTypeInfo & 1) == 0) {
    Allocator::ensureClassInitialized(ee, td);
    if (hasPending(ee)) return false;
  }
  return true;
}

// A KEY pair for n <= 84 characters in a cell of `cellBytes`.
uint64_t keyString(void* ee, uint32_t n, uint32_t cellBytes) noexcept {
  ClassTypeDesc* s = stringTD();
  const uint64_t cell = SmallEngine::allocateCell(heapletsOf(ee), cellBytes / 8, true);
  if (cell == 0) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  const uint64_t address = addressOf(cell);
  writeInstanceHeader(address, kKeyStringTag, s);
  const uint64_t array = address + kStringSize;
  *reinterpret_cast<heapword::u64*>(address + 0x18) = array + 0x11;
  *reinterpret_cast<heapword::u64*>(address + 0x20) = n;
  writeArrayHeader(array, jobject::tags::PRIM_ARRAY_TAGS | (cellBytes - kStringSize), charTD(), 1,
                   n);
  return address + 0x11;
}

uint32_t keyCellBytes(uint32_t n) noexcept {
  return kStringSize + static_cast<uint32_t>(Allocator::arraySize(n, 1));
}

}  // namespace

// ---- Descriptors and tags --------------------------------------------------

uint32_t Allocator::elementLog2(const TypeDesc* elem, uint32_t dims) noexcept {
  if (dims != 1) return 3;
  const uint8_t log2 = reinterpret_cast<const uint8_t*>(elem)[QA_TD_ELEM_LOG2SIZE];
  return elem->isPrimitive() ? (log2 > 3 ? 0 : log2) : 3;
}

uint32_t Allocator::arrayTags(const TypeDesc* elem, uint32_t dims, int64_t length) noexcept {
  const bool refs = !elem->isPrimitive() || dims > 1;
  return refs && length != 0 ? jobject::tags::REF_ARRAY_TAGS : jobject::tags::PRIM_ARRAY_TAGS;
}

void Allocator::ensureClassInitialized(void* ee, ClassTypeDesc* td) noexcept {
  if (td->initialized != 0 && (td->objTypeInfo & 1) != 0) return;
  if (ClassInitialization::current != nullptr && ClassInitialization::current->initClass != nullptr)
    ClassInitialization::current->initClass(ee, td);
}

void Allocator::resetEntryRefs() noexcept {
  QKRN_StringEntryRefs[0] = 0;
  QKRN_StringEntryRefs[1] = 0;
}

// ---- Instances -------------------------------------------------------------

uint64_t Allocator::newInstance(void* ee, ClassTypeDesc* td) noexcept {
  if (!initialized(ee, td)) return 0;
  const uint32_t tmpl = td->objTypeInfo;
  if (tmpl & jobject::tags::LARGE) return newLargeInstance(ee, td, 3, 0);
  const uint32_t flags = tmpl & jobject::tags::TEMPLATE_CLEAR & QA_FLAGS_MASK;
  const uint32_t granules = (tmpl & jobject::tags::SIZE_MASK) / 8;
  const uint64_t cell = cellFor(ee, granules);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeInstanceHeader(address, sizeWordOf(address) | flags, td);
  if (!knownZero(cell)) clearRange(address + 0x18, address + cellBytesOf(address));
  return registerIfFinalizable(ee, address);
}

uint64_t Allocator::newLargeInstance(void* ee, ClassTypeDesc* td, uint32_t mode,
                                     uint64_t source) noexcept {
  const uint32_t tmpl = td->objTypeInfo;
  uint64_t bytes = uint64_t{td->size} + 16;
  if (tmpl & jobject::tags::FINALIZABLE) bytes += 8;
  bytes = ((bytes + 7) & ~uint64_t{7}) + 8;
  const uint64_t cell = largeCell(ee, bytes);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeInstanceHeader(address, (tmpl & jobject::tags::TEMPLATE_CLEAR) | jobject::tags::LARGE, td);
  if (mode == 6 && source != 0) {
    std::memcpy(reinterpret_cast<void*>(address + 0x14), reinterpret_cast<void*>(source + 3),
                bytes - 0x14);
  } else if (!knownZero(cell)) {
    clearRange(address + 0x18, address + bytes);
  }
  return registerIfFinalizable(ee, address);
}

// ---- Arrays ----------------------------------------------------------------

uint64_t Allocator::newLargeArray(void* ee, const TypeDesc* elem, uint32_t dims, int64_t length,
                                  uint32_t mode, uint64_t source, uint64_t count) noexcept {
  if (length < 0) {
    excepts::StandardExceptions::throwNegativeArraySizeException(ee);
    return 0;
  }
  const uint64_t size = arraySize(length, elementLog2(elem, dims));
  const uint64_t request = size + 8;
  if (request < LargeEngine::MIN_ARRAY_REQUEST || request > LargeEngine::MAX_ARRAY_REQUEST) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  const uint64_t cell = largeCell(ee, request);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeArrayHeader(address, arrayTags(elem, dims, length) | jobject::tags::LARGE, elem, dims,
                   static_cast<uint32_t>(length));
  const uint64_t elements = address + JavaArray::HEADER_SIZE;
  uint64_t copied = 0;
  if ((mode == 7 || mode == 8) && source != 0) {
    copied = mode == 7 ? size - JavaArray::HEADER_SIZE : count;
    VR_MOVE(reinterpret_cast<const void*>(source), reinterpret_cast<void*>(elements),
            static_cast<int64_t>(copied));
  }
  if (!knownZero(cell)) clearRange(elements + copied, address + request);
  return address + 0x11;
}

uint64_t Allocator::newArrayDims(void* ee, const TypeDesc* elem, uint32_t dims,
                                 int32_t length) noexcept {
  const uint32_t log2 = elementLog2(elem, dims);
  if (static_cast<uint32_t>(length) > (MAX_SMALL_ARRAY_BODY >> log2))
    return newLargeArray(ee, elem, dims, length, 4, 0, 0);
  const uint64_t size = arraySize(length, log2);
  const uint64_t cell = cellFor(ee, static_cast<uint32_t>(size / 8));
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeArrayHeader(address, arrayTags(elem, dims, length) | sizeWordOf(address), elem, dims,
                   static_cast<uint32_t>(length));
  if (!knownZero(cell))
    clearRange(address + JavaArray::HEADER_SIZE, address + cellBytesOf(address));
  return address + 0x11;
}

uint64_t Allocator::newArray(void* ee, const TypeDesc* elem, int32_t length) noexcept {
  return newArrayDims(ee, elem, 1, length);
}

namespace {

uint64_t multiLevel(void* ee, const TypeDesc* elem, uint32_t dims, const int32_t* lengths,
                    uint32_t count, uint32_t level) noexcept {
  const uint64_t ref = Allocator::newArrayDims(ee, elem, dims - level, lengths[level]);
  if (ref == 0 || level + 1 >= count || dims - level <= 1) return ref;
  auto* slots = reinterpret_cast<heapword::u64*>(ref - 0x11 + JavaArray::HEADER_SIZE);
  for (int32_t i = 0; i < lengths[level]; ++i) {
    const uint64_t sub = multiLevel(ee, elem, dims, lengths, count, level + 1);
    if (sub == 0) return 0;
    slots[i] = sub;
  }
  return ref;
}

}  // namespace

uint64_t Allocator::newMultiArray(void* ee, const TypeDesc* elem, uint32_t dims,
                                  const int32_t* lengths, uint32_t count) noexcept {
  if (count > dims) count = dims;
  for (uint32_t i = 0; i < count; ++i) {
    if (lengths[i] < 0) {
      excepts::StandardExceptions::throwNegativeArraySizeException(ee);
      return 0;
    }
  }
  if (count == 0 || dims == 0 || dims > MAX_DIMENSION) {
    excepts::StandardExceptions::raiseNamed(ee, "java.lang.IllegalArgumentException", nullptr);
    return 0;
  }
  return multiLevel(ee, elem, dims, lengths, count, 0);
}

// ---- Strings ---------------------------------------------------------------

uint64_t Allocator::newStringWithChars(void* ee, int32_t n) noexcept {
  if (n < 0) {
    excepts::StandardExceptions::throwNegativeArraySizeException(ee);
    return 0;
  }
  if (static_cast<uint32_t>(n) > MAX_KEY_CHARS || disableKeyObjects) return newStringSlow(ee, n);
  if (!initialized(ee, stringTD())) return 0;
  refreshEntryRefs();
  return keyString(ee, static_cast<uint32_t>(n), keyCellBytes(static_cast<uint32_t>(n)));
}

uint64_t Allocator::newStringSlow(void* ee, int32_t n) noexcept {
  ClassTypeDesc* s = stringTD();
  if (!initialized(ee, s)) return 0;
  const uint64_t value = newArray(ee, charTD(), n);
  if (value == 0) return 0;
  return newStringObject(ee, value, 0, n, 0);
}

uint64_t Allocator::newStringObject(void* ee, uint64_t value, int32_t offset, int32_t count,
                                    int32_t hash) noexcept {
  ClassTypeDesc* s = stringTD();
  if (!initialized(ee, s)) return 0;
  const uint64_t cell = smallCell(ee, kStringSize / 8);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeInstanceHeader(
      address, (s->objTypeInfo & jobject::tags::TEMPLATE_CLEAR & QA_FLAGS_MASK) | kStringSize, s);
  *reinterpret_cast<heapword::s32*>(address + 0x14) = offset;
  *reinterpret_cast<heapword::u64*>(address + 0x18) = value;
  *reinterpret_cast<heapword::s32*>(address + 0x20) = count;
  *reinterpret_cast<heapword::s32*>(address + 0x24) = hash;
  return registerIfFinalizable(ee, address);
}

// ---- Copies ----------------------------------------------------------------

uint64_t Allocator::cloneObject(void* ee, uint64_t object) noexcept {
  HeapObj* from = jobject::JavaObj::headerOfReference(object);
  auto* td = reinterpret_cast<ClassTypeDesc*>(from->typeDesc);
  const uint32_t tmpl = td->objTypeInfo;
  if (tmpl & jobject::tags::LARGE) return newLargeInstance(ee, td, 6, object);
  const uint32_t flags = tmpl & (0xffffc000u | jobject::tags::FINALIZABLE) & ~jobject::tags::MARKED;
  const uint64_t cell = cellFor(ee, (tmpl & jobject::tags::SIZE_MASK) / 8);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeInstanceHeader(address, sizeWordOf(address) | flags, td);
  const uint64_t end = address + cellBytesOf(address);
  const uint64_t sourceEnd = reinterpret_cast<uint64_t>(HeapObj::endOf(from));
  const uint64_t n = end - (address + 0x14);
  const uint64_t available = sourceEnd - (object - 0x11 + 0x14);
  std::memcpy(reinterpret_cast<void*>(address + 0x14),
              reinterpret_cast<void*>(object - 0x11 + 0x14), n < available ? n : available);
  if (n > available) clearRange(address + 0x14 + available, end);
  return registerIfFinalizable(ee, address);
}

uint64_t Allocator::cloneArray(void* ee, uint64_t array) noexcept {
  auto* a = reinterpret_cast<JavaArray*>(array - 1);
  const auto* elem = reinterpret_cast<const TypeDesc*>(a->elemType);
  const uint32_t dims = a->dimensions;
  const uint64_t bytes = arraySize(a->length, elementLog2(elem, dims)) - JavaArray::HEADER_SIZE;
  const auto length = static_cast<int32_t>(a->length);
  if (static_cast<uint32_t>(length) > (MAX_SMALL_ARRAY_BODY >> elementLog2(elem, dims)))
    return newLargeArray(ee, elem, dims, length, 7, reinterpret_cast<uint64_t>(a->elements), 0);
  const uint64_t ref = newArrayDims(ee, elem, dims, length);
  if (ref == 0) return 0;
  std::memcpy(reinterpret_cast<void*>(ref - 0x11 + JavaArray::HEADER_SIZE), a->elements, bytes);
  return ref;
}

uint64_t Allocator::expandArray(void* ee, uint64_t array, int32_t newLength, int32_t keep,
                                int32_t noInPlace) noexcept {
  auto* a = reinterpret_cast<JavaArray*>(array - 1);
  // Growth in place: a LARGE array asks its engine, which runs the growth
  // check and never grows in place. (Growth inside the thread's free-object
  // pool comes with the pool.)
  if (noInPlace == 0 && newLength >= 0 && static_cast<uint32_t>(newLength) >= a->length &&
      (*reinterpret_cast<heapword::u32*>(array - 0x11) & jobject::tags::LARGE) != 0) {
    const uint32_t log2 =
        elementLog2(reinterpret_cast<const TypeDesc*>(a->elemType), a->dimensions);
    LargeEngine::expandInPlace(array - 0x11, arraySize(newLength, log2) + 8);
  }
  const auto* elem = reinterpret_cast<const TypeDesc*>(a->elemType);
  const uint32_t dims = a->dimensions;
  const uint32_t log2 = elementLog2(elem, dims);
  const auto oldLength = static_cast<int64_t>(a->length);
  // Keep no more than both arrays hold, and never a negative count.
  int64_t k = keep;
  if (k < 0) k = 0;
  if (k > oldLength) k = oldLength;
  if (newLength >= 0 && k > newLength) k = newLength;
  const uint64_t keepBytes = ((static_cast<uint64_t>(k) << log2) + 7) & ~uint64_t{7};
  if (static_cast<uint32_t>(newLength) > (MAX_SMALL_ARRAY_BODY >> log2))
    return newLargeArray(ee, elem, dims, newLength, 8, reinterpret_cast<uint64_t>(a->elements),
                         keepBytes);
  // The copy always comes from the pool or the NORMAL engine.
  const uint64_t size = arraySize(newLength, log2);
  const uint64_t cell = normalCell(ee, static_cast<uint32_t>(size / 8));
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  writeArrayHeader(address, arrayTags(elem, dims, newLength) | sizeWordOf(address), elem, dims,
                   static_cast<uint32_t>(newLength));
  const uint64_t elements = address + JavaArray::HEADER_SIZE;
  VR_MOVE(a->elements, reinterpret_cast<void*>(elements), static_cast<int64_t>(keepBytes));
  if (!knownZero(cell)) clearRange(elements + keepBytes, address + cellBytesOf(address));
  return address + 0x11;
}

// ---- Dispatch tables -------------------------------------------------------

void Allocator::fillSizeClassTables(uint64_t* arrayTable, uint64_t* stringTable) noexcept {
  const auto generic = [](void (*fn)() noexcept) { return reinterpret_cast<uint64_t>(fn); };
  if (arrayTable != nullptr) {
    static constexpr void (*kArrays[])() noexcept = {
        VR_NEW_ARRAY48, VR_NEW_ARRAY56, VR_NEW_ARRAY64,  VR_NEW_ARRAY72, VR_NEW_ARRAY80,
        VR_NEW_ARRAY88, VR_NEW_ARRAY96, VR_NEW_ARRAY104, VR_NEW_ARRAY112};
    arrayTable[0] = generic(Allocator_newArrayGeneric);
    for (uint32_t i = 0; i < 9; ++i) arrayTable[6 + i] = generic(kArrays[i]);
  }
  if (stringTable != nullptr) {
    static constexpr void (*kStrings[])() noexcept = {
        VR_NEW_STRING88,  VR_NEW_STRING96,  VR_NEW_STRING104, VR_NEW_STRING112,
        VR_NEW_STRING120, VR_NEW_STRING128, VR_NEW_STRING136, VR_NEW_STRING144};
    stringTable[0] = generic(Allocator_newStringGeneric);
    for (uint32_t i = 0; i < 8; ++i) {
      stringTable[6 + i] =
          disableKeyObjects ? generic(Allocator_newStringGeneric) : generic(kStrings[i]);
    }
  }
}

}  // namespace qkrn::memory::jalloc

// ---- The C side of the entries ---------------------------------------------

namespace {

using namespace qkrn::memory::jalloc;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;
namespace heapword = qkrn::memory::heapword;

}  // namespace

extern "C" {

// VR_NEWn after its fast path failed: the same object from the slow step or
// the engine.
uint64_t qkrn_alloc_newFixed(void* ee, ClassTypeDesc* td, uint64_t cellBytes) noexcept {
  if ((td->objTypeInfo & 1) == 0) {
    Allocator::ensureClassInitialized(ee, td);
    if (qkrn::excepts::StandardExceptions::pending(ee) != 0) return 0;
  }
  const uint32_t tmpl = td->objTypeInfo;
  const uint64_t cell =
      SmallEngine::allocateCell(heapletsOf(ee), static_cast<uint32_t>(cellBytes / 8), false);
  if (cell == 0) {
    qkrn::excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  const uint64_t address = cell & ~uint64_t{7};
  *reinterpret_cast<heapword::u64*>(address) = tmpl & qkrn::jobject::tags::TEMPLATE_CLEAR;
  *reinterpret_cast<heapword::u64*>(address + 8) = reinterpret_cast<uint64_t>(td);
  *reinterpret_cast<heapword::u64*>(address + 0x10) = 0;
  if ((cell & 3) == 0) std::memset(reinterpret_cast<void*>(address + 0x18), 0, cellBytes - 0x18);
  if (tmpl & qkrn::jobject::tags::FINALIZABLE) {
    addFinalizable(ee, address + 0x10);
  }
  return address + 0x11;
}

uint64_t qkrn_alloc_registerFinalizable(void* ee, uint64_t ref) noexcept {
  addFinalizable(ee, ref - 1);
  return ref;
}

uint64_t qkrn_alloc_newInstance(void* ee, ClassTypeDesc* td) noexcept {
  return Allocator::newInstance(ee, td);
}

// VR_NEW_ARRAYn after its fast path failed: the tag word comes with the call
// (VR_NEW_ARRAY48 writes its own).
uint64_t qkrn_alloc_newArraySized(void* ee, uint64_t tag, const TypeDesc* elem, int32_t length,
                                  uint64_t cellBytes) noexcept {
  const uint64_t cell =
      SmallEngine::allocateCell(heapletsOf(ee), static_cast<uint32_t>(cellBytes / 8), false);
  if (cell == 0) {
    qkrn::excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  const uint64_t address = cell & ~uint64_t{7};
  const uint32_t tsWord = cellBytes == 48 ? (QA_PRIM_ARRAY_TAGS | 48) : static_cast<uint32_t>(tag);
  writeArrayHeader(address, tsWord, elem, 1, static_cast<uint32_t>(length));
  if ((cell & 2) == 0) std::memset(reinterpret_cast<void*>(address + 0x30), 0, cellBytes - 0x30);
  return address + 0x11;
}

uint64_t qkrn_alloc_newArrayGeneric(void* ee, uint64_t, const TypeDesc* elem,
                                    int32_t length) noexcept {
  return Allocator::newArray(ee, elem, length);
}

uint64_t qkrn_alloc_newStringSized(void* ee, uint64_t, int32_t count, uint64_t cellBytes) noexcept {
  ClassTypeDesc* s = qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::String);
  if ((s->objTypeInfo & 1) == 0) {
    Allocator::ensureClassInitialized(ee, s);
    if (qkrn::excepts::StandardExceptions::pending(ee) != 0) return 0;
  }
  refreshEntryRefs();
  return keyString(ee, static_cast<uint32_t>(count), static_cast<uint32_t>(cellBytes));
}

uint64_t qkrn_alloc_newStringGeneric(void* ee, uint64_t, int32_t count) noexcept {
  return Allocator::newStringWithChars(ee, count);
}

uint64_t qkrn_alloc_newObjectArray(void* ee, int32_t length) noexcept {
  return Allocator::newArray(ee,
                             reinterpret_cast<TypeDesc*>(qkrn::typedesc::CoreTypeDescs::getClass(
                                 qkrn::typedesc::CoreClass::Object)),
                             length);
}

uint64_t qkrn_alloc_newCharArray(void* ee, int32_t length) noexcept {
  return Allocator::newArray(ee, charTD(), length);
}

uint64_t qkrn_alloc_newArrayMD1Spec(void* ee, const TypeDesc* elem, int32_t dims,
                                    int32_t length) noexcept {
  if (dims <= 0 || dims > static_cast<int32_t>(Allocator::MAX_DIMENSION)) {
    qkrn::excepts::StandardExceptions::raiseNamed(ee, "java.lang.IllegalArgumentException",
                                                  nullptr);
    return 0;
  }
  return Allocator::newArrayDims(ee, elem, static_cast<uint32_t>(dims), length);
}

uint64_t qkrn_alloc_newArray2D(void* ee, const TypeDesc* elem, int32_t length0,
                               int32_t length1) noexcept {
  const int32_t lengths[2] = {length0, length1};
  return Allocator::newMultiArray(ee, elem, 2, lengths, 2);
}

uint64_t qkrn_alloc_newArrayMD(void* ee, const TypeDesc* elem, int32_t dims, int32_t count,
                               const int32_t* lengths) noexcept {
  if (count <= 0 || count > static_cast<int32_t>(Allocator::MAX_DIMENSION) || dims <= 0) {
    qkrn::excepts::StandardExceptions::raiseNamed(ee, "java.lang.IllegalArgumentException",
                                                  nullptr);
    return 0;
  }
  return Allocator::newMultiArray(ee, elem, static_cast<uint32_t>(dims), lengths,
                                  static_cast<uint32_t>(count));
}

// The lengths come in 64-bit slots, innermost first; they are copied in
// reverse into a local array of up to 255 lengths.
uint64_t qkrn_alloc_newArrayMDReverse(void* ee, const TypeDesc* elem, int32_t dims, int32_t count,
                                      const int64_t* slots) noexcept {
  if (count <= 0 || count > static_cast<int32_t>(Allocator::MAX_DIMENSION) || dims <= 0) {
    qkrn::excepts::StandardExceptions::raiseNamed(ee, "java.lang.IllegalArgumentException",
                                                  nullptr);
    return 0;
  }
  int32_t lengths[Allocator::MAX_DIMENSION];
  for (int32_t i = 0; i < count; ++i) lengths[i] = static_cast<int32_t>(slots[count - 1 - i]);
  return Allocator::newMultiArray(ee, elem, static_cast<uint32_t>(dims), lengths,
                                  static_cast<uint32_t>(count));
}

uint64_t qkrn_alloc_expandArray(void* ee, uint64_t array, int32_t newLength, int32_t keep,
                                int32_t noInPlace) noexcept {
  return Allocator::expandArray(ee, array, newLength, keep, noInPlace);
}

}  // extern "C"
