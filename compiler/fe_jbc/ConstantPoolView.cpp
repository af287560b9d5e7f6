/*
 * Derives answers from the virtual queries that a concrete view supplies, following indexes from
 * entry to entry and turning tags or descriptor characters into kinds.
 */
#include "compiler/fe_jbc/ConstantPoolView.h"

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/ModelChecks.h"

namespace qjit::fe_jbc {

fe::Name ConstantPoolView::methodDescriptor(int32_t index) {
  // The tag is queried only while checks are on; otherwise a wrong entry goes straight into the
  // index chain below.
  if (ModelChecks::assertionChecks()) {
    ConstantPoolTag t = tag(index);
    if (t != ConstantPoolTag::METHODREF && t != ConstantPoolTag::INVOKE_DYNAMIC) {
      throw u::InternalError("assert");
    }
  }
  return text(descriptorIndex(nameAndTypeIndex(index)));
}

int32_t ConstantPoolView::memberRefKind(int32_t index) {
  ConstantPoolTag t = tag(index);
  switch (t) {
    case ConstantPoolTag::FIELDREF:
      return 1;
    case ConstantPoolTag::METHODREF:
      return 2;
    case ConstantPoolTag::INTERFACE_METHODREF:
      return 3;
    default:
      throw u::InternalError("Unexpected tag: " + std::string(nameOf(t)));
  }
}

TypeKind ConstantPoolView::typeOfDescriptor(uint8_t first) {
  std::optional<TypeKind> k = be386::kindOfDescriptorChar(static_cast<char>(first));
  // VOID can describe a method's return but not a field, so it traps like an unknown character.
  if (!k || *k == TypeKind::VOID) u::Traps::caseTrap();
  return *k;
}

}  // namespace qjit::fe_jbc
