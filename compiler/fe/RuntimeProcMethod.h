// Prepares the method through which compiled code calls a runtime procedure:
// the method of the kernel's compiler-interface class that is named after an
// entry of the runtime-procedure catalogue (compiler/rts/RTSProcTable). The
// well-known names registry finds the method and caches it per request.
#pragma once

#include <cstdint>

#include "compiler/rts/RTSProcTable.h"

namespace qjit::fe {

class JMethod;

struct RuntimeProcMethod {
  // The calling convention of a catalogue convention code: 0 STDCALL, 1 C,
  // 2 MANAGED, 3 RTCALL, 4 VMCALL, 5 GCAWARE, 6 UNMANAGED; any other code is
  // "assert at src/u/CacheAPI:1654".
  static int8_t conventionOf(int32_t kind);
  // Retypes the method from the entry's native signature, sets its calling
  // convention, sets flag bits 17, 19 and 18 for the entry's set flags (a
  // clear flag leaves its bit as it was) and makes the entry's name the
  // method's explicit link name.
  static void prepare(JMethod* method, const rts::RTSProcDesc& entry);
};

}  // namespace qjit::fe
