// The module state of the front end's class declaration and class objects,
// shared by its parts. Internal to compiler/fe_jbc.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "compiler/base/ErrorUtil.h"
#include "compiler/base/Name.h"

namespace qjit::fe_jbc::detail {

// currentLine when there is no line.
constexpr int32_t kNoLine = 0x7FFFFFFF;

struct FrontState {
  fe::Name sourceName;
  int32_t currentLine = kNoLine;
  bool initConst = false;
  bool decomp = false;
  bool noExternalFields = false;
  bool noReplacements = false;
  bool initialised = false;
  // How many makeClassObjects are running (nested through the resolver).
  int32_t nesting = 0;
  std::string watermark = "obfuscated.java";
};

FrontState& frontState() noexcept;
// The Flat marker's type descriptor in the current name table.
fe::Name flatMarker();
// "assert at src/fe_jbc/jbcFront:<line>" unless the condition holds.
void frontAssert(bool condition, int line);
// A request name of a formatted message (%S, %d).
fe::Name formatName(std::string_view format, std::initializer_list<u::FormatArg> args);

}  // namespace qjit::fe_jbc::detail
