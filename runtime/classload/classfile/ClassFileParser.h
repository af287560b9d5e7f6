// The parser of a class defined at run time from class-file bytes. create()
// copies the bytes, takes the process-wide class-file id and the Adler-32
// checksum, reads the whole file in one pass, checks it (the checks marked
// "format" only with format checks on), loads the superinterfaces and the
// superclass and records the class's identity, modifiers, supertypes and
// members. Every failure leaves a Java exception pending and answers null;
// no partly parsed parser reaches the caller.
//
// Calling order: create, setClassObject, completeParse, then bindNamedEntries
// for a class with a host class. The parser stays the class's class-file data
// until the run-time compiler has compiled the class.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"
#include "runtime/classload/classfile/ClassFileReader.h"
#include "runtime/classload/classfile/ConstantPool.h"
#include "runtime/classload/classfile/MemberTable.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload::classfile {

class ClassFileParser {
 public:
  // Requested name: internal form ('/'), null for none. Loader: 0 for the
  // boot loader.
  static ClassFileParser* create(thread::ExecEnv* ee, const uint8_t* requestedName,
                                 uint32_t nameLength, const uint8_t* bytes, uint32_t length,
                                 uint64_t loader, bool trusted, bool formatChecks) noexcept;
  static void destroy(ClassFileParser* parser) noexcept;

  // The Adler-32 checksum (java.util.zip.Adler32) of bytes.
  static uint32_t adler32(const uint8_t* bytes, uint64_t length) noexcept;
  // The highest accepted major version for the configured Java version.
  static bool isSupportedVersion(int32_t major, int32_t minor) noexcept;

  // ---- After the class object exists ----
  void setClassObject(void* classObject) noexcept { classObject_ = classObject; }
  // Supertype access, overrides and inherited-method constraints; false with
  // the failure pending.
  bool completeParse(thread::ExecEnv* ee) noexcept;
  // Binds the records of the host classes' names (host link given by the
  // caller: hostOf answers a class's host or null, nameOf its internal name).
  void bindNamedEntries(void* host, void* (*hostOf)(void*) noexcept,
                        ByteText (*internalNameOf)(void*) noexcept) noexcept;

  // ---- Queries ----
  bool hasName() const noexcept { return hasName_; }
  ByteText name() const noexcept { return name_; }
  const uint8_t* bytes() const noexcept { return bytes_; }
  uint32_t length() const noexcept { return length_; }
  uint32_t checksum() const noexcept { return checksum_; }
  int32_t id() const noexcept { return id_; }
  uint16_t accessFlags() const noexcept { return accessFlags_; }
  int32_t majorVersion() const noexcept { return major_; }
  int32_t minorVersion() const noexcept { return minor_; }
  uint64_t loader() const noexcept { return loader_; }
  void* classObject() const noexcept { return classObject_; }
  void* superclass() const noexcept { return superclass_; }
  uint32_t thisIndex() const noexcept { return thisIndex_; }
  uint32_t superIndex() const noexcept { return superIndex_; }
  uint32_t interfaceCount() const noexcept { return interfaceCount_; }
  // Null (ArrayIndexOutOfBoundsException pending) for an index out of range.
  void* interfaceAt(thread::ExecEnv* ee, uint32_t index) const noexcept;
  uint32_t interfaceIndexAt(uint32_t index) const noexcept { return interfaceIndexes_[index]; }
  uint32_t fieldCount() const noexcept { return fieldCount_; }
  const ParsedField* fields() const noexcept { return fields_; }
  uint32_t methodCount() const noexcept { return methodCount_; }
  const ParsedMethod* methods() const noexcept { return methods_; }
  // The method table exists when the class declares a method.
  const MemberTable* methodTable() const noexcept { return methodCount_ ? &methodTable_ : nullptr; }
  const ParsedMethod* findMethod(ByteText name, ByteText descriptor) const noexcept {
    return methodTable_.find(name, descriptor);
  }
  // The class bound to a name's class-reference record, or null.
  void* findClassRef(ByteText className) const noexcept;
  // The outer class (internal name) that an InnerClasses entry of this file
  // gives for the class innerName, or the empty text when none does.
  ByteText outerClassOf(ByteText innerName) const noexcept;
  // The trust mark: defined by the boot loader from an entry under the
  // runtime's own home. Set by the definer after creation.
  bool isTrustedClass() const noexcept { return trustedClass_; }
  void setTrustedClass(bool trusted) noexcept { trustedClass_ = trusted; }
  const ClassFileParseState& parseState() const noexcept { return parseState_; }
  const ConstantPool& constantPool() const noexcept { return pool_; }
  bool formatChecks() const noexcept { return formatChecks_; }
  bool trusted() const noexcept { return trusted_; }
  bool isStrictlyVerified() const noexcept { return formatChecks_ && !trusted_; }
  bool checkedResult(bool result) const noexcept { return !formatChecks_ || result; }
  thread::ExecEnv* ee() const noexcept { return ee_; }

