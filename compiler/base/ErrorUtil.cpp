/*
 * Expands message formats, builds internal-error failures, and offers unsigned comparisons and
 * 7-bit text conversions. Formatting walks the format once and takes arguments in order through a
 * shared counter, checking each argument's variant index against its conversion. Malformed formats
 * and mismatched arguments go to Traps::raise, while fail and notImplemented throw InternalError.
 * The functions keep no state between calls.
 */
#include "compiler/base/ErrorUtil.h"

#include <cstdio>

#include "compiler/base/CompilerError.h"
#include "compiler/base/TextBuffer.h"

namespace qjit::u {

const char* FormatArg::className() const {
  // The cases follow the order of the alternatives in FormatArg's variant, as do the index checks
  // in format; reordering the variant means changing both.
  switch (value.index()) {
    case 0:
      return "JString";
    case 1:
      return "Integer";
    case 2:
      return "byte[]";
    default:
      return "Double";
  }
}

namespace {

const FormatArg& nextArgument(std::span<const FormatArg> args, size_t& counter) {
  // Fewer arguments than the format needs is the caller's error; it is
  // reported, never read past the array.
  if (counter >= args.size()) Traps::raise("invalid format string: too few arguments");
  // The counter is the caller's, so each call moves on by one argument. Arguments left over at the
  // end of the format are ignored.
  return args[counter++];
}

[[noreturn]] void wrongArgument(const FormatArg& arg, const char* expected) {
  Traps::raise(std::string("invalid format argument, type ") + arg.className() + " (expected " +
               expected + ")");
}

}  // namespace

// Text is appended as the scan proceeds, so when a bad conversion raises, the buffer already holds
// the part before it. Inserted arguments are not scanned again: a name containing '%' comes out
// unchanged.
void ErrorUtil::format(fe::TextBuffer& buffer, std::string_view format,
                       std::span<const FormatArg> args) {
  size_t counter = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%') {
      if (i + 1 >= format.size()) Traps::raise("invalid format string: '%' at end of string");
      // Steps onto the conversion letter; the loop's own increment then passes it. For "%d" at
      // index 4, i becomes 5 here and the scan resumes at 6.
      char conversion = format[++i];
      switch (conversion) {
        case '%':
          buffer.appendChar('%');
          break;
        case 'S': {
          const FormatArg& arg = nextArgument(args, counter);
          if (arg.value.index() != 0) wrongArgument(arg, "JString");
          buffer.append(std::get<fe::Name>(arg.value));
          break;
        }
        case 'd': {
          const FormatArg& arg = nextArgument(args, counter);
          if (arg.value.index() != 1) wrongArgument(arg, "int");
          buffer.append(std::to_string(std::get<int32_t>(arg.value)));
          break;
        }
        case 'x': {
          // Lower-case hexadecimal digits of the 32-bit value taken unsigned.
          const FormatArg& arg = nextArgument(args, counter);
          if (arg.value.index() != 1) wrongArgument(arg, "int");
          char text[16];
          // At most eight digits are produced, so the buffer cannot overflow: -1 gives "ffffffff"
          // and 255 gives "ff".
          int n = std::snprintf(text, sizeof text, "%x",
                                static_cast<unsigned>(std::get<int32_t>(arg.value)));
          buffer.append(std::string_view(text, static_cast<size_t>(n)));
          break;
        }
        case 's': {
          const FormatArg& arg = nextArgument(args, counter);
          if (arg.value.index() != 2) wrongArgument(arg, "byte[]");
          buffer.appendBytes(std::get<fe::Text>(arg.value), -1);
          break;
        }
        case 'g': {
          const FormatArg& arg = nextArgument(args, counter);
          if (arg.value.index() != 3) wrongArgument(arg, "double");
          char text[64];
          // %g keeps six significant digits, so 1234567.0 prints as "1.23457e+06", and the longest
          // results fit the buffer easily.
          int n = std::snprintf(text, sizeof text, "%g", std::get<double>(arg.value));
          buffer.append(std::string_view(text, static_cast<size_t>(n)));
          break;
        }
        default:
          Traps::raise(std::string("invalid format conversion %") + conversion);
      }
    } else if (c == '\\') {
      if (i + 1 >= format.size()) Traps::raise("invalid format string: '\\' at end of string");
      // Escapes are handled at run time: a backslash and an 'n' standing as two characters in the
      // format become one line feed.
      char e = format[++i];
      switch (e) {
        case '\\':
          buffer.appendChar('\\');
          break;
        case 'n':
          buffer.appendChar(0x0A);
          break;
        case 'r':
          buffer.appendChar(0x0D);
          break;
        case 't':
          buffer.appendChar(0x09);
          break;
        default:
          Traps::raise(std::string("unsupported escape sequence \\") + e);
      }
    } else {
      buffer.appendChar(static_cast<uint8_t>(c));
    }
  }
}

