// The component that emits field and array accesses, allocations, type
// checks and class-initialisation checks.
//
// Temporary: a pending component. Its operations raise "not implemented
// feature " and the operation's name until the emitter of objects, fields and
// checks lands and implements them; a method that needs one of them ends its
// compilation with that internal error.
#pragma once

#include <cstdint>

#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/u/ErrorUtil.h"

namespace qjit::be386 {

class RuntimeCheckEmitter : public CodeGenComponent {
 public:
  using CodeGenComponent::CodeGenComponent;

  virtual void getField(int32_t) { pending("getField"); }
  virtual void putField(int32_t) { pending("putField"); }
  virtual void getStatic(int32_t) { pending("getStatic"); }
  virtual void putStatic(int32_t) { pending("putStatic"); }
  virtual void arrayLoad(TypeKind) { pending("arrayLoad"); }
  virtual void arrayStore(TypeKind) { pending("arrayStore"); }
  virtual void arrayLength() { pending("arrayLength"); }
  virtual void newObject(int32_t) { pending("newObject"); }
  virtual void newPrimitiveArray(TypeKind) { pending("newPrimitiveArray"); }
  virtual void newReferenceArray(int32_t) { pending("newReferenceArray"); }
  virtual void newMultiArray(int32_t, int32_t) { pending("newMultiArray"); }
  virtual void instanceOf(int32_t) { pending("instanceOf"); }
  virtual void checkCast(int32_t) { pending("checkCast"); }
  // An `ldc` of a class constant: pushes the class's `java.lang.Class` object.
  virtual void classConstant(int32_t) { pending("classConstant"); }
  // The entry check of a static method whose class (or a superclass) has a
  // static initialiser.
  virtual void initialisationCheck() { pending("initialisationCheck"); }

 private:
  [[noreturn]] static void pending(const char* operation) {
    u::ErrorUtil::notImplemented(operation);
  }
};

}  // namespace qjit::be386
