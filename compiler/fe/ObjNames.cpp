/*
 * Builds link names and Java descriptors by appending pieces to a TextBuffer and turning the
 * result into a Name. Where linkName composes a name, it starts with a two-character prefix for
 * the kind of object, then adds the owner class if asked, the escaped member name and, for members
 * marked by bit 5, type descriptors. The flags word is handed down unchanged from methodDescriptor
 * through typeDescriptor to appendClassName, so one choice of flags settles the spelling of a
 * whole descriptor. The only state kept between calls is the switch that suppresses run-time class
 * ids.
 */
#include "compiler/fe/ObjNames.h"

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/ObjNames";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

bool isFlagSet(uint32_t flags, uint32_t bit) {
  return (flags & bit) != 0;
}

// For class a/B this writes "a_B_" ahead of the member name. Without qualify, cls is not touched
// and may be null.
void appendQualifier(TextBuffer& b, JClass* cls, bool qualify) {
  if (!qualify) return;
  ObjNames::appendClassName(b, cls, 0x8A);
  b.appendChar('_');
}

}  // namespace

// Turns a/B_C into a_B_1C. Java identifiers do not begin with a digit, so in names made of them
// "_1" is an escaped underscore and not a replaced slash. Other bytes, including those of
// multi-byte characters, are copied unchanged.
void ObjNames::escapeName(const Name& name, TextBuffer& buffer) {
  for (int32_t i = 0, n = name.length(); i < n; ++i) {
    uint8_t c = name.data()[i];
    if (c == '.' || c == '/') {
      buffer.appendChar('_');
    } else if (c == '_') {
      buffer.append(std::string_view("_1"));
    } else {
      buffer.appendChar(c);
    }
  }
}

namespace {
// Process-wide and off at the start; once set it affects the names of all callers until it is set
// back.
bool gOmitClassIds = false;
}  // namespace

bool ObjNames::omitClassIds() {
  return gOmitClassIds;
}

void ObjNames::setOmitClassIds(bool omit) {
  gOmitClassIds = omit;
}

// The caller must pass cn_plain or cn_loaderSuffix. Without cn_escape it must also settle what
// becomes of slashes: cn_keepSlash, cn_dots and cn_backquote are tried in that order, and having
// none of them is an assertion failure. With cn_escape those three are ignored.
void ObjNames::appendClassName(TextBuffer& buffer, JClass* cls, uint32_t flags) {
  check(isFlagSet(flags, cn_plain) || isFlagSet(flags, cn_loaderSuffix), 63);
  int32_t start = buffer.length();
  Name name = cls->className();
  if (isFlagSet(flags, cn_escape)) {
    escapeName(name, buffer);
  } else {
    buffer.append(name);
    if (!isFlagSet(flags, cn_keepSlash)) {
      if (isFlagSet(flags, cn_dots)) {
        // Replacement begins at start, so text that was in the buffer before this class name keeps
        // its slashes.
        buffer.replaceChar(start, buffer.length() - start, '/', '.');
      } else if (isFlagSet(flags, cn_backquote)) {
        buffer.replaceChar(start, buffer.length() - start, '/', '`');
      } else {
        u::Assert::failAt(kModule, 77);
      }
    }
  }
  if (isFlagSet(flags, cn_loaderSuffix)) {
    int32_t id = cls->classLoaderId();
    // A loader id of 5 gives "%5". Only for ids up to 2 is the run-time id considered, so a name
    // carries at most one of the two suffixes.
    if (id > 2) {
      buffer.appendChar('%');
      buffer.appendFormatted(id);
    } else if (cls->attrBit(20) && cls->classId != 0 && !omitClassIds()) {
      buffer.append(std::string_view("%@"));
      buffer.appendFormatted(cls->classId);
    }
  }
}

