/*
 * Builds initialised heap objects for compiled code and the runtime: instances, arrays of one or
 * more dimensions, strings, and copies or enlarged versions of them. The public methods narrow
 * down to a few builders that take a cell from an engine, write the header, copy or clear the body
 * and turn the header address into a reference. An engine answers a cell address with flags in its
 * low bits, one of which says that the memory is already zero. A builder's 0 means that there is
 * no object, and callers pass it straight up. The C functions at the end are the slow paths of the
 * assembler entries and join the same builders or repeat their steps for a fixed cell size.
 */
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/AllocationEntryBodies.h"

#include <cstring>

#include "runtime/classload/ClassLinking.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GCPoints.h"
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
using jobject::Ref;
using typedesc::ClassTypeDesc;
using typedesc::TypeDesc;

// The entries' constants match the declared layouts.
static_assert(QA_EE_SMALL_HEAPLETS ==
              decl::ExecEnv::memoryManagerData_OFFS + decl::ThreadLocalMMData::smallHeaplets_OFFS);
static_assert(QA_EE_KEY_HEAPLETS ==
              decl::ExecEnv::memoryManagerData_OFFS + decl::ThreadLocalMMData::keyHeaplets_OFFS);
static_assert(QA_EE_TRAP_ADDRESS == decl::ExecEnv::memoryManagerData_OFFS +
                                        decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS);
static_assert(QA_EE_EXCEPTION_OBJ == decl::ExecEnv::exceptionObj_OFFS);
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
// For 24-byte cells, 16,240 / 24 gives 676 whole cells, and 0x88 + 676 x 24 = 16,360 = 0x3fe8. The
// integer division drops the partial cell at the end.
static_assert(QA_BOUND(24) == 0x3fe8 && QA_BOUND(64) == 0x3fc8 && QA_BOUND(144) == 0x3f88);

namespace {

using engines::AllocEngines;
using engines::small::SmallEngine;

constexpr uint32_t kStringSize = decl::JavaString_Instance::SIZE;
// The size field covers the String part alone. The characters' array follows it in the same cell
// under a header of its own, which accounts for the remaining bytes.
constexpr uint32_t kKeyStringTag = 0x4000 | kStringSize;
// The body of an object begins after its lock word.
constexpr uint64_t kBodyOffset = 0x14;

Heaplets* heapletsOf(thread::ExecEnv* ee) noexcept {
  return &ThreadLocalMMData::of(ee)->heaplets;
}

bool hasPending(thread::ExecEnv* ee) noexcept {
  return excepts::StandardExceptions::pending(ee) != 0;
}

// Cells are 8-byte aligned and the low three bits carry flags, so a cell must pass through here
// before it is used as an address.
uint64_t addressOf(uint64_t cell) noexcept {
  return cell & ~uint64_t{7};
}
// Bit 1 says that the cell's memory is already zero: 0x10002 is the cell at 0x10000 with nothing
// left to clear.
bool knownZero(uint64_t cell) noexcept {
  return (cell & 2) != 0;
}
// On a new cell this reads the size the engine left in the first word, so it has to run before the
// header is written over it.
uint32_t sizeWordOf(uint64_t address) noexcept {
  return *reinterpret_cast<heapword::u32*>(address) & jobject::tags::SIZE_MASK;
}
// Goes by the object's header, so on a new cell it is usable only once the header has been
// written.
uint64_t cellBytesOf(uint64_t address) noexcept {
  HeapObj* h = reinterpret_cast<HeapObj*>(address);
  return HeapObj::sizeOf(h);
}
uint8_t elemCodeOf(const TypeDesc* elem) noexcept {
  return reinterpret_cast<const uint8_t*>(elem)[QA_TD_ELEM_TYPE_CODE];
}

// An empty or reversed range does nothing; without the test the unsigned difference would wrap to
// a huge length.
void clearRange(uint64_t from, uint64_t to) noexcept {
  if (to > from) std::memset(reinterpret_cast<void*>(from), 0, to - from);
}

// The flags an instance header takes from a class's template: everything
// outside the size field but the initialised, no-descriptor and mark bits.
uint32_t instanceFlags(uint32_t tmpl) noexcept {
  // Together the two masks leave 0xfffec002. A template of 0x4023 thus gives 0x4002: the size 0x20
  // and the initialised bit go, the finalizable bit stays.
  return tmpl & jobject::tags::TEMPLATE_CLEAR & QA_FLAGS_MASK;
}

// The lock word is written as a whole word with the 4 bytes after it unless
// `keepBody` asks to leave the body's first bytes as they are.
void writeInstanceHeader(uint64_t address, uint32_t tsWord, const void* td,
                         bool keepBody = false) noexcept {
  *reinterpret_cast<heapword::u64*>(address) = tsWord;
  *reinterpret_cast<heapword::u64*>(address + 8) = reinterpret_cast<uint64_t>(td);
  // The lock word at 0x10 shares its 8 bytes with the first body field at 0x14, so a body that is
  // to be kept allows only a 4-byte store.
  if (keepBody) {
    *reinterpret_cast<heapword::u32*>(address + 0x10) = 0;
  } else {
    *reinterpret_cast<heapword::u64*>(address + 0x10) = 0;
  }
}

// The array body after the lock word: bundle, length, element descriptor.
void writeArrayBody(uint64_t address, const TypeDesc* elem, uint32_t elemCode, uint32_t dims,
                    uint32_t length) noexcept {
  // The bundle and the length as whole words, so that no stale bytes of a
  // reused cell stay between the fields.
  *reinterpret_cast<heapword::u64*>(address + 0x18) =
      JavaArray::makeBundle(static_cast<uint8_t>(elemCode), static_cast<uint8_t>(dims));
  *reinterpret_cast<heapword::u64*>(address + 0x20) = length;
  *reinterpret_cast<heapword::u64*>(address + 0x28) = reinterpret_cast<uint64_t>(elem);
}

void writeArrayHeader(uint64_t address, uint32_t tsWord, const TypeDesc* elem, uint32_t elemCode,
                      uint32_t dims, uint32_t length) noexcept {
  // Arrays share one descriptor in the header. What tells them apart is the element descriptor,
  // element code and dimension count in the body.
  writeInstanceHeader(address, tsWord, typedesc::builtin::BuiltinTypeDescs::arrayTD());
  writeArrayBody(address, elem, elemCode, dims, length);
}

// Fills [body, end) by the copy mode: from `source` (all of it, or `count`
// bytes), leaving `count` bytes as they are, or clearing; what is neither
// copied nor kept is cleared unless the memory is known zero. `wholeSource`
// is the number of bytes the source holds for modes 6 and 7. Counts never
// reach past `end`.
void fillBody(uint64_t body, uint64_t end, bool zero, uint32_t mode, uint64_t source,
              uint64_t count, uint64_t wholeSource) noexcept {
  // Bounds each copy or kept range below, and is 0 when the body is empty.
  const uint64_t room = end > body ? end - body : 0;
  uint64_t done = 0;
  if ((mode == Allocator::MODE_CLONE || mode == Allocator::MODE_CLONE_ARRAY ||
       mode == Allocator::MODE_COPY_COUNT) &&
      source != 0) {
    // A copy mode without a source does not get here: it leaves `done` at 0, and the whole body is
    // cleared. With 16 bytes asked for and a 40-byte body, 16 are copied and 24 cleared.
    done = mode == Allocator::MODE_COPY_COUNT ? count : wholeSource;
    if (done > room) done = room;
    VR_MOVE(reinterpret_cast<const void*>(source), reinterpret_cast<void*>(body),
            static_cast<int64_t>(done));
  } else if (mode == Allocator::MODE_KEEP_COUNT) {
    done = count < room ? count : room;
  }
  if (!zero) clearRange(body + done, end);
}

// Puts the object whose lock word is at `lockWord` on the thread's list of
// finalizable objects.
void addFinalizable(thread::ExecEnv* ee, uint64_t lockWord) noexcept {
  gc::Finalization::registerFinalizable(
      reinterpret_cast<gc::FinalizableList*>(&ThreadLocalMMData::of(ee)->finalizableHead),
      lockWord);
}

uint64_t registerIfFinalizable(thread::ExecEnv* ee, uint64_t address) noexcept {
  // Tests the header as written, so it runs after the header and body are in place. The list takes
  // the address of the lock word, 0x10 into the object.
  if (*reinterpret_cast<heapword::u32*>(address) & jobject::tags::FINALIZABLE) {
    addFinalizable(ee, address + 0x10);
  }
  return Ref::ofHeader(address).raw();
}

ClassTypeDesc* stringTD() noexcept {
  return typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::String);
}
const TypeDesc* charTD() noexcept {
  return reinterpret_cast<const TypeDesc*>(
      typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_CHAR));
}

