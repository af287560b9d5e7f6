// Seam: recognises the well-known classes 0 to 3, 7, 8, 22, 23 and 28 by name until
// the registry of well-known names arrives. Its test for class 0
// (java/lang/Object) is the known-names hook of the IR kernel.
#pragma once

#include <cstdint>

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
};

}  // namespace qjit::fe
