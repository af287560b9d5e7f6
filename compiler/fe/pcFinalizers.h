// Which finalize method the objects of a class run, and whether running it
// can be skipped. None (no single concrete finalizer) means the class counts
// as finalizable; callers must not read a body then.
#pragma once

#include "compiler/fe/JClass.h"

namespace qjit::fe {

struct pcFinalizers {
  // Once per process: initialises the object model.
  static void init();
  static bool initialised();
  static JMethod* finalizerOf(JClass* cls);
  static bool hasEmptyFinalizer(JClass* cls);
};

}  // namespace qjit::fe
