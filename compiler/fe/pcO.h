// The Java object model of the front end (module pcO): the class table and
// class lookup, object creation, member filing, access checks and the
// selection of the method a class runs (virtual, interface and invokespecial
// selection).
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/fe/ClassDropListener.h"
#include "compiler/fe/ClassResolver.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcOTable.h"

namespace qjit::fe {

// An IRObject kind whose bit word first makes part 2 of its owner class.
class ClassPartObject final : public IRObject {
 public:
  const char* recordKind() const override { return "ClassPartObject"; }
  uint32_t bits() override;
};

// Result of method selection: kind 0 found, 1 no concrete implementation, 2
// implementation not public, 3 conflicting defaults, 4 special or stub class.
struct OverrideResult {
  int8_t kind = 0;
  JMethod* method = nullptr;
};

// pcO's own services, over the class records; those the records take
// (class table, object creation, member filing, hooks) are pcOTable's.
struct pcO : pcOTable {
  // Once per process. Its last step is the start of the well-known names
  // registry when one is installed (`setRegistryStart`).
  static void init();
  // The start of the well-known names registry (`known::KnownNames::init`,
  // which installs the IR kernel's class tests): it lives above the object
  // model, so the compiler's entry installs it before the first request, and
  // tests in their fixtures. None: the object model starts alone.
  static void setRegistryStart(void (*start)()) noexcept;
  // Makes sure the module's static state exists (nothing else).
  static void ensureModule() {}
  static void emptyProc() {}
  static bool alwaysFalse() { return false; }
  static bool isModelFlagSet();
  // The well-known names' class-drop listener of the request (a later call
  // replaces it).
  static void setKnownNamesObj(ClassDropListener* listener);
  static ClassDropListener* knownNamesObj();
  // To be called before the model drops the method objects of class-table
  // number n: the listener forgets the methods of that class.
  static void methodsDropped(int32_t n);
  static void setNumerateHook(void* hook);
  static void* numerateHook();
  // The front end's interface-view switch, read by the extra checks: with it
  // on, fields of interface types keep their class-number form. The
  // class-file front end turns it on when it reads its options.
  static void setFrontEndFlag(bool on);
  static bool frontEndFlag();
  // The back end's runtime-procedure class, whose members keep plain names.
  static void setRuntimeProcClass(JClass* cls);
  static JClass* runtimeProcClass();
  static JClass* makeSpecialClass(const Name& text);
  static void resetClassesForRequest(JClass* cls);
  static void dropMemberAttrs(JClass* cls);
  static int32_t refGroupOf(uint32_t kind) {
    return (kind & 1u) != 0 ? 0 : ((kind & 2u) != 0 ? 1 : 2);
  }
  static ClassSlot* newClassSlot(JClass* cls, int32_t number);
  static bool isClassObj(const IRObject* object);
  static void resetTables();
  static void reset();
  static JClass* makeClassRecord(IRSimpleName* name);
  static JClass* makeBareClassRecord(IRSimpleName* name);
  static JClass* newClass(IRSimpleName* name, uint32_t flags2, uint32_t access, uint32_t state);
  static JPointerType* pointerTypeOf(int32_t n);
  static JClass* findClass(IRSimpleName* name);
  static JClass* findClassByText(const Name& text);
  static JClass* classByName(const Name& text);
  static void ensurePartsLoaded(JClass* cls, uint32_t mask);
  static void ensureLoaded(JClass* cls, int part) { ensurePartsLoaded(cls, 1u << part); }
  static void ensureLoadedB(JClass* cls, int part) { ensurePartsLoaded(cls, 1u << part); }
  static IRObject* newObject(int8_t mode, int32_t owner);
  static ClassPartObject* newMemberObject(int8_t mode, int32_t owner);
  static ClassPartObject* newTypeObject(int32_t owner);
  static void addMemberToClass(JClass* cls, IRObject* member);

