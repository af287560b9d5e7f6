// The component that emits field and array accesses, allocations, type
// checks, class constants and class-initialisation checks: the bytecode
// visitor and the method code generator call it; `Amd64RuntimeCheckEmitter`
// is the x86-64 one.
#pragma once

#include <cstdint>

#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::be386 {

class RuntimeCheckEmitter : public CodeGenComponent {
 public:
  using CodeGenComponent::CodeGenComponent;

  virtual void getField(int32_t cpIndex) = 0;
  virtual void putField(int32_t cpIndex) = 0;
  virtual void getStatic(int32_t cpIndex) = 0;
  virtual void putStatic(int32_t cpIndex) = 0;
  virtual void arrayLoad(TypeKind kind) = 0;
  virtual void arrayStore(TypeKind kind) = 0;
  virtual void arrayLength() = 0;
  virtual void newObject(int32_t cpIndex) = 0;
  virtual void newPrimitiveArray(TypeKind kind) = 0;
  virtual void newReferenceArray(int32_t cpIndex) = 0;
  virtual void newMultiArray(int32_t cpIndex, int32_t dimensions) = 0;
  virtual void instanceOf(int32_t cpIndex) = 0;
  virtual void checkCast(int32_t cpIndex) = 0;
  // An `ldc` of a class constant: pushes the class's `java.lang.Class` object.
  virtual void classConstant(int32_t cpIndex) = 0;
  // The entry check of a static method whose class (or a superclass) has a
  // static initialiser.
  virtual void initialisationCheck() = 0;
};

}  // namespace qjit::be386