void refreshEntryRefs() noexcept {
  // Filled once, after which the call costs one load. While the String class is not registered
  // nothing is stored, and a later call tries again.
  if (QKRN_StringEntryRefs[0] != 0) return;
  if (ClassTypeDesc* s = stringTD()) {
    // The char descriptor goes first and String's last, with release order, because a nonzero
    // first word tells the entries that both are ready.
    QKRN_StringEntryRefs[1] = reinterpret_cast<uint64_t>(charTD());
    __atomic_store_n(&QKRN_StringEntryRefs[0], reinterpret_cast<uint64_t>(s), __ATOMIC_RELEASE);
  }
}

// Initialises the class when its template says it is not; false when the
// initialiser left an exception pending.
bool initialized(thread::ExecEnv* ee, ClassTypeDesc* td) noexcept {
  // Bit 0 of the template is set once the class is initialised. Success is judged by the absence
  // of a pending exception, not by reading the bit again.
  if ((td->objTypeInfo & 1) == 0) {
    Allocator::ensureClassInitialized(ee, td);
    if (hasPending(ee)) return false;
  }
  return true;
}

// A KEY pair for n <= 84 characters in a cell of `cellBytes`.
uint64_t keyString(thread::ExecEnv* ee, uint32_t n, uint32_t cellBytes) noexcept {
  ClassTypeDesc* s = stringTD();
  // One cell holds the String and its array. Nothing below clears the characters, unlike the sized
  // array entry, which passes false here and clears according to the cell's flags.
  const uint64_t cell = SmallEngine::allocateCell(heapletsOf(ee), cellBytes / 8, true);
  if (cell == 0) {
    Allocator::throwOutOfMemory(ee);
    return 0;
  }
  const uint64_t address = addressOf(cell);
  writeInstanceHeader(address, kKeyStringTag, s);
  // The array starts right after the 40-byte String. The offset is already 0 from the header
  // write, and storing `n` as 64 bits sets the count at 0x20 and a zero hash at 0x24 together.
  const uint64_t array = address + kStringSize;
  *reinterpret_cast<heapword::u64*>(address + 0x18) = Ref::ofHeader(array).raw();
  *reinterpret_cast<heapword::u64*>(address + 0x20) = n;
  // The array's size is what the String leaves of the cell: 144 - 40 = 104 bytes in a 144-byte
  // cell.
  writeArrayHeader(array, jobject::tags::PRIM_ARRAY_TAGS | (cellBytes - kStringSize), charTD(),
                   typedesc::ETC_CHAR, 1, n);
  return Ref::ofHeader(address).raw();
}

uint32_t keyCellBytes(uint32_t n) noexcept {
  // 28 characters take 56 bytes after a 48-byte array header, so the cell is 40 + 48 + 56 = 144
  // bytes, the largest the string entries specialise.
  return kStringSize + static_cast<uint32_t>(Allocator::arraySize(n, 1));
}

// The bytes of body an object holds from its lock word to its end.
uint64_t bodyBytesOf(uint64_t reference) noexcept {
  // A 40-byte object gives 20 bytes: everything after the lock word, which ends at 0x14.
  const uint64_t header = Ref(reference).headerAddress();
  return cellBytesOf(header) - kBodyOffset;
}

