// The bytecode front end's class declaration and class objects (module
// jbcFront): it turns a class file that the class-file reader left in a
// ClassFileRecord into the object model's JClass, declares its supertypes and
// the classes it names, reads its attributes and makes its fields and
// methods. A class whose file cannot be read, or whose supertypes cannot be
// used, is still declared: it becomes an error class whose use throws a
// standard exception with a message.
//
// It also offers small services on parsed classes: the text of a pool entry,
// the lookup of a named attribute and the access flags that the
// InnerClasses attribute gives a class.
//
// Everything runs on the one compiler thread of a request; the module's
// position state (source name, line) is saved and restored around every
// nested declaration.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/AnnotationPayload.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/ParsedAttribute.h"

namespace qjit::fe_jbc {

// The front end's source of positions, made once by jbcFront.init: the
// object model stamps each node it makes with the current environment's
// position, and the front end's pass makes this one current. The position
// is the front end's current source name and line; without a line, the
// current unit's class as "<name>.java" with no line, or, without a current
// class, the compiler environment's position.
class FrontEndEnvironment final : public fe::ObjectEnvironment {
 public:
  u::SourcePos position() override;
};

struct jbcFront {
  // Masks of maskAccessFlags by kind.
  static constexpr int32_t kFieldMask = 0x50DF;
  static constexpr int32_t kMethodMask = 0x1DFF;
  static constexpr int32_t kInnerClassMask = 0x761F;
  static constexpr int32_t kClassMask = 0x7631;
  // Deepest nesting of makeClassObjects (a supertype made while its subclass
  // is being made); deeper chains, or chains that would leave less than
  // 1 MiB of the thread's stack, end the compilation with an internal error
  // instead of exhausting the stack.
  static constexpr int32_t kMaxNesting = 4000;

  // Once per process; later calls return at once.
  static void init();
  // Per request, when the option store is built: resets the line.
  static void declareOptions();
  // Reads the front end's options (InitConst, adjust_locals, Decomp,
  // noexternalfields, noreplacements).
  static void readOptions();

  // AND with the mask of the kind: 0 field, 1 method, 2 inner class, 3 class
  // (which also asserts that no bit outside the mask was set). Any other
  // kind is the case trap.
  static int32_t maskAccessFlags(int32_t kind, int32_t flags);

  // The text of pool entry `index`; an index outside the pool is the index
  // error.
  static fe::Name cpText(const u::ClassFileRecord& record, int32_t index);
  // The first of the first min(count, size) attributes whose name is `name`
  // is copied into `result`; false (result untouched) when none matches.
  static bool findAttribute(const u::ClassFileRecord& record,
                            const std::vector<u::ParsedAttribute*>* attributes, int32_t count,
                            const fe::Name& name, u::ParsedAttribute& result);
  // The access flags that the InnerClasses attribute gives `className`, or
  // the record's accessFlags.
  static int32_t innerClassFlags(const u::ClassFileRecord& record, const fe::Name& className);
  // Sets sourceName from the SourceFile attribute or the class name.
  static void setSourceName(const u::ClassFileRecord& record, const fe::Name& className);

  // Declares a class (a loader name) with its flags; with hasClassFile the
  // reader's current record names its source.
  static fe::JClass* declareClass(fe::IRSimpleName* name, int32_t innerFlags, int32_t classFlags,
                                  bool hasClassFile);
  // A class whose file could not be read: ClassFormatError with its name,
  // or (failed) VerifyError with the reader's last error.
  static fe::JClass* declareClassStub(fe::IRSimpleName* name, bool failed);

  // Makes the objects of a class declared from its class file: supertypes,
  // referenced classes, class attributes, fields, methods and strings.
  static void makeClassObjects(fe::JClass* cls, const u::ClassFileRecord& record,
                               fe::ClassResolver& resolver, int32_t level);
  static fe::JClass* declareSupers(const u::ClassFileRecord& record, fe::JClass* cls,
                                   fe::ClassResolver& resolver, const fe::Name& ownName);
  static void declareClassRef(fe::JClass* cls, const fe::Name& name);
  static bool checkSuperCycle(fe::JClass* cls, fe::JClass* candidate);
  static bool checkInterfaceCycle(fe::JClass* cls, fe::JClass* candidate);

  // Members.
  static void declareField(fe::JClass* cls, const u::ClassFileRecord& record,
                           fe::ClassResolver& resolver, const u::FieldInfoRecord& field,
                           int32_t level);
  static void declareMethod(fe::JClass* cls, const u::ClassFileRecord& record,
                            fe::ClassResolver& resolver, int32_t index, int32_t level);
  static bool isEmptyFinalizer(const u::ClassFileRecord& record, const u::MethodInfoRecord& m);
  static void declareExceptions(const u::ClassFileRecord& record, fe::JClass* cls,
                                fe::ClassResolver& resolver, int32_t index, fe::JMethod* method);
  static void markDeprecated(const u::ClassFileRecord& record, fe::JMember* member,
                             const std::vector<u::ParsedAttribute*>* attributes, int32_t count);
  // The attribute reader of one member, or of the class itself (member
  // none): Signature, annotations, type annotations, EnclosingMethod
  // (class), parameter annotations, AnnotationDefault and MethodParameters
  // (method).
  static void declareMemberAttributes(const u::ClassFileRecord& record, fe::ClassResolver& resolver,
                                      const std::vector<u::ParsedAttribute*>* attributes,
                                      int32_t count, fe::JMember* member, fe::JClass* cls);
  // The ConstantValue of a static field: its value node and access bit 10.
  // Integer constants are narrowed to the field's byte, short, char or
  // boolean type.
  static void setConstantValue(const u::ClassFileRecord& record, fe::JVarMember* field,
                               const fe::Name& descriptor, int32_t index);
  // The dialect's annotations of one list on a class (member none) or a
  // member; only in trusted classes, and but for the Flat marker only while
  // disable_qx is off.
  static void applyAnnotations(const u::AnnotationList* list, fe::JClass* cls, fe::JMember* member);
  static void applyClassAnnotation(const u::ParsedAnnotation& a, fe::JClass* cls);
  static void applyFieldAnnotation(const u::ParsedAnnotation& a, fe::JStaticField* field);
  static void applyExternal(const u::ParsedAnnotation& a, fe::JMember* member);
  static void applyExport(const u::ParsedAnnotation& a, fe::JMember* member);
  // The value of the first pair of that name, or none.
  static u::ElementValue* findElement(const u::ParsedAnnotation& a, const fe::Name& name);
  static void collectStringConstants(fe::JClass* cls, const u::ClassFileRecord& record);

  // The SourceFile value that one identifier obfuscator writes into the
  // classes it processes; setSourceName ignores it. Process-wide.
  static void setWatermarkText(std::string_view text);

  // The one FrontEndEnvironment (made by init).
  static FrontEndEnvironment* environment();

  // Position state.
  static fe::Name sourceName();
  static int32_t currentLine();
  static void setCurrentLine(int32_t line);
  // Options read by readOptions.
  static bool noExternalFields();
  static bool noReplacements();

  // Forgets the request's names (request end).
  static void resetRequest() noexcept;
};

}  // namespace qjit::fe_jbc
