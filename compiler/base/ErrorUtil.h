// Message formatting and the should-not failures of the compiler.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compiler/base/Name.h"

namespace qjit::fe {
class TextBuffer;
}

namespace qjit::u {

// One argument of ErrorUtil.format: a name (%S), a boxed 32-bit integer (%d),
// a byte array (%s) or a boxed double (%g).
struct FormatArg {
  std::variant<fe::Name, int32_t, fe::Text, double> value;

  FormatArg(fe::Name n) : value(n) {}  // NOLINT: implicit by design
  FormatArg(int32_t i) : value(i) {}   // NOLINT
  FormatArg(fe::Text t) : value(t) {}  // NOLINT
  FormatArg(double d) : value(d) {}    // NOLINT
  // The class name of the argument as the format errors print it.
  const char* className() const;
};

struct ErrorUtil {
  static void format(fe::TextBuffer& buffer, std::string_view format,
                     std::span<const FormatArg> args);
  static std::string formatToString(std::string_view format, std::span<const FormatArg> args);

  [[noreturn]] static void fail(std::string_view what, std::optional<std::string_view> info);
  [[noreturn]] static void shouldNotReachHere() { fail("reach here", std::nullopt); }
  [[noreturn]] static void shouldNotReachHereInfo(std::string_view info) {
    fail("reach here", info);
  }
  [[noreturn]] static void shouldNotCallThisNoInfo() { fail("call this", std::nullopt); }
  [[noreturn]] static void shouldNotCallThis(std::string_view info) { fail("call this", info); }
  [[noreturn]] static void notImplemented(std::string_view feature);

  static int32_t compareByte(int32_t a, int32_t b) noexcept;
  static int32_t compareShort(int32_t a, int32_t b) noexcept;
  static int32_t compareInt(int32_t a, int32_t b) noexcept;

  // A Java string (UTF-16 code units) to 8-bit: characters above 0x7F become
  // '?' (lenient) or raise "Unrecognized char at position ..." (strict).
  static std::vector<uint8_t> toAscii(std::u16string_view s, bool lenient);
  static std::u16string bytesToString(std::span<const uint8_t> bytes);
};

}  // namespace qjit::u