// An instance of `td` with the header template `tmpl`, its body filled by
// the copy mode (a source is a reference); finalizable ones registered.
uint64_t buildInstance(thread::ExecEnv* ee, ClassTypeDesc* td, uint32_t tmpl, uint32_t mode,
                       uint64_t source, uint64_t count) noexcept {
  // A LARGE template has no usable cell size in its size field, so the other builder works the
  // size out. `count` is not passed on, as only a clone copies there.
  if (tmpl & jobject::tags::LARGE) return Allocator::newLargeInstance(ee, tmpl, td, mode, source);
  const uint32_t granules = (tmpl & jobject::tags::SIZE_MASK) / 8;
  const uint64_t cell = AllocEngines::allocateSmallOrNormal(ee, granules, Allocator::MODE_CLEAR);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  // The size is taken from the cell and not from the template, so the header matches what the
  // engine gave. The argument is read before the call overwrites that word.
  writeInstanceHeader(address, sizeWordOf(address) | instanceFlags(tmpl), td,
                      mode == Allocator::MODE_KEEP_COUNT);
  const uint64_t from = source != 0 ? Ref(source).headerAddress() + kBodyOffset : 0;
  // Only a clone reads the source's header, for the size of its body.
  const bool clone = mode == Allocator::MODE_CLONE || mode == Allocator::MODE_CLONE_ARRAY;
  fillBody(address + kBodyOffset, address + cellBytesOf(address), knownZero(cell), mode, from,
           count, clone && source != 0 ? bodyBytesOf(source) : 0);
  return registerIfFinalizable(ee, address);
}

// An array of `length` elements of 1 << log2 bytes; `tags` 0 means the tag
// word by the leaf rule. LARGE beyond 8,072 bytes of elements.
uint64_t buildArray(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t elemCode, uint32_t dims,
                    uint32_t log2, int64_t length, uint32_t tags, uint32_t mode, uint64_t source,
                    uint64_t count) noexcept;

// The LARGE part of `buildArray`. Checked before any engine runs: a negative
// length (NegativeArraySizeException), a request outside 24 bytes to
// 0x400000030 or a length beyond 32 bits (OutOfMemoryError).
uint64_t buildLargeArray(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t elemCode,
                         uint32_t dims, uint32_t log2, int64_t length, uint32_t tags, uint32_t mode,
                         uint64_t source, uint64_t count) noexcept {
  if (length < 0) {
    AllocEngines::throwNegativeArraySize(ee);
    return 0;
  }
  const uint64_t size = Allocator::arraySize(length, log2);
  // The request is 8 bytes longer than the array itself. The fill below reaches to the end of the
  // request, while a copy is limited to the array's own elements.
  const uint64_t request = size + 8;
  if (length > INT32_MAX || request < LargeEngine::MIN_ARRAY_REQUEST ||
      request > LargeEngine::MAX_ARRAY_REQUEST) {
    Allocator::throwOutOfMemory(ee);
    return 0;
  }
  const uint64_t cell = AllocEngines::allocateLarge(ee, request / 8, true);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  // Zero tags ask for the choice by element type, dimensions and length. MODE_LARGE_NO_TSWORD
  // overrides either source and leaves the tag word 0.
  if (tags == 0) tags = Allocator::arrayTags(elem, dims, length);
  const uint32_t tsWord =
      mode == Allocator::MODE_LARGE_NO_TSWORD ? 0 : (tags | jobject::tags::LARGE);
  writeArrayHeader(address, tsWord, elem, elemCode, dims, static_cast<uint32_t>(length));
  fillBody(address + JavaArray::HEADER_SIZE, address + request, knownZero(cell), mode, source,
           count, size - JavaArray::HEADER_SIZE);
  return Ref::ofHeader(address).raw();
}

uint64_t buildArray(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t elemCode, uint32_t dims,
                    uint32_t log2, int64_t length, uint32_t tags, uint32_t mode, uint64_t source,
                    uint64_t count) noexcept {
  // The unsigned comparison sends a negative length to the LARGE path as well, where it raises its
  // exception. For 8-byte elements the limit is 8,072 / 8 = 1,009.
  if (static_cast<uint64_t>(length) > (Allocator::MAX_SMALL_ARRAY_BODY >> log2))
    return buildLargeArray(ee, elem, elemCode, dims, log2, length, tags, mode, source, count);
  const uint64_t size = Allocator::arraySize(length, log2);
  // The engine gets the copy mode here, whereas buildInstance always asks for a cleared cell; the
  // mode can therefore decide where the cell comes from.
  const uint64_t cell =
      AllocEngines::allocateSmallOrNormal(ee, static_cast<uint32_t>(size / 8), mode);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  if (tags == 0) tags = Allocator::arrayTags(elem, dims, length);
  writeArrayHeader(address, tags | sizeWordOf(address), elem, elemCode, dims,
                   static_cast<uint32_t>(length));
  // The fill runs to the end of the cell, which may lie beyond the requested size, so the slack is
  // cleared too. A whole-source copy stops at the requested size.
  fillBody(address + JavaArray::HEADER_SIZE, address + cellBytesOf(address), knownZero(cell), mode,
           source, count, size - JavaArray::HEADER_SIZE);
  return Ref::ofHeader(address).raw();
}

// The dimensions an array class names (1 when none is given).
uint32_t dimsOf(const typedesc::ArrayTypeDesc* cls) noexcept {
  return cls != nullptr && cls->dimNum != 0 ? cls->dimNum : 1;
}

}  // namespace

// ---- Descriptors and tags --------------------------------------------------

uint32_t Allocator::elementLog2(const TypeDesc* elem, uint32_t dims) noexcept {
  // With more than one dimension the elements are references to sub-arrays, 8 bytes each, even
  // when the innermost type is primitive.
  if (dims != 1) return 3;
  const uint8_t log2 = reinterpret_cast<const uint8_t*>(elem)[QA_TD_ELEM_LOG2SIZE];
  return elem->isPrimitive() ? (log2 > 3 ? 0 : log2) : 3;
}

uint32_t Allocator::arrayTags(const TypeDesc* elem, uint32_t dims, int64_t length) noexcept {
  // An empty array of references gets the primitive tags, since it has no elements to trace.
  // Growing such an array later has to choose its tags afresh.
  const bool refs = !elem->isPrimitive() || dims > 1;
  return refs && length != 0 ? jobject::tags::REF_ARRAY_TAGS : jobject::tags::PRIM_ARRAY_TAGS;
}

void Allocator::ensureClassInitialized(thread::ExecEnv* ee, ClassTypeDesc* td) noexcept {
  // Both marks must be set to skip the initialiser; one alone still leads to the full check.
  if (td->initialized != 0 && (td->objTypeInfo & 1) != 0) return;
  classload::ClassInitialization::ensureInitialized(ee, td);
}

