// IR objects: everything that has a name (classes as a whole, methods,
// fields, local variables, constants, types). Per-request state (bits 26 to
// 30, most flags and the back-end attachment) is reset lazily on the first
// access in a new epoch.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/IRNames.h"

namespace qjit::fe {

class IRObject : public IREntity {
 public:
  int32_t ownerNumber = 0;
  IRSimpleName* name = nullptr;
  IRObject* next = nullptr;
  IRType* type = nullptr;
  IRNode* value = nullptr;
  u::SourcePos pos;
  IRExt* extRef = nullptr;  // `ext`; read through ext()
  uint32_t bitsWord = 0;    // `bits`; read through bits()
  uint32_t flagsWord = 0;   // `flags`; read through flags()
  int32_t epoch = 0;
  int8_t mode = 0;

  static constexpr uint32_t kBitsSurvivingEpoch = 0x83FFFFFFu;
  static constexpr uint32_t kFlagsSurvivingEpoch = 0x1A01u;

  const char* recordKind() const override { return "IRObject"; }

  virtual uint32_t bits();
  virtual Name descriptor() const;
  virtual IRNode* valueNode() const;
  virtual IRSimpleName* nameRecord() const { return name; }
  virtual void setBit(int n) { setBits(bits() | (1u << n)); }
  virtual void setBits(uint32_t word);
  virtual void makeGeneratedName(const Name& text);
  virtual bool descriptorEquals(const Name& descriptor) const;
  virtual void makeName(const Name& memberName, const Name& descriptor);
  virtual void setValueNode(IRNode* node);
  virtual void setNameRecord(IRSimpleName* record) { name = record; }
  virtual Name qualifiedName(bool withOwner, bool withDescriptor);
  virtual Name nameString() const;
  virtual bool nameEquals(const Name& text) const;
  bool equals(const IRObject& other) const { return this == &other; }
  int32_t hashCode() const;

  IRExt* ext();
  void setExt(IRExt* attachment);
  uint32_t flags();
  void setFlag(int n);
  void clearFlag(int n);
  void resetForEpoch();
  void makeProcType();

 protected:
  void checkEpoch();
};

// An object with only IRObject's operations.
class JPlainObject final : public IRObject {
 public:
  const char* recordKind() const override { return "JPlainObject"; }
};

}  // namespace qjit::fe
