// The catalogue of the "vex." properties as data (VexProperties.def): each
// option's name, kind, default as the catalogue writes it, owning package
// and help text, in registration order. The registration expands the same
// lists, so what this table says is what the property table registers.
#pragma once

#include <cstddef>

namespace qkrn::vmopts {

struct VexPropertyInfo {
  const char* name;
  const char* kind;  // "boolean", "integer" or "string"
  const char* defaultText;
  bool inverted;
  const char* owner;
  const char* help;
};

struct VexPropertyCatalogue {
  // Every entry, in registration order; *count gets their number.
  static const VexPropertyInfo* entries(std::size_t* count) noexcept;
};

}  // namespace qkrn::vmopts
