// Every error that defining a class from class-file bytes can raise, with its
// text in one place. Each builder makes the exception pending on the thread
// and throws ClassFormatMessages::Abort, which the parser catches at its
// construction (Java exceptions never travel as C++ exceptions past it).
//
// "name" in a text is the parser's current class name: the requested name
// until this_class is read, the parsed one afterwards, "<Unknown>" when there
// is none.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"

namespace qkrn::thread {
// Declared only by name because the builders take it by pointer, which spares includers the full
// thread header.
struct ExecEnv;
}

namespace qkrn::classload::classfile {

// Used only by reference here, so a forward declaration is enough. Code that goes on to call
// parser methods, as ConstantPool.cpp does, has to include ClassFileParser.h itself.
class ClassFileParser;

// Holds no state; the builders are static and get what they need from the parser or the ExecEnv
// passed in. Callers rely on [[noreturn]] and write no break or return after a call, so a builder
// that came back would be undefined behaviour. Code that raises some other Java exception can join
// the same protocol by making it pending and then throwing Abort, as the out-of-memory path in
// ConstantPool.cpp does.
struct ClassFormatMessages {
  // Thrown after the exception has been made pending.
  struct Abort {};

  // Raises className with the message and throws Abort.
  [[noreturn]] static void fail(thread::ExecEnv* ee, const char* className, const char* message);

  // The parser's name for messages.
  static ByteText classNameOrUnknown(const ClassFileParser& p) noexcept;

