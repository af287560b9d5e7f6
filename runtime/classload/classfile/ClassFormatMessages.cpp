/*
 * Turns each kind of class-file failure into a Java exception whose message names the class, then
 * leaves the parse by a C++ throw. A builder puts its message together in a Text on its own stack
 * and ends in fail(), directly or through inClassFile() and formatError(), so none of the builders
 * returns to its caller. Besides ClassFormatError, a few builders raise linkage errors such as
 * NoClassDefFoundError, IllegalAccessError or VerifyError. The class name comes from the parser at
 * the moment of failure, and the parser is only read.
 */
#include "runtime/classload/classfile/ClassFormatMessages.h"

#include <cstdio>

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/excepts/FormattedExceptions.h"

namespace qkrn::classload::classfile {

namespace {

// The errors that inClassFile() and formatError() raise all have this class. Builders that need
// another class call fail() themselves with its dotted name.
constexpr const char* kClassFormatError = "java.lang.ClassFormatError";

// A message in the order of its pieces; texts longer than the buffer are cut.
class Text {
 public:
  // Every append goes through put(), so the limit of the buffer is kept in one place. Returning
  // the Text lets a builder chain its pieces in message order.
  Text& operator<<(const char* s) {
    while (*s != 0) put(*s++);
    return *this;
  }
  // A ByteText carries its length and is copied by count, so it needs no terminator. Names keep
  // their internal form here, a/B staying a/B; binary() is the variant that writes dots.
  Text& operator<<(ByteText t) {
    for (uint32_t i = 0; i < t.length; ++i) put(static_cast<char>(t.data[i]));
    return *this;
  }
  // The largest 64-bit value has 20 decimal digits, which with the terminator fits the 24 bytes.
  // Callers widen 32-bit values with uint64_t{...}, which the compiler accepts only because no
  // value can be lost.
  Text& operator<<(uint64_t v) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(v));
    return *this << static_cast<const char*>(digits);
  }
  // Lower-case digits without padding or prefix: flags of 0x0006 give "6", so the callers write
  // the "0x" themselves. A 32-bit value needs at most eight digits and the terminator.
  Text& hex(uint32_t v) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", v);
    return *this << static_cast<const char*>(digits);
  }
  // The binary name: '/' written as '.'.
  Text& binary(ByteText t) {
    // Only the copy in the buffer changes; the bytes behind t are views of the class file or of
    // the caller's text and must stay as they are.
    for (uint32_t i = 0; i < t.length; ++i)
      put(t.data[i] == '/' ? '.' : static_cast<char>(t.data[i]));
    return *this;
  }
  // Writes the terminator at n_ without counting it, so a later append would simply overwrite it.
  // The buffer starts out uninitialised, which makes this call the only valid way to read it. The
  // pointer lives as long as the Text does.
  const char* c_str() {
    buffer_[n_] = 0;
    return buffer_;
  }

 private:
  // One byte is kept back for the terminator: at n_ = 2046 a character is still stored and n_
  // becomes 2047, after which further ones are dropped and c_str() writes index 2047. A name in a
  // class file can have up to 65535 bytes, so the limit can be reached; a message cut this way
  // also loses whatever was to follow the name.
  void put(char c) {
    if (n_ + 1 < sizeof buffer_) buffer_[n_++] = c;
  }
  char buffer_[2048];
  size_t n_ = 0;
};

// For messages that already name the class, or place it somewhere other than at the end. The
// noreturn promise holds because fail() always ends in a throw.
[[noreturn]] void formatError(const ClassFileParser& p, Text& t) {
  ClassFormatMessages::fail(p.ee(), kClassFormatError, t.c_str());
}

// text + " in class file " + name.
[[noreturn]] void inClassFile(const ClassFileParser& p, Text& t) {
  // The message so far must not name the class yet, or the name would appear twice. For a class
  // a/B, "Bad class name" becomes "Bad class name in class file a/B".
  t << " in class file " << ClassFormatMessages::classNameOrUnknown(p);
  formatError(p, t);
}

}  // namespace