std::string ErrorUtil::formatToString(std::string_view format, std::span<const FormatArg> args) {
  fe::TextBuffer buffer;
  ErrorUtil::format(buffer, format, args);
  return std::string(buffer.view());
}

void ErrorUtil::fail(std::string_view what, std::optional<std::string_view> info) {
  // With what "reach here" and info "x" the message reads "should not reach here (extra
  // information: x)"; without info it ends after "here".
  std::string message = "should not " + std::string(what);
  if (info) message += " (extra information: " + std::string(*info) + ")";
  throw InternalError(message);
}

void ErrorUtil::notImplemented(std::string_view feature) {
  throw InternalError("not implemented feature " + std::string(feature));
}

namespace {
int32_t threeWay(uint32_t a, uint32_t b) {
  // Compares instead of subtracting, because an unsigned difference wraps and would lose the sign.
  return a < b ? -1 : (a > b ? 1 : 0);
}
}  // namespace

int32_t ErrorUtil::compareByte(int32_t a, int32_t b) noexcept {
  // Only the low eight bits count, taken as unsigned: -1 becomes 255 and sorts above 1, and 256
  // equals 0.
  return threeWay(static_cast<uint32_t>(a) & 0xFF, static_cast<uint32_t>(b) & 0xFF);
}
int32_t ErrorUtil::compareShort(int32_t a, int32_t b) noexcept {
  return threeWay(static_cast<uint32_t>(a) & 0xFFFF, static_cast<uint32_t>(b) & 0xFFFF);
}
int32_t ErrorUtil::compareInt(int32_t a, int32_t b) noexcept {
  // The sign bit counts as magnitude, so -1 compares as 4294967295 and is greater than any
  // non-negative value.
  return threeWay(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

std::vector<uint8_t> ErrorUtil::toAscii(std::u16string_view s, bool lenient) {
  std::vector<uint8_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c <= 0x7F) {
      out.push_back(static_cast<uint8_t>(c));
    } else if (lenient) {
      out.push_back('?');
    } else {
      // Strict mode stops at the first character above 0x7F, with i as its zero-based position.
      // The whole string is quoted in the message, so it is encoded from the start, not from i.
      std::string quoted;
      for (char16_t d : s) {
        if (d <= 0x7F) {
          quoted.push_back(static_cast<char>(d));
        } else {  // the string as UTF-8
          if (d < 0x800) {
            // Two-byte form for values below 0x800: 0xE9 gives 0xC3 here and 0xA9 from the shared
            // last step.
            quoted.push_back(static_cast<char>(0xC0 | (d >> 6)));
          } else {
            // Three-byte form: 0x20AC gives 0xE2, then 0x82, and the shared last step adds 0xAC.
            quoted.push_back(static_cast<char>(0xE0 | (d >> 12)));
            quoted.push_back(static_cast<char>(0x80 | ((d >> 6) & 0x3F)));
          }
          quoted.push_back(static_cast<char>(0x80 | (d & 0x3F)));
        }
      }
      Traps::raise("Unrecognized char at position " + std::to_string(i) + " of string \"" + quoted +
                   "\"");
    }
  }
  return out;
}

std::u16string ErrorUtil::bytesToString(std::span<const uint8_t> bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (uint8_t b : bytes) out.push_back(b <= 0x7F ? static_cast<char16_t>(b) : u'?');
  return out;
}

}  // namespace qjit::u
