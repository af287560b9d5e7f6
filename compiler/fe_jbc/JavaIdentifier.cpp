/*
 * Decides whether text from a class file may serve as a name, under either of two rules. Both
 * checks walk the text once through a Utf8Stream and carry one flag telling whether the current
 * '/'-separated segment is still empty. The first looks only for forbidden characters, while the
 * second also asks IdentifierChars about the characters beyond ASCII, whose set-up init starts.
 */
#include "compiler/fe_jbc/JavaIdentifier.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/Utf8Stream.h"
#include "compiler/fe_jbc/IdentifierChars.h"

namespace qjit::fe_jbc {

namespace {
constexpr const char* kModule = "src/fe_jbc/JavaIdentifier";
constinit bool javaIdentifierReady = false;

bool isAsciiLetter(int32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_' || c == '+';
}
}  // namespace

void JavaIdentifier::init() {
  if (javaIdentifierReady) return;
  // Set ahead of the two set-up calls, so a nested or repeated call returns at once.
  javaIdentifierReady = true;
  fe::NameTable::init();
  IdentifierChars::init();
}

bool JavaIdentifier::isLegalName(fe::Text text, int32_t kind) {
  // An empty name, and in a class name an empty segment ("a//b", "/a",
  // "a/"), names nothing: refused for every kind.
  if (text.length == 0) return false;
  u::Utf8Stream stream;
  stream.open(text, 0, text.length);
  bool segmentEmpty = true;
  while (!stream.atEnd()) {
    int32_t c = stream.next();
    if (c < 0 || c > 0x7F) {
      segmentEmpty = false;
      continue;
    }
    switch (c) {
      case '.':
      case ';':
      case '[':
        return false;
      case '/':
        if (kind != kClassName || segmentEmpty) return false;
        segmentEmpty = true;
        continue;
      case '<':
      case '>':
        if (kind == kMethodName) return false;
        break;
      default:
        break;
    }
    segmentEmpty = false;
  }
  // Still empty after a trailing '/', so "a/" is refused here; "/a" and "a//b" have already
  // stopped at a slash.
  return !segmentEmpty;
}

bool JavaIdentifier::isJavaIdentifier(fe::Text text, int32_t from, int32_t to, bool allowSlash) {
  if (from >= to) {
    u::Assert::check(from == to, kModule, 26);
    return false;
  }
  u::Utf8Stream stream;
  stream.open(text, from, to);
  bool atStart = true;
  while (!stream.atEnd()) {
    int32_t c = stream.next();
    if (c < 0 || c > 0x7F) {
      int32_t ch = static_cast<uint16_t>(c);
      // A surrogate pair is one code point beyond 16 bits, as the kernel's
      // name checks read it; a lone surrogate is no identifier character.
      if (ch >= 0xD800 && ch <= 0xDBFF && !stream.atEnd()) {
        const int32_t low = static_cast<uint16_t>(stream.next());
        if (low < 0xDC00 || low > 0xDFFF) return false;
        // For example 0xD835 followed by 0xDC00 gives 0x10000 + (0x35 << 10) + 0 = 0x1D400.
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
      }
      if (!(atStart ? IdentifierChars::isStart(ch) : IdentifierChars::isPart(ch))) return false;
      atStart = false;
    } else if (isAsciiLetter(c)) {
      atStart = false;
    } else if (c >= '0' && c <= '9') {
      if (atStart) return false;
    } else if (c == '/') {
      // Refuses a leading slash, a doubled one and a trailing one.
      if (!allowSlash || atStart || stream.atEnd()) return false;
      atStart = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace qjit::fe_jbc