void ObjNames::typeDescriptor(IRType* type, TextBuffer& buffer, uint32_t flags) {
  // 0x25 asks for the plain Java form, 0x89 and 0x8A for the escaped one, where 0x8A also adds
  // loader suffixes. An int array is "[I" in the first and "_3I" in the other two.
  check(flags == 0x89 || flags == 0x25 || flags == 0x10 || flags == 0x8A, 131);
  type = pcO::stdTypeFor(type);
  bool escaped = isFlagSet(flags, cn_escapeDescriptor);
  switch (type->form) {
    // The form names are shifted against Java's: ty_shortint is byte, ty_integer is short,
    // ty_longint is int, and long is ty_longlongint.
    case ty_shortint:
      buffer.appendChar('B');
      return;
    case ty_integer:
      buffer.appendChar('S');
      return;
    case ty_longint:
      buffer.appendChar('I');
      return;
    case ty_longlongint:
      // A JClassRefType has the same form as long but refers to a class by number, so the
      // descriptor of that class's pointer type is written instead of "J".
      if (typeid(*type) == typeid(JClassRefType)) {
        typeDescriptor(pcO::pointerTypeOf(type->number), buffer, flags);
      } else {
        buffer.appendChar('J');
      }
      return;
    case ty_real:
      buffer.appendChar('F');
      return;
    case ty_longreal:
      buffer.appendChar('D');
      return;
    case ty_boolean:
      buffer.appendChar('Z');
      return;
    case ty_uchar:
      buffer.appendChar('C');
      return;
    case ty_void:
      buffer.appendChar('V');
      return;
    case ty_pointer: {
      JType* b = static_cast<JType*>(type)->baseType();
      if (b->form == ty_array_of) {
        buffer.append(std::string_view(escaped ? "_3" : "["));
        typeDescriptor(b->baseRef, buffer, flags);
      } else if (b->form == ty_record) {
        buffer.appendChar('L');
        // The exact type is demanded, so an object of a class derived from JClass fails here too.
        // Class a/B comes out as "La/B;" or, escaped, as "La_B_2".
        check(typeid(*b) == typeid(JClass), 164);
        appendClassName(buffer, static_cast<JClass*>(b), flags);
        buffer.append(std::string_view(escaped ? "_2" : ";"));
      } else {
        u::Traps::caseTrap();
      }
      return;
    }
    case ty_array_of:
      buffer.append(std::string_view(escaped ? "_3" : "["));
      typeDescriptor(type->baseRef, buffer, flags);
      return;
    case ty_proctype:
      u::Assert::failAt(kModule, 173);
    default:
      u::Traps::caseTrap();
  }
}

bool ObjNames::methodDescriptor(JMethod* method, TextBuffer& buffer, uint32_t flags) {
  check(flags == 0x89 || flags == 0x25 || flags == 0x8A, 194);
  bool parentheses = isFlagSet(flags, cn_parentheses);
  if (parentheses) buffer.appendChar('(');
  bool wrote = false;
  // Parameters before leadingParams() do not appear in the descriptor.
  for (int32_t i = method->leadingParams(); i < method->paramCount(); ++i) {
    typeDescriptor(method->paramType(i), buffer, flags);
    wrote = true;
  }
  if (parentheses) {
    // These are the methods linkName calls "init"; their descriptor ends in V whatever resultType
    // holds.
    if (method->accessBit14()) {
      buffer.append(std::string_view(")V"));
    } else {
      buffer.appendChar(')');
      typeDescriptor(method->resultType, buffer, flags);
    }
  }
  return wrote;
}

Name ObjNames::methodDescriptorName(JMethod* method) {
  TextBuffer buffer;
  methodDescriptor(method, buffer, 0x25);
  return buffer.toName();
}

Name ObjNames::memberDescriptor(JMember* member) {
  if (auto* method = dynamic_cast<JMethod*>(member)) return methodDescriptorName(method);
  auto* field = dynamic_cast<JVarMember*>(member);
  check(field != nullptr, 320);
  TextBuffer buffer;
  typeDescriptor(field->type, buffer, 0x25);
  return buffer.toName();
}

Name ObjNames::prefixName(int32_t n, const Name& name) {
  // The JVM allows at most 255 array dimensions. With n = 2 the name "I" becomes "[[I"; an n of
  // zero or less just copies the name.
  check(n <= 255, 492);
  TextBuffer buffer;
  for (int32_t i = 0; i < n; ++i) buffer.appendChar('[');
  buffer.append(name);
  return buffer.toName();
}

Name ObjNames::classLinkName(JClass* cls, uint32_t flags) {
  // These two flags leave the class name as it is, so no buffer is needed. The test comes before
  // any other flag is looked at, so a cn_loaderSuffix passed along with them has no effect.
  if (isFlagSet(flags, cn_plain) && isFlagSet(flags, cn_keepSlash)) return cls->className();
  TextBuffer buffer;
  appendClassName(buffer, cls, flags);
  return buffer.toName();
}

Name ObjNames::formatLinkName(JClass* cls, int32_t n, bool qualify) {
  TextBuffer buffer;
  buffer.append(std::string_view("_7"));
  if (qualify) appendClassName(buffer, cls, 0x8A);
  buffer.append(std::string_view("%%"));
  buffer.appendFormatted(n);
  return buffer.toName();
}

