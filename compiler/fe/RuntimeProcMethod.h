// Prepares the method through which compiled code calls a runtime procedure:
// the method of the kernel's compiler-interface class that is named after an
// entry of the runtime-procedure catalogue.
//
// Seam: the registry of well-known names finds the method (well-known class
// 50, by the entry's name), caches it per request and calls `prepare`; until
// that registry arrives, KnownNamesByNameStub hands the fields of the
// catalogue's record (compiler/rts/RTSProcTable) in a RuntimeProcEntryView.
#pragma once

#include <cstdint>
#include <string_view>

namespace qjit::fe {

class JMethod;

struct RuntimeProcEntryView {
  std::string_view name;       // the runtime entry's name, also the link name
  int32_t kind = 0;            // catalogue convention code 0 to 6
  bool flag17 = false;         // sets bit 17 of the method's flag word
  bool flag19 = false;         // sets bit 19
  bool flag18 = false;         // sets bit 18
  std::string_view signature;  // native signature: "(" codes ")" result code
};

struct RuntimeProcMethod {
  // The calling convention of a catalogue convention code: 0 STDCALL, 1 C,
  // 2 MANAGED, 3 RTCALL, 4 VMCALL, 5 GCAWARE, 6 UNMANAGED; any other code is
  // "assert at src/u/CacheAPI:1654".
  static int8_t conventionOf(int32_t kind);
  // Retypes the method from the native signature, sets its calling
  // convention, sets flag bits 17, 19 and 18 for the entry's set flags (a
  // clear flag leaves its bit as it was) and makes the entry's name the
  // method's explicit link name.
  static void prepare(JMethod* method, const RuntimeProcEntryView& entry);
};

}  // namespace qjit::fe
