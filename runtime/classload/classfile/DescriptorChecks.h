// Format checks of the names and descriptors of a class file defined at run
// time, with the rules that depend on its version. Checks that can throw take
// the parser (major version, format-check and relaxed-names flags, name for
// messages) and raise ClassFormatError through ClassFormatMessages.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"

namespace qkrn::classload::classfile {

class ClassFileParser;

struct DescriptorChecks {
  enum Kind : int32_t { CLASS_NAME = 0, FIELD_NAME = 1, METHOD_NAME = 2 };

  // Version 49 and later: no '.', ';' or '['; '/' only in class names; no
  // '<' or '>' in method names. Order of characters is not looked at.
  static bool isValidUnqualifiedName(ByteText name, int32_t kind) noexcept;
  // The Java identifier class of a code point from 0x80 on, as the checks
  // before version 49 read it: bit 0 part, bit 1 start (0 below 0x80).
  static int32_t identifierClass(int32_t cp) noexcept;
  // Before version 49: a Java identifier, '/'-separated when allowed.
  static bool isValidIdentifierRange(ByteText s, uint32_t start, uint32_t end,
                                     bool slashAllowed) noexcept;
  static bool isValidIdentifier(ByteText s, bool slashAllowed) noexcept {
    return isValidIdentifierRange(s, 0, s.length, slashAllowed);
  }
  static bool isValidName(const ClassFileParser& p, ByteText name, int32_t kind) noexcept;
  static bool isValidFieldName(const ClassFileParser& p, ByteText name) noexcept {
    return isValidName(p, name, FIELD_NAME);
  }
  static bool isValidMethodName(const ClassFileParser& p, ByteText name) noexcept;
  // These two may throw the dimension and '.' errors.
  static bool isValidClassName(const ClassFileParser& p, ByteText name);
  // The position after one field type starting at pos, or -1.
  static int64_t skipFieldType(const ClassFileParser& p, ByteText s, uint32_t pos,
                               bool voidAllowed);
  static bool isValidFieldSignature(const ClassFileParser& p, ByteText s) {
    return skipFieldType(p, s, 0, false) == static_cast<int64_t>(s.length);
  }

  static void checkFieldName(const ClassFileParser& p, ByteText name);
  static void checkMethodName(const ClassFileParser& p, ByteText name);
  static void checkFieldSignature(const ClassFileParser& p, ByteText name, ByteText descriptor);
  static void checkMethodSignature(const ClassFileParser& p, ByteText name, ByteText descriptor,
                                   bool hasReceiver);
};

}  // namespace qkrn::classload::classfile
