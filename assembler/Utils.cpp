/*
 * Stateless helpers that round numbers, format hexadecimal, join strings and shorten type names;
 * the short makeString forms go through the full one.
 */
#include "assembler/Utils.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler {

int32_t Utils::alignDown(int32_t v, int32_t a) {
  QKRN_DEBUG_ASSERT(a > 0);
  // Integer division drops the remainder, so a need not be a power of two: 13 and 8 give 8.
  return v / a * a;
}

int32_t Utils::alignUp(int32_t v, int32_t a) {
  // Adding a - 1 keeps exact multiples in place: with a = 8, 13 becomes 20, then 16, and 16 stays
  // 16.
  return alignDown(v + a - 1, a);
}

bool Utils::isAligned(int32_t v, int32_t a) {
  QKRN_DEBUG_ASSERT(a > 0);
  return v % a == 0;
}

std::string Utils::intToHex(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%xH", static_cast<uint32_t>(v));
  return text;
}

std::string Utils::longToHex(int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%llxH", static_cast<unsigned long long>(v));
  return text;
}

std::string Utils::makeString(std::string_view prefix, std::string_view sep,
                              std::string_view suffix, int from,
                              std::span<const std::string> items) {
  std::string result(prefix);
  // With from at or past the end, only prefix and suffix come out.
  for (size_t i = static_cast<size_t>(from); i < items.size(); ++i) {
    if (i != static_cast<size_t>(from)) result += sep;
    result += items[i];
  }
  result += suffix;
  return result;
}

std::string Utils::makeString(std::string_view sep, int from, std::span<const std::string> items) {
  return makeString("", sep, "", from, items);
}

std::string Utils::makeString(std::string_view sep, std::span<const std::string> items) {
  return makeString("", sep, "", 0, items);
}

std::string Utils::simpleName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop template arguments, then every enclosing namespace or class.
  if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
  // Template arguments must be gone before this search, as they may contain "::" too: a::B<c::D>
  // became a::B and gives B.
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace qkrn::assembler
