// Name and descriptor checks of the class-file reader. From version 49 names
// follow the class-file rules and descriptors hold no '.'; before 49 names
// are Java identifiers (checked only under the strict option), and class
// names inside descriptors always are.
#include <cstring>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe_jbc/DescriptorScanner.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JavaIdentifier.h"
#include "compiler/fe_jbc/ParserState.h"

namespace qjit::fe_jbc {

using detail::state;

namespace {
constexpr int32_t kMaxArrayDims = 255;
constexpr int32_t kMaxArgumentSlots = 255;
}  // namespace

// Empty text passes before memchr runs, so its data pointer is never used when there is nothing to
// search.
bool JavaClassParser::hasNoDot(fe::Text text) {
  return text.length == 0 ||
         std::memchr(text.data, '.', static_cast<size_t>(text.length)) == nullptr;
}

// The range is half-open: callers pass the index just past the last character as to. With skip
// set, the text is accepted without being looked at.
bool JavaClassParser::checkIdentifierRange(fe::Text text, int32_t from, int32_t to, int32_t kind,
                                           bool skip) {
  if (skip) return true;
  return JavaIdentifier::isJavaIdentifier(text, from, to, kind == kClassName);
}

bool JavaClassParser::checkName(fe::Name name, int32_t kind) {
  bool valid;
  // This branch comes first, so an empty method name or one starting with '<' is refused at every
  // version, even when strict checks are skipped. Testing isEmpty before at(0) keeps the read
  // inside the name.
  if (kind == kMethodName && (name.isEmpty() || name.at(0) == '<')) {
    valid = name.equals("<init>") || name.equals("<clinit>");
  } else if (state().version49) {
    valid = JavaIdentifier::isLegalName(name.text(), kind);
  } else {
    valid = checkIdentifierRange(name.text(), 0, name.length(), kind, state().skipStrictChecks);
  }
  if (!valid) {
    // Indexed by kind, so the order of the texts must follow the values of the name kinds.
    static constexpr const char* kTexts[] = {"Invalid class name: %S", "Invalid method name: %S",
                                             "Invalid field name: %S"};
    detail::setErrorFormat(kTexts[kind], {name});
  }
  return valid;
}

// Consumes exactly one type from the scanner, which must not be at its end. Text left over is not
// an error here; callers test hasMore afterwards.
bool JavaClassParser::checkFieldType(DescriptorScanner& scanner) {
  u::Assert::check(scanner.hasMore(), "src/fe_jbc/JavaClassParser", 757);
  if (!scanner.next()) return false;
  if (scanner.arrayDims() > kMaxArrayDims) return false;
  fe::Text text = scanner.text();
  // The switch has no case for '[', so start has to lie past the array brackets: for "[[I" it must
  // see 'I'.
  int32_t start = scanner.typeStart(false);
  switch (text.data[start]) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
      return true;
    case 'L': {
      int32_t from = start + 1;
      // The scanner now stands behind the ';'. For "Lfoo/Bar;" at start 0 the position is 9, so
      // from is 1, to is 8 and the name has 7 characters.
      int32_t to = scanner.position() - 1;
      if (state().version49) {
        // The name between 'L' and ';' must be a legal class name: not
        // empty, no empty segment.
        return JavaIdentifier::isLegalName(fe::Text{text.data + from, to - from}, kClassName);
      }
      return checkIdentifierRange(text, from, to, kClassName, false);
    }
    // 'V' ends up here too: void is no field type, and methodDescriptorSlots handles it separately
    // as a return type.
    default:
      return false;
  }
}

bool JavaClassParser::checkFieldDescriptor(fe::Name descriptor) {
  if (descriptor.isEmpty()) return false;
  fe::Text text = descriptor.text();
  if (state().version49 && !hasNoDot(text)) return false;
  DescriptorScanner scanner;
  scanner.init(text);
  // The descriptor must be one type and nothing more, so "II" fails on the second test.
  return checkFieldType(scanner) && !scanner.hasMore();
}

bool JavaClassParser::checkFieldDescriptorReported(fe::Name descriptor) {
  if (checkFieldDescriptor(descriptor)) return true;
  detail::setErrorFormat("Invalid field decriptor: %S", {descriptor});
  return false;
}

namespace {

// The argument slots of a method descriptor, or -1 when it is invalid.
int32_t methodDescriptorSlots(fe::Text text, bool isStatic) {
  if (text.length == 0 || text.data[0] != '(') return -1;
  // Searches from the end, so an earlier ')' falls into the argument range and fails there as a
  // type. A ')' in last place leaves no return type and is refused.
  int32_t close = text.length - 1;
  while (close >= 0 && text.data[close] != ')') --close;
  if (close < 0 || close == text.length - 1) return -1;
  if (state().version49 && !JavaClassParser::hasNoDot(text)) return -1;
  // An instance method starts at 1 for its receiver: "(IJ)V" gives 1 + 1 + 2 = 4 slots, or 3 when
  // static.
  int32_t slots = isStatic ? 0 : 1;
  DescriptorScanner scanner;
  scanner.initRange(text, 1, close);
  while (scanner.hasMore()) {
    // Read before checkFieldType moves the scanner on. An array of longs begins with '[' and so
    // counts one slot, not two.
    uint8_t c = scanner.currentChar();
    slots += (c == 'J' || c == 'D') ? 2 : 1;
    if (!JavaClassParser::checkFieldType(scanner)) return -1;
  }
  if (slots > kMaxArgumentSlots) {
    detail::setErrorFormat("Invalid method arguments number: %d", {slots});
    return -1;
  }
  // 'V' must be the last character: in "()V" close is 1 and the length is 3.
  if (text.data[close + 1] == 'V') return close + 2 == text.length ? slots : -1;
  scanner.initRange(text, close + 1, text.length);
  if (!JavaClassParser::checkFieldType(scanner) || scanner.hasMore()) return -1;
  return slots;
}

}  // namespace

int32_t JavaClassParser::checkMethodDescriptor(fe::Name descriptor, bool isStatic) {
  int32_t slots = methodDescriptorSlots(descriptor.text(), isStatic);
  // Keeps an error that is already recorded, such as the more precise one about the number of
  // arguments.
  if (slots < 0) detail::setErrorIfNoneFormat("Invalid method decriptor: %S", {descriptor});
  return slots;
}

}  // namespace qjit::fe_jbc