// The one exit of all builders. The message must stay valid until raise() has been called, which
// holds for a Text in the builder's frame, since unwinding starts only at the throw below.
void ClassFormatMessages::fail(thread::ExecEnv* ee, const char* className, const char* message) {
  // The message passes as an argument of "%s" and not as the format itself, because it can contain
  // names taken from the class file, and a '%' in one of them would otherwise be read as a
  // conversion.
  excepts::FormattedExceptions::raise(ee, className, "%s", message);
  // The Java exception is raised first, as Abort carries no details of the failure. The throw must
  // be caught before it reaches a noexcept function's boundary, such as that of
  // ClassFileParser::create, where it would end the process.
  throw Abort{};
}

// Before the file's own name has been parsed, the parser answers the requested name, so an early
// failure is reported under the name that was asked for. The placeholder appears only when there
// is neither.
ByteText ClassFormatMessages::classNameOrUnknown(const ClassFileParser& p) noexcept {
  return p.hasName() ? p.name() : ByteText::of("<Unknown>");
}

void ClassFormatMessages::implementingClass(const ClassFileParser& p) {
  fail(p.ee(), "java.lang.IncompatibleClassChangeError", "Implementing class");
}

// Takes the two names and the environment instead of a parser, since the message needs both the
// requested and the parsed name. Both stay in internal form: "a/B (wrong name: a/C)".
void ClassFormatMessages::wrongName(thread::ExecEnv* ee, ByteText requested, ByteText parsed) {
  Text t;
  t << requested << " (wrong name: " << parsed << ")";
  fail(ee, "java.lang.NoClassDefFoundError", t.c_str());
}

// ClassFileReader::readUtf8 calls this before it moves its position and has no return after the
// call, so it relies on control not coming back.
void ClassFormatMessages::illegalUtf8(const ClassFileParser& p) {
  Text t;
  t << "Illegal UTF8 string in constant pool";
  inClassFile(p, t);
}

void ClassFormatMessages::incompatibleMagic(const ClassFileParser& p, uint32_t magic) {
  Text t;
  // The magic value is printed in decimal, unlike modifier flags, which are printed in
  // hexadecimal.
  t << "Incompatible magic value " << uint64_t{magic};
  inClassFile(p, t);
}

void ClassFormatMessages::unsupportedVersion(const ClassFileParser& p, int32_t major,
                                             int32_t minor) {
  Text t;
  // A class without a name gets no prefix at all here, not "<Unknown>". With the name a/B and
  // version 70.0 the text is "a/B : Unsupported major.minor version 70.0".
  if (p.hasName()) t << p.name() << " : ";
  // The signed values need a cast, since braces would reject the conversion from int32_t to
  // uint64_t as narrowing.
  t << "Unsupported major.minor version " << static_cast<uint64_t>(major) << "."
    << static_cast<uint64_t>(minor);
  fail(p.ee(), "java.lang.UnsupportedClassVersionError", t.c_str());
}

void ClassFormatMessages::illegalClassName(const ClassFileParser& p, ByteText className) {
  Text t;
  t << "Illegal class name \"" << className << "\"";
  inClassFile(p, t);
}

void ClassFormatMessages::illegalMethodModifiers(const ClassFileParser& p, ByteText member,
                                                 uint32_t flags) {
  Text t;
  // The class stands in the middle of this message, so the builder ends in formatError() and not
  // in inClassFile(). Flags of 0x0006 end the text with "0x6".
  t << "Method " << member << " in class " << classNameOrUnknown(p) << " has illegal modifiers: 0x";
  t.hex(flags);
  formatError(p, t);
}

void ClassFormatMessages::illegalFieldSignature(const ClassFileParser& p, ByteText member,
                                                ByteText descriptor) {
  Text t;
  t << "Field \"" << member << "\" in class " << classNameOrUnknown(p)
    << " has illegal signature \"" << descriptor << "\"";
  formatError(p, t);
}

void ClassFormatMessages::interfaceAsSuperclass(const ClassFileParser& p, const char* superName) {
  Text t;
  t << "class ";
  // Only the class's own name is converted to dots. superName is appended as it comes, so the
  // caller has to pass it in the form the message should show.
  t.binary(classNameOrUnknown(p)) << " has interface " << superName << " as super class";
  fail(p.ee(), "java.lang.IncompatibleClassChangeError", t.c_str());
}

