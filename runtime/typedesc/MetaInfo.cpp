// Reading reflection metadata: fields, methods, and the signatures built
// from types-table indices.
#include "runtime/typedesc/MetaInfo.h"

#include <cstring>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::typedesc {

namespace {

const bincomps::ComponentDescriptor* componentOf(const ClassOrInterfTypeDesc* td) noexcept {
  return reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc);
}

const uint8_t* arrayOf(const MetaInfo* m, int16_t f) noexcept {
  return RelOffset16::target(m, f);
}

// Reads entry i of an array with a fixed element size. A missing array reads as 0 for every index,
// so callers can't tell it from a stored 0. The index is not checked. Copying by memcpy allows
// entries that are not aligned for T.
template <typename T>
T plainElement(const MetaInfo* m, int16_t f, uint32_t i) noexcept {
  const uint8_t* a = arrayOf(m, f);
  if (a == nullptr) return 0;
  T v;
  std::memcpy(&v, a + sizeof(T) * i, sizeof(T));
  return v;
}

int64_t narrowWide(const MetaInfo* m, int16_t f, uint32_t i, bool signedNarrow = false) noexcept {
  const uint8_t* a = arrayOf(m, f);
  return a == nullptr ? 0 : RelOffset16::element(a, i, signedNarrow);
}

// The u16 array that entry i of a narrow/wide array of record offsets leads to.
const uint8_t* indexArray(const MetaInfo* m, int16_t f, uint32_t i) noexcept {
  // The entry is an offset from the start of the metadata record, not from the array that holds
  // it; 0 means that this member has no list.
  const int64_t offset = narrowWide(m, f, i);
  return offset == 0 ? nullptr : reinterpret_cast<const uint8_t*>(m) + offset;
}

uint16_t u16At(const uint8_t* a, uint32_t k) noexcept {
  uint16_t v;
  std::memcpy(&v, a + 2 * k, 2);
  return v;
}

// Turns a dotted name into the internal form that signatures use: java.lang.String becomes
// java/lang/String.
void appendName(const char* dotted, util::BStringBuffer* buffer) noexcept {
  for (const char* p = dotted; *p != 0; ++p) buffer->append(*p == '.' ? '/' : *p);
}

}  // namespace

// Decodes a 16-bit offset field. Zero means absent and a positive value is the distance from the
// record itself. A negative value points to a 32-bit offset stored in front of the record, for
// targets out of 16-bit reach: with f = -8 and 40000 stored at record - 8, the result is record +
// 40000.
const uint8_t* RelOffset16::target(const void* record, int16_t f) noexcept {
  const auto* m = static_cast<const uint8_t*>(record);
  if (f == 0) return nullptr;
  if (f > 0) return m + f;
  int32_t g;
  std::memcpy(&g, m + f, 4);
  return g == 0 ? nullptr : m + g;
}

// The lowest bit of the array's address tells the entry size: odd means 4-byte entries, even means
// 2-byte ones. Entry 3 is therefore at offset 12 in the wide form and at offset 6 in the narrow
// form.
int64_t RelOffset16::element(const uint8_t* array, uint32_t i, bool signedNarrow) noexcept {
  if (reinterpret_cast<uintptr_t>(array) & 1) {
    int32_t v;
    std::memcpy(
        &v, jobject::Ref(reinterpret_cast<uintptr_t>(array)).at<const uint8_t>(4 * uint64_t{i}), 4);
    return v;
  }
  uint16_t v;
  std::memcpy(&v, array + 2 * uint64_t{i}, 2);
  // Wide entries are signed in any case, but narrow ones only on request: 0xFFF8 reads as 65528 by
  // default and as -8 with signedNarrow.
  return signedNarrow ? static_cast<int16_t>(v) : v;
}

uint32_t Members::fieldNum(const ClassOrInterfTypeDesc* td) noexcept {
  return metaOf(td)->fieldNum;
}

