// Which classes take part in activation through stubs, and which references
// of such a class own a slot of its activation table. The options
// "semistuball" (every eligible class) and "nosemistubs" (none; wins) steer it;
// with neither, the kernel's mark (state bit 9) decides.
#pragma once

#include "compiler/fe/JClass.h"

namespace qjit::fe {

struct Activation {
  // Once per process: initialises the attribute kinds and the object model.
  static void init();
  static bool initialised();
  static void readOptions();
  static bool classNeedsStub(JClass* cls);
  static bool needsStubFor(JClass* cls, JClass* ref);
  static bool refNeedsStub(JClass* cls, JClass* ref);
};

}  // namespace qjit::fe
