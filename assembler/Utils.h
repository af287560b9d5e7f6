// Small helpers shared by the assembler: alignment, hexadecimal text and
// joined lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runtime/util/Export.h"

namespace qkrn::assembler {

struct QKRN_EXPORT Utils {
  static int32_t alignDown(int32_t v, int32_t a);
  static int32_t alignUp(int32_t v, int32_t a);
  static bool isAligned(int32_t v, int32_t a);
  // Lower-case hexadecimal of the unsigned value followed by "H": 255 gives ffH.
  static std::string intToHex(int32_t v);
  static std::string longToHex(int64_t v);
  // prefix, the items from index `from` joined by sep, suffix.
  static std::string makeString(std::string_view prefix, std::string_view sep,
                                std::string_view suffix, int from,
                                std::span<const std::string> items);
  static std::string makeString(std::string_view sep, int from, std::span<const std::string> items);
  static std::string makeString(std::string_view sep, std::span<const std::string> items);
  // The unqualified class name of a dynamic type, without namespaces or
  // template arguments.
  static std::string simpleName(const std::type_info& type);
};

}  // namespace qkrn::assembler