bool Members::isReflected(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return narrowWide(metaOf(td), metaOf(td)->fieldOffs, i) != MetaInfo::UNREFLECTED_FIELD_OFFS;
}

// Asking for an unreflected field is fatal, so code that walks over all fields must test
// isReflected first.
int32_t Members::fieldOffset(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  const int64_t offset = narrowWide(metaOf(td), metaOf(td)->fieldOffs, i);
  if (offset == MetaInfo::UNREFLECTED_FIELD_OFFS) {
    QKRN_RUNTIME_ERROR("Reflection access to unreflected field in %s with index %d", td->nameText(),
                       static_cast<int>(i));
  }
  return static_cast<int32_t>(offset);
}

uint32_t Members::fieldName(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint32_t>(metaOf(td), metaOf(td)->fieldNames, i);
}

uint16_t Members::fieldModifiers(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->fieldModifiers, i);
}

uint16_t Members::fieldTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->fieldTypes, i);
}

void Members::appendFieldSignature(const ClassOrInterfTypeDesc* td, uint32_t i,
                                   util::BStringBuffer* buffer) noexcept {
  appendTypeSignature(td, fieldTypeIndex(td, i), buffer);
}

// Compares the name first, so that a signature is built only for fields whose name matches. The
// signature must be in internal form, such as Ljava/lang/String; with slashes. Returns the field's
// index, or -1 when no field has both.
int32_t Members::findField(const ClassOrInterfTypeDesc* td, const char* name,
                           const char* signature) noexcept {
  const auto* cd = componentOf(td);
  const uint32_t n = fieldNum(td);
  for (uint32_t i = 0; i < n; ++i) {
    if (!StringRef::equals(cd, fieldName(td, i), name)) continue;
    util::BStringBuffer sig;
    sig.init();
    appendFieldSignature(td, i, &sig);
    // The comparison is kept in a local because the buffer must be freed on both outcomes, before
    // the loop goes on or returns.
    const bool same = std::strcmp(sig.chars(), signature) == 0;
    sig.free();
    if (same) return static_cast<int32_t>(i);
  }
  return -1;
}

// For fields the runtime can't do without: a missing field ends in a fatal error here, and an
// unreflected one in fieldOffset, so the caller needs no check.
int32_t Members::builtInFieldOffset(const ClassOrInterfTypeDesc* td, const char* name,
                                    const char* signature) noexcept {
  const int32_t i = findField(td, name, signature);
  if (i < 0) {
    QKRN_RUNTIME_ERROR("Unable to find built-in field %s.%s %s", td->nameText(), name, signature);
  }
  return fieldOffset(td, static_cast<uint32_t>(i));
}

namespace {

constexpr uint16_t kStaticModifier = 0x0008;

bool isStaticField(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return (Members::fieldModifiers(td, i) & kStaticModifier) != 0;
}

}  // namespace

// Names the instance field at a byte offset in two steps: find the class in the hierarchy that
// declares it, then search that class's own fields. The buffer must have room for
// kFieldNameBufferSize characters.
bool Members::instanceFieldNameAt(const ClassTypeDesc* td, int32_t offset, char* buffer) noexcept {
  ClassTypeDesc* object = CoreTypeDescs::getClass(CoreClass::Object);
  const ClassTypeDesc* owner = td;
  // Goes from the root down to td; the first class whose instance size exceeds the offset is the
  // one that added the field. With sizes 16, 24 and 32 and offset 24, the first two fail and the
  // third is the owner. If no class is large enough, owner stays td and the search below decides.
  for (uint32_t level = 0; level <= td->level; ++level) {
    const ClassTypeDesc* c = level == td->level ? td : td->ancestorAt(level, object);
    if (c != nullptr && static_cast<int64_t>(c->size) > offset) {
      owner = c;
      break;
    }
  }
  if (owner->metaInfo == 0) return false;
  const uint32_t n = fieldNum(owner);
  for (uint32_t i = 0; i < n; ++i) {
    // Unreflected fields have to be skipped before the next line, as fieldOffset is fatal for
    // them. Static fields are skipped because their offsets count from a different base and could
    // match by chance.
    if (isStaticField(owner, i) || !isReflected(owner, i)) continue;
    if (fieldOffset(owner, i) != offset) continue;
    return StringRef::copyTo(componentOf(owner), fieldName(owner, i), buffer, kFieldNameBufferSize);
  }
  return false;
}

