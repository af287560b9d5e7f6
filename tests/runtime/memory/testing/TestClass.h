// A class descriptor with a given instance template, in storage of its own,
// for allocation tests that need instances of a size and kind without a
// component: tag, element code, magic and size as a compiled class has them;
// the template's bit 0 marks the class initialised.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qvm::testing {

struct TestClass {
  alignas(16) unsigned char bytes[0x130 + 64] = {};
  qkrn::typedesc::ClassTypeDesc* td() {
    return reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(bytes);
  }
  explicit TestClass(uint32_t tmpl) {
    td()->tag = qkrn::typedesc::TAG_CLASS;
    td()->elemTypeCode = qkrn::typedesc::ETC_OTHER;
    td()->elemLog2size = 3;
    td()->magic = qkrn::typedesc::TD_MAGIC;
    td()->objTypeInfo = tmpl;
    td()->size = (tmpl & 0x3ff8) - 16;
    td()->initialized = tmpl & 1;
  }
};

}  // namespace qvm::testing
