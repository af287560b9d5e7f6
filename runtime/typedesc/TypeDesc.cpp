// Accessors of type descriptors that read the owning component.
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

uint64_t ClassOrInterfTypeDesc::methodCodeAddress(uint32_t i) const noexcept {
  if (methodCodeTable == 0 || compDesc == 0) return 0;
  const uint64_t base =
      *reinterpret_cast<const uint64_t*>(compDesc + decl::ComponentDescriptor::baseAddress_OFFS);
  const uint32_t entry = reinterpret_cast<const uint32_t*>(base + methodCodeTable)[i];
  return entry == 0 ? 0 : base + entry;
}

}  // namespace qkrn::typedesc