void Allocator::throwOutOfMemory(thread::ExecEnv* ee) noexcept {
  excepts::StandardExceptions::throwOutOfMemoryError(ee);
}

void Allocator::resetEntryRefs() noexcept {
  // The String descriptor is the word the entries and refreshEntryRefs test, so zeroing it sends
  // strings back to C++ and lets the pair be filled again.
  QKRN_StringEntryRefs[0] = 0;
  QKRN_StringEntryRefs[1] = 0;
}

// ---- Instances -------------------------------------------------------------

uint64_t Allocator::newInstance(thread::ExecEnv* ee, ClassTypeDesc* td) noexcept {
  // VR_NEW's mode: cleared.
  return newInstanceOrCopy(ee, td, 3, 0);
}

uint64_t Allocator::newInstanceWithTags(thread::ExecEnv* ee, ClassTypeDesc* td,
                                        uint32_t tmpl) noexcept {
  // The caller's template replaces the one in the class. The class is not initialised here, so the
  // caller has to have seen to that.
  return buildInstance(ee, td, tmpl, MODE_CLEAR, 0, 0);
}

uint64_t Allocator::newInstanceOrCopy(thread::ExecEnv* ee, ClassTypeDesc* td, uint32_t mode,
                                      uint64_t source) noexcept {
  // A clone skips the initialiser because its source is already an instance of the class.
  if (mode != MODE_CLONE && !initialized(ee, td)) return 0;
  return buildInstance(ee, td, td->objTypeInfo, mode, source, 0);
}

uint64_t Allocator::newObjectCopy(thread::ExecEnv* ee, ClassTypeDesc* td, uint32_t mode,
                                  uint64_t source, uint64_t count) noexcept {
  // No initialisation check takes place. `source` is an object reference and `count` a number of
  // body bytes, used only by the modes that copy or keep a count.
  return buildInstance(ee, td, td->objTypeInfo, mode, source, count);
}

uint64_t Allocator::newLargeObjectCopy(thread::ExecEnv* ee, ClassTypeDesc* td, uint32_t mode,
                                       uint64_t source) noexcept {
  // Goes to the LARGE engine whether or not the class's template has the LARGE bit.
  return newLargeInstance(ee, td->objTypeInfo, td, mode, source);
}

uint64_t Allocator::newLargeInstance(thread::ExecEnv* ee, uint32_t tmpl, ClassTypeDesc* td,
                                     uint32_t mode, uint64_t source) noexcept {
  // A `td->size` of 20,000 gives 20,016, already a multiple of 8, and 20,024 with the final word.
  // A finalizable class adds 8 more for its list link, 20,032 in all.
  uint64_t bytes = uint64_t{td->size} + 16;
  if (tmpl & jobject::tags::FINALIZABLE) bytes += 8;
  bytes = ((bytes + 7) & ~uint64_t{7}) + 8;
  const uint64_t cell = AllocEngines::allocateLarge(ee, bytes / 8, true);
  if (cell == 0) return 0;
  const uint64_t address = addressOf(cell);
  // The size bits stay as the template has them: the LARGE engine keeps the
  // object's size.
  writeInstanceHeader(address, (tmpl & jobject::tags::TEMPLATE_CLEAR) | jobject::tags::LARGE, td);
  // Only a clone copies; the other modes clear.
  const bool clone = mode == MODE_CLONE && source != 0;
  fillBody(address + kBodyOffset, address + bytes, knownZero(cell), clone ? MODE_CLONE : MODE_CLEAR,
           clone ? Ref(source).headerAddress() + kBodyOffset : 0, 0,
           clone ? bodyBytesOf(source) : 0);
  return registerIfFinalizable(ee, address);
}

// ---- Arrays ----------------------------------------------------------------

uint64_t Allocator::newArrayOf(thread::ExecEnv* ee, const TypeDesc* elem, int32_t length) noexcept {
  return buildArray(ee, elem, elemCodeOf(elem), 1, elementLog2(elem, 1), length, 0, MODE_CLEAR, 0,
                    0);
}

uint64_t Allocator::newArray(thread::ExecEnv* ee, const TypeDesc* elem, int32_t length) noexcept {
  return newArrayOf(ee, elem, length);
}

uint64_t Allocator::newArrayShift(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t log2,
                                  int32_t length) noexcept {
  // An element is at most 8 bytes.
  return buildArray(ee, elem, elemCodeOf(elem), 1, log2 & 3, length, 0, MODE_CLEAR, 0, 0);
}

uint64_t Allocator::newArrayDims(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t dims,
                                 int32_t length) noexcept {
  // Makes one level only. With `dims` above 1 its elements are references and start as null.
  return buildArray(ee, elem, elemCodeOf(elem), dims, elementLog2(elem, dims), length, 0,
                    MODE_CLEAR, 0, 0);
}

uint64_t Allocator::newArrayCell(thread::ExecEnv* ee, const typedesc::ArrayTypeDesc* cls,
                                 uint32_t elemCode, int32_t length, const TypeDesc* elem) noexcept {
  // Without a class, or with one that names no dimensions, the array is taken as one-dimensional.
  // Only the low byte of `elemCode` is used.
  const uint32_t dims = dimsOf(cls);
  return buildArray(ee, elem, elemCode & 0xff, dims, elementLog2(elem, dims), length, 0, MODE_CLEAR,
                    0, 0);
}

uint64_t Allocator::newSmallArray(thread::ExecEnv* ee, const TypeDesc* elem,
                                  const typedesc::ArrayTypeDesc* cls, int32_t length,
                                  uint32_t tags) noexcept {
  // If nothing is left of `tags` once the size and LARGE bits are taken away, buildArray picks the
  // tags itself. A length too big for a cell still ends up LARGE.
  const uint32_t dims = dimsOf(cls);
  // Only the tag bits of the word count; the size comes from the cell.
  return buildArray(ee, elem, elemCodeOf(elem), dims, elementLog2(elem, dims), length,
                    tags & ~jobject::tags::SIZE_MASK & ~jobject::tags::LARGE, MODE_CLEAR, 0, 0);
}

