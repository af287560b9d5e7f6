// The fixups a compiled class or interface descriptor may carry, field by
// field, from the declared layouts (runtime/jobject/declared/
// ExportedDeclarations.h). The fields the kernel relocates by the image's
// relocation delta when it patches a descriptor (`nativeDesc`, the interface
// method table before the descriptor, the code table, and `initInfo`'s
// `localStringPool` and `staticFieldInitializers`) must hold RVAs: a kind-10
// word there would be relocated twice. In the descriptor's fixed part, each
// fixup must sit at the start of a field that takes its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvm::link {

struct FixupAt {
  uint32_t offset;  // in the segment
  uint8_t kind;
};

struct LayoutError {
  std::string reason;
};

// Checks the descriptor at `descriptor` of the segment's bytes against the
// fixups of that segment; the first fault found, if any.
std::optional<LayoutError> checkDescriptorLayout(const std::vector<uint8_t>& segment,
                                                 uint32_t descriptor,
                                                 const std::vector<FixupAt>& fixups);

}  // namespace qvm::link
