// The view of one class's constant pool that the code-generation components
// and the prepass read. The baseline code generator's per-class object
// answers the abstract queries from the class-file reader's records; the
// view adds three derived queries.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"
#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"

namespace qjit::be386 {
// Symbol objects and string values of the runtime constants (the code
// generator defines them).
class SymbolObject;
class StringValue;
class CallTarget;
}  // namespace qjit::be386

namespace qjit::fe_jbc {

class ConstantPoolView {
 public:
  virtual ~ConstantPoolView() = default;

  virtual double doubleValue(int32_t index) = 0;
  virtual float floatValue(int32_t index) = 0;
  virtual int32_t intValue(int32_t index) = 0;
  virtual int64_t longValue(int32_t index) = 0;
  virtual be386::ConstantPoolReference* classRef(int32_t index) = 0;
  virtual ConstantPoolTag tag(int32_t index) = 0;
  virtual const be386::StringValue* stringValue(int32_t index) = 0;
  virtual int32_t specialMethodKind(int32_t index) = 0;
  virtual be386::SymbolObject* fieldOwnerSymbol(int32_t index) = 0;
  virtual TypeKind fieldType(int32_t index) = 0;
  virtual fe::Name text(int32_t index) = 0;
  virtual be386::ConstantPoolReference* fieldRef(int32_t index, FieldAccessKind kind) = 0;
  virtual be386::ConstantPoolReference* methodRef(int32_t index, InvokeKind kind) = 0;
  virtual int32_t classIndex(int32_t index) = 0;
  virtual be386::SymbolObject* methodSymbol(int32_t index) = 0;
  virtual int32_t nameAndTypeIndex(int32_t index) = 0;
  virtual int32_t descriptorIndex(int32_t index) = 0;
  virtual int32_t stringIndex(int32_t index) = 0;

  // The per-class cache cells of an invokedynamic call site and of a
  // method-handle call (invoke/invokeExact): the second word holds the
  // linked entry address (0 until resolved), the third the appendix. None
  // from a view that has no such cells.
  // A call site's record is its own: each call answers a new one, for the
  // one instruction being compiled.
  virtual const be386::CallTarget* callSiteCell(int32_t) { return nullptr; }
  virtual const be386::CallTarget* methodHandleCallCell(int32_t) { return nullptr; }
  // The per-class cache records of a MethodType and a MethodHandle constant
  // (shared by every use of the entry): the second word holds the resolved
  // object, 0 until resolved. None from a view that has no such records.
  virtual const be386::CallTarget* methodTypeCell(int32_t) { return nullptr; }
  virtual const be386::CallTarget* methodHandleCell(int32_t) { return nullptr; }

  // The text of a String constant.
  fe::Name stringIndexText(int32_t index) { return text(stringIndex(index)); }
  // The method descriptor a METHODREF or INVOKE_DYNAMIC entry names through
  // its NameAndType (an interface method reference is refused).
  fe::Name methodDescriptor(int32_t index);
  // 1 FIELDREF, 2 METHODREF, 3 INTERFACE_METHODREF; any other tag fails
  // with "Unexpected tag: " and the tag's name, always.
  int32_t memberRefKind(int32_t index);

  // The type of a field descriptor's first character; any other character
  // is the case trap. For implementations of `fieldType`.
  static TypeKind typeOfDescriptor(uint8_t first);
};

}  // namespace qjit::fe_jbc