uint64_t Allocator::newSmallArrayOf(thread::ExecEnv* ee, const typedesc::ArrayTypeDesc* cls,
                                    const TypeDesc* elem, uint32_t tags, int32_t length) noexcept {
  return newSmallArray(ee, elem, cls, length, tags);
}

uint64_t Allocator::newArrayCopy(thread::ExecEnv* ee, const TypeDesc* elem, int32_t length,
                                 uint32_t dims, uint32_t mode, uint64_t source,
                                 uint64_t count) noexcept {
  // `source` is the address of the first element to copy, not an object reference as it is for
  // instances, and `count` is in bytes.
  return buildArray(ee, elem, elemCodeOf(elem), dims, elementLog2(elem, dims), length, 0, mode,
                    source, count);
}

uint64_t Allocator::newArrayFrom(thread::ExecEnv* ee, const TypeDesc* elem, int32_t length,
                                 uint32_t dims, uint32_t mode, uint64_t source,
                                 uint64_t count) noexcept {
  return newArrayCopy(ee, elem, length, dims, mode, source, count);
}

uint64_t Allocator::newLargeArray(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t dims,
                                  int64_t length, uint32_t mode, uint64_t source,
                                  uint64_t count) noexcept {
  // Takes the LARGE path even for a length that would fit a cell, as long as the request reaches
  // the engine's minimum. The 64-bit length lets an oversized request raise an exception instead
  // of being truncated.
  return buildLargeArray(ee, elem, elemCodeOf(elem), dims, elementLog2(elem, dims), length, 0, mode,
                         source, count);
}

uint64_t Allocator::newLargeArrayFrom(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t dims,
                                      int64_t length, uint32_t mode, uint64_t source,
                                      uint64_t count) noexcept {
  return newLargeArray(ee, elem, dims, length, mode, source, count);
}

// ---- Multi-dimensional arrays ----------------------------------------------

MultiArrayLengths* Allocator::lengths2D(MultiArrayLengths* record, int32_t outer,
                                        int32_t inner) noexcept {
  record->inlineLengths[0] = outer;
  record->inlineLengths[1] = inner;
  // The record points into itself, so a copy of it would still refer to the original's lengths. It
  // has to stay in place until the allocation is done.
  record->lengths = record->inlineLengths;
  record->count = 2;
  record->outermostFirst = 1;
  return record;
}

// Builds the array of this level, then fills each element by calling itself one level down. With 3
// dimensions and lengths {2, 4} it makes an array of 2 whose elements are two-dimensional arrays
// of length 4 holding nulls.
uint64_t Allocator::newMultiArrayLevel(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t dims,
                                       const MultiArrayLengths* lengths, uint32_t level) noexcept {
  const int32_t length = lengths->at(level);
  const uint64_t ref = newArrayDims(ee, elem, dims - level, length);
  const uint32_t levels = lengths->count < dims ? lengths->count : dims;
  // Stops at the last level that has a length, or at once when this level could not be allocated.
  if (ref == 0 || level + 1 >= levels) return ref;
  auto* slots = reinterpret_cast<heapword::u64*>(Ref(ref).headerAddress() + JavaArray::HEADER_SIZE);
  for (int32_t i = 0; i < length; ++i) {
    const uint64_t sub = newMultiArrayLevel(ee, elem, dims, lengths, level + 1);
    // The partly filled arrays are dropped; nothing refers to them once the 0 is passed up.
    if (sub == 0) return 0;
    // The sub-array's type is the element type of this level by
    // construction, so the array-store check holds without being run.
    slots[i] = sub;
  }
  return ref;
}

uint64_t Allocator::newMultiArray(thread::ExecEnv* ee, const TypeDesc* elem, uint32_t dims,
                                  const MultiArrayLengths* lengths) noexcept {
  const uint32_t levels = lengths->count < dims ? lengths->count : dims;
  // Every length is checked before anything is allocated, so {0, -1} raises although an outer
  // length of 0 would never reach the inner one.
  for (uint32_t i = 0; i < levels; ++i) {
    if (lengths->at(i) < 0) {
      AllocEngines::throwNegativeArraySize(ee);
      return 0;
    }
  }
  // Comes after the sign check, so a negative length is reported first when both rules are broken.
  if (levels == 0 || dims > MAX_DIMENSION) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::IllegalArgumentException);
    return 0;
  }
  return newMultiArrayLevel(ee, elem, dims, lengths, 0);
}

// ---- Strings ---------------------------------------------------------------

uint64_t Allocator::newStringWithChars(thread::ExecEnv* ee, int32_t n) noexcept {
  if (n < 0) {
    AllocEngines::throwNegativeArraySize(ee);
    return 0;
  }
  // Longer strings, and all strings when KEY objects are disabled, become a String and an array in
  // separate cells. The negative case is gone by now, so the cast is exact.
  if (static_cast<uint32_t>(n) > MAX_KEY_CHARS || disableKeyObjects) return newStringSlow(ee, n);
  if (!initialized(ee, stringTD())) return 0;
  // Runs only after the class is initialised, because it opens the fast entries, which then
  // allocate without passing through here.
  refreshEntryRefs();
  return keyString(ee, static_cast<uint32_t>(n), keyCellBytes(static_cast<uint32_t>(n)));
}

uint64_t Allocator::newStringSlow(thread::ExecEnv* ee, int32_t n) noexcept {
  ClassTypeDesc* s = stringTD();
  // The class comes first, so a failing initialiser leaves no character array behind. The String
  // then covers the whole array, with offset 0 and no hash computed.
  if (!initialized(ee, s)) return 0;
  const uint64_t value = newArrayOf(ee, charTD(), n);
  if (value == 0) return 0;
  return newStringObject(ee, value, 0, n, 0);
}

