#include "compiler/fe_jbc/ConstantPoolView.h"

#include <string>

#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/u/CompilerError.h"

namespace qjit::fe_jbc {

fe::Name ConstantPoolView::methodDescriptor(int32_t index) {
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
  switch (first) {
    case 'B':
      return TypeKind::BYTE;
    case 'C':
      return TypeKind::CHAR;
    case 'D':
      return TypeKind::DOUBLE;
    case 'F':
      return TypeKind::FLOAT;
    case 'I':
      return TypeKind::INT;
    case 'J':
      return TypeKind::LONG;
    case 'L':
      return TypeKind::CLASS;
    case 'S':
      return TypeKind::SHORT;
    case 'Z':
      return TypeKind::BOOLEAN;
    case '[':
      return TypeKind::ARRAY;
    default:
      u::Traps::caseTrap();
  }
}

}  // namespace qjit::fe_jbc
