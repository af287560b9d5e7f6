// Small procedures over the object model: descriptor texts of class names,
// lookup-or-create of classes, fields and methods with the current class
// switched to the class concerned, and tests on special classes.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"
#include "compiler/fe/JClass.h"

namespace qjit::fe {

struct JUtil {
  // Once only: the modules it builds on, and an empty cache.
  static void init();
  // "L" name ";" for a class name, the name itself for an array descriptor;
  // cached per request. An empty name is an internal error.
  static Name descriptorOf(const Name& className);
  static bool isArrayDescriptor(const Name& text);
  static bool isClassDescriptor(const Name& text);
  static void resetCache();
  // The class of that name; a bare class marked with object bit 6 when none.
  static JClass* markClassByName(const Name& className);
  // The static field of that name, added when missing.
  static JStaticField* findFieldIn(JClass* cls, const Name& name);
  static JVarMember* resolveField(JClass* host, JClass* cls, const Name& name,
                                  const Name& descriptor, bool isStatic);
  static JMethod* resolveMethod(JClass* host, JClass* cls, const Name& name, const Name& descriptor,
                                bool isStatic);
  // Binds a special class to the host class (dropping what it loaded for an
  // earlier host of another loader).
  static void setHostClass(JClass* cls, JClass* host);
  static bool arrayOfSpecialClass(IRType* type);
  // The stub body (class attribute 4) of the first class that is not
  // ordinary on the chain from cls, or none.
  static IRAttr* specialClassAttr(JClass* cls);
  static bool isKnownClass3Pointer(IRType* type);
};

}  // namespace qjit::fe