uint64_t Allocator::newStringObject(thread::ExecEnv* ee, uint64_t value, int32_t offset,
                                    int32_t count, int32_t hash) noexcept {
  ClassTypeDesc* s = stringTD();
  if (!initialized(ee, s)) return 0;
  const uint64_t cell = AllocEngines::allocateSmallOrNormal(ee, kStringSize / 8, MODE_CLEAR);
  if (cell == 0) return 0;
  // The offset, value, count and hash written below take 4 + 8 + 4 + 4 = 20 bytes, all that a
  // 40-byte String has after its lock word, so no separate clearing is needed.
  const uint64_t address = addressOf(cell);
  // The kernel's Strings are 40 bytes without a trailer: a String is never
  // finalized (the class is final and declares no finalizer), so a
  // finalizable bit in the template is not taken over; with it, the
  // finalizable-list link would land on count and hash.
  writeInstanceHeader(
      address, (instanceFlags(s->objTypeInfo) & ~jobject::tags::FINALIZABLE) | kStringSize, s);
  *reinterpret_cast<heapword::s32*>(address + 0x14) = offset;
  *reinterpret_cast<heapword::u64*>(address + 0x18) = value;
  *reinterpret_cast<heapword::s32*>(address + 0x20) = count;
  *reinterpret_cast<heapword::s32*>(address + 0x24) = hash;
  // The finalizable bit was masked out above, so this only turns the address into a reference.
  return registerIfFinalizable(ee, address);
}

// ---- Copies and growth -----------------------------------------------------

uint64_t Allocator::cloneObject(thread::ExecEnv* ee, uint64_t object) noexcept {
  // Takes the class from the source's header. Arrays need cloneArray, because their header names
  // the shared array descriptor, which cannot tell their length.
  HeapObj* from = jobject::JavaObj::headerOfReference(object);
  return newInstanceOrCopy(ee, reinterpret_cast<ClassTypeDesc*>(from->typeDesc), MODE_CLONE,
                           object);
}

uint64_t Allocator::cloneArray(thread::ExecEnv* ee, uint64_t array) noexcept {
  auto* a = Ref(array).bodyAs<JavaArray>();
  const auto* elem = reinterpret_cast<const TypeDesc*>(a->elemType);
  // The count of 0 is not used in this mode: the number of bytes copied follows from the new
  // array's size, which equals the source's because the lengths do.
  return newArrayFrom(ee, elem, static_cast<int32_t>(a->length), a->dimensions, MODE_CLONE_ARRAY,
                      reinterpret_cast<uint64_t>(a->elements), 0);
}

uint64_t Allocator::expandArrayInPool(thread::ExecEnv* ee, uint32_t oldLength, uint64_t array,
                                      const TypeDesc* elem, uint32_t dims,
                                      int32_t newLength) noexcept {
  // Answers 0 when the array cannot grow where it is; up to the engine's call nothing in the array
  // has been changed, and the caller can fall back on a copy.
  const uint64_t address = Ref(array).headerAddress();
  const uint32_t old = *reinterpret_cast<heapword::u32*>(address);
  // A LARGE array is not in a pool; a stored identity hash lives in the
  // object's last bytes, which growth would move.
  if (newLength < 0 || static_cast<uint32_t>(newLength) < oldLength ||
      (old & (jobject::tags::LARGE | jobject::tags::HASH_STORED)) != 0)
    return 0;
  const uint32_t log2 = elementLog2(elem, dims);
  // Beyond this limit the array would have to be LARGE, and a cell cannot turn into one.
  if (static_cast<uint32_t>(newLength) > (MAX_SMALL_ARRAY_BODY >> log2)) return 0;
  const uint64_t size = arraySize(newLength, log2);
  // After success the tag word is built anew and only the HASHED bit is carried over. An empty
  // reference array has primitive tags, so growing it to 3 elements must switch it to reference
  // tags.
  if (AllocEngines::expandInPlace(ee, address, true, static_cast<uint32_t>(size / 8)) == 0)
    return 0;
  *reinterpret_cast<heapword::u32*>(address) =
      (old & jobject::tags::HASHED) | arrayTags(elem, dims, newLength) | sizeWordOf(address);
  writeArrayBody(address, elem, elemCodeOf(elem), dims, static_cast<uint32_t>(newLength));
  const uint64_t elements = address + JavaArray::HEADER_SIZE;
  // Clears from the end of the old elements to the end of the grown cell. An int array that had 10
  // elements is cleared from byte 40 of its elements on.
  clearRange(elements + (uint64_t{oldLength} << log2), address + cellBytesOf(address));
  return array;
}

uint64_t Allocator::expandLargeArrayInPlace(thread::ExecEnv* ee, uint32_t, uint64_t array,
                                            const TypeDesc* elem, uint32_t dims,
                                            int32_t newLength) noexcept {
  if (newLength < 0) return 0;
  const uint64_t size = arraySize(newLength, elementLog2(elem, dims));
  // The engine runs its growth check and never grows in place.
  return AllocEngines::expandInPlace(ee, Ref(array).headerAddress(), false,
                                     static_cast<uint32_t>(size / 8)) != 0
             ? array
             : 0;
}

// Answers the same array after growing it, or 0 to tell the caller to copy. The tag word decides
// which engine is asked.
uint64_t Allocator::expandArrayInPlace(thread::ExecEnv* ee, uint32_t oldLength, uint64_t array,
                                       const TypeDesc* elem, uint32_t dims,
                                       int32_t newLength) noexcept {
  const uint32_t t = *reinterpret_cast<heapword::u32*>(Ref(array).headerAddress());
  // A permanent array lies outside the heap: no engine holds it, and it has
  // no LARGE chunk to ask about.
  if ((t & jobject::tags::PERMANENT) == jobject::tags::PERMANENT) return 0;
  if (t & jobject::tags::LARGE)
    return expandLargeArrayInPlace(ee, oldLength, array, elem, dims, newLength);
  return expandArrayInPool(ee, oldLength, array, elem, dims, newLength);
}

