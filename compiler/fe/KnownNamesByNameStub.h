// Seam: recognises the well-known classes 0 to 3, 7, 8, 22, 23, 28 and 50 by name until
// the registry of well-known names arrives. Its test for class 0
// (java/lang/Object) is the known-names hook of the IR kernel.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/fe/RuntimeProcMethod.h"
#include "compiler/fe/pcK.h"

namespace qjit::fe {

struct KnownNamesByNameStub {
  // The name of well-known class k, or none for a class the stub does not know.
  static const char* className(int32_t k);
  // Whether the class that the item's number designates is well-known class k.
  static bool isKnownClass(const IREntity* item, int32_t k);
  // Whether the method is well-known method k of its class: rows 1 to 4 (the
  // known method set) and 12 to 26 (the mathematical methods of
  // java/lang/Math).
  static bool isKnownMethodOf(const class JMethod* method, int32_t k);
  // Installs the class-0 test as pcK's known-names hook.
  static void install();

  // Records the compilation's class of the kernel's compiler interface
  // (well-known class 50) once the driver has loaded it; forgotten when the
  // compilation ends.
  static void setCompilerInterfaceClass(class JClass* cls);
  // The method of runtime procedure (n AND 0xFF): the method of well-known
  // class 50 named like the catalogue entry, prepared for runtime calls on
  // the first request of each compilation and cached for the rest of it.
  // "assert at src/u/CacheAPI:1698" without class 50, 1701 without such a
  // method, 1654 for a bad convention code; a number outside the catalogue is
  // an index failure.
  static JMethod* runtimeProcMethod(int32_t n);
};

}  // namespace qjit::fe