  [[noreturn]] static void implementingClass(const ClassFileParser& p);
  // Takes the ExecEnv and both names instead of a parser, so neither name depends on what the
  // parser currently holds as its class name.
  [[noreturn]] static void wrongName(thread::ExecEnv* ee, ByteText requested, ByteText parsed);
  [[noreturn]] static void illegalUtf8(const ClassFileParser& p);
  // The magic is passed unsigned because the standard value 0xCAFEBABE has its top bit set and
  // would turn negative as an int32_t.
  [[noreturn]] static void incompatibleMagic(const ClassFileParser& p, uint32_t magic);
  [[noreturn]] static void unsupportedVersion(const ClassFileParser& p, int32_t major,
                                              int32_t minor);
  // className is the offending name itself, which need not be the class being defined:
  // ConstantPool passes the text of whichever Class entry failed the name check.
  [[noreturn]] static void illegalClassName(const ClassFileParser& p, ByteText className);
  [[noreturn]] static void illegalMethodModifiers(const ClassFileParser& p, ByteText member,
                                                  uint32_t flags);
  // ConstantPool raises this from version 51 on when a Fieldref's descriptor starts with '('. A
  // wrong descriptor of another shape goes through DescriptorChecks instead.
  [[noreturn]] static void illegalFieldSignature(const ClassFileParser& p, ByteText member,
                                                 ByteText descriptor);
  // superName is a plain C string and so must end in NUL, whereas a ByteText carries its own
  // length and can point straight into the class-file bytes.
  [[noreturn]] static void interfaceAsSuperclass(const ClassFileParser& p, const char* superName);
  // One builder serves both member kinds: pass true for a field and false for a method.
  [[noreturn]] static void duplicateMember(const ClassFileParser& p, bool field);
  [[noreturn]] static void badConstantType(const ClassFileParser& p, const char* item,
                                           uint32_t index);
  // The index is that of the entry found to have the wrong tag, not of the entry that refers to
  // it. If a String at 4 names entry 9 and 9 is no Utf8, ConstantPool::checkTag passes 9.
  [[noreturn]] static void invalidConstantPoolIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void cannotInheritFromFinal(const ClassFileParser& p);
  [[noreturn]] static void badClassName(const ClassFileParser& p);
  // ConstantPool passes 0 here, since the count includes the unused slot 0 and even an empty pool
  // has to state 1.
  [[noreturn]] static void illegalConstantPoolSize(const ClassFileParser& p, int32_t count);
  [[noreturn]] static void illegalFieldName(const ClassFileParser& p, ByteText member);
  // The mirror of illegalFieldSignature: from version 51 on, ConstantPool raises it when a method
  // or invokedynamic reference has a descriptor that does not start with '('.
  [[noreturn]] static void illegalMethodSignature(const ClassFileParser& p, ByteText member,
                                                  ByteText descriptor);
  [[noreturn]] static void superclassNotAccessible(const ClassFileParser& p, const char* superName);
  [[noreturn]] static void invalidThisClassIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void truncatedClassFile(const ClassFileParser& p);
  [[noreturn]] static void badSuperclassName(const ClassFileParser& p);
  // Raised for a Long or Double whose second slot would fall outside the pool; the index is that
  // of the Long or Double. With a count of 5, a Long at 4 is reported as 4.
  [[noreturn]] static void invalidConstantPoolEntry(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void illegalMethodName(const ClassFileParser& p, ByteText member);
  [[noreturn]] static void superinterfaceNotAccessible(const ClassFileParser& p,
                                                       const char* interfaceName);
  [[noreturn]] static void invalidSuperclassIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void badInterfaceName(const ClassFileParser& p);
  [[noreturn]] static void duplicateInterface(const ClassFileParser& p, ByteText interfaceName);
  // Ends the default case of the pool's tag switch. Nothing after an unknown tag could be read,
  // because the length of its entry is not known.
  [[noreturn]] static void unknownConstantTag(const ClassFileParser& p, int32_t tag);
  // For attributes whose name the caller has as a C string. multipleAttributesOf takes the name as
  // ByteText and also says where the attribute sits.
  [[noreturn]] static void multipleAttributes(const ClassFileParser& p, const char* attribute);
  [[noreturn]] static void badInterfaceIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void tooManyDimensions(const ClassFileParser& p);
  // Raised for MethodHandle, MethodType and InvokeDynamic entries when the major version is below
  // 51. It comes from reading the pool, so it applies even with format checks off.
  [[noreturn]] static void tagNotSupportedByVersion(const ClassFileParser& p, int32_t tag);
  [[noreturn]] static void missingAttribute(const ClassFileParser& p, const char* attribute);
  [[noreturn]] static void invalidFieldIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void dotInDescriptor(const ClassFileParser& p);
  // The index is the MethodHandle's own pool index, not the kind that was read. ConstantPool
  // raises it for kinds outside 1 to 9, and only with format checks on.
  [[noreturn]] static void badMethodHandleKind(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void wrongAttribute(const ClassFileParser& p, const char* attribute);
  [[noreturn]] static void invalidIndexInField(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void tooManyArguments(const ClassFileParser& p);
  [[noreturn]] static void illegalClassModifiers(const ClassFileParser& p, uint32_t flags);
  [[noreturn]] static void invalidFieldAttributeIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void duplicateConstantValue(const ClassFileParser& p);
  // Unlike illegalMethodModifiers, this gets no member name, only the flags.
  [[noreturn]] static void illegalFieldModifiers(const ClassFileParser& p, uint32_t flags);
  [[noreturn]] static void badInitialValueIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void inconsistentConstantValueType(const ClassFileParser& p);
  [[noreturn]] static void invalidConstantValueLength(const ClassFileParser& p, uint32_t length);
  [[noreturn]] static void unableToSetInitialValue(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void badStringInitialValue(const ClassFileParser& p);
  // Separate from invalidConstantPoolIndex, which is the one the pool's own reference checks
  // raise; keep the two apart when adding a call.
  [[noreturn]] static void illegalConstantPoolIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void codeInNativeOrAbstract(const ClassFileParser& p);
  [[noreturn]] static void illegalMethodSignatureIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void exceptionsWrongLength(const ClassFileParser& p);
  [[noreturn]] static void invalidMethodAttributeIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void absentCode(const ClassFileParser& p);
  [[noreturn]] static void badExceptionName(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void outerAndInner(const ClassFileParser& p);
  [[noreturn]] static void badAttributeNameIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void extraBytes(const ClassFileParser& p);
  [[noreturn]] static void invalidSourceFile(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void interfaceSuperclass(const ClassFileParser& p);
  // The index is that of the Utf8 entry holding the method name, not of the handle. ConstantPool
  // raises it for a kind 8 handle whose target is not named "<init>".
  [[noreturn]] static void badConstructorName(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void shortBootstrapMethods(const ClassFileParser& p);
  // Also takes the index of the name's Utf8 entry. ConstantPool uses it for a Methodref whose name
  // starts with '<' but is not "<init>", and for method handles that name a special method their
  // kind does not allow.
  [[noreturn]] static void badMethodName(const ClassFileParser& p, uint32_t index);
  // ---- Attribute contents (format checks on) ----
  // Where an attribute sits; some texts name it.
  enum class Owner { Class, Field, Method };

  [[noreturn]] static void argumentsExceedLocals(const ClassFileParser& p);
  // The length is the whole four-byte field of the class file, so a value above 65535 can be
  // reported as it was read.
  [[noreturn]] static void invalidCodeLength(const ClassFileParser& p, uint32_t length);
  [[noreturn]] static void illegalExceptionRange(const ClassFileParser& p);
  [[noreturn]] static void illegalExceptionHandler(const ClassFileParser& p);
  [[noreturn]] static void badCatchType(const ClassFileParser& p);
  [[noreturn]] static void invalidCodeAttributeIndex(const ClassFileParser& p, uint32_t index);
  [[noreturn]] static void codeWrongLength(const ClassFileParser& p);
  [[noreturn]] static void lineNumbersWrongLength(const ClassFileParser& p);
  [[noreturn]] static void invalidLineNumberPc(const ClassFileParser& p);
  // table: "LocalVariableTable" or "LocalVariableTypeTable".
  [[noreturn]] static void localVariablesWrongLength(const ClassFileParser& p, const char* table);
  // "Invalid " + item ("start_pc", "length" or "index") + " " + value +
  // " in " + table.
  [[noreturn]] static void invalidLocalVariable(const ClassFileParser& p, const char* item,
                                                uint32_t value, const char* table);
  // item: "Name" or "Signature".
  [[noreturn]] static void badLocalVariableIndex(const ClassFileParser& p, const char* item,
                                                 uint32_t index, const char* table);
  // The variable's name is ByteText because it comes from the class file, while the table names
  // above are fixed strings.
  [[noreturn]] static void duplicateLocalVariable(const ClassFileParser& p, ByteText variable);
  [[noreturn]] static void signatureLength(const ClassFileParser& p, Owner owner, uint32_t length);
  [[noreturn]] static void invalidSignatureIndex(const ClassFileParser& p, Owner owner,
                                                 uint32_t index);
  [[noreturn]] static void deprecatedLength(const ClassFileParser& p, Owner owner, uint32_t length);
  // "Multiple <attribute> attributes", with " for field" or " for method"
  // after members' attributes.
  [[noreturn]] static void multipleAttributesOf(const ClassFileParser& p, Owner owner,
                                                ByteText attribute);
  [[noreturn]] static void methodParametersLength(const ClassFileParser& p, uint32_t length);
  [[noreturn]] static void enclosingMethodLength(const ClassFileParser& p, uint32_t length);
  // No index is handed over here or to badEnclosingMethodIndex, unlike badInterfaceIndex and its
  // like.
  [[noreturn]] static void badEnclosingClassIndex(const ClassFileParser& p);
  [[noreturn]] static void badEnclosingMethodIndex(const ClassFileParser& p);
  [[noreturn]] static void duplicateInnerClass(const ClassFileParser& p);
  [[noreturn]] static void interfaceConstructor(const ClassFileParser& p);
};

}  // namespace qkrn::classload::classfile
