// The IR kernel module: the object table indexed by class number, the current
// class number, the compilation epoch and its registry of entities with
// back-end attachments, the standard types and the hooks through which the
// back end, the object model, the number module and the well-known names plug
// in.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"

namespace qjit::fe {

class NumValue;

class CompilerPass {
 public:
  virtual void end() {}
  virtual void begin() {}
  virtual void processClass(int32_t classNumber, int32_t second);

 protected:
  ~CompilerPass() = default;
};

// The front end's pass. For each class of a request the driver calls begin
// (start), then, unless the class is special, processClass (compileClass)
// with its class-table number and end (finish). A front end that does not
// replace processClass reports fault 11 at the environment's position.
class FrontEndHooks : public CompilerPass {
 public:
  void processClass(int32_t classNumber, int32_t second) override;

 protected:
  ~FrontEndHooks() = default;
};

class IRHooks : public CompilerPass {
 public:
  void processClass(int32_t, int32_t) override {}
  virtual int32_t sizeOf(const IRType* type);
  virtual NumValue* maxValue(const IRType*) { return nullptr; }
  virtual NumValue* minValue(const IRType*) { return nullptr; }

 protected:
  ~IRHooks() = default;
};

class ClassLookupHook {
 public:
  virtual IRType* classByNumber(int32_t n);

 protected:
  ~ClassLookupHook() = default;
};

class ClassTest {
 public:
  virtual bool test(const IREntity* item);

 protected:
  ~ClassTest() = default;
};

class NumberFactory {
 public:
  virtual NumValue* namedNumber(const Name& name);
  virtual NumValue* newValue(const IRType* type);

 protected:
  ~NumberFactory() = default;
};

struct StdTypes {
  JPrimitiveType* prim[kPrimitiveCount] = {};
  JObjectTypeB* nullType = nullptr;
  JPointerType* voidPointer = nullptr;
};

struct pcK {
  static void init();

  // Object table.
  static void resetObjectTable(int32_t capacity);
  static void dropObjectTable();
  static int32_t objectCount();
  static int32_t objectTableLength();
  static void setObjectCount(int32_t n);
  static IRObject* objectAt(int32_t n);
  static void setObjectAt(int32_t n, IRObject* object);
  static void growObjectTable(int32_t length);
  static int32_t currentNumber();
  static void setCurrentNumber(int32_t n);

  // Epochs.
  static int32_t epoch();
  static void newEpoch();
  static void clearExts();
  static void registerExt(IREntity* entity);
  static int32_t registryCount();
  static int32_t registryCapacity();

  // Hooks.
  static void setHooks(IRHooks* hooks);
  static IRHooks* hooks();
  static void setNameHooks(ClassLookupHook* hook);
  // The first of the well-known-names tests is the one used.
  static void setKnownNamesHook(ClassTest* test);
  static void setKnownNamesHook(ClassTest* first, ClassTest* second, ClassTest* third);
  static void setNumberFactory(NumberFactory* factory);
  static NumberFactory* numberFactory();
  static void setFrontEndPass(FrontEndHooks* pass);
  static FrontEndHooks* frontEndPass();
  static void setMiddlePass(CompilerPass* pass);
  static CompilerPass* middlePass();

  static IRType* classByNumber(int32_t n);
  static Name classNameByNumber(int32_t n);
  static bool callKnownNamesHook(const IREntity* item);
  static bool isFinalizeMethod(IRObject* object);

  // Objects.
  static void initObject(IRObject& object, int8_t mode, int32_t ownerNumber);
  static void initNode(IRNode& node, int8_t mode);

  // Type factory.
  static JPrimitiveType* newPrimitiveType(int8_t primIndex);
  static JPointerType* newPointerType(IRType* base, int32_t number);
  static JFixedArrayType* newFixedArrayType(IRType* base, int32_t number);
  static JFixedArrayTypeB* newFixedArrayOfStd(int32_t length);
  static JArrayType* newArrayOfType(JType* element, int32_t dims, IRType* base);
  static JArrayType* makeArrayType(JType* element, int32_t dims);
  static JProcType* newProcType(IRObject* object);
  static JModuleType* newModuleType(int32_t number);
  static JClassRefType* newClassRefType(int32_t classNumber);
  static void initStdTypes();
  // Forgets the request's standard types (they die with the request arena).
  static void dropStdTypes();
  static const StdTypes& stdTypes();
  static JPrimitiveType* voidType() { return stdTypes().prim[prim_void]; }
  static JPrimitiveType* byteType() { return stdTypes().prim[prim_byte]; }
  static JPrimitiveType* booleanType() { return stdTypes().prim[prim_boolean]; }
  static JPrimitiveType* charType() { return stdTypes().prim[prim_char]; }
  static JPrimitiveType* shortType() { return stdTypes().prim[prim_short]; }
  static JPrimitiveType* intType() { return stdTypes().prim[prim_int]; }
  static JPrimitiveType* longType() { return stdTypes().prim[prim_long]; }
  static JPrimitiveType* floatType() { return stdTypes().prim[prim_float]; }
  static JPrimitiveType* doubleType() { return stdTypes().prim[prim_double]; }

  // Calling-convention codes and invoke kinds as the runtime interface asks for them.
  static int8_t constZero() { return cc_C; }
  static int8_t constOne() { return cc_STDCALL; }
  static int8_t constTwo() { return cc_VMCALL; }
  static int8_t constThree() { return cc_UNMANAGED; }
  static int8_t constFour() { return cc_MANAGED; }
  static int8_t constFive() { return cc_RTCALL; }
  static int8_t constZeroB() { return ik_NONE; }
  static int8_t constOneB() { return ik_INVOKE; }
  static int8_t constTwoB() { return ik_INVOKE_EXACT; }
  static int8_t constThreeB() { return ik_INVOKE_BASIC; }
  static int8_t constFourB() { return ik_LINK_TO_VIRTUAL; }
  static int8_t constFiveB() { return ik_LINK_TO_STATIC; }
  static int8_t constSixB() { return ik_LINK_TO_SPECIAL; }
  static int8_t constSevenB() { return ik_LINK_TO_INTERFACE; }
};

}  // namespace qjit::fe