uint64_t Allocator::expandArray(thread::ExecEnv* ee, uint64_t array, int32_t newLength,
                                int32_t keep, int32_t noInPlace) noexcept {
  auto* a = Ref(array).bodyAs<JavaArray>();
  const auto* elem = reinterpret_cast<const TypeDesc*>(a->elemType);
  const uint32_t dims = a->dimensions;
  const uint32_t log2 = elementLog2(elem, dims);
  const uint32_t oldLength = a->length;
  // Keep no more than both arrays hold, and never a negative count.
  int64_t k = keep;
  if (k < 0) k = 0;
  if (k > oldLength) k = oldLength;
  // A negative new length must not become the limit: `k` would turn negative, and its byte count
  // huge once cast. It is left for the copy path to raise.
  if (newLength >= 0 && k > newLength) k = newLength;
  // Exactly the kept elements: the ones after them read as zero.
  const uint64_t keepBytes = static_cast<uint64_t>(k) << log2;
  // Shrinking always copies, and so does a nonzero `noInPlace`. A refusal to grow in place also
  // falls through to the copy.
  if (noInPlace == 0 && newLength >= 0 && static_cast<uint32_t>(newLength) >= oldLength &&
      expandArrayInPlace(ee, oldLength, array, elem, dims, newLength) != 0) {
    // Growing cleared only what lies after the old length, so the dropped elements are cleared
    // here. For ints with old length 10 and 6 kept, that is bytes 24 to 40.
    clearRange(reinterpret_cast<uint64_t>(a->elements) + keepBytes,
               reinterpret_cast<uint64_t>(a->elements) + (uint64_t{oldLength} << log2));
    return array;
  }
  // A copy, from the pool or the NORMAL engine (never a heaplet) or LARGE; a
  // negative length raises on the LARGE path.
  return newArrayFrom(ee, elem, newLength, dims, MODE_COPY_COUNT,
                      reinterpret_cast<uint64_t>(a->elements), keepBytes);
}

// ---- Dispatch tables -------------------------------------------------------

