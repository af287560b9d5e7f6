// The decoded content of one annotation attribute: an annotation list, the
// parameter annotation lists, a type annotation list or an annotation's
// default value. A payload whose content could not be read whole is marked
// incomplete and keeps what was read before the failure. Records live in the
// request arena.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/fe_jbc/ElementValue.h"

namespace qjit::u {

struct ElementValuePair {
  fe::Name name;
  ElementValue* value = nullptr;
};

struct ParsedAnnotation {
  fe::Name typeName;  // a field descriptor such as "Lp/A;"
  std::vector<ElementValuePair>* pairs = nullptr;
};

// The target of a type annotation, by target type.
class TargetInfo {
 public:
  virtual ~TargetInfo() = default;
  virtual const char* recordKind() const = 0;
};

// 0x00, 0x01, 0x16: a one-byte index.
class IndexTarget final : public TargetInfo {
 public:
  const char* recordKind() const override { return "IndexTarget"; }
  uint8_t index = 0;
};

// 0x10, 0x17: a two-byte index.
class TypeIndexTarget final : public TargetInfo {
 public:
  const char* recordKind() const override { return "TypeIndexTarget"; }
  uint16_t index = 0;
};

// 0x11, 0x12.
class BoundTarget final : public TargetInfo {
 public:
  const char* recordKind() const override { return "BoundTarget"; }
  uint8_t typeParameterIndex = 0;
  uint8_t boundIndex = 0;
};

// 0x13, 0x14, 0x15.
class EmptyTarget final : public TargetInfo {
 public:
  const char* recordKind() const override { return "EmptyTarget"; }
};

struct TypeAnnotation {
  uint8_t targetType = 0;
  TargetInfo* target = nullptr;
  uint8_t pathLength = 0;
  std::vector<uint8_t>* path = nullptr;  // 2 x pathLength bytes
  ParsedAnnotation* annotation = nullptr;
};

class AnnotationPayload {
 public:
  virtual ~AnnotationPayload() = default;
  virtual const char* recordKind() const = 0;
  bool incomplete = false;
};

// "RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations". `count` is the
// number the attribute declares; `annotations` holds those read before a
// failure (later slots read as empty).
class AnnotationList final : public AnnotationPayload {
 public:
  const char* recordKind() const override { return "AnnotationList"; }
  int32_t count = 0;
  std::vector<ParsedAnnotation*>* annotations = nullptr;
  ParsedAnnotation* at(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < annotations->size() ? (*annotations)[i] : nullptr;
  }
};

// One parameter's list of a parameter annotation attribute.
struct ParameterAnnotations {
  int32_t count = 0;
  std::vector<ParsedAnnotation*>* annotations = nullptr;
};

// "RuntimeVisibleParameterAnnotations", "RuntimeInvisibleParameterAnnotations".
class ParameterAnnotationLists final : public AnnotationPayload {
 public:
  const char* recordKind() const override { return "ParameterAnnotationLists"; }
  int32_t count = 0;
  std::vector<ParameterAnnotations*>* parameters = nullptr;
};

// "RuntimeVisibleTypeAnnotations", "RuntimeInvisibleTypeAnnotations".
class TypeAnnotationList final : public AnnotationPayload {
 public:
  const char* recordKind() const override { return "TypeAnnotationList"; }
  int32_t count = 0;
  std::vector<TypeAnnotation*>* typeAnnotations = nullptr;
};

// "AnnotationDefault".
class AnnotationDefaultValue final : public AnnotationPayload {
 public:
  const char* recordKind() const override { return "AnnotationDefaultValue"; }
  ElementValue* value = nullptr;
};

}  // namespace qjit::u
