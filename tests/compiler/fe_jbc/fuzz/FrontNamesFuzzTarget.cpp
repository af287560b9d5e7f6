// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the front end's name and descriptor checks. Bits 0-2 of the
// first input byte choose the check, the rest is the text:
//   0 field descriptor, 1 method descriptor (bit 3 of the byte: static),
//   2 class-file name rule (bits 4-5: the kind), 3 Java-identifier rule
//   (bit 3: '/' allowed), 4 to 7 the descriptor scanner over the text.
// Texts that are not modified UTF-8 are skipped: the reader refuses such a
// Utf8 constant before any check sees it.
// Besides never crashing, each answer must agree with a small independent
// reading: an accepted method descriptor has the grammar's argument slots,
// an accepted field descriptor is one type to the end, and on ASCII text the
// name rule is the plain character rule.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "compiler/base/NameTable.h"
#include "compiler/fe_jbc/DescriptorScanner.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JavaIdentifier.h"
#include "tests/compiler/testing/RequestScope.h"

namespace {

using qjit::fe_jbc::DescriptorScanner;
using qjit::fe_jbc::JavaClassParser;
using qjit::fe_jbc::JavaIdentifier;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "front-end names fuzzing: %s\n", what);
  std::abort();
}

// Before version 49 a class name in a descriptor may be empty.
bool gEmptyClassNames = false;

// One field type at text[p..): its end, or -1.
long fieldType(std::string_view d, size_t p) {
  while (p < d.size() && d[p] == '[') ++p;
  if (p >= d.size()) return -1;
  switch (d[p]) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
      return static_cast<long>(p + 1);
    case 'L': {
      size_t semi = d.find(';', p);
      if (semi == std::string_view::npos || (semi == p + 1 && !gEmptyClassNames)) return -1;
      return static_cast<long>(semi + 1);
    }
    default:
      return -1;
  }
}

// The argument slots of a method descriptor by the plain grammar, or -1.
long grammarSlots(std::string_view d, bool isStatic) {
  if (d.empty() || d[0] != '(') return -1;
  size_t p = 1;
  long slots = isStatic ? 0 : 1;
  while (p < d.size() && d[p] != ')') {
    bool wide = d[p] == 'J' || d[p] == 'D';
    long end = fieldType(d, p);
    if (end < 0) return -1;
    slots += wide ? 2 : 1;
    p = static_cast<size_t>(end);
  }
  if (p >= d.size()) return -1;
  ++p;
  if (p < d.size() && d[p] == 'V') return p + 1 == d.size() ? slots : -1;
  long end = fieldType(d, p);
  return end == static_cast<long>(d.size()) ? slots : -1;
}

bool asciiRule(std::string_view s, int32_t kind) {
  if (s.empty()) return false;
  bool segmentEmpty = true;
  for (char c : s) {
    if (c == '.' || c == ';' || c == '[') return false;
    if (c == '/') {
      if (kind != JavaIdentifier::kClassName || segmentEmpty) return false;
      segmentEmpty = true;
      continue;
    }
    if ((c == '<' || c == '>') && kind == JavaIdentifier::kMethodName) return false;
    segmentEmpty = false;
  }
  return !segmentEmpty;
}

// The reader hands the checks only Utf8 constants, which it has checked to
// be modified UTF-8: 1- to 3-byte forms, no byte 0, none of 0xF0 to 0xFF.
bool isModifiedUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (c == 0 || n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const uint8_t mode = data[0];
  qjit::testing::RequestScope request;
  qjit::fe::Text text{data + 1, static_cast<int32_t>(size - 1)};
  std::string_view s(reinterpret_cast<const char*>(data + 1), size - 1);
  gEmptyClassNames = !JavaClassParser::version49();
  if (!isModifiedUtf8(s)) return 0;
  switch (mode & 7) {
    case 0: {
      bool ok = JavaClassParser::checkFieldDescriptor(qjit::fe::NameTable::intern(text));
      if (ok && fieldType(s, 0) != static_cast<long>(s.size())) {
        finding("accepted field descriptor is not one type");
      }
      break;
    }
    case 1: {
      const bool isStatic = (mode & 8) != 0;
      int32_t slots =
          JavaClassParser::checkMethodDescriptor(qjit::fe::NameTable::intern(text), isStatic);
      if (slots >= 0 && grammarSlots(s, isStatic) != slots) {
        finding("accepted method descriptor with other slots than its grammar");
      }
      break;
    }
    case 2: {
      const int32_t kind = (mode >> 4) % 3;
      bool legal = JavaIdentifier::isLegalName(text, kind);
      if (isAscii(s) && legal != asciiRule(s, kind)) finding("name rule differs on ASCII text");
      break;
    }
    case 3:
      JavaIdentifier::isJavaIdentifier(text, 0, text.length, (mode & 8) != 0);
      break;
    default: {
      DescriptorScanner scanner;
      scanner.init(text);
      int steps = 0;
      while (scanner.hasMore() && scanner.next()) {
        if (scanner.position() > text.length || ++steps > text.length) {
          finding("scanner stepped outside the text");
        }
      }
      break;
    }
  }
  return 0;
}