void Allocator::fillSizeClassTables(uint64_t* arrayTable, uint64_t* stringTable) noexcept {
  const auto generic = [](void (*fn)() noexcept) { return reinterpret_cast<uint64_t>(fn); };
  if (arrayTable != nullptr) {
    static constexpr void (*kArrays[])() noexcept = {
        VR_NEW_ARRAY48, VR_NEW_ARRAY56, VR_NEW_ARRAY64,  VR_NEW_ARRAY72, VR_NEW_ARRAY80,
        VR_NEW_ARRAY88, VR_NEW_ARRAY96, VR_NEW_ARRAY104, VR_NEW_ARRAY112};
    arrayTable[0] = generic(Allocator_newArrayGeneric);
    // The index is the cell size in 8-byte units: 48 / 8 = 6 for the first entry and 112 / 8 = 14
    // for the last. Slots 1 to 5 are not written here, since an array header alone takes 48 bytes.
    for (uint32_t i = 0; i < 9; ++i) arrayTable[6 + i] = generic(kArrays[i]);
  }
  if (stringTable != nullptr) {
    static constexpr void (*kStrings[])() noexcept = {
        VR_NEW_STRING88,  VR_NEW_STRING96,  VR_NEW_STRING104, VR_NEW_STRING112,
        VR_NEW_STRING120, VR_NEW_STRING128, VR_NEW_STRING136, VR_NEW_STRING144};
    stringTable[0] = generic(Allocator_newStringGeneric);
    // The index counts only the array part of the pair: (88 - 40) / 8 = 6 up to (144 - 40) / 8 =
    // 13. The sized entries build KEY pairs, so with those disabled each slot leads to the generic
    // entry.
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
using qkrn::jobject::Ref;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;
namespace heapword = qkrn::memory::heapword;

}  // namespace

extern "C" {

// VR_NEWn after its fast path failed: the same object from the slow step or
// the engine.
uint64_t qkrn_alloc_newFixed(qkrn::thread::ExecEnv* ee, ClassTypeDesc* td,
                             uint64_t cellBytes) noexcept {
  // Repeats the class check, since an uninitialised class is one way to arrive here. The exception
  // decides whether to go on.
  if ((td->objTypeInfo & 1) == 0) {
    Allocator::ensureClassInitialized(ee, td);
    if (qkrn::excepts::StandardExceptions::pending(ee) != 0) return 0;
  }
  const uint32_t tmpl = td->objTypeInfo;
  const uint64_t cell =
      SmallEngine::allocateCell(heapletsOf(ee), static_cast<uint32_t>(cellBytes / 8), false);
  // The cell allocator only reports failure, so the exception is raised here.
  if (cell == 0) {
    qkrn::excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  // The header keeps the template's own size field, where buildInstance reads it from the cell, so
  // the class's size and `cellBytes` have to agree.
  const uint64_t address = cell & ~uint64_t{7};
  *reinterpret_cast<heapword::u64*>(address) = tmpl & qkrn::jobject::tags::TEMPLATE_CLEAR;
  *reinterpret_cast<heapword::u64*>(address + 8) = reinterpret_cast<uint64_t>(td);
  *reinterpret_cast<heapword::u64*>(address + 0x10) = 0;
  // The first 0x18 bytes have just been written. The rest is cleared only when neither of the two
  // low flags is set; a 24-byte cell has nothing left to clear.
  if ((cell & 3) == 0) std::memset(reinterpret_cast<void*>(address + 0x18), 0, cellBytes - 0x18);
  if (tmpl & qkrn::jobject::tags::FINALIZABLE) {
    addFinalizable(ee, address + 0x10);
  }
  return Ref::ofHeader(address).raw();
}

uint64_t qkrn_alloc_registerFinalizable(qkrn::thread::ExecEnv* ee, uint64_t ref) noexcept {
  // The reference's body address serves as the lock-word address that the list works with.
  addFinalizable(ee, Ref(ref).bodyAddress());
  return ref;
}

uint64_t qkrn_alloc_newInstance(qkrn::thread::ExecEnv* ee, ClassTypeDesc* td) noexcept {
  return Allocator::newInstance(ee, td);
}

// VR_NEW_ARRAYn after its fast path failed: the tag word comes with the call
// (VR_NEW_ARRAY48 writes its own).
uint64_t qkrn_alloc_newArraySized(qkrn::thread::ExecEnv* ee, uint64_t tag, const TypeDesc* elem,
                                  int32_t length, uint64_t cellBytes) noexcept {
  const uint64_t cell =
      SmallEngine::allocateCell(heapletsOf(ee), static_cast<uint32_t>(cellBytes / 8), false);
  if (cell == 0) {
    qkrn::excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  const uint64_t address = cell & ~uint64_t{7};
  // A 48-byte cell holds the array header and no elements, so the array is empty and primitive
  // tags suit any element type. The word is then 0xc0400030.
  const uint32_t tsWord = cellBytes == 48 ? (QA_PRIM_ARRAY_TAGS | 48) : static_cast<uint32_t>(tag);
  writeArrayHeader(address, tsWord, elem, elemCodeOf(elem), 1, static_cast<uint32_t>(length));
  // Elements start at 0x30. Only the known-zero flag spares the clearing here, and for a 48-byte
  // cell the length is 0.
  if ((cell & 2) == 0) std::memset(reinterpret_cast<void*>(address + 0x30), 0, cellBytes - 0x30);
  return Ref::ofHeader(address).raw();
}

uint64_t qkrn_alloc_newArrayGeneric(qkrn::thread::ExecEnv* ee, uint64_t, const TypeDesc* elem,
                                    int32_t length) noexcept {
  // The tag from the entry is ignored and worked out again, so any length is accepted: a negative
  // one raises and a long one becomes LARGE.
  return Allocator::newArray(ee, elem, length);
}

uint64_t qkrn_alloc_newStringSized(qkrn::thread::ExecEnv* ee, uint64_t, int32_t count,
                                   uint64_t cellBytes) noexcept {
  ClassTypeDesc* s = qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::String);
  // Unlike the other sized entries this one gets no descriptor, so it looks String up itself. The
  // class must be registered by now, as it is read at once.
  if ((s->objTypeInfo & 1) == 0) {
    Allocator::ensureClassInitialized(ee, s);
    if (qkrn::excepts::StandardExceptions::pending(ee) != 0) return 0;
  }
  refreshEntryRefs();
  // The count is not compared with the cell size; the dispatcher's choice of entry has to make
  // them fit.
  return keyString(ee, static_cast<uint32_t>(count), static_cast<uint32_t>(cellBytes));
}

uint64_t qkrn_alloc_newStringGeneric(qkrn::thread::ExecEnv* ee, uint64_t, int32_t count) noexcept {
  // Accepts any count: this path raises for a negative one and splits a long string into two
  // objects.
  return Allocator::newStringWithChars(ee, count);
}

uint64_t qkrn_alloc_newObjectArray(qkrn::thread::ExecEnv* ee, int32_t length) noexcept {
  return Allocator::newArray(ee,
                             reinterpret_cast<TypeDesc*>(qkrn::typedesc::CoreTypeDescs::getClass(
                                 qkrn::typedesc::CoreClass::Object)),
                             length);
}

uint64_t qkrn_alloc_newCharArray(qkrn::thread::ExecEnv* ee, int32_t length) noexcept {
  return Allocator::newArray(ee, charTD(), length);
}

uint64_t qkrn_alloc_newArrayMD1Spec(qkrn::thread::ExecEnv* ee, const TypeDesc* elem, int32_t dims,
                                    int32_t length) noexcept {
  // Checked while still signed, because a negative count of dimensions would become a huge one in
  // the cast below.
  if (dims <= 0 || dims > static_cast<int32_t>(Allocator::MAX_DIMENSION)) {
    qkrn::excepts::StandardExceptions::throwCode(
        ee, qkrn::excepts::ExceptionCode::IllegalArgumentException);
    return 0;
  }
  return Allocator::newArrayDims(ee, elem, static_cast<uint32_t>(dims), length);
}

uint64_t qkrn_alloc_newArray2D(qkrn::thread::ExecEnv* ee, const TypeDesc* elem, int32_t length0,
                               int32_t length1) noexcept {
  // Lives on this frame and holds both lengths itself, so it stays valid for the whole nested
  // allocation.
  MultiArrayLengths lengths;
  return Allocator::newMultiArray(ee, elem, 2, Allocator::lengths2D(&lengths, length0, length1));
}

uint64_t qkrn_alloc_newArrayMD(qkrn::thread::ExecEnv* ee, const TypeDesc* elem, int32_t dims,
                               int32_t count, const int32_t* lengths) noexcept {
  // Only the sign of `dims` is checked here; a value above the maximum is refused in
  // newMultiArray, after the lengths have been checked.
  if (count <= 0 || count > static_cast<int32_t>(Allocator::MAX_DIMENSION) || dims <= 0) {
    qkrn::excepts::StandardExceptions::throwCode(
        ee, qkrn::excepts::ExceptionCode::IllegalArgumentException);
    return 0;
  }
  // Borrows the caller's array instead of copying it, so the lengths must stay unchanged until the
  // last level is built.
  const MultiArrayLengths record{lengths, static_cast<uint32_t>(count), 1, {}, {}};
  return Allocator::newMultiArray(ee, elem, static_cast<uint32_t>(dims), &record);
}

// The lengths come in 64-bit slots, innermost first; they are copied in
// reverse into a local array of up to 255 lengths, with a safepoint poll
// after each (the entry polls once more on its way back).
uint64_t qkrn_alloc_newArrayMDReverse(qkrn::thread::ExecEnv* ee, const TypeDesc* elem, int32_t dims,
                                      int32_t count, const int64_t* slots) noexcept {
  // Has to come before the copy, since the local array has room for exactly MAX_DIMENSION lengths.
  if (count <= 0 || count > static_cast<int32_t>(Allocator::MAX_DIMENSION) || dims <= 0) {
    qkrn::excepts::StandardExceptions::throwCode(
        ee, qkrn::excepts::ExceptionCode::IllegalArgumentException);
    return 0;
  }
  int32_t lengths[Allocator::MAX_DIMENSION];
  for (int32_t i = 0; i < count; ++i) {
    // Slots {4, 3, 2} become lengths {2, 3, 4}, the outermost first. Only the low 32 bits of a
    // slot count.
    lengths[i] = static_cast<int32_t>(slots[count - 1 - i]);
    qkrn::memory::gc::GCPoints::poll(ee);
  }
  const MultiArrayLengths record{lengths, static_cast<uint32_t>(count), 1, {}, {}};
  return Allocator::newMultiArray(ee, elem, static_cast<uint32_t>(dims), &record);
}

uint64_t qkrn_alloc_expandArray(qkrn::thread::ExecEnv* ee, uint64_t array, int32_t newLength,
                                int32_t keep, int32_t noInPlace) noexcept {
  // The array must not be null, as its length and element type are read first.
  return Allocator::expandArray(ee, array, newLength, keep, noInPlace);
}

}  // extern "C"
