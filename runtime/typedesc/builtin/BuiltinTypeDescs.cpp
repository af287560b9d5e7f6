// The primitive descriptors, `ArrayTD` and `SpecialObjTD`: static data of the
// kernel, set up at start-up in a fixed order.
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::typedesc::builtin {

namespace {

// Holds the kernel's own descriptors in static storage and fills them at start-up. Tables indexed
// by primitive code supply names, letters and sizes; initPrimitive rebuilds each primitive
// descriptor and records its wrapper class. ArrayTD and SpecialObjTD are raw byte blocks with
// their name stored behind the descriptor: initArrayTD formats them, and adoptObjectVirtuals fills
// ArrayTD's virtual slots from java.lang.Object. Wrapper queries answer null until
// initPrimitiveDescriptors has run.
constexpr const char* kNames[PrimTypeCode::COUNT] = {"void", "byte", "boolean", "char",  "short",
                                                     "int",  "long", "float",   "double"};
constexpr const char* kLetters[PrimTypeCode::COUNT] = {"V", "B", "Z", "C", "S", "I", "J", "F", "D"};
constexpr uint32_t kSizes[PrimTypeCode::COUNT] = {0, 1, 1, 2, 2, 4, 8, 4, 8};

// A primitive descriptor followed by its name, so that the self-relative
// name offset is a constant.
struct PrimBlock {
  PrimTypeDesc td;
  char name[16];
};

constexpr PrimBlock primBlock(const char* name) {
  PrimBlock b{};
  b.td.name = static_cast<int32_t>(sizeof(PrimTypeDesc));  // the name follows the descriptor
  // The terminator is not copied; the zeroed array supplies it, so a name may have at most 15
  // characters.
  for (int i = 0; name[i] != 0; ++i) b.name[i] = name[i];
  return b;
}

// Rules out padding, so the name really starts at sizeof(PrimTypeDesc), the offset that primBlock
// stores.
static_assert(sizeof(PrimBlock) == sizeof(PrimTypeDesc) + 16);

// The order must follow the type codes, because typeDescOf indexes this array by code.
constinit PrimBlock prims[PrimTypeCode::COUNT] = {
    primBlock("void"), primBlock("byte"),  primBlock("boolean"),
    primBlock("char"), primBlock("short"), primBlock("int"),
    primBlock("long"), primBlock("float"), primBlock("double")};

constinit ClassTypeDesc* wrappers[PrimTypeCode::COUNT] = {};

// ArrayTD carries the five virtual slots of java.lang.Object after its
// descriptor; SpecialObjTD none. Each name follows its block.
constexpr uint32_t kArrayTDSlots = 5;
// The name starts behind the five 8-byte slots, 40 bytes past the end of the descriptor, so
// filling the slots cannot overwrite it.
constexpr size_t kArrayTDNameAt = sizeof(ClassTypeDesc) + 8 * kArrayTDSlots;
constexpr size_t kSpecialNameAt = sizeof(ClassTypeDesc);
// The 16 extra bytes hold the name and its terminator; "SpecialObjTD" needs 13 of them.
alignas(8) constinit unsigned char specialObjTDStorage[kSpecialNameAt + 16] = {};

}  // namespace

// ArrayTD under a plain name: the allocation entries write its address into
// every array header.
extern "C" {
alignas(8) constinit unsigned char QKRN_ArrayTD[kArrayTDNameAt + 16] = {};
}

namespace {

uint8_t log2OfSize(uint32_t size) noexcept {
  switch (size) {
    case 0:
      // A void has no element size; 0 would mean one-byte elements, so 0xff marks it instead.
      return 0xff;
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      QKRN_RUNTIME_ERROR("Unexpected primitive type size %d", static_cast<int>(size));
  }
}

void initPrimitive(uint32_t code, ClassTypeDesc* wrapper) noexcept {
  PrimTypeDesc* td = &prims[code].td;
  auto* bytes = reinterpret_cast<unsigned char*>(td);
  // The name offset is saved before the clears and put back before nameText is used for the hash,
  // so it survives even where they cover it.
  const int32_t name = td->name;
  std::memset(bytes, 0, 10);
  td->tag = TAG_PRIMITIVE;
  // The tag is already written at this point, so it must lie outside the bytes cleared here, 0x0a
  // to 0x17.
  std::memset(bytes + 0x0a, 0, 14);
  td->magic = TD_MAGIC;
  td->name = name;
  td->nameHash = static_cast<uint32_t>(util::ModifiedUtf8::javaHashCode(td->nameText()));
  td->elemTypeCode = static_cast<uint8_t>(code);
  td->elemLog2size = log2OfSize(kSizes[code]);
  td->size = kSizes[code];
  wrappers[code] = wrapper;
}

void formatMarkerClass(ClassTypeDesc* td, size_t nameAt, const char* name) noexcept {
  // The storage behind td must have room for the name at nameAt, since strcpy checks no bound.
  char* text = reinterpret_cast<char*>(td) + nameAt;
  std::strcpy(text, name);
  td->tag = TAG_CLASS;
  td->elemTypeCode = ETC_OTHER;
  td->elemLog2size = 3;
  td->magic = TD_MAGIC;
  td->setNameText(text);
  td->nameHash = static_cast<uint32_t>(util::ModifiedUtf8::javaHashCode(text));
}

}  // namespace

const char* PrimTypeCode::name(uint32_t code) noexcept {
  if (code > 8) QKRN_RUNTIME_ERROR("Unknown primitive type code: %d", static_cast<int>(code));
  return kNames[code];
}

const char* PrimTypeCode::descriptorLetter(uint32_t code) noexcept {
  if (code > 8) QKRN_RUNTIME_ERROR("Unknown primitive type code: %d", static_cast<int>(code));
  return kLetters[code];
}

char PrimTypeCode::letterOf(const PrimTypeDesc* td) noexcept {
  return descriptorLetter(td->elemTypeCode)[0];
}

const char* PrimTypeCode::nameOfTypeDesc(const PrimTypeDesc* td) noexcept {
  return name(td->elemTypeCode);
}

PrimTypeDesc* PrimTypeCode::typeDescForLetter(char letter) noexcept {
  switch (letter) {
    case 'B':
      return typeDescOf(ETC_BYTE);
    case 'C':
      return typeDescOf(ETC_CHAR);
    case 'D':
      return typeDescOf(ETC_DOUBLE);
    case 'F':
      return typeDescOf(ETC_FLOAT);
    case 'I':
      return typeDescOf(ETC_INT);
    case 'J':
      return typeDescOf(ETC_LONG);
    case 'S':
      return typeDescOf(ETC_SHORT);
    case 'V':
      return typeDescOf(ETC_VOID);
    case 'Z':
      return typeDescOf(ETC_BOOLEAN);
    default:
      return nullptr;
  }
}

PrimTypeDesc* PrimTypeCode::typeDescOf(uint32_t code) noexcept {
  // An invalid code gives null here, whereas name and descriptorLetter treat it as fatal.
  return code <= 8 ? &prims[code].td : nullptr;
}

ClassTypeDesc* PrimTypeCode::wrapperClassOf(uint32_t code) noexcept {
  return code <= 8 ? wrappers[code] : nullptr;
}

uint32_t PrimTypeCode::sizeOf(uint32_t code) noexcept {
  return code <= 8 ? kSizes[code] : 0;
}

void BuiltinTypeDescs::initPrimitiveDescriptors(
    ClassTypeDesc* const wrapperTable[PrimTypeCode::COUNT]) noexcept {
  static constexpr uint32_t kOrder[PrimTypeCode::COUNT] = {ETC_BYTE,   ETC_SHORT,   ETC_CHAR,
                                                           ETC_INT,    ETC_LONG,    ETC_FLOAT,
                                                           ETC_DOUBLE, ETC_BOOLEAN, ETC_VOID};
  for (uint32_t code : kOrder) initPrimitive(code, wrapperTable[code]);
}

void BuiltinTypeDescs::initArrayTD() noexcept {
  ClassTypeDesc* td = arrayTD();
  if (td->magic != TD_MAGIC) formatMarkerClass(td, kArrayTDNameAt, "ArrayTD");
  // Replaces the ETC_OTHER set by formatMarkerClass. This and the following fields are written on
  // every call, even when the magic shows that the block is already formatted.
  td->elemTypeCode = ETC_VOID;
  // Only the bits within 0x761f are replaced; the others stay. For example, 0x8002 becomes 0x8000
  // after the mask and 0x8411 after the OR.
  td->modifiers = (td->modifiers & ~0x761fu) | 0x411u;
  td->accFlags = 0x411;
  td->level = 1;
  // As a class of level 1, ArrayTD is the first entry of its own base table.
  td->base[0] = reinterpret_cast<uint64_t>(td);
  td->vmtLen = kArrayTDSlots;
  td->codeTableLen = kArrayTDSlots;
  if (specialObjTD()->magic != TD_MAGIC) {
    formatMarkerClass(specialObjTD(), kSpecialNameAt, "SpecialObjTD");
  }
}

void BuiltinTypeDescs::adoptObjectVirtuals(const ClassTypeDesc* object) noexcept {
  ClassTypeDesc* td = arrayTD();
  // Copying stops at five slots because the name text follows them directly. If Object had fewer,
  // the remaining slots would keep their old content.
  const uint32_t n = object->vmtLen < kArrayTDSlots ? object->vmtLen : kArrayTDSlots;
  for (uint32_t i = 0; i < n; ++i) td->codeTable[i] = object->codeTable[i];
}

ClassTypeDesc* BuiltinTypeDescs::arrayTD() noexcept {
  return reinterpret_cast<ClassTypeDesc*>(QKRN_ArrayTD);
}

ClassTypeDesc* BuiltinTypeDescs::specialObjTD() noexcept {
  return reinterpret_cast<ClassTypeDesc*>(specialObjTDStorage);
}

}  // namespace qkrn::typedesc::builtin
