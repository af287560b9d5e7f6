// The class-file reader: checks one class file of versions 45.0 to 52.0 and
// leaves it in a ClassFileRecord (`current`), or fails with its reason in
// `lastError`. It reads the constant pool, the header, the member tables and
// the attribute tables (with the annotation payloads), and it owns the opcode
// operand table.
//
// The reader parses one class file at a time; its state is the module's. Every
// read is bounds-checked: running out of bytes fails with "Truncated file",
// and no count taken from the file sizes an allocation ahead of the bytes that
// fill it, except the constant pool (at most 65,535 slots).
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/fe_jbc/AnnotationPayload.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/ParsedAttribute.h"

namespace qjit::fe_jbc {

class DescriptorScanner;

// Out-record of one attribute table.
struct AttributeTableResult {
  bool syntheticSeen = false;
  std::vector<u::ParsedAttribute*>* attributes = nullptr;
};

// One row of the duplicate check of a member table (no descriptor for
// interfaces).
struct MemberKey {
  fe::Name name;
  fe::Name descriptor;
};

// Operand bytes after an opcode byte; -1 for tableswitch and lookupswitch.
struct OpcodeInfo {
  int16_t operandLength = 0;
};

// The interned names the reader and the front end compare against; renewed
// for every name table.
enum class ParserName : int32_t {
  Code,
  LocalVariableTable,
  ConstantValue,
  SourceFile,
  LineNumberTable,
  Exceptions,
  InnerClasses,
  Deprecated,
  Synthetic,
  Signature,
  RuntimeVisibleAnnotations,
  RuntimeInvisibleAnnotations,
  RuntimeVisibleParameterAnnotations,
  RuntimeInvisibleParameterAnnotations,
  AnnotationDefault,
  EnclosingMethod,
  StackMapTable,
  BootstrapMethods,
  RuntimeVisibleTypeAnnotations,
  RuntimeInvisibleTypeAnnotations,
  MethodParameters,
  // The dialect's annotation types and element names.
  External,
  Export,
  CallConv,
  Environment,
  Inline,
  NoInline,
  Intrinsic,
  CallToManaged,
  StackAllocInfo,
  FlatFieldInfo,
  Replacement,
  UncheckedCall,
  UncheckedNew,
  ImplicitImport,
  CompilerHintMethod,
  CompilerHintStackCheck,
  Headless,
  Value,
  AnnotatedJava,
  AllowManaged,
  GCAware,
  LongSafe,
  QuickLocal,
  VersionedContext,
  ElementName,
  ElementId,
  ElementValue,
  ElementDeclaringClassName,
  ElementSize,
  ElementAlignment,
  ElementSig,
  ElementEnvironment,
  ConvStdCall,
  ConvCCall,
  ConvVMCall,
  ConvJavaCall,
  ConvUnmanaged,
  ConvGCAware,
  ConvRTCall,
  HintNoReturn,
  QxInvoke,
  QxInvokeManaged,
  Count
};

// Contexts of an attribute table.
enum AttributeContext : int32_t {
  kClassContext = 0,
  kMethodContext = 1,
  kFieldContext = 2,
  kCodeContext = 3,
};

// Kinds of names for the name checks.
enum NameKind : int32_t { kClassName = 0, kMethodName = 1, kFieldName = 2 };

struct JavaClassParser {
  static constexpr uint32_t kClassFileMagic = 0xCAFEBABEu;
  // Deepest nesting of element values ('@' and '[') read; deeper payloads
  // are marked incomplete.
  static constexpr int32_t kMaxElementDepth = 256;

  // Once per process, before the first name table of the process is built.
  static void init();
  static bool initialised() noexcept;

  // Parses bytes[0..length). True: the record is `current()`. False: the
  // partly filled record is `current()`, the reason `lastError()` (none when
  // the file gave no text). Out of memory (std::bad_alloc) propagates.
  static bool parseClassFile(const uint8_t* bytes, int32_t length);

  // Both answer none once the request of the parse has ended.
  static u::ClassFileRecord* current() noexcept;
  static fe::Name lastError() noexcept;
  // Forgets the request's records (request end).
  static void resetRequest() noexcept;

  // Options read before each compilation: `VerifyNone` clears
  // checkMethodModifiers, `VerifyAll` clears skipStrictChecks. With
  // ignoreVersion, majors above 52 parse under the 52 rules.
  static void setOptions(bool checkMethodModifiers, bool skipStrictChecks) noexcept;
  static void setIgnoreClassFileVersion(bool ignore) noexcept;

  static const OpcodeInfo& opcode(int32_t op);
  static void setOperandLength(int32_t opcode, int16_t length);

  // The interned parser name of the current name table.
  static fe::Name name(ParserName which);

  // Constant-pool accessors over `current()`.
  static int32_t cpTag(int32_t index);
  static fe::Name cpUtf8Checked(int32_t index);
  static bool checkCpTag(int32_t index, int32_t tag);
  // The Utf8 text of slot `index` of a record; anything else is an internal
  // assertion failure.
  static fe::Name cpUtf8(const u::ClassFileRecord& record, int32_t index);

  // Name and descriptor checks under the current version and options.
  static bool hasNoDot(fe::Text text);
  static bool checkName(fe::Name name, int32_t kind);
  static bool checkIdentifierRange(fe::Text text, int32_t from, int32_t to, int32_t kind,
                                   bool skip);
  static bool checkFieldType(DescriptorScanner& scanner);
  static bool checkFieldDescriptor(fe::Name descriptor);
  static bool checkFieldDescriptorReported(fe::Name descriptor);
  static int32_t checkMethodDescriptor(fe::Name descriptor, bool isStatic);

  // Member tables over `current()`.
  static bool readInterfaces();
  static bool readFields();
  static bool readMethods();
  static bool checkVisibilityFlags(int32_t flags) noexcept;
  static bool checkNoDuplicates(std::vector<MemberKey>& keys);

  // One attribute table; `position` stands at its first attribute_info.
  static bool parseAttributes(int32_t count, int32_t context, int32_t argumentSlots,
                              int32_t codeLength, AttributeTableResult& result);

  // Annotation readers; none when the content cannot be read.
  static u::ParsedAnnotation* readAnnotation(int32_t depth = 0);
  static u::ElementValue* readElementValue(int32_t depth = 0);

  // Primitive readers over the bytes of the running parse.
  static uint32_t readU1();
  static uint32_t readU2();
  static uint32_t readU4();
  static int32_t position() noexcept;

  // The version flags of the running parse.
  static bool version49() noexcept;
  static bool version50() noexcept;
  static bool version51() noexcept;
  static bool version52() noexcept;
  // For tests of the checks outside a parse: sets the version flags.
  static void setVersionForChecks(int32_t major) noexcept;
  static void clearLastError() noexcept;
};

}  // namespace qjit::fe_jbc
