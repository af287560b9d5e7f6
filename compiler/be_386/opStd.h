// The runtime-side objects that generated code refers to by catalogue
// number: the throw procedure of each standard exception, the runtime's data
// entries (static fields of the runtime pseudo-class "Q2C", which is made
// from the catalogue at every module start) and the methods of runtime
// procedures. Its prepare and reset wrap those of opAttrs.
#pragma once

#include <cstdint>

#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"

namespace qjit::be {

struct opStd {
  // The catalogue numbers of the runtime's data entries, in catalogue order.
  static constexpr int32_t kDataEntries[13] = {37,  38,  39,  45,  46,  130, 186,
                                               195, 203, 204, 205, 206, 208};

  static void init();
  static void prepare();
  static void reset();
  // The catalogue number of the throw procedure of standard exception code.
  static uint8_t stdExceptionProc(int32_t code);
  static fe::JStaticField* runtimeDataObject(int32_t index);
  static fe::JMethod* runtimeProcObject(int32_t index);
  // For an object file: the object that names catalogue entry `index` by
  // its catalogue name: a data entry's static field of "Q2C"; a
  // procedure's method of the kernel's compiler-interface class when that
  // class is loaded, else a procedure object of "Q2C" (one per entry and
  // request).
  static fe::IRObject* runtimeEntrySymbol(int32_t index);
  // The runtime pseudo-class, with one static field per data entry; made once
  // per request.
  static fe::JClass* runtimeClass();
  // Whether the object stands for a runtime entry in this module's cache.
  static bool isCached(int32_t index);
};

}  // namespace qjit::be
