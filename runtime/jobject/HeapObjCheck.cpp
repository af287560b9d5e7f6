// The heap checker's test of an object's type descriptor.
#include "runtime/jobject/Eop.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::jobject {

namespace {

uint64_t commonArrayDescriptor() noexcept {
  return reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
}

// The object's own descriptor: the common array descriptor for an array,
// a descriptor with the valid magic word otherwise.
bool ownDescriptorIsValid(const HeapObj* h) noexcept {
  if (h->tsWord & tags::ARRAY) return h->typeDesc == commonArrayDescriptor();
  if (h->typeDesc == 0) return false;
  return reinterpret_cast<const typedesc::ElemTypeDesc*>(h->typeDesc)->magic == typedesc::TD_MAGIC;
}

}  // namespace

bool HeapObj::checkTypeDesc(HeapObj* h) noexcept {
  if (!ownDescriptorIsValid(h)) return false;
  if (!(h->tsWord & tags::ARRAY) || (h->tsWord & tags::LEAF)) return true;
  // Every element designates an object whose own descriptor is valid. The
  // elements' elements are not followed: the checker visits every object
  // anyway, and an array may hold itself.
  auto* array = reinterpret_cast<JavaArray*>(JavaObj::bodyOf(h));
  const auto* slots = reinterpret_cast<const uint64_t*>(array->firstElement());
  for (uint32_t i = 0; i < array->length; ++i) {
    const uint64_t v = slots[i];
    if (v == 0) continue;
    const uint64_t ref = Eop::reference(v);
    if ((ref & 1) == 0) return false;  // neither null, a reference nor an encoded one
    if (!ownDescriptorIsValid(JavaObj::headerOfReference(ref))) return false;
  }
  return true;
}

}  // namespace qkrn::jobject