// Compares the address of each reflected static slot with the given one. The result is a string
// reference from the metadata, not a C string, and 0 when no slot matches.
uint32_t Members::staticFieldNameAt(const ClassOrInterfTypeDesc* td, uint64_t address) noexcept {
  const uint32_t n = fieldNum(td);
  for (uint32_t i = 0; i < n; ++i) {
    if (!isStaticField(td, i) || !isReflected(td, i)) continue;
    const auto slot = reinterpret_cast<uint64_t>(
        td->staticFieldAddress(static_cast<uint32_t>(fieldOffset(td, i))));
    if (slot == address) return fieldName(td, i);
  }
  return 0;
}

uint16_t Members::staticFieldStringIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  // Static slots are 8 bytes wide and the initializer records are keyed by slot number, so offset
  // 24 means slot 3.
  const uint32_t slot = static_cast<uint32_t>(fieldOffset(td, i)) / 8;
  if (const TDInitInfo* info = td->initInfoRecord()) {
    const auto* inits =
        reinterpret_cast<const StaticFieldInitializer*>(info->staticFieldInitializers);
    for (uint32_t k = 0; k < info->staticFieldInitNum; ++k) {
      if (inits[k].staticFieldIndex == slot) return inits[k].stringIndex;
    }
  }
  QKRN_RUNTIME_ERROR("Unable to find local string index for field %d", static_cast<int>(i));
}

// Returns the String a static field is initialized with. The class's state decides whether the
// pool slot holds a literal's number or a reference. A result of 0 may be an empty slot or a
// failure with an exception thrown, so the caller has to look at the pending exception to tell
// them apart.
uint64_t Members::staticFieldStringConstant(thread::ExecEnv* ee, const ClassOrInterfTypeDesc* td,
                                            uint32_t i) noexcept {
  const uint16_t index = staticFieldStringIndex(td, i);
  // The initialization record needs no null test: staticFieldStringIndex returns only if it found
  // an entry in that record.
  const auto* pool = reinterpret_cast<const uint64_t*>(td->initInfoRecord()->localStringPool);
  // The state test and the slot read belong under one hold of this lock, as the state determines
  // what the slot means. The branches below set result instead of returning, so that each reaches
  // the unlock.
  TypeDescPreparation::lockClassObjects();
  uint64_t result;
  if (!td->hasModifier(mods::PREPARED | mods::JIT_TO_MEM)) {
    // Not resolved yet: the slot's low half is the component's literal number.
    auto* cd = const_cast<bincomps::ComponentDescriptor*>(componentOf(td));
    result = jobject::strings::ConstantStrings::getLiteral(ee, &cd->globalJavaStringsPool,
                                                           static_cast<uint32_t>(pool[index]));
  } else {
    result = __atomic_load_n(&pool[index], __ATOMIC_ACQUIRE);
    if (result != 0) {
      const jobject::HeapObj* header = jobject::Ref(result).header();
      // A resolved slot might refer to an object that is not a String; that becomes a
      // ClassCastException and a zero result rather than a reference of the wrong type.
      if (header->typeDesc != reinterpret_cast<uint64_t>(CoreTypeDescs::get(CoreClass::String))) {
        excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::ClassCastException);
        result = 0;
      }
    }
  }
  TypeDescPreparation::unlockClassObjects();
  return result;
}

