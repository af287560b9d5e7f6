// Small procedures over the object model: descriptor texts of class names.
#pragma once

#include "compiler/fe/Name.h"

namespace qjit::fe {

struct JUtil {
  // "L" name ";" for a class name, the name itself for an array descriptor;
  // cached per request. An empty name is an internal error.
  static Name descriptorOf(const Name& className);
  static bool isArrayDescriptor(const Name& text);
  static bool isClassDescriptor(const Name& text);
  static void resetCache();
};

}  // namespace qjit::fe
