/*
 * Decides whether the names and descriptors of a class file are well formed, by scanning their
 * bytes under one of two rule sets. Below major version 49 a name must be a Java identifier; from
 * 49 on only a few characters are barred. The isValid methods mostly answer true or false, and the
 * check methods turn a false answer into a ClassFormatMessages call. Descriptors all go through
 * skipFieldType, which consumes one type and returns the position after it, so callers loop on
 * that position or compare it with the length. Nothing is kept between calls.
 */
#include "runtime/classload/classfile/DescriptorChecks.h"

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "shared/JavaIdentifierChars.h"

namespace qkrn::classload::classfile {

namespace {

// The code point of the modified-UTF-8 sequence at s[i] and its length in
// bytes; a surrogate pair written as two three-byte sequences is one
// supplementary code point of six bytes. A malformed sequence gives -1.
int32_t codePointAt(ByteText s, uint32_t i, uint32_t end, uint32_t* length) noexcept {
  // A byte below 0x80 matches no branch and gives -1, so the caller handles ASCII itself. On -1
  // the length is not written.
  const uint8_t b = s.data[i];
  if ((b & 0xE0) == 0xC0 && i + 1 < end && (s.data[i + 1] & 0xC0) == 0x80) {
    *length = 2;
    return ((b & 0x1F) << 6) | (s.data[i + 1] & 0x3F);
  }
  if ((b & 0xF0) == 0xE0 && i + 2 < end && (s.data[i + 1] & 0xC0) == 0x80 &&
      (s.data[i + 2] & 0xC0) == 0x80) {
    const int32_t unit =
        ((b & 0x0F) << 12) | ((s.data[i + 1] & 0x3F) << 6) | (s.data[i + 2] & 0x3F);
    *length = 3;
    // The mask on the fifth byte admits only B0 to BF, which limits the second unit to DC00-DFFF.
    // For example ED A0 BD ED B8 80 gives the units D83D and DE00, and so 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 5 < end && s.data[i + 3] == 0xED &&
        (s.data[i + 4] & 0xF0) == 0xB0 && (s.data[i + 5] & 0xC0) == 0x80) {
      const int32_t low = 0xD000 | ((s.data[i + 4] & 0x3F) << 6) | (s.data[i + 5] & 0x3F);
      *length = 6;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    // A surrogate without its partner comes back as its own value, and the identifier tables
    // decide about it.
    return unit;
  }
  return -1;
}

}  // namespace

int32_t DescriptorChecks::identifierClass(int32_t cp) noexcept {
  return ::qvm::identifiers::classOf(cp);
}

bool DescriptorChecks::isValidUnqualifiedName(ByteText name, int32_t kind) noexcept {
  // Comparing single bytes is enough, as the bytes of a multi-byte sequence are all 0x80 or above.
  // An empty name passes this loop, so isValidName rejects it beforehand.
  for (uint32_t i = 0; i < name.length; ++i) {
    const uint8_t c = name.data[i];
    if (c == '.' || c == ';' || c == '[') return false;
    if (c == '/' && kind != CLASS_NAME) return false;
    if ((c == '<' || c == '>') && kind == METHOD_NAME) return false;
  }
  return true;
}

bool DescriptorChecks::isValidIdentifierRange(ByteText s, uint32_t start, uint32_t end,
                                              bool slashAllowed) noexcept {
  if (start >= end) return false;
  bool first = true;
  for (uint32_t i = start; i < end;) {
    const uint8_t c = s.data[i];
    if (c >= 0x80) {
      uint32_t n = 0;
      const int32_t cp = codePointAt(s, i, end, &n);
      // The first character must be able to start an identifier, later ones only to be part of
      // one.
      if (cp < 0 || !(first ? ::qvm::identifiers::isStart(cp) : ::qvm::identifiers::isPart(cp)))
        return false;
      i += n;
      first = false;
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    const bool digit = c >= '0' && c <= '9';
    // A slash needs a character before it that is not a slash: "/a" and "a//b" fail. Testing first
    // also keeps the read of i - 1 inside the range.
    if (letter || (digit && !first)) {
      // accepted
    } else if (c == '/' && slashAllowed && !first && s.data[i - 1] != '/') {
      // accepted
    } else {
      return false;
    }
    first = false;
    ++i;
  }
  return true;
}

bool DescriptorChecks::isValidName(const ClassFileParser& p, ByteText name, int32_t kind) noexcept {
  if (name.empty()) return false;
  // The field name "1a" passes from version 49 on, but fails at 48 because a digit cannot come
  // first.
  if (p.majorVersion() >= 49) return isValidUnqualifiedName(name, kind);
  if (name.at(0) == '<') return false;
  return isValidIdentifier(name, kind == CLASS_NAME);
}

bool DescriptorChecks::isValidMethodName(const ClassFileParser& p, ByteText name) noexcept {
  if (name.empty()) return false;
  // This must come before isValidName, which refuses a leading '<' in a method name under both
  // rule sets.
  if (name.at(0) == '<') return name.equals("<init>") || name.equals("<clinit>");
  return isValidName(p, name, METHOD_NAME);
}

bool DescriptorChecks::isValidClassName(const ClassFileParser& p, ByteText name) {
  if (name.empty()) return false;
  // The name of an array class is a whole descriptor, such as "[I", and '[' would fail as part of
  // a plain name.
  if (name.at(0) == '[') return isValidFieldSignature(p, name);
  return isValidName(p, name, CLASS_NAME);
}

int64_t DescriptorChecks::skipFieldType(const ClassFileParser& p, ByteText s, uint32_t pos,
                                        bool voidAllowed) {
  if (pos >= s.length) return -1;
  if (s.data[pos] == '[') {
    uint32_t dimensions = 0;
    while (pos < s.length && s.data[pos] == '[') {
      ++dimensions;
      ++pos;
    }
    if (pos >= s.length) return -1;
    // 255 dimensions pass and 256 raise the error, but a run of '[' with nothing after it has
    // already given -1.
    if (dimensions > 255) ClassFormatMessages::tooManyDimensions(p);
    // An array of void does not exist, so "[V" is refused even where a return type is read.
    voidAllowed = false;
  }
  const uint8_t c = s.data[pos++];
  switch (c) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
      return pos;
    case 'V':
      return voidAllowed ? static_cast<int64_t>(pos) : -1;
    case 'L': {
      // pos is now the first byte of the class name. In "Ljava/lang/String;" the scan stops at 17
      // and the result is 18, the full length.
      uint32_t semi = pos;
      while (semi < s.length && s.data[semi] != ';') ++semi;
      if (semi >= s.length) return -1;
      if (p.majorVersion() >= 49) {
        for (uint32_t i = pos; i < semi; ++i) {
          if (s.data[i] == '.') ClassFormatMessages::dotInDescriptor(p);
        }
      } else if (!isValidIdentifierRange(s, pos, semi, true)) {
        return -1;
      }
      return semi + 1;
    }
    default:
      return -1;
  }
}

void DescriptorChecks::checkFieldName(const ClassFileParser& p, ByteText name) {
  // Names are skipped when either flag says so, whereas the signature checks below look at
  // formatChecks() alone.
  if (!p.formatChecks() || p.trusted()) return;
  if (!isValidFieldName(p, name)) ClassFormatMessages::illegalFieldName(p, name);
}

void DescriptorChecks::checkMethodName(const ClassFileParser& p, ByteText name) {
  if (!p.formatChecks() || p.trusted()) return;
  if (!isValidMethodName(p, name)) ClassFormatMessages::illegalMethodName(p, name);
}

void DescriptorChecks::checkFieldSignature(const ClassFileParser& p, ByteText name,
                                           ByteText descriptor) {
  if (!p.formatChecks()) return;
  if (!isValidFieldSignature(p, descriptor)) {
    ClassFormatMessages::illegalFieldSignature(p, name, descriptor);
  }
}

void DescriptorChecks::checkMethodSignature(const ClassFileParser& p, ByteText name,
                                            ByteText descriptor, bool hasReceiver) {
  if (!p.formatChecks()) return;
  if (descriptor.at(0) != '(') ClassFormatMessages::illegalMethodSignature(p, name, descriptor);
  // Slots are counted, not parameters: the receiver takes one, a long or double two. An array
  // takes one whatever its elements, since c is then '['. An instance method with "(J[JI)V" comes
  // to 1 + 2 + 1 + 1 = 5.
  uint32_t slots = hasReceiver ? 1 : 0;
  uint32_t pos = 1;
  while (descriptor.at(pos) != ')') {
    if (pos >= descriptor.length) ClassFormatMessages::illegalMethodSignature(p, name, descriptor);
    const int32_t c = descriptor.at(pos);
    slots += (c == 'J' || c == 'D') ? 2 : 1;
    const int64_t next = skipFieldType(p, descriptor, pos, false);
    // A type that ends exactly at the end of the text leaves no room for the ')', so it is refused
    // as well.
    if (next < 0 || next >= static_cast<int64_t>(descriptor.length)) {
      ClassFormatMessages::illegalMethodSignature(p, name, descriptor);
    }
    pos = static_cast<uint32_t>(next);
  }
  if (slots > 255) ClassFormatMessages::tooManyArguments(p);
  ++pos;
  if (name.at(0) != '<') {
    // The return type must use up the rest: for "()VV" the result is 3 and the length 4, which is
    // an error.
    if (skipFieldType(p, descriptor, pos, true) != static_cast<int64_t>(descriptor.length)) {
      ClassFormatMessages::illegalMethodSignature(p, name, descriptor);
    }
  } else {
    // Methods whose name starts with '<' must return void. The length is compared first, which
    // keeps the read of data[pos] in bounds.
    const bool isV = pos + 1 == descriptor.length && descriptor.data[pos] == 'V';
    if (!isV) ClassFormatMessages::illegalMethodSignature(p, name, descriptor);
  }
}

}  // namespace qkrn::classload::classfile