const InnerClassInfo* Members::innerClassInfo(const ClassOrInterfTypeDesc* td) noexcept {
  const MetaInfo* meta = metaOf(td);
  return reinterpret_cast<const InnerClassInfo*>(RelOffset16::target(meta, meta->innerClassInfo));
}

// Index 0 stands for no declaring class, including the case of a class without inner-class
// information.
uint16_t Members::declaringClassIndex(const ClassOrInterfTypeDesc* td) noexcept {
  const InnerClassInfo* info = innerClassInfo(td);
  return info == nullptr ? 0 : info->outer;
}

// Reports 0 when the entries array is missing, whatever count says, so a loop bounded by this
// number never makes memberClass read through a null array.
uint32_t Members::memberClassNum(const ClassOrInterfTypeDesc* td) noexcept {
  const InnerClassInfo* info = innerClassInfo(td);
  return info == nullptr || arrayOf(metaOf(td), info->entries) == nullptr ? 0 : info->count;
}

// Does no checking of its own: i must be below memberClassNum, which also guarantees that the
// information record and its entries exist.
EnclosedClassInfo Members::memberClass(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  EnclosedClassInfo entry;
  std::memcpy(&entry, arrayOf(metaOf(td), innerClassInfo(td)->entries) + 4 * uint64_t{i},
              sizeof entry);
  return entry;
}

// The record is packed: a 2-byte class index, then 4-byte name and descriptor references at
// offsets 2 and 6. Those are not 4-byte aligned within it, hence the copies field by field. When
// there is no record, out is left untouched.
bool Members::enclosingMethod(const ClassOrInterfTypeDesc* td, EnclosingMethodInfo* out) noexcept {
  const InnerClassInfo* info = innerClassInfo(td);
  const uint8_t* record = info == nullptr ? nullptr : arrayOf(metaOf(td), info->enclosingMethod);
  if (record == nullptr) return false;
  std::memcpy(&out->clazz, record, 2);
  std::memcpy(&out->name, record + 2, 4);
  std::memcpy(&out->descriptor, record + 6, 4);
  return true;
}

uint32_t Members::genericSignature(const ClassOrInterfTypeDesc* td, uint32_t index) noexcept {
  // One u32 reference per entry; no table when neither the class nor a
  // member has a signature.
  return plainElement<uint32_t>(metaOf(td), metaOf(td)->genericSignatures, index);
}

bool Members::hasMethodParameters(const ClassOrInterfTypeDesc* td) noexcept {
  return metaOf(td)->methodParameters != 0;
}

// Null covers both a class without any parameter records and a single method without them.
const uint8_t* Members::methodParameterRecords(const ClassOrInterfTypeDesc* td,
                                               uint32_t i) noexcept {
  if (!hasMethodParameters(td)) return nullptr;
  return indexArray(metaOf(td), metaOf(td)->methodParameters, i);
}

uint32_t Members::methodNum(const ClassOrInterfTypeDesc* td) noexcept {
  return metaOf(td)->methodNum;
}

uint32_t Members::methodName(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint32_t>(metaOf(td), metaOf(td)->methodNames, i);
}

// The metadata stores the virtual number plus one, so that 0 can mean not virtual: a stored 5
// gives 4 and a stored 0 gives -1. isVirtualMethod tests the same stored value.
int32_t Members::getMethodVirtNum(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return static_cast<int32_t>(narrowWide(metaOf(td), metaOf(td)->methodRawVirtNums, i)) - 1;
}

bool Members::isVirtualMethod(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return narrowWide(metaOf(td), metaOf(td)->methodRawVirtNums, i) != 0;
}

uint16_t Members::methodModifiers(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->methodModifiers, i);
}

uint32_t Members::paramNum(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->methodParamNums, i);
}

// Two steps: entry i leads to the method's own list, and entry k of that list is a types-table
// index. Nothing checks k, so it must be below paramNum.
uint16_t Members::paramTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i, uint32_t k) noexcept {
  const uint8_t* a = indexArray(metaOf(td), metaOf(td)->methodParamTypes, i);
  return a == nullptr ? 0 : u16At(a, k);
}