  // The process-wide class-file counter's next value (tests).
  static int32_t peekNextId() noexcept;

 private:
  ClassFileParser() = default;
  ~ClassFileParser();

  friend class ConstantPool;

  void parse();
  void* allocate(uint64_t bytes);
  void readAccessFlags(ClassFileReader& r);
  void readThisClass(ClassFileReader& r);
  void readSuperIndex(ClassFileReader& r);
  void readInterfaces(ClassFileReader& r);
  void checkInterfaceDuplicates();
  void readFields(ClassFileReader& r);
  void readFieldAttributes(ClassFileReader& r, ParsedField& field);
  void checkConstantValue(uint32_t valueIndex, const ParsedField& field);
  void readMethods(ClassFileReader& r);
  void readMethodAttributes(ClassFileReader& r, ParsedMethod& method);
  void readExceptions(ClassFileReader& r, uint32_t length);
  void readClassAttributes(ClassFileReader& r);
  void readInnerClasses(ClassFileReader& r, uint32_t length);
  void readBootstrapMethods(ClassFileReader& r, uint32_t length);
  // ---- Attribute contents, checked with format checks on
  // (ClassFileAttributes.cpp) ----
  // The attributes that fields, methods and the class share (Signature,
  // Deprecated, annotations and the like). False for any other name; else
  // the attribute is read. seen: the bits of the kinds read so far.
  bool readSharedAttribute(ClassFileReader& r, ByteText name, uint32_t length, int owner,
                           uint32_t& seen);
  void readCode(ClassFileReader& r, uint32_t length, const ParsedMethod& method);
  void readMethodParameters(ClassFileReader& r, uint32_t length);
  void readEnclosingMethod(ClassFileReader& r, uint32_t length);
  void checkInnerClassDuplicates(const uint8_t* entries, uint32_t count);
  void resolveSuperclass();
  void* loadSuperType(ByteText superName);
  void collectDescriptor(ByteText descriptor);
  // Moves the tables that parsing grew piece by piece (class-reference
  // records, members, method buckets, interfaces, inner-class pairs) into
  // one block of their exact sizes, so that a parsed class keeps two blocks.
  void compactTables() noexcept;
  // The text of a Utf8 entry. With format checks off an entry of another
  // kind reads as the empty text; an index beyond the pool raises
  // ArrayIndexOutOfBoundsException, as the Java array would.
  ByteText utf8At(uint32_t index);
  ByteText classNameAt(uint32_t index);
  bool isInterface() const noexcept { return (accessFlags_ & 0x200) != 0; }
  bool checkClassModifiers(uint32_t flags) const noexcept;
  bool checkFieldModifiers(uint32_t flags) const noexcept;
  bool checkMethodModifiers(uint32_t flags, ByteText name) const noexcept;
  bool checkInheritedConstraints(thread::ExecEnv* ee, void* interface, int depth) noexcept;

  // Fields by size, widest first, so that the parser's block carries no
  // padding: it is kept with every class until the class is compiled.
  thread::ExecEnv* ee_ = nullptr;
  uint8_t* bytes_ = nullptr;
  // The requested name during creation (a view of the caller's text), then
  // the parsed name (a view of the kept bytes).
  ByteText name_;
  uint64_t loader_ = 0;
  void* classObject_ = nullptr;
  void* superclass_ = nullptr;
  uint16_t* interfaceIndexes_ = nullptr;
  void** interfaces_ = nullptr;
  ParsedField* fields_ = nullptr;
  ParsedMethod* methods_ = nullptr;
  uint16_t* innerClasses_ = nullptr;
  // Room for the constant pool's entries in the parser's own block.
  uint64_t* poolRoom_ = nullptr;
  // The block of the compacted tables (null until parsing ends).
  void* tables_ = nullptr;
  ConstantPool pool_;
  ClassFileParseState parseState_;
  MemberTable methodTable_;
  uint32_t length_ = 0;
  uint32_t checksum_ = 0;
  int32_t id_ = 0;
  // The class file's u2 items.
  uint16_t minor_ = 0;
  uint16_t major_ = 0;
  uint16_t accessFlags_ = 0;
  uint16_t thisIndex_ = 0;
  uint16_t superIndex_ = 0;
  uint16_t interfaceCount_ = 0;
  uint16_t fieldCount_ = 0;
  uint16_t methodCount_ = 0;
  uint16_t innerClassCount_ = 0;
  bool hasName_ = false;
  bool formatChecks_ = false;
  bool trusted_ = false;
  bool trustedClass_ = false;
};

}  // namespace qkrn::classload::classfile