void ClassFormatMessages::duplicateMember(const ClassFileParser& p, bool field) {
  Text t;
  // The inner parentheses are required, as << binds tighter than the conditional operator.
  t << "Duplicate " << (field ? "field" : "method") << " name&signature";
  inClassFile(p, t);
}

void ClassFormatMessages::badConstantType(const ClassFileParser& p, const char* item,
                                          uint32_t index) {
  Text t;
  // item is the start of the sentence, so the caller supplies its wording and capital letter; the
  // index follows after one space.
  t << item << " " << uint64_t{index} << " has bad constant type";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidConstantPoolIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::cannotInheritFromFinal(const ClassFileParser& p) {
  fail(p.ee(), "java.lang.VerifyError", "Cannot inherit from final class");
}

void ClassFormatMessages::badClassName(const ClassFileParser& p) {
  Text t;
  t << "Bad class name";
  inClassFile(p, t);
}

void ClassFormatMessages::illegalConstantPoolSize(const ClassFileParser& p, int32_t count) {
  Text t;
  // count is signed, hence the cast; it is meant for a count read from the file, which is not
  // negative.
  t << "Illegal constant pool size " << static_cast<uint64_t>(count);
  inClassFile(p, t);
}

void ClassFormatMessages::illegalFieldName(const ClassFileParser& p, ByteText member) {
  Text t;
  t << "Illegal field name \"" << member << "\" in class " << classNameOrUnknown(p);
  formatError(p, t);
}

void ClassFormatMessages::illegalMethodSignature(const ClassFileParser& p, ByteText member,
                                                 ByteText descriptor) {
  Text t;
  t << "Method \"" << member << "\" in class " << classNameOrUnknown(p)
    << " has illegal signature \"" << descriptor << "\"";
  formatError(p, t);
}

void ClassFormatMessages::superclassNotAccessible(const ClassFileParser& p, const char* superName) {
  Text t;
  t << "class ";
  // As in interfaceAsSuperclass, the class is written with dots and superName is taken unchanged.
  // The error is an IllegalAccessError, because the file itself may be well formed and only the
  // access between the two classes fails.
  t.binary(classNameOrUnknown(p)) << " cannot access its superclass " << superName;
  fail(p.ee(), "java.lang.IllegalAccessError", t.c_str());
}

void ClassFormatMessages::invalidThisClassIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid this class index " << uint64_t{index} << " in constant pool";
  inClassFile(p, t);
}

// The message names no class, so it is the same for every file. ClassFileReader::need depends on
// this call not returning: the read that follows it would otherwise go past the end of the bytes.
void ClassFormatMessages::truncatedClassFile(const ClassFileParser& p) {
  fail(p.ee(), kClassFormatError, "Truncated class file");
}

