#include "runtime/memory/jalloc/Allocator.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::memory::jalloc {

namespace {

using engines::small::SmallEngine;

// A SMALL cell of `bytes` for the thread, cleared unless known zero; 0 with
// OutOfMemoryError pending.
uint64_t smallCell(void* ee, uint64_t bytes) noexcept {
  uint32_t granules = static_cast<uint32_t>(bytes / 8);
  if (granules < Heaplets::MIN_GRANULES) granules = Heaplets::MIN_GRANULES;
  const uint64_t cell =
      SmallEngine::allocateCell(&ThreadLocalMMData::of(ee)->heaplets, granules, false);
  if (cell == 0) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  const uint64_t address = cell & ~uint64_t{7};
  if ((cell & 2) == 0) std::memset(reinterpret_cast<void*>(address + 8), 0, granules * 8 - 8);
  return address;
}

}  // namespace

uint64_t Allocator::newSmallInstance(void* ee, const typedesc::ClassTypeDesc* td) noexcept {
  const uint32_t tmpl = td->objTypeInfo & jobject::tags::TEMPLATE_CLEAR;
  const uint64_t address = smallCell(ee, tmpl & jobject::tags::SIZE_MASK);
  if (address == 0) return 0;
  auto* h = reinterpret_cast<jobject::HeapObj*>(address);
  h->tsWord = tmpl;
  h->typeDesc = reinterpret_cast<uint64_t>(td);
  jobject::JavaObj::bodyOf(h)->lockWord = 0;
  return address + 0x11;
}

uint64_t Allocator::newSmallPrimArray(void* ee, const typedesc::PrimTypeDesc* elem,
                                      int32_t length) noexcept {
  if (length < 0) {
    excepts::StandardExceptions::raise(ee, 0, "java.lang.NegativeArraySizeException");
    return 0;
  }
  const uint64_t size = arraySize(length, elem->elemLog2size == 0xff ? 0 : elem->elemLog2size);
  QKRN_ASSERT_MSG(size <= MAX_SMALL_OBJ_SIZE, "small array of %d bytes requested",
                  static_cast<int>(size));
  const uint64_t address = smallCell(ee, size);
  if (address == 0) return 0;
  auto* h = reinterpret_cast<jobject::HeapObj*>(address);
  h->tsWord = jobject::tags::PRIM_ARRAY_TAGS | static_cast<uint32_t>(size);
  h->typeDesc = reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
  jobject::JavaArray::formatBody(reinterpret_cast<jobject::JavaArray*>(h->body), 1, elem,
                                 static_cast<uint32_t>(length));
  return address + 0x11;
}

}  // namespace qkrn::memory::jalloc
