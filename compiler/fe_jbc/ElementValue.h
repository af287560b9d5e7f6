// An annotation element value as the class-file reader decodes it: the tag
// character as read and, per kind, the constant's value itself (not its
// constant-pool index), so that readers need no constant pool. Records live in
// the request arena; the reader fills them, the front end and the reflection
// writer read them.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Name.h"

namespace qjit::u {

struct ParsedAnnotation;

class ElementValue {
 public:
  explicit ElementValue(uint8_t tag) noexcept : tag(tag) {}
  virtual const char* recordKind() const { return "ElementValue"; }

  uint8_t tag;
};

// Tags 'B', 'C', 'I', 'S', 'Z': the Integer constant.
class ConstElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "ConstElementValue"; }
  int32_t value = 0;
};

// Tag 'J': the Long constant's halves.
class LongElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "LongElementValue"; }
  int32_t low = 0;
  int32_t high = 0;
};

// Tag 'F'.
class FloatElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "FloatElementValue"; }
  float value = 0.0f;
};

// Tag 'D'.
class DoubleElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "DoubleElementValue"; }
  double value = 0.0;
};

// Tag 's': the Utf8 constant's text.
class StringElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "StringElementValue"; }
  fe::Name text;
};

// Tag 'c': a return descriptor.
class ClassElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "ClassElementValue"; }
  fe::Name descriptor;
};

// Tag 'e'.
class EnumElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "EnumElementValue"; }
  fe::Name typeName;
  fe::Name constName;
};

// Tag '@': a nested annotation.
class AnnotationElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "AnnotationElementValue"; }
  ParsedAnnotation* annotation = nullptr;
};

// Tag '[': the elements, possibly none.
class ArrayElementValue final : public ElementValue {
 public:
  using ElementValue::ElementValue;
  const char* recordKind() const override { return "ArrayElementValue"; }
  std::vector<ElementValue*>* values = nullptr;
};

}  // namespace qjit::u
