/*
 * Builds the array of java.lang.reflect.Parameter objects for a method or constructor from the
 * parameter records in its class's metadata. The declaring class and slot of the executable lead
 * to the records, and each record then yields one object with its name, modifiers, executable and
 * index. A result of 0 means either no parameters to report or a pending exception.
 */
#include "runtime/natives/java/lang/reflect/ExecutableNatives.h"

#include <cstring>

#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/ReferenceStoreBarrier.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::lang::reflect {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

// A record is 8 bytes: part 0 is the name reference, part 1 the modifiers. Part 1 of record 2 is
// therefore at byte 8 * 2 + 4 = 20.
uint32_t u32At(const uint8_t* records, uint32_t k, uint32_t part) noexcept {
  uint32_t v;
  std::memcpy(&v, records + 8 * k + 4 * part, 4);
  return v;
}

template <class T>
bool put(uint64_t object, const char* name, const char* signature, T value) noexcept {
  // T must have the width of the field: uint64_t for a reference, int32_t for "I". A negative
  // offset means no such field, and nothing is written.
  const int32_t offset = classload::LibraryObjects::instanceFieldOffsetOf(object, name, signature);
  if (offset < 0) return false;
  *classload::LibraryObjects::field<T>(object, offset) = value;
  return true;
}

}  // namespace

uint64_t ExecutableNatives::getParameters0(thread::ExecEnv* env, uint64_t executable) noexcept {
  const uint64_t cls = ReflectionObjects::declaringClassOf(executable);
  typedesc::TypeDesc* type =
      typedesc::classobj::ClassObject::ensureCompiled(env, jobject::JavaObj::fromReference(cls));
  if (type == nullptr || !type->isClassOrInterface()) return 0;
  auto* td = reinterpret_cast<typedesc::ClassOrInterfTypeDesc*>(type);
  const auto slot = static_cast<uint32_t>(ReflectionObjects::slotOf(executable));
  const uint8_t* records = typedesc::Members::methodParameterRecords(td, slot);
  if (records == nullptr) return 0;
  const uint32_t count = typedesc::Members::paramNum(td, slot);
  // All ones in the first record's modifiers mark the whole set as having a wrong count, so this
  // is tested before any record is used.
  if (count > 0 && u32At(records, 0, 1) == 0xFFFFFFFFu) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "Wrong number of parameters in MethodParameters attribute");
    return 0;
  }
  if (count == 0) return 0;
  // Looked up once and kept. Two threads may both find it null and both store it; the acquire load
  // pairs with the release store.
  static typedesc::ClassTypeDesc* parameterClass = nullptr;
  typedesc::ClassTypeDesc* pc = __atomic_load_n(&parameterClass, __ATOMIC_ACQUIRE);
  if (pc == nullptr) {
    pc = classload::LibraryObjects::bootClass(env, "java.lang.reflect.Parameter");
    if (pc == nullptr) return 0;
    __atomic_store_n(&parameterClass, pc, __ATOMIC_RELEASE);
  }
  const uint64_t array =
      memory::jalloc::Allocator::newArray(env, pc->asTypeDesc(), static_cast<int32_t>(count));
  if (array == 0) return 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t nameRef = u32At(records, k, 0);
    if (nameRef == 0) {
      StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                    "Wrong type at constant pool index");
      return 0;
    }
    const uint64_t name = jobject::JavaString::newStringFromBytes(
        env, nameRef, reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc));
    if (name == 0) return 0;
    const uint64_t parameter = memory::jalloc::Allocator::newInstance(env, pc);
    if (parameter == 0) return 0;
    put<uint64_t>(parameter, "name", "Ljava/lang/String;", name);
    put<int32_t>(parameter, "modifiers", "I", static_cast<int32_t>(u32At(records, k, 1)));
    put<uint64_t>(parameter, "executable", "Ljava/lang/reflect/Executable;", executable);
    put<int32_t>(parameter, "index", "I", static_cast<int32_t>(k));
    // The array's body is located anew in each round, after the allocations above, which may
    // collect; an element address must not be kept across them.
    memory::ReferenceStoreBarrier::apply(array);
    reinterpret_cast<uint64_t*>(
        jobject::Ref(array).bodyAs<jobject::JavaArray>()->firstElement())[k] = parameter;
  }
  return array;
}

}  // namespace qkrn::natives::lang::reflect