uint16_t Members::returnTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->methodRetTypes, i);
}

uint32_t Members::throwsNum(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->methodThrowsNums, i);
}

// Works like paramTypeIndex, with throwsNum as the bound for k.
uint16_t Members::throwsTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i,
                                  uint32_t k) noexcept {
  const uint8_t* a = indexArray(metaOf(td), metaOf(td)->methodThrowsTypes, i);
  return a == nullptr ? 0 : u16At(a, k);
}

// The size is stored in one byte as a number of 8-byte units: 3 means 24 bytes, and the largest
// possible result is 2040.
uint32_t Members::stackParamSize(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint8_t>(metaOf(td), metaOf(td)->methodStackParamSizes, i) * 8u;
}

// Builds the JVM descriptor, parameters first and return type last, such as
// (ILjava/lang/String;)V. It appends to whatever the buffer already holds.
void Members::appendMethodSignature(const ClassOrInterfTypeDesc* td, uint32_t i,
                                    util::BStringBuffer* buffer) noexcept {
  buffer->append('(');
  const uint32_t n = paramNum(td, i);
  for (uint32_t k = 0; k < n; ++k) appendTypeSignature(td, paramTypeIndex(td, i, k), buffer);
  buffer->append(')');
  appendTypeSignature(td, returnTypeIndex(td, i), buffer);
}

bool Members::checkMethodSignature(const ClassOrInterfTypeDesc* td, uint32_t i,
                                   const char* descriptor) noexcept {
  util::BStringBuffer sig;
  sig.init();
  appendMethodSignature(td, i, &sig);
  const bool same = std::strcmp(sig.chars(), descriptor) == 0;
  sig.free();
  return same;
}

