/*
 * Decodes a class file held in memory into a ClassFileRecord and checks its structure on the way.
 * parseClassFile resets the shared ParserState, and parseSteps then reads the parts in file order,
 * because each read advances one common position. The constant pool takes two passes, decoding and
 * then cross-checking, before anything else looks into it. A rejected check returns false, usually
 * with a text in lastError, while running out of bytes raises an exception that parseClassFile
 * turns into false. init must have run first, since it sets the opcode lengths and hooks up the
 * parser's names.
 */
#include "compiler/fe_jbc/JavaClassParser.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/Sorting.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe_jbc/JavaIdentifier.h"
#include "compiler/fe_jbc/ParserState.h"
#include "shared/ClassFileFormat.h"

namespace qjit::fe_jbc {

namespace detail {

namespace {
constexpr const char* kModule = "src/fe_jbc/JavaClassParser";
// The one state behind all the static readers and checks, so a second parse replaces the record,
// position and version flags of the first.
constinit ParserState parserState;

// The texts of the parser's name table, in the order of ParserName.
constexpr const char* kParserTexts[] = {
    qvm::classfile::attr::Code,
    qvm::classfile::attr::LocalVariableTable,
    qvm::classfile::attr::ConstantValue,
    qvm::classfile::attr::SourceFile,
    qvm::classfile::attr::LineNumberTable,
    qvm::classfile::attr::Exceptions,
    qvm::classfile::attr::InnerClasses,
    qvm::classfile::attr::Deprecated,
    qvm::classfile::attr::Synthetic,
    qvm::classfile::attr::Signature,
    qvm::classfile::attr::RuntimeVisibleAnnotations,
    qvm::classfile::attr::RuntimeInvisibleAnnotations,
    qvm::classfile::attr::RuntimeVisibleParameterAnnotations,
    qvm::classfile::attr::RuntimeInvisibleParameterAnnotations,
    qvm::classfile::attr::AnnotationDefault,
    qvm::classfile::attr::EnclosingMethod,
    qvm::classfile::attr::StackMapTable,
    qvm::classfile::attr::BootstrapMethods,
    qvm::classfile::attr::RuntimeVisibleTypeAnnotations,
    qvm::classfile::attr::RuntimeInvisibleTypeAnnotations,
    qvm::classfile::attr::MethodParameters,
    "Lcom/corvantis/qx/lang/External;",
    "Lcom/corvantis/qx/lang/Export;",
    "Lcom/corvantis/qx/lang/CallConv;",
    "Lcom/corvantis/qx/lang/Environment;",
    "Lcom/corvantis/qx/lang/Inline;",
    "Lcom/corvantis/qx/lang/NoInline;",
    "Lcom/corvantis/qx/lang/Intrinsic;",
    "Lcom/corvantis/qx/lang/CallToManaged;",
    "Lcom/corvantis/qx/internal/StackAllocInfo;",
    "Lcom/corvantis/qx/internal/FlatFieldInfo;",
    "Lcom/corvantis/qx/lang/Replacement;",
    "Lcom/corvantis/qx/lang/UncheckedCall;",
    "Lcom/corvantis/qx/lang/UncheckedNew;",
    "Lcom/corvantis/qx/internal/ImplicitImport;",
    "Lcom/corvantis/qx/lang/CompilerHint$Method;",
    "Lcom/corvantis/qx/lang/CompilerHint$StackCheck;",
    "Lcom/corvantis/qx/lang/Headless;",
    "Lcom/corvantis/qx/lang/Value;",
    "Lcom/corvantis/qx/lang/AnnotatedJava;",
    "Lcom/corvantis/qx/lang/AllowManaged;",
    "Lcom/corvantis/qx/lang/GCAware;",
    "Lcom/corvantis/qx/lang/LongSafe;",
    "Lcom/corvantis/qx/lang/QuickLocal;",
    "Lcom/corvantis/qx/lang/VersionedContext;",
    "name",
    "id",
    "value",
    "declaringClassName",
    "size",
    "alignment",
    "sig",
    "environment",
    "StdCall",
    "CCall",
    "VMCall",
    "JavaCall",
    "Unmanaged",
    "GCAware",
    "RTCall",
    "no-return",
    "__qx__invoke__",
    "__qx__invokeManaged__",
};
// This compares the number of texts only, not their order. A new text must stand at the same place
// as its enumerator, or names would be mixed up without a compile error.
static_assert(std::size(kParserTexts) == static_cast<size_t>(ParserName::Count));

// Interns the parser's names into every new name table.
class ParserNameHook final : public fe::InitOp {
 public:
  // Overwrites the whole array by enumerator index, so no name of an earlier table stays behind.
  void run() override {
    for (size_t i = 0; i < std::size(kParserTexts); ++i)
      parserState.names[i] = fe::NameTable::intern(kParserTexts[i]);
  }
};
constinit ParserNameHook parserNameHook;

// Modified UTF-8: one-byte forms 0x01..0x7F, two-byte forms (C0 80 among
// them) and three-byte forms; no 0x00, no lead byte 0x80..0xBF or 0xF0..0xFF,
// no missing continuation byte.
bool isModifiedUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    uint8_t b = p[i];
    size_t more;
    if (b == 0) return false;
    if (b < 0x80) {
      more = 0;
    } else if (b >= 0xC0 && b <= 0xDF) {
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
    } else {
      return false;
    }
    // Since i < n, the subtraction cannot wrap. With n = 3 and i = 2, a lead byte 0xC3 wants one
    // more byte, but 3 - 2 - 1 = 0 are left, so the text is refused before p[3] is read.
    if (more > n - i - 1) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// A failure of the constant pool: the generic text unless one was recorded.
bool poolFailure() {
  setErrorIfNone("Invalid constant pool");
  return false;
}

// First pass: decodes the entries without following their indexes, because an entry may refer to a
// later one. checkPool follows them once all are present.
bool readPool(u::ClassFileRecord& record) {
  ParserState& s = parserState;
  int32_t count = record.constantPoolCount;
  if (count == 0) return poolFailure();
  // The count is one more than the highest index, so 1 means a pool without entries, which could
  // not even name the class.
  if (count == 1) return false;
  // One entry per slot; slot 0 (and the slot after a Long or Double) keeps
  // tag 0, so that nothing reads a value from it.
  record.constantPool.assign(static_cast<size_t>(count), u::ConstantPoolEntry{});
  for (int32_t i = 1; i < count; ++i) {
    u::ConstantPoolEntry& e = record.constantPool[static_cast<size_t>(i)];
    uint32_t tag = JavaClassParser::readU1();
    e.tagByte = static_cast<uint8_t>(tag);
    switch (tag) {
      case kUtf8: {
        uint32_t length = JavaClassParser::readU2();
        // Must come before the UTF-8 check, which reads `length` bytes straight from the buffer.
        // The position moves only once the text is accepted.
        need(length);
        const uint8_t* bytes = s.bytes + s.position;
        if (!isModifiedUtf8(bytes, length)) {
          setErrorFormat("Bad Utf8 string at: %d", {i});
          return poolFailure();
        }
        e.textName = fe::NameTable::intern(fe::Text{bytes, static_cast<int32_t>(length)});
        s.position += length;
        break;
      }
      case kInteger:
        e.intValue = static_cast<int32_t>(JavaClassParser::readU4());
        e.highWord = 0;
        break;
      case kFloat:
        e.floatValue = std::bit_cast<float>(JavaClassParser::readU4());
        break;
      case kLong:
        e.highWord = static_cast<int32_t>(JavaClassParser::readU4());
        e.intValue = static_cast<int32_t>(JavaClassParser::readU4());
        // A Long fills two slots. Read at i = 3, it moves i to 4 here and the loop goes on at 5,
        // leaving slot 4 with tag 0. In the last slot this simply ends the loop; checkPool rejects
        // that case.
        ++i;
        break;
      case kDouble: {
        // The halves are read in separate statements because the high word comes first in the
        // file, and the order of two calls within one expression would be unspecified.
        uint64_t high = JavaClassParser::readU4();
        uint64_t low = JavaClassParser::readU4();
        e.doubleValue = std::bit_cast<double>((high << 32) | low);
        ++i;
        break;
      }
      case kClass:
        // A Class entry keeps its name index in the second index field, unlike String and
        // MethodType, which use the first. Code that looks up class names must call index2.
        e.index2Value = static_cast<uint16_t>(JavaClassParser::readU2());
        e.resolvedClass = nullptr;
        break;
      case kString:
        e.index1Value = static_cast<uint16_t>(JavaClassParser::readU2());
        break;
      case kFieldref:
      case kMethodref:
      case kInterfaceMethodref:
        e.index1Value = static_cast<uint16_t>(JavaClassParser::readU2());
        e.index2Value = static_cast<uint16_t>(JavaClassParser::readU2());
        break;
      case kNameAndType:
        // The name, first in the file, goes to index2 and the descriptor to index1. The bytes 00
        // 05 00 06 thus give index2 = 5 and index1 = 6.
        e.index2Value = static_cast<uint16_t>(JavaClassParser::readU2());
        e.index1Value = static_cast<uint16_t>(JavaClassParser::readU2());
        break;
      case kMethodHandle: {
        // The version flags are already valid here, as parseSteps sets them before reading the
        // pool.
        if (!s.version51) {
          setErrorFormat("Class file version does not support constant tag %d", {kMethodHandle});
          return poolFailure();
        }
        uint32_t kind = JavaClassParser::readU1();
        // checkPoolMethodHandle relies on this range: its last branch takes whatever is above 8 to
        // be kind 9.
        if (kind < 1 || kind > 9) {
          setErrorFormat("Bad method handle kind at constant pool index %d", {i});
          return poolFailure();
        }
        e.intValue = static_cast<int32_t>(kind);
        e.index1Value = static_cast<uint16_t>(JavaClassParser::readU2());
        break;
      }
      case kMethodType:
        if (!s.version51) {
          setErrorFormat("Class file version does not support constant tag %d", {kMethodType});
          return poolFailure();
        }
        e.index1Value = static_cast<uint16_t>(JavaClassParser::readU2());
        break;
      case kInvokeDynamic: {
        if (!s.version51) {
          setErrorFormat("Class file version does not support constant tag %d", {kInvokeDynamic});
          return poolFailure();
        }
        int32_t bootstrap = static_cast<int32_t>(JavaClassParser::readU2());
        // Keeps the highest bootstrap index used: indexes 0, 2, 1 leave 2. The starting value -1
        // remains when the pool has no InvokeDynamic entry.
        if (bootstrap >= s.maxBootstrapIndex) s.maxBootstrapIndex = bootstrap;
        e.index1Value = static_cast<uint16_t>(bootstrap);
        e.index2Value = static_cast<uint16_t>(JavaClassParser::readU2());
        break;
      }
      default:
        // An unknown tag has an unknown length, so the entries after it could not be located.
        return poolFailure();
    }
  }
  return true;
}

bool checkPoolMethodHandle(const u::ConstantPoolEntry& e) {
  ParserState& s = parserState;
  int32_t kind = e.intValue;
  int32_t ref = e.index1();
  bool ok;
  // Kinds 1 to 4 are field accesses, 5 to 8 calls and constructor calls, and 9 an interface call;
  // each needs the matching kind of reference.
  if (kind <= 4) {
    ok = JavaClassParser::checkCpTag(ref, kFieldref);
  } else if (kind == 5 || kind == 8) {
    ok = JavaClassParser::checkCpTag(ref, kMethodref);
  } else if (kind == 6 || kind == 7) {
    // From version 52 on, kinds 6 and 7 may also name an interface method. That tag is tested
    // first with cpTag, which records no error, so a text appears only when both tests fail.
    ok = (s.version52 && JavaClassParser::cpTag(ref) == kInterfaceMethodref) ||
         JavaClassParser::checkCpTag(ref, kMethodref);
  } else {
    ok = JavaClassParser::checkCpTag(ref, kInterfaceMethodref);
  }
  if (!ok) return false;
  if (kind < 5) return true;
  // The NameAndType may lie later in the pool and not have been checked yet, so its tag is
  // confirmed before its indexes are used.
  int32_t nat = entry(ref).index2();
  if (!JavaClassParser::checkCpTag(nat, kNameAndType)) return false;
  int32_t nameIndex = entry(nat).index2();
  fe::Name name = JavaClassParser::cpUtf8Checked(nameIndex);
  if (name.isNone()) return false;
  bool isInit = name.equals("<init>");
  // Kind 8 creates an object and must name "<init>"; kinds 5, 6, 7 and 9 must name neither
  // "<init>" nor "<clinit>".
  if (kind == 8) {
    if (!isInit) {
      setErrorFormat("Bad constructor name at constant pool index %d", {nameIndex});
      return false;
    }
  } else if (isInit || name.equals("<clinit>")) {
    setErrorFormat("Bad method name at constant pool index %d", {nameIndex});
    return false;
  }
  return true;
}

// Second pass: follows the indexes and checks names and descriptors. Some failures, such as an
// empty class name, record no text; the caller's poolFailure then supplies the generic one.
bool checkPool(u::ClassFileRecord& record) {
  ParserState& s = parserState;
  int32_t count = record.constantPoolCount;
  for (int32_t i = 1; i < count; ++i) {
    const u::ConstantPoolEntry& e = record.constantPool[static_cast<size_t>(i)];
    switch (e.tag()) {
      case kLong:
      case kDouble:
        // With a count of 5, a Long at index 4 would need slot 5, which does not exist.
        if (i + 1 >= count) {
          setError("Illegal constant pool entry");
          return false;
        }
        ++i;
        break;
      case kClass: {
        fe::Name name = JavaClassParser::cpUtf8Checked(e.index2());
        // The emptiness test also protects the at(0) below.
        if (name.isNone() || name.isEmpty()) return false;
        // Array classes are named by a descriptor, such as "[I" or "[Ljava/lang/String;", others
        // by a plain name such as "java/lang/String", so the two need different checks.
        if (name.at(0) == '[') {
          if (!JavaClassParser::checkFieldDescriptor(name)) {
            setErrorFormat("Invalid class name: %S", {name});
            return false;
          }
        } else if (!JavaClassParser::checkName(name, kClassName)) {
          return false;
        }
        break;
      }
      case kString:
        if (!JavaClassParser::checkCpTag(e.index1(), kUtf8)) return false;
        break;
      case kFieldref:
      case kMethodref:
      case kInterfaceMethodref:
      case kInvokeDynamic: {
        int32_t tag = e.tag();
        // The first index of an InvokeDynamic entry is a bootstrap method number, not a pool
        // index, so it must not be checked as a Class.
        if (tag != kInvokeDynamic && !JavaClassParser::checkCpTag(e.index1(), kClass)) return false;
        if (!JavaClassParser::checkCpTag(e.index2(), kNameAndType)) return false;
        const u::ConstantPoolEntry& nat = entry(e.index2());
        fe::Name descriptor = JavaClassParser::cpUtf8Checked(nat.index1());
        if (descriptor.isNone() || descriptor.isEmpty()) return false;
        fe::Name name = JavaClassParser::cpUtf8Checked(nat.index2());
        if (name.isNone()) return false;
        if (!JavaClassParser::checkName(name, tag == kFieldref ? kFieldName : kMethodName))
          return false;
        if (tag == kFieldref) {
          // From version 51 on, the NameAndType case parses the descriptor in full, so here its
          // first character is enough to tell a field from a method. For older files the full
          // check happens here.
          if (s.version51) {
            if (descriptor.at(0) == '(') {
              setErrorFormat("Invalid field decriptor: %S", {descriptor});
              return false;
            }
          } else if (!JavaClassParser::checkFieldDescriptorReported(descriptor)) {
            return false;
          }
        } else if (s.version51) {
          if (descriptor.at(0) != '(') {
            setErrorFormat("Invalid method decriptor: %S", {descriptor});
            return false;
          }
        } else if (JavaClassParser::checkMethodDescriptor(descriptor, tag != kInterfaceMethodref) ==
                   -1) {
          return false;
        }
        // A Methodref name starting with '<' must be "<init>" and its descriptor must end in V:
        // "<init>()V" passes, while "<init>()I" and "<clinit>()V" fail.
        if (tag == kMethodref && name.at(0) == '<' &&
            (!name.equals("<init>") || descriptor.at(descriptor.length() - 1) != 'V')) {
          setErrorFormat("Invalid method reference: %S%S", {name, descriptor});
          return false;
        }
        break;
      }
      case kNameAndType: {
        fe::Name descriptor = JavaClassParser::cpUtf8Checked(e.index1());
        if (descriptor.isNone()) return false;
        // In files before version 51 the descriptor is parsed through the references that use it;
        // one that nothing refers to is only confirmed to be a Utf8 entry.
        if (s.version51) {
          if (!descriptor.isEmpty() && descriptor.at(0) == '(') {
            if (JavaClassParser::checkMethodDescriptor(descriptor, true) == -1) return false;
          } else if (!JavaClassParser::checkFieldDescriptorReported(descriptor)) {
            return false;
          }
        }
        if (JavaClassParser::cpUtf8Checked(e.index2()).isNone()) return false;
        break;
      }
      case kMethodHandle:
        if (!checkPoolMethodHandle(e)) return false;
        break;
      case kMethodType: {
        fe::Name descriptor = JavaClassParser::cpUtf8Checked(e.index1());
        if (descriptor.isNone() || JavaClassParser::checkMethodDescriptor(descriptor, true) == -1)
          return false;
        break;
      }
      // Integer, Float and Utf8 entries hold no index to follow, and the Utf8 bytes were checked
      // while reading.
      default:
        break;
    }
  }
  return true;
}

// Answers true for a forbidden combination. An interface must be abstract, so 0x0200 alone is
// refused and 0x0600 accepted, and from version 49 on it may not carry ACC_SUPER. A class may not
// be both final and abstract (0x0410), nor, from version 49 on, an annotation without being an
// interface.
bool invalidClassFlags(int32_t flags) {
  using namespace ::qvm::classfile::access;
  ParserState& s = parserState;
  const uint32_t f = static_cast<uint32_t>(flags);
  if (f & ACC_INTERFACE) {
    constexpr uint32_t kInterfaceFlags =
        ACC_PUBLIC | ACC_SUPER | ACC_INTERFACE | ACC_ABSTRACT | ACC_SYNTHETIC | ACC_ANNOTATION;
    return (f & ~kInterfaceFlags) != 0 || (f & ACC_ABSTRACT) == 0 ||
           ((f & ACC_SUPER) && s.version49);
  }
  return ((f & ACC_FINAL) && (f & ACC_ABSTRACT)) || ((f & ACC_ANNOTATION) && s.version49);
}

bool parseSteps(u::ClassFileRecord& record, AttributeTableResult& classAttributes) {
  ParserState& s = parserState;
  record.magicWord = JavaClassParser::readU4();
  if (record.magicWord != JavaClassParser::kClassFileMagic) {
    setErrorFormat("False magic number: %d", {static_cast<int32_t>(record.magicWord)});
    return false;
  }
  record.minorVersion = static_cast<uint16_t>(JavaClassParser::readU2());
  record.majorVersion = static_cast<uint16_t>(JavaClassParser::readU2());
  uint32_t major = record.majorVersion;
  // Versions 45 to 51 pass with any minor number, 52 only with minor 0. So 51.3 is supported and
  // 52.1 is not, unless the flag below admits it; 44 fails even with the flag.
  bool supported = major >= 45 && (major < 52 || (major == 52 && record.minorVersion == 0));
  // Under the request's "ignore the class-file version" flag a later version
  // parses under the rules of 52.
  if (!supported && !(s.ignoreClassFileVersion && major >= 52)) {
    setErrorFormat("Unsupported class-file version: %d.%d",
                   {static_cast<int32_t>(major), static_cast<int32_t>(record.minorVersion)});
    return false;
  }
  // The flags are cumulative: major 50 sets the first two. They must be set before the pool is
  // read, as both pool passes depend on them.
  s.version49 = major >= 49;
  s.version50 = major >= 50;
  s.version51 = major >= 51;
  s.version52 = major >= 52;

  record.constantPoolCount = static_cast<uint16_t>(JavaClassParser::readU2());
  s.maxBootstrapIndex = -1;
  if (!readPool(record)) return false;
  if (!checkPool(record)) return poolFailure();

  uint32_t flags = JavaClassParser::readU2();
  // Before version 49 the synthetic, annotation and enum bits are dropped rather than rejected:
  // 0x1021 becomes 0x0021.
  int32_t masked = static_cast<int32_t>(flags & (s.version49 ? 0x7631u : 0x631u));
  // Before version 50 an interface counts as abstract even if the file does not say so: 0x0200
  // becomes 0x0600 and passes the check below.
  if ((masked & 0x200) && !s.version50) masked |= 0x400;
  record.accessFlags = masked;
  if (invalidClassFlags(masked)) {
    // Reports the flags as they stand in the file, not the masked value that was judged.
    setErrorFormat("Invalid class modifiers: %x", {static_cast<int32_t>(flags)});
    return false;
  }

  record.thisClass = static_cast<uint16_t>(JavaClassParser::readU2());
  if (JavaClassParser::cpTag(record.thisClass) != kClass) {
    setErrorFormat("Invalid this class index: %d", {static_cast<int32_t>(record.thisClass)});
    return false;
  }
  fe::Name thisName = JavaClassParser::cpUtf8Checked(entry(record.thisClass).index2());
  record.superClass = static_cast<uint16_t>(JavaClassParser::readU2());
  // Index 0 means no superclass, which only java/lang/Object may have.
  if (record.superClass == 0) {
    if (!thisName.equals("java/lang/Object")) {
      setErrorFormat("Invalid super class index: %d", {0});
      return false;
    }
  } else {
    if (JavaClassParser::cpTag(record.superClass) != kClass) {
      setErrorFormat("Invalid super class index: %d", {static_cast<int32_t>(record.superClass)});
      return false;
    }
    if ((masked & 0x200) && !JavaClassParser::cpUtf8Checked(entry(record.superClass).index2())
                                 .equals("java/lang/Object")) {
      setError("Interfaces must have java.lang.Object as superclass");
      return false;
    }
  }

  // readInterfaces, readFields and readMethods take no argument, so each count has to be in the
  // record before the call.
  record.interfacesCount = static_cast<uint16_t>(JavaClassParser::readU2());
  if (!JavaClassParser::readInterfaces()) {
    // Only a fallback: a more exact text recorded deeper down stays.
    setErrorIfNone("Invalid super interfaces reference");
    return false;
  }
  record.fieldsCount = static_cast<uint16_t>(JavaClassParser::readU2());
  if (!JavaClassParser::readFields()) {
    setErrorIfNone("Invalid fields references");
    return false;
  }
  record.methodsCount = static_cast<uint16_t>(JavaClassParser::readU2());
  if (!JavaClassParser::readMethods()) {
    setErrorIfNone("Invalid methods references");
    return false;
  }
  record.attributesCount = static_cast<uint16_t>(JavaClassParser::readU2());
  bool attributesRead = JavaClassParser::parseAttributes(record.attributesCount, kClassContext, -1,
                                                         -1, classAttributes);
  // Linked to the record before the result is examined, so a failed read also leaves there
  // whatever was gathered.
  record.attributes = classAttributes.attributes;
  if (!attributesRead) {
    setErrorIfNone("Invalid class attributes");
    return false;
  }
  // Gives a Synthetic attribute the same effect as the access bit, which the mask removes from
  // files before version 49. It comes after the modifier check and is not subject to it.
  if (classAttributes.syntheticSeen) record.accessFlags |= ::qvm::classfile::access::ACC_SYNTHETIC;
  if (record.attributes != nullptr) {
    bool sourceSeen = false, innerSeen = false;
    for (u::ParsedAttribute* a : *record.attributes) {
      fe::Name name = JavaClassParser::cpUtf8Checked(a->nameIndex);
      if (name.isNone()) return false;
      // SourceFile and InnerClasses may each occur once in a class; the two flags catch a second
      // one.
      if (name.sameAs(parserName(ParserName::SourceFile))) {
        if (sourceSeen) {
          setError("Duplicate source attribute");
          return false;
        }
        sourceSeen = true;
      } else if (name.sameAs(parserName(ParserName::InnerClasses))) {
        if (innerSeen) {
          setError("Duplicate inner classes attribute");
          return false;
        }
        innerSeen = true;
      }
    }
  }
  // Bytes left after the last attribute are an error only when strict checks are on.
  if (!s.skipStrictChecks && s.position != s.limit) {
    setError("File has extra bytes");
    return false;
  }
  return true;
}

}  // namespace

ParserState& state() noexcept {
  return parserState;
}

// Replaces an earlier text; use setErrorIfNone where a more exact one may already be recorded.
void setError(std::string_view text) {
  parserState.lastError = fe::NameTable::makeName(text);
}

void setErrorFormat(std::string_view format, std::initializer_list<u::FormatArg> args) {
  parserState.lastError =
      fe::NameTable::formatName(format, std::span<const u::FormatArg>(args.begin(), args.size()));
}

void setErrorIfNone(std::string_view text) {
  if (parserState.lastError.isNone()) setError(text);
}

void setErrorIfNoneFormat(std::string_view format, std::initializer_list<u::FormatArg> args) {
  if (parserState.lastError.isNone()) setErrorFormat(format, args);
}

// Must not return, because the readers access the bytes directly after need. The text is recorded
// first so that it survives the exception.
void truncated() {
  setError("Truncated file");
  u::Assert::failAt(kModule, 1285);
}

// Compares against the bytes left instead of adding n to the position, which could wrap for a huge
// n. With limit 10 and position 8, need(2) passes and need(3) ends the parse.
void need(size_t n) {
  if (n > parserState.limit - parserState.position) truncated();
}

// Copies the bytes into the request arena, so the result does not depend on the input buffer but
// ends with the request. A length of zero gives null, not an empty vector.
std::vector<uint8_t>* readRawBytes(size_t n) {
  if (n == 0) return nullptr;
  need(n);
  const uint8_t* p = parserState.bytes + parserState.position;
  auto* bytes = fe::RequestArena::current().make<std::vector<uint8_t>>(p, p + n);
  parserState.position += n;
  return bytes;
}

u::ConstantPoolEntry& entry(int32_t index) {
  u::ClassFileRecord* record = JavaClassParser::current();
  u::Assert::check(record != nullptr, kModule, 1339);
  // Slot 0 is never a valid index. The vector's size is checked as well because the count is
  // stored before the vector is filled.
  if (index <= 0 || index >= record->constantPoolCount ||
      static_cast<size_t>(index) >= record->constantPool.size())
    u::Traps::indexOutOfBounds(index, record->constantPoolCount);
  return record->constantPool[static_cast<size_t>(index)];
}

}  // namespace detail

using namespace detail;

void JavaClassParser::init() {
  // Later calls change nothing, so options set in the meantime are not put back to the defaults
  // below.
  if (parserState.initialised) return;
  parserState.initialised = true;
  fe::Sorting::init();
  JavaIdentifier::init();
  fe::NameTable::init();
  // Lengths count the operand bytes after the opcode: sipush (0x11) has 2 and so takes three bytes
  // in all. Opcodes not listed below keep 0.
  for (OpcodeInfo& info : parserState.opcodes) info.operandLength = 0;
  for (int op :
       {0x10, 0x12, 0x15, 0x16, 0x17, 0x18, 0x19, 0x36, 0x37, 0x38, 0x39, 0x3a, 0xa9, 0xbc, 0xc4})
    setOperandLength(op, 1);
  for (int op : {0x11, 0x13, 0x14, 0x84, 0xa7, 0xa8, 0xbb, 0xbd, 0xc0, 0xc1, 0xc6, 0xc7, 0xd1})
    setOperandLength(op, 2);
  // The conditional branches from ifeq to if_acmpne, each with a 16-bit offset.
  for (int op = 0x99; op <= 0xa6; ++op) setOperandLength(op, 2);
  // Field accesses and calls from getstatic to invokestatic, each with a 16-bit pool index.
  for (int op = 0xb2; op <= 0xb8; ++op) setOperandLength(op, 2);
  setOperandLength(0xc5, 3);
  for (int op : {0xb9, 0xba, 0xc8, 0xc9}) setOperandLength(op, 4);
  // The length of tableswitch and lookupswitch depends on padding and the number of cases. The -1
  // marks that and must not be added to a code position.
  setOperandLength(0xaa, -1);
  setOperandLength(0xab, -1);
  parserState.current = nullptr;
  // Defaults until setOptions is called: modifiers are checked, strict checks are skipped.
  parserState.checkMethodModifiers = true;
  parserState.skipStrictChecks = true;
  fe::NameTable::retain(&detail::parserNameHook);
}

bool JavaClassParser::initialised() noexcept {
  return parserState.initialised;
}

void JavaClassParser::setOperandLength(int32_t opcode, int16_t length) {
  u::Assert::check(opcode >= 0 && opcode <= 255, "src/fe_jbc/JavaClassParser", 476);
  parserState.opcodes[opcode].operandLength = length;
}

// The reference points into the shared table, so a later setOperandLength shows through it.
const OpcodeInfo& JavaClassParser::opcode(int32_t op) {
  if (op < 0 || op > 255) u::Traps::indexOutOfBounds(op, 256);
  return parserState.opcodes[op];
}

fe::Name JavaClassParser::name(ParserName which) {
  return detail::parserName(which);
}

// Clears what an earlier parse left behind, but not the settings of setOptions and
// setIgnoreClassFileVersion, which carry over. The bytes are not copied here, so the buffer must
// outlive the parse. After false, lastError holds the reason if one was recorded.
bool JavaClassParser::parseClassFile(const uint8_t* bytes, int32_t length) {
  detail::ParserState& s = parserState;
  AttributeTableResult classAttributes;
  u::ClassFileRecord* record = u::ClassFileRecord::create();
  s.current = record;
  // Ties the record to this request; current() compares this number before handing the record out.
  s.generation = fe::RequestArena::current().generation();
  s.lastError = fe::Name();
  s.bytes = bytes;
  // A negative length would become a huge size_t and defeat need; as 0 it makes the first read end
  // as truncated.
  s.limit = length > 0 ? static_cast<size_t>(length) : 0;
  s.position = 0;
  s.version49 = s.version50 = s.version51 = s.version52 = false;
  s.maxBootstrapIndex = -1;
  record->fileLength = length;
  try {
    return detail::parseSteps(*record, classAttributes);
  } catch (const u::CompilerException&) {
    // Any failure of the compiler ends the parse with the text recorded so
    // far; out of memory (std::bad_alloc) is not caught.
    return false;
  }
}

// The record and the error text live in the request that parsed them; once
// it has ended the reader answers none rather than memory that is gone.
u::ClassFileRecord* JavaClassParser::current() noexcept {
  bool live = parserState.generation == fe::RequestArena::liveGeneration();
  return live ? parserState.current : nullptr;
}

fe::Name JavaClassParser::lastError() noexcept {
  const fe::Name& e = parserState.lastError;
  // The text's own generation is compared, since a check can record an error without a parse
  // having set the parser's generation.
  return !e.isNone() && e.generation() == fe::RequestArena::liveGeneration() ? e : fe::Name();
}

void JavaClassParser::resetRequest() noexcept {
  parserState.current = nullptr;
  parserState.lastError = fe::Name();
  parserState.bytes = nullptr;
  // With both at 0, a later read stops in need instead of reaching the null buffer.
  parserState.limit = parserState.position = 0;
}

void JavaClassParser::setOptions(bool checkMethodModifiers, bool skipStrictChecks) noexcept {
  parserState.checkMethodModifiers = checkMethodModifiers;
  parserState.skipStrictChecks = skipStrictChecks;
}

// Stays in force for later parses until it is set again.
void JavaClassParser::setIgnoreClassFileVersion(bool ignore) noexcept {
  parserState.ignoreClassFileVersion = ignore;
}

uint32_t JavaClassParser::readU1() {
  detail::need(1);
  return parserState.bytes[parserState.position++];
}

uint32_t JavaClassParser::readU2() {
  detail::need(2);
  const uint8_t* p = parserState.bytes + parserState.position;
  parserState.position += 2;
  // The high byte comes first: 01 2C gives 1 * 256 + 44 = 300.
  return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

uint32_t JavaClassParser::readU4() {
  detail::need(4);
  const uint8_t* p = parserState.bytes + parserState.position;
  parserState.position += 4;
  // Each byte is widened to unsigned before the shift; as a promoted int, 0xCA shifted by 24 would
  // overflow the sign bit.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

int32_t JavaClassParser::position() noexcept {
  // The cast loses nothing, because the limit comes from an int32_t length.
  return static_cast<int32_t>(parserState.position);
}

bool JavaClassParser::version49() noexcept {
  return parserState.version49;
}
bool JavaClassParser::version50() noexcept {
  return parserState.version50;
}
bool JavaClassParser::version51() noexcept {
  return parserState.version51;
}
bool JavaClassParser::version52() noexcept {
  return parserState.version52;
}

// Lets the version-dependent checks run without a parse; the next parseClassFile overwrites the
// flags.
void JavaClassParser::setVersionForChecks(int32_t major) noexcept {
  parserState.version49 = major >= 49;
  parserState.version50 = major >= 50;
  parserState.version51 = major >= 51;
  parserState.version52 = major >= 52;
}

void JavaClassParser::clearLastError() noexcept {
  parserState.lastError = fe::Name();
}

int32_t JavaClassParser::cpTag(int32_t index) {
  u::ClassFileRecord* record = current();
  // Without a live record the answer is 0, the tag of an unused slot, which matches no constant
  // type.
  if (record == nullptr) return 0;
  return record->tagAt(index);
}

// A none name signals failure with the error recorded, whereas an empty Utf8 entry is a valid
// result, so callers that need text must test for both.
fe::Name JavaClassParser::cpUtf8Checked(int32_t index) {
  if (cpTag(index) != kUtf8) {
    detail::setErrorFormat("utf8 expected at constant pool index: %d", {index});
    return fe::Name();
  }
  return detail::entry(index).text();
}

// A mismatch overwrites the error text, so use cpTag where another tag is acceptable.
bool JavaClassParser::checkCpTag(int32_t index, int32_t tag) {
  if (cpTag(index) == tag) return true;
  detail::setErrorFormat("Invalid constant pool type at: %d", {index});
  return false;
}

// Works on the given record instead of the current one, and a bad index fails an assertion rather
// than recording an error. Use it for indexes already known to be good.
fe::Name JavaClassParser::cpUtf8(const u::ClassFileRecord& record, int32_t index) {
  bool valid = index > 0 && index < record.constantPoolCount &&
               static_cast<size_t>(index) < record.constantPool.size() &&
               record.constantPool[static_cast<size_t>(index)].tag() == kUtf8;
  u::Assert::check(valid, "src/fe_jbc/JavaClassParser", 1286);
  return record.constantPool[static_cast<size_t>(index)].text();
}

}  // namespace qjit::fe_jbc