Name ObjNames::methodLinkName(JClass* a, JClass* b, JClass* c) {
  TextBuffer buffer;
  buffer.append(std::string_view("_5"));
  appendClassName(buffer, a, 0x8A);
  if (a->stateBit(24)) {
    buffer.append(std::string_view("__X__"));
  } else {
    check(a->stateBit(18) || a->stateBit(19), 474);
    buffer.append(std::string_view("__A__"));
  }
  appendClassName(buffer, b, 0x8A);
  // The pointer comparison below decides whether c is written, so object identity and class number
  // must agree. If b and c are the same class the name ends after b, as in "_5p_A__X__p_B";
  // otherwise "@" and c follow.
  check((b == c) == (b->number == c->number), 478);
  if (b != c) {
    buffer.appendChar('@');
    appendClassName(buffer, c, 0x8A);
  }
  return buffer.toName();
}

Name ObjNames::linkName(IRObject* object, bool qualify) {
  // The owner may be null here; a name that needs the qualifier cannot be built then.
  JClass* cls = pcO::classByNumber(object->ownerNumber);
  // Members of the runtime-procedure class keep their plain names.
  if (cls != nullptr && cls == pcO::runtimeProcClass() &&
      dynamic_cast<JMember*>(object) != nullptr) {
    return object->nameString();
  }
  TextBuffer b;
  switch (object->mode) {
    case ob_rawproc:
      check(!qualify, 457);
      check((object->bits() & (1u << 5)) == 0, 408);
      b.append(std::string_view("_8"));
      escapeName(object->nameString(), b);
      return b.toName();
    case ob_proc:
    case ob_xproc: {
      auto* m = dynamic_cast<JMethod*>(object);
      check(m != nullptr, 449);
      check(!isExactly<JSyntheticMethod>(m), 381);
      if (m->accessBit14() || (m->flags & (1u << 3)) != 0) {
        b.append(std::string_view("_0"));
        appendQualifier(b, cls, qualify);
        b.append(std::string_view(m->accessBit14() ? "init" : "clinit"));
        return b.toName();
      }
      if (object->mode == ob_xproc) {
        b.append(std::string_view("_2"));
      } else {
        check(object->mode == ob_proc, 392);
        b.append(std::string_view("_3"));
      }
      appendQualifier(b, cls, qualify);
      escapeName(m->nameString(), b);
      // Members sharing a name are told apart by parameters and result: foo(int) returning void
      // gives "_3foo__I___V". The result type is added separately because 0x8A lacks
      // cn_parentheses, which makes methodDescriptor leave it out.
      if ((m->bits() & (1u << 5)) != 0) {
        int32_t before = b.length();
        b.append(std::string_view("__"));
        // With no parameters the separator just written is taken back, so foo() returning void
        // becomes "_3foo___V".
        if (!methodDescriptor(m, b, 0x8A)) b.setLength(before);
        b.appendChar('_');
        b.append(std::string_view("__"));
        typeDescriptor(m->resultType, b, 0x8A);
      }
      return b.toName();
    }
    case ob_eproc:
      check(isExactly<JSyntheticMethod>(object), 453);
      return object->nameString();
    case ob_cons:
      return object->nameString();
    case ob_module:
      u::Assert::failAt(kModule, 421);
    case ob_type:
      b.append(std::string_view("_1"));
      if (qualify) appendClassName(b, cls, 0x8A);
      return b.toName();
    case ob_localvar:
    case ob_rawdata:
    case ob_sfield:
      // A JClassObj shares these modes with variables but gets a fixed name, "_0strtable" when
      // unqualified, so it must be sorted out before the object's own name is used.
      if (typeid(*object) == typeid(JClassObj)) {
        b.append(std::string_view("_0"));
        appendQualifier(b, cls, qualify);
        b.append(std::string_view("strtable"));
        return b.toName();
      }
      b.append(std::string_view("_4"));
      appendQualifier(b, cls, qualify);
      escapeName(object->nameString(), b);
      // An int field x that shares its name becomes "_4x___I", with the same three underscores
      // that precede a method's result type.
      if ((object->bits() & (1u << 5)) != 0) {
        b.appendChar('_');
        b.append(std::string_view("__"));
        typeDescriptor(object->type, b, 0x8A);
      }
      return b.toName();
    default:
      u::Traps::caseTrap();
  }
}

}  // namespace qjit::fe
