// Blocks of data without a name of their own (a part of a class descriptor,
// a table, an interned text): IR objects that carry only mode, owner, flags
// and attachments. Every operation that would need a name, a value node or a
// bits word is refused as an internal error.
#pragma once

#include "compiler/fe/IRObject.h"

namespace qjit::be {

class AnonymousDataObject : public fe::IRObject {
 public:
  const char* recordKind() const override { return "AnonymousDataObject"; }

  // A data object of the class being compiled (mode ob_cons).
  static AnonymousDataObject* make();

  uint32_t bits() override;
  fe::Name descriptor() const override;
  fe::IRNode* valueNode() const override;
  fe::IRSimpleName* nameRecord() const override;
  void setBit(int n) override;
  void setBits(uint32_t word) override;
  void makeGeneratedName(const fe::Name& text) override;
  bool descriptorEquals(const fe::Name& descriptor) const override;
  // Only a name of two absent parts is accepted, and changes nothing.
  void makeName(const fe::Name& memberName, const fe::Name& descriptor) override;
  void setValueNode(fe::IRNode* node) override;
  void setNameRecord(fe::IRSimpleName* record) override;
  fe::Name qualifiedName(bool withOwner, bool withDescriptor) override;
  fe::Name nameString() const override;
  bool nameEquals(const fe::Name& text) const override;
};

// An anonymous data object that stands for a value, read from the record.
class ValuedDataObject final : public AnonymousDataObject {
 public:
  const char* recordKind() const override { return "ValuedDataObject"; }

  // The value must be present.
  static ValuedDataObject* make(const void* value, int32_t owner);

  const void* value = nullptr;
};

}  // namespace qjit::be