// A binary search by name finds one of the overloads, then its neighbours are tried until the
// descriptor matches. This needs the method names sorted in the order of StringRef::compare, which
// also puts overloads side by side. Returns -1 when the name or the descriptor is not found.
int32_t Members::findDeclaredMethod(const ClassOrInterfTypeDesc* td, const char* name,
                                    const char* descriptor) noexcept {
  const auto* cd = componentOf(td);
  int64_t lo = 0;
  // Signed 64-bit bounds let a class without methods start with hi = -1, which skips the loop.
  int64_t hi = static_cast<int64_t>(methodNum(td)) - 1;
  int64_t found = -1;
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    const int c = StringRef::compare(cd, methodName(td, static_cast<uint32_t>(mid)), name);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      // This can be any member of a group of overloads. For the names a, b, b, b, c, a search for
      // b stops at index 2; then index 1 is tried, and after it index 3.
      found = mid;
      break;
    }
  }
  if (found < 0) return -1;
  if (checkMethodSignature(td, static_cast<uint32_t>(found), descriptor)) {
    return static_cast<int32_t>(found);
  }
  // Stops at the first different name, since sorting leaves no further overload beyond it.
  for (int64_t i = found - 1;
       i >= 0 && StringRef::equals(cd, methodName(td, static_cast<uint32_t>(i)), name); --i) {
    if (checkMethodSignature(td, static_cast<uint32_t>(i), descriptor)) {
      return static_cast<int32_t>(i);
    }
  }
  const int64_t n = methodNum(td);
  for (int64_t i = found + 1;
       i < n && StringRef::equals(cd, methodName(td, static_cast<uint32_t>(i)), name); ++i) {
    if (checkMethodSignature(td, static_cast<uint32_t>(i), descriptor)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// The lookup does not resolve types, so a signature can be built while some of its types are still
// absent; appendSignature can spell those as well.
void Members::appendTypeSignature(const ClassOrInterfTypeDesc* owner, uint16_t index,
                                  util::BStringBuffer* buffer) noexcept {
  auto* table = reinterpret_cast<uint64_t*>(owner->typesTable);
  Signatures::appendSignature(TypesTable::typeAtNoResolve(table, index), buffer);
}

// Gives just the first character of the type's signature. Absent arrays count as arrays, and
// everything left over, absent classes included, is a class or interface and gets L.
char Members::elementTypeLetter(const ClassOrInterfTypeDesc* owner, uint16_t index) noexcept {
  auto* table = reinterpret_cast<uint64_t*>(owner->typesTable);
  const TypeDesc* td = TypesTable::typeAtNoResolve(table, index);
  if (td->isPrimitive()) {
    return builtin::PrimTypeCode::letterOf(reinterpret_cast<const PrimTypeDesc*>(td));
  }
  if (td->isArray() || td->isAbsentArray()) return '[';
  return 'L';
}

uint32_t Members::superInterfaceNum(const ClassOrInterfTypeDesc* td) noexcept {
  return metaOf(td)->superInterfsNum;
}

uint16_t Members::superInterfaceIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  return plainElement<uint16_t>(metaOf(td), metaOf(td)->superInterfs, i);
}

// Unlike the other offsets here, this one counts from the type descriptor and not from its
// metadata record. It is read as signed because a method table may lie in front of the descriptor.
// The metadata is taken as ClassMetaInfo, so td must be a class and not an interface.
uint64_t* Members::superInterfaceTable(const ClassTypeDesc* td, uint32_t i) noexcept {
  const auto* m = reinterpret_cast<const ClassMetaInfo*>(td->metaInfo);
  const int64_t offset = narrowWide(m, m->interfaceMethodTablesOffsets, i, true);
  return reinterpret_cast<uint64_t*>(reinterpret_cast<intptr_t>(td) + offset);
}

void Signatures::appendSignature(const TypeDesc* td, util::BStringBuffer* buffer) noexcept {
  switch (td->tag) {
    case TAG_PRIMITIVE:
      buffer->append(builtin::PrimTypeCode::letterOf(reinterpret_cast<const PrimTypeDesc*>(td)));
      return;
    case TAG_ARRAY:
    // Both kinds of array are read through ArrayTypeDesc, which relies on dimNum and elemType
    // having the same place in both. All brackets are written first and the element type follows
    // once: two dimensions of int give [[I.
    case TAG_ABSENT_ARRAY: {
      const auto* a = reinterpret_cast<const ArrayTypeDesc*>(td);
      for (uint32_t d = 0; d < a->dimNum; ++d) buffer->append('[');
      appendSignature(a->elemTypeDesc(), buffer);
      return;
    }
    case TAG_CLASS:
    case TAG_INTERFACE:
      buffer->append('L');
      appendName(reinterpret_cast<const ElemTypeDesc*>(td)->nameText(), buffer);
      buffer->append(';');
      return;
    case TAG_ABSENT: {
      const auto* a = reinterpret_cast<const AbsentTypeDesc*>(td);
      // An absent type has no component of its own. Its name is a reference into the strings of
      // the component whose class mentions it, so that component supplies both the bytes and the
      // key.
      const auto* user = reinterpret_cast<const ClassOrInterfTypeDesc*>(a->currentClass);
      const auto* cd = componentOf(user);
      uint32_t n;
      const uint8_t* p = StringRef::bytes(cd, a->name, &n);
      buffer->append('L');
      for (uint32_t i = 0; i < n; ++i) {
        // The byte must be unmasked before the dot test, because the stored byte is the character
        // XORed with the key. The loop runs by length n and does not look for a terminating zero.
        const char c = static_cast<char>(p[i] ^ cd->encryptionKey);
        buffer->append(c == '.' ? '/' : c);
      }
      buffer->append(';');
      return;
    }
    default:
      QKRN_RUNTIME_ERROR("Unknown type descriptor tag %d", static_cast<int>(td->tag));
  }
}

}  // namespace qkrn::typedesc
