// Attributes that the front end attaches to classes and members from their
// class-file attributes: annotation payloads (kinds 10 to 16) and the
// enclosing method of a local or anonymous class (kind 7).
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe_jbc/AnnotationPayload.h"

namespace qjit::fe {
class JClass;
}

namespace qjit::fe_jbc {

class PayloadAttr final : public fe::IRAttrExt {
 public:
  const char* recordKind() const override { return "PayloadAttr"; }
  u::AnnotationPayload* payload = nullptr;
};

// The EnclosingMethod attribute: the class, and the method's name and
// descriptor (none when the attribute names no method).
struct EnclosingMethodInfo {
  fe::JClass* cls = nullptr;
  fe::Name name;
  fe::Name descriptor;
};

class EnclosingMethodAttr final : public fe::IRAttrExt {
 public:
  static constexpr int8_t kKind = 7;
  const char* recordKind() const override { return "EnclosingMethodAttr"; }
  EnclosingMethodInfo info;
};

// A size and an alignment: StackAllocInfo of a method (kind 18, attached by
// the method itself) and FlatFieldInfo of a static field (kind 19).
class SizeAlignAttr final : public fe::IRAttrExt {
 public:
  static constexpr int8_t kFlatFieldKind = 19;
  const char* recordKind() const override { return "SizeAlignAttr"; }
  int32_t size = 0;
  int32_t alignment = 0;
};

// The mark of CompilerHint$StackCheck (kind 24); no fields.
class MethodAttrB final : public fe::IRAttrExt {
 public:
  const char* recordKind() const override { return "MethodAttrB"; }
};

}  // namespace qjit::fe_jbc
