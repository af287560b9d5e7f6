// Module Decompile: the list factory of the front end's member declaration
// and of JClass, and the once-only start-up that the object model and the
// class-descriptor writer share.
#pragma once

#include "compiler/base/ObjList.h"

namespace qjit::fe {

struct Decompile {
  // Once per process (later calls return at once): starts the definitions
  // module CommonDefs.
  static void init();
  static bool initialised() noexcept;
  // A new, empty list (room for 10, both counts 0) in the request's arena:
  // it lives until the request ends.
  static ObjList* newList();
};

}  // namespace qjit::fe