void ClassFormatMessages::badSuperclassName(const ClassFileParser& p) {
  Text t;
  t << "Bad superclass name";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidConstantPoolEntry(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid constant pool entry " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::illegalMethodName(const ClassFileParser& p, ByteText member) {
  Text t;
  t << "Illegal method name \"" << member << "\" in class " << classNameOrUnknown(p);
  formatError(p, t);
}

void ClassFormatMessages::superinterfaceNotAccessible(const ClassFileParser& p,
                                                      const char* interfaceName) {
  Text t;
  t << "class ";
  t.binary(classNameOrUnknown(p)) << " cannot access its superinterface " << interfaceName;
  fail(p.ee(), "java.lang.IllegalAccessError", t.c_str());
}

void ClassFormatMessages::invalidSuperclassIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid superclass index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::badInterfaceName(const ClassFileParser& p) {
  Text t;
  t << "Bad interface name";
  inClassFile(p, t);
}

void ClassFormatMessages::duplicateInterface(const ClassFileParser& p, ByteText interfaceName) {
  Text t;
  t << "Duplicate interface name \"" << interfaceName << "\"";
  inClassFile(p, t);
}

void ClassFormatMessages::unknownConstantTag(const ClassFileParser& p, int32_t tag) {
  Text t;
  t << "Unknown constant tag " << static_cast<uint64_t>(tag);
  inClassFile(p, t);
}

// attribute is a fixed name chosen by the caller. multipleAttributesOf() is the counterpart for a
// name held as a ByteText, and it can also say whether a field or a method is concerned.
void ClassFormatMessages::multipleAttributes(const ClassFileParser& p, const char* attribute) {
  Text t;
  t << "Multiple " << attribute << " attributes";
  inClassFile(p, t);
}

void ClassFormatMessages::badInterfaceIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Interface name has bad constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::tooManyDimensions(const ClassFileParser& p) {
  Text t;
  t << "Array type descriptor has more than 255 dimensions";
  inClassFile(p, t);
}

void ClassFormatMessages::tagNotSupportedByVersion(const ClassFileParser& p, int32_t tag) {
  Text t;
  t << "Class file version does not support constant tag " << static_cast<uint64_t>(tag);
  inClassFile(p, t);
}

void ClassFormatMessages::missingAttribute(const ClassFileParser& p, const char* attribute) {
  Text t;
  t << "Missing " << attribute << " attribute";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidFieldIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  // The words after the number tell this message apart from invalidConstantPoolIndex() and
  // invalidIndexInField(), which begin in the same way.
  t << "Invalid constant pool index " << uint64_t{index} << " for field name";
  inClassFile(p, t);
}

void ClassFormatMessages::dotInDescriptor(const ClassFileParser& p) {
  Text t;
  t << "Class name contains illegal character '.' in descriptor";
  inClassFile(p, t);
}

void ClassFormatMessages::badMethodHandleKind(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Bad method handle kind at constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::wrongAttribute(const ClassFileParser& p, const char* attribute) {
  Text t;
  t << "Wrong " << attribute << " attribute length";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidIndexInField(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid constant pool index " << uint64_t{index} << " for field signature";
  inClassFile(p, t);
}

void ClassFormatMessages::tooManyArguments(const ClassFileParser& p) {
  Text t;
  t << "Too many arguments in method signature";
  inClassFile(p, t);
}

void ClassFormatMessages::illegalClassModifiers(const ClassFileParser& p, uint32_t flags) {
  Text t;
  // The class is named before the flags, so formatError() ends the message without adding the name
  // again.
  t << "Illegal class modifiers in class " << classNameOrUnknown(p) << ": 0x";
  t.hex(flags);
  formatError(p, t);
}

void ClassFormatMessages::invalidFieldAttributeIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid field attribute index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::duplicateConstantValue(const ClassFileParser& p) {
  Text t;
  t << "Duplicate ConstantValue attribute";
  inClassFile(p, t);
}

void ClassFormatMessages::illegalFieldModifiers(const ClassFileParser& p, uint32_t flags) {
  Text t;
  t << "Illegal field modifiers in class " << classNameOrUnknown(p) << ": 0x";
  t.hex(flags);
  formatError(p, t);
}

void ClassFormatMessages::badInitialValueIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Bad initial value index " << uint64_t{index} << " in ConstantValue attribute";
  inClassFile(p, t);
}

void ClassFormatMessages::inconsistentConstantValueType(const ClassFileParser& p) {
  Text t;
  t << "Inconsistent constant value type";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidConstantValueLength(const ClassFileParser& p, uint32_t length) {
  Text t;
  t << "Invalid ConstantValue field attribute length " << uint64_t{length};
  inClassFile(p, t);
}

void ClassFormatMessages::unableToSetInitialValue(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Unable to set initial value " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::badStringInitialValue(const ClassFileParser& p) {
  Text t;
  t << "Bad string initial value";
  inClassFile(p, t);
}

void ClassFormatMessages::illegalConstantPoolIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Illegal constant pool index " << uint64_t{index} << " for method name";
  inClassFile(p, t);
}

// The counterpart of absentCode(): this one reports a body where none may be, the other a missing
// body where one is required.
void ClassFormatMessages::codeInNativeOrAbstract(const ClassFileParser& p) {
  Text t;
  t << "Code attribute in native or abstract methods";
  inClassFile(p, t);
}

void ClassFormatMessages::illegalMethodSignatureIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Illegal constant pool index " << uint64_t{index} << " for method signature";
  inClassFile(p, t);
}

void ClassFormatMessages::exceptionsWrongLength(const ClassFileParser& p) {
  Text t;
  t << "Exceptions attribute has wrong length";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidMethodAttributeIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid method attribute name index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::absentCode(const ClassFileParser& p) {
  Text t;
  t << "Absent Code attribute in method that is not native or abstract";
  inClassFile(p, t);
}

void ClassFormatMessages::badExceptionName(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Exception name has bad type at constant pool " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::outerAndInner(const ClassFileParser& p) {
  Text t;
  t << "Class is both outer and inner class";
  inClassFile(p, t);
}

void ClassFormatMessages::badAttributeNameIndex(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Attribute name has bad constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::extraBytes(const ClassFileParser& p) {
  Text t;
  // The text already ends in the class name, so going through inClassFile() would repeat it.
  t << "Extra bytes at the end of class file " << classNameOrUnknown(p);
  formatError(p, t);
}

void ClassFormatMessages::invalidSourceFile(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Invalid SourceFile attribute at constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::interfaceSuperclass(const ClassFileParser& p) {
  Text t;
  t << "Interfaces must have java.lang.Object as superclass";
  inClassFile(p, t);
}

void ClassFormatMessages::badConstructorName(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Bad constructor name at constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

void ClassFormatMessages::shortBootstrapMethods(const ClassFileParser& p) {
  Text t;
  t << "Short length on BootstrapMethods";
  inClassFile(p, t);
}

void ClassFormatMessages::badMethodName(const ClassFileParser& p, uint32_t index) {
  Text t;
  t << "Bad method name at constant pool index " << uint64_t{index};
  inClassFile(p, t);
}

// ---------------------------------------------------------------------------
// Attribute contents

namespace {

// text + " in class file " + name, for the builders below.
[[noreturn]] void plain(const ClassFileParser& p, const char* text) {
  // Serves messages without any variable part. This unnamed namespace is the same one as at the
  // top of the file, which is why Text and inClassFile() can be used here.
  Text t;
  t << text;
  inClassFile(p, t);
}

// before + value + after + " in class file " + name.
[[noreturn]] void numbered(const ClassFileParser& p, const char* before, uint32_t value,
                           const char* after = "") {
  // With the before text "Invalid method Code length " and the value 0, the message starts
  // "Invalid method Code length 0". The before text must therefore end in a space.
  Text t;
  t << before << uint64_t{value} << after;
  inClassFile(p, t);
}

// Answers "method" for every owner other than Field, Class included, so callers have to deal with
// Class before they use the word.
const char* ownerWord(ClassFormatMessages::Owner owner) {
  return owner == ClassFormatMessages::Owner::Field ? "field" : "method";
}

}  // namespace

void ClassFormatMessages::argumentsExceedLocals(const ClassFileParser& p) {
  plain(p, "Arguments can't fit into locals");
}

void ClassFormatMessages::invalidCodeLength(const ClassFileParser& p, uint32_t length) {
  numbered(p, "Invalid method Code length ", length);
}

void ClassFormatMessages::illegalExceptionRange(const ClassFileParser& p) {
  plain(p, "Illegal exception table range");
}

void ClassFormatMessages::illegalExceptionHandler(const ClassFileParser& p) {
  plain(p, "Illegal exception table handler");
}

void ClassFormatMessages::badCatchType(const ClassFileParser& p) {
  plain(p, "Catch type in exception table has bad constant type");
}

void ClassFormatMessages::invalidCodeAttributeIndex(const ClassFileParser& p, uint32_t index) {
  numbered(p, "Invalid code attribute name index ", index);
}

void ClassFormatMessages::codeWrongLength(const ClassFileParser& p) {
  plain(p, "Code segment has wrong length");
}

void ClassFormatMessages::lineNumbersWrongLength(const ClassFileParser& p) {
  plain(p, "LineNumberTable attribute has wrong length");
}

void ClassFormatMessages::invalidLineNumberPc(const ClassFileParser& p) {
  plain(p, "Invalid pc in LineNumberTable");
}

// The caller gives the table's name, so one builder can serve several tables of local variables;
// the name opens the sentence.
void ClassFormatMessages::localVariablesWrongLength(const ClassFileParser& p, const char* table) {
  Text t;
  t << table << " has wrong length";
  inClassFile(p, t);
}

void ClassFormatMessages::invalidLocalVariable(const ClassFileParser& p, const char* item,
                                               uint32_t value, const char* table) {
  // With the item "length", the value 9 and the table "LocalVariableTable" the message starts
  // "Invalid length 9 in LocalVariableTable".
  Text t;
  t << "Invalid " << item << " " << uint64_t{value} << " in " << table;
  inClassFile(p, t);
}

void ClassFormatMessages::badLocalVariableIndex(const ClassFileParser& p, const char* item,
                                                uint32_t index, const char* table) {
  Text t;
  t << item << " index " << uint64_t{index} << " in " << table << " has bad constant type";
  inClassFile(p, t);
}

void ClassFormatMessages::duplicateLocalVariable(const ClassFileParser& p, ByteText variable) {
  Text t;
  t << "Duplicated LocalVariableTable attribute entry for '" << variable << "'";
  inClassFile(p, t);
}

void ClassFormatMessages::signatureLength(const ClassFileParser& p, Owner owner, uint32_t length) {
  Text t;
  // Each owner has a wording of its own and not just a different noun, so ownerWord() can't be
  // used. A length of 4 reads "Wrong size 4 for field's Signature attribute" for a field, but
  // "Invalid Signature attribute length 4" for a method.
  switch (owner) {
    case Owner::Class:
      t << "Wrong Signature attribute length " << uint64_t{length};
      break;
    case Owner::Field:
      t << "Wrong size " << uint64_t{length} << " for field's Signature attribute";
      break;
    case Owner::Method:
      t << "Invalid Signature attribute length " << uint64_t{length};
      break;
  }
  inClassFile(p, t);
}

void ClassFormatMessages::invalidSignatureIndex(const ClassFileParser& p, Owner owner,
                                                uint32_t index) {
  Text t;
  // Fields and methods share one wording here, and only the class has its own, with the index in
  // the middle of the sentence.
  if (owner == Owner::Class) {
    t << "Invalid constant pool index " << uint64_t{index} << " in Signature attribute";
  } else {
    t << "Invalid Signature attribute at constant pool index " << uint64_t{index};
  }
  inClassFile(p, t);
}

void ClassFormatMessages::deprecatedLength(const ClassFileParser& p, Owner owner, uint32_t length) {
  Text t;
  // Class is picked out first because ownerWord() would call it a method; its word in this message
  // is "classfile".
  t << "Invalid Deprecated " << (owner == Owner::Class ? "classfile" : ownerWord(owner))
    << " attribute length " << uint64_t{length};
  inClassFile(p, t);
}

void ClassFormatMessages::multipleAttributesOf(const ClassFileParser& p, Owner owner,
                                               ByteText attribute) {
  Text t;
  t << "Multiple " << attribute << " attributes";
  // For the class nothing is added, as the ending " in class file ..." already says where the
  // attributes are. For a field the text reads "Multiple Signature attributes for field in class
  // file a/B".
  if (owner != Owner::Class) t << " for " << ownerWord(owner);
  inClassFile(p, t);
}

void ClassFormatMessages::methodParametersLength(const ClassFileParser& p, uint32_t length) {
  numbered(p, "Invalid MethodParameters method attribute length ", length);
}

void ClassFormatMessages::enclosingMethodLength(const ClassFileParser& p, uint32_t length) {
  numbered(p, "Wrong EnclosingMethod attribute length ", length);
}

void ClassFormatMessages::badEnclosingClassIndex(const ClassFileParser& p) {
  plain(p, "Invalid or out-of-bounds class index in EnclosingMethod attribute");
}

void ClassFormatMessages::badEnclosingMethodIndex(const ClassFileParser& p) {
  plain(p, "Invalid or out-of-bounds method index in EnclosingMethod attribute");
}

void ClassFormatMessages::duplicateInnerClass(const ClassFileParser& p) {
  plain(p, "Duplicate entry in InnerClasses attribute");
}

void ClassFormatMessages::interfaceConstructor(const ClassFileParser& p) {
  Text t;
  // The sentence names the class file in its own words, after a comma, so it goes to formatError()
  // directly.
  t << "Interface cannot have a method named <init>, class file " << classNameOrUnknown(p);
  formatError(p, t);
}

}  // namespace qkrn::classload::classfile
