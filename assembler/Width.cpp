/*
 * Lists the widths and finds one by its exact name with a linear search over that list.
 */
#include "assembler/Width.h"

#include <stdexcept>
#include <string>

namespace qkrn::assembler {

std::span<const Width> Width::values() {
  // Static storage keeps the returned span valid after the call.
  static constexpr Width all[] = {Width::ZERO,  Width::BYTE,         Width::WORD,
                                  Width::DWORD, Width::QWORD,        Width::OWORD,
                                  Width::TWORD, Width::ADDRESS_WIDE, Width::NO_WIDTH};
  return all;
}

Width Width::valueOf(std::string_view name) {
  for (Width w : values()) {
    if (w.name() == name) return w;
  }
  throw std::invalid_argument("No constant Width." + std::string(name));
}

}  // namespace qkrn::assembler
