// The code generator's options and equations: declared in the option store
// once per compiler configuration, read back at the start of every class
// into opAttrs' option word and CPU values, and the name of the object format
// the code definitions write ("MEM", "OMF" or "ASM").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "compiler/base/Name.h"

namespace qjit::be {

struct CodeGenOptions {
  // 1-based indices; 0 means not found.
  static constexpr std::string_view kCpuNames[6] = {"386",     "486",        "GENERIC",
                                                    "PENTIUM", "PENTIUMPRO", "PENTIUMII"};
  static constexpr int32_t kWarning = 434;

  static void init();
  static void declare();
  static void readOptions();
  static void readCpuOptions();
  // Sets (state 1), clears (0) or keeps (2, not given) the option word's bit.
  static void setFlag(std::string_view name, int bit);
  static int32_t enumEquation(std::span<const std::string_view> names, std::string_view equation,
                              std::string_view defaultText);
  // The 1-based index of the upper-cased value among the names, or 0.
  static int32_t indexOf(std::span<const std::string_view> names, std::string_view value);
  static std::string_view objectFormat();
};

}  // namespace qjit::be