  // Request set-up, options and output names.
  static void prepareCompilation(ObjectEnvironment* environment = nullptr);
  static void nameStdType(JPrimitiveType* type, std::string_view text);
  static void readOptions();
  static bool jitMode();
  static bool harmonyRt();
  static Name outputFileName();
  static void setOutputPrefix(const Name& prefix);
  static Name objectFileNameOf(JClass* cls);
  // The request's output directory; none when code goes to memory.
  static Name outputPrefix();

  // Reference types and type-form classes.
  static IRType* refTarget(IRType* type);
  static JClass* refClass(IRType* type);
  static int32_t arrayDims(IRType* type);
  static IRType* arrayElementOf(IRType* type);
  static JClass* arrayElementClass(IRType* type);
  static IRType* refTargetNormalized(IRType* type);
  static bool isInterfaceType(IRType* type);
  static IRType* stdTypeFor(IRType* type);
  static IRType* typeView(IRType* type, int32_t mode);
  static JArrayType* arrayTypeOf(IRType* element, int32_t dims);
  static IRType* codeType(IRType* type, char code);
  // Declares the class of a built-in type-descriptor form (the driver's hook).
  class FormClassHook {
   public:
    virtual void declare(const Name& className) = 0;

   protected:
    ~FormClassHook() = default;
  };
  static void initFormNames(FormClassHook& hook);
  static void resetFormClassTable();
  static JClass* classForForm(IRType* type);
  static int32_t formByName(const Name& name);

  // Method signatures and parameter objects.
  static int32_t methodParamCount(const JMethod* m) { return m->declaredParamCount(); }
  static JType* methodParamType(const JMethod* m, int32_t i) { return m->declaredParamType(i); }
  static void setMethodParamType(JMethod* m, int32_t i, JType* type);
  static void setMethodSignature(JMethod* m, const Name& name, const Name& descriptor,
                                 int32_t mode);
  static void copySignature(JMethod* target, JMethod* source);
  static void copySignatureAs(JMethod* source, JMethod* target, int32_t viewMode);
  static void retypeFromCodes(JMethod* m, const Name& codes);
  static void makeParamObjects(JMethod* m);
  static void setParamObjectTypes(JMethod* m);
  static void visitMethodTypes(JMethod* m, JMethod::TypeVisitor& visitor);
  static int32_t touchParamTypes(JMethod* m);
  static JSyntheticMethod* makeStaticCounterpart(JMethod* m);
  static bool isEmptyMethod(JMethod* m);
  static int32_t isDeclaredMethod(JMethod* m);
  static JMethod* takeFirstFlaggedMethod(JClass* cls);
  static void markAllMethodsReplaceable(JClass* cls);
  static Name gcAwareName(const Name& mangled);

  // Access and selection.
  static bool isAccessible(JMember* m, JClass* qualifying, int32_t flag, JClass* from);
  static bool isAccessibleUnqualified(JMember* m, JClass* from) {
    return isAccessible(m, nullptr, 0, from);
  }
  static bool isAccessibleDefault(JMember* m, JClass* qualifying, JClass* from) {
    return isAccessible(m, qualifying, 1, from);
  }
  // Whether method f overrides method m (same name and descriptor assumed),
  // with the transitive clause: f may override m through a method between them.
  static bool overrides(JMethod* f, JMethod* m);
  static void findOverride(JClass* cls, JMethod* m, OverrideResult& r);
  static void findOverriding(JMethod* m, JClass* cls, OverrideResult& r);
  static void findInterfaceImpl(JMethod* m, JClass* cls, OverrideResult& r);
  static void collectInterfaceMethods(JMethod* m, JClass* c, std::vector<JMethod*>& set);
  static void takeMethod(JMethod* m, OverrideResult& r);
  // Binds "a.b.C" / name / descriptor from a class; a class that cannot be
  // found aborts with message 981 (context, class name) unless silent.
  static MethodAttr* bindMethodRef(JClass* context, const Name& dottedClass, const Name& name,
                                   const Name& descriptor, bool silent, const Name& contextName);
};

}  // namespace qjit::fe
