/*
 * Answers the back end's questions about types, constants and objects (kind, size, alignment) and
 * turns constant values and string literals into bytes through CodeDef. The Calc half works on
 * single numeric values; the opDef half works on types, fields and whole objects, and emitConstant
 * requires the two to agree before it writes anything. State is kept in one DefState: the module's
 * int and pointer types and a cache of string constants. Call init once, then for each class set
 * the current module, call prepare, use the queries and emitters, and finish with reset. Sizes and
 * alignments are cross-checked against Numerate, so a change to either table has to be made in
 * both.
 */
#include "compiler/be_386/opDef.h"

#include <string>
#include <string_view>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/Utf8Stream.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/opDef";
constexpr const char* kCalc = "src/be_386/Calc";

// Failures are reported under this module's name with the literal number the caller passes. The
// numbers need not be unique: emitConstant uses 323 for two different checks.
void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// One string constant already emitted for the module: its bytes and the symbol that labels them.
// Records form a singly linked list, newest first, and live in the request arena.
struct ConstantRecord {
  CodeSegmentDef* segment = nullptr;
  fe::IRObject* label = nullptr;
  ConstantRecord* next = nullptr;
};

// The types and the cache belong to one module and one arena generation, while the two initialised
// flags last for the whole process.
struct DefState {
  fe::IRType* intType = nullptr;
  fe::IRType* pointerType = nullptr;
  ConstantRecord* cache = nullptr;
  int32_t counter = 0;
  bool initialised = false;
  bool calcInitialised = false;
  uint32_t generation = 0;
};

// All access to the state goes through here, because its pointers refer to objects of one request.
// When the arena's generation has changed, the pointers are dropped and the constant counter
// restarts before anyone can follow a stale one. The initialised flags are left alone, so init
// does not run again for a new generation.
DefState& st() {
  static DefState s;
  uint32_t generation = fe::RequestArena::current().generation();
  if (s.generation != generation) {
    s.intType = nullptr;
    s.pointerType = nullptr;
    s.cache = nullptr;
    s.counter = 0;
    s.generation = generation;
  }
  return s;
}

bool isFixedArray(const fe::IRType* type) {
  return dynamic_cast<const fe::JFixedArrayType*>(type) != nullptr;
}

// The segment an object owns (object flag 16), code or data.
CodeSegmentDef* ownSegment(fe::IRObject* object) {
  // The flag is tested first, so an object without it yields null and neither lookup is made. With
  // the flag set, a code segment takes precedence over a data segment.
  if ((object->flags() & (1u << CodeDef::kFlagOwnSegment)) == 0) return nullptr;
  if (CodeSegmentDef* code = CodeDef::codeSegmentOf(object)) return code;
  return CodeDef::dataSegmentOf(object);
}

bool isCurrentClassObject(fe::IRObject* object) {
  fe::JClass* module = opAttrs::currentModule();
  return module != nullptr && object == module->moduleObject();
}

}  // namespace

// ---- Calc ----

void Calc::init() {
  st().calcInitialised = true;
}

// The numbers match opDef::valueKind for the forms both accept: 2 signed integer, 3 unsigned, 4
// floating point, 5 address. A value without a type is mapped to -1 and ends in the failing
// default.
int32_t Calc::valueKind(const fe::NumValue& value) {
  fe::IRType* type = value.valueType();
  switch (type == nullptr ? -1 : type->form) {
    case fe::ty_shortint:
    case fe::ty_integer:
    case fe::ty_longint:
    case fe::ty_longlongint:
    // A boolean constant is written as the signed byte its type gives.
    case fe::ty_boolean:
      return 2;
    case fe::ty_shortcard:
    case fe::ty_cardinal:
    case fe::ty_longcard:
    case fe::ty_uchar:
    case fe::ty_longlongcard:
      return 3;
    case fe::ty_real:
    case fe::ty_longreal:
      return 4;
    case fe::ty_null:
    case fe::ty_pointer:
    case fe::ty_proctype:
      return 5;
    case fe::ty_ZZ:
      return 8;
    default:
      u::Assert::failAt(kCalc, 112);
  }
}

// Gives the byte width of the value itself. Unlike valueKind, an unknown form or a missing type
// does not fail here but counts as 4 bytes.
int32_t Calc::valueSize(const fe::NumValue& value) {
  fe::IRType* type = value.valueType();
  switch (type == nullptr ? -1 : type->form) {
    case fe::ty_shortcard:
    case fe::ty_shortint:
    case fe::ty_boolean:
      return 1;
    case fe::ty_cardinal:
    case fe::ty_integer:
    case fe::ty_uchar:
      return 2;
    case fe::ty_longcard:
    case fe::ty_longint:
    case fe::ty_real:
      return 4;
    case fe::ty_longlongint:
    case fe::ty_longlongcard:
    case fe::ty_longreal:
      return 8;
    case fe::ty_null:
    case fe::ty_pointer:
      // An address is a machine word.
      return opAttrs::is64Bit() ? 8 : 4;
    case fe::ty_ZZ:
      return 0;
    default:
      return 4;
  }
}

int64_t Calc::valueLong(const fe::NumValue& value) {
  // Word 0 is the low half and word 1 the high half. Each goes through uint32_t first so that a
  // negative low word is not sign-extended over the high one: words -1 and 0 give 4294967295, not
  // -1.
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(value.word(1))) << 32) |
                              static_cast<uint32_t>(value.word(0)));
}

// The inverse of valueKind and valueSize: kind 2 with size 2 gives the short type, kind 3 with
// size 2 the 16-bit unsigned one. A combination that is not listed traps or fails an assertion, so
// callers never get null for a bad size.
fe::IRType* Calc::stdType(int32_t kind, int32_t size) {
  const fe::StdTypes& t = fe::pcK::stdTypes();
  switch (kind) {
    case 2:
      switch (size) {
        case 1:
          return t.prim[fe::prim_byte];
        case 2:
          return t.prim[fe::prim_short];
        case 4:
          return t.prim[fe::prim_int];
        case 8:
          return t.prim[fe::prim_long];
        default:
          u::Traps::caseTrap();
      }
    case 3:
      switch (size) {
        case 1:
          return t.prim[fe::prim_card8];
        case 2:
          return t.prim[fe::prim_card16];
        case 4:
          return t.prim[fe::prim_card32];
        case 8:
          return t.prim[fe::prim_card64];
        default:
          u::Traps::caseTrap();
      }
    case 4:
      if (size == 4) return t.prim[fe::prim_float];
      if (size == 8) return t.prim[fe::prim_double];
      u::Assert::failWithCode(size, kCalc, 77);
    case 5:
      // The address type is one machine word of the target.
      u::Assert::check(size == (opAttrs::is64Bit() ? 8 : 4), kCalc, 81);
      return t.voidPointer;
    default:
      u::Traps::caseTrap();
  }
}

// The size selects the type the value carries, and only 1, 2, 4 or 8 get past stdType; the number
// itself always arrives as 32 bits.
fe::NumValue* Calc::intValue(int32_t v, int32_t size) {
  fe::NumValue* value = fe::pcK::numberFactory()->newValue(stdType(2, size));
  value->setInt(v);
  return value;
}

fe::NumValue* Calc::realValue(int32_t size, double x) {
  u::Assert::check(size == 4 || size == 8, kCalc, 263);
  fe::NumValue* value = fe::pcK::numberFactory()->newValue(stdType(4, size));
  if (size == 4) {
    // A 4-byte value is rounded to float before it is stored, so the constant has the precision of
    // its type and not that of the double passed in.
    value->setFloat(static_cast<float>(x));
  } else {
    value->setDouble(x);
  }
  return value;
}

// ---- opDef ----

void opDef::init() {
  DefState& s = st();
  if (s.initialised) return;
  // The flag is set before the other modules are initialised, so a nested or repeated call returns
  // at once.
  s.initialised = true;
  Calc::init();
  opStd::init();
  opAttrs::init();
  CodeDef::init();
  ir::init();
}

// Starts a module. The current module must already be set, since the pointer type is created under
// its number (-1 when there is none), and the pointer type must exist before it is handed to
// opAttrs as the type of array symbols.
void opDef::prepare() {
  DefState& s = st();
  s.intType = fe::pcK::intType();
  fe::JClass* module = opAttrs::currentModule();
  s.pointerType = fe::pcK::newPointerType(nullptr, module != nullptr ? module->number : -1);
  s.cache = nullptr;
  s.counter = 0;
  CodeDef::reset();
  opStd::prepare();
  opAttrs::setArraySymbolType(s.pointerType);
  // The back end relies on the front end's int being a signed 4-byte integer, so this is confirmed
  // before any code is generated.
  check(valueKind(s.intType) == 2, 492);
  check(typeSize(s.intType, 0) == 4, 493);
}

// Ends a module and drops each reference to its types and constants. The current procedure and
// module are cleared last, so opStd and CodeDef are still reset with them in place.
void opDef::reset() {
  opStd::reset();
  CodeDef::reset();
  DefState& s = st();
  s.cache = nullptr;
  s.counter = 0;
  s.pointerType = nullptr;
  s.intType = nullptr;
  opAttrs::setArraySymbolType(nullptr);
  opAttrs::setCurrentProc(nullptr);
  opAttrs::setCurrentModule(nullptr);
}

// Counts the distinct string constants since prepare; a request answered from the cache does not
// raise it.
int32_t opDef::constantCount() {
  return st().counter;
}

// Returns the label of a string constant, creating it at most once per module. The segment is
// built first because the cache compares finished segments and not texts: two requests share a
// label exactly when segmentsEqual accepts their segments. The search is linear over the constants
// made so far.
fe::IRObject* opDef::constantLabel(std::u16string_view text, bool wide) {
  DefState& s = st();
  CodeSegmentDef* segment = CodeDef::stringSegment(text, wide);
  for (ConstantRecord* r = s.cache; r != nullptr; r = r->next) {
    if (CodeDef::segmentsEqual(r->segment, segment)) return r->label;
  }
  // The counter is raised before the name is made, so the first label of a module is $c_$_1 and
  // names stay unique until the next prepare or reset.
  ++s.counter;
  // The label's type is a fixed array built from the segment's length, because objectSize later
  // insists that a typed data object and its segment have the same size.
  fe::IRObject* label =
      opAttrs::constSymbol(ir::makeName("$c_$_%d", {s.counter}),
                           fe::pcK::newFixedArrayOfStd(segment->length), opAttrs::currentModule());
  auto* record = fe::RequestArena::current().make<ConstantRecord>();
  record->segment = segment;
  record->label = label;
  record->next = s.cache;
  s.cache = record;
  CodeDef::attachCode(label, segment);
  return label;
}

fe::IRObject* opDef::constantLabel(const fe::Name& text, bool wide) {
  std::u16string units;
  // The text is decoded to 16-bit units and passed to the other overload, so both forms of the
  // call share one cache and one numbering.
  u::Utf8Stream stream;
  stream.open(text.text(), 0, text.length());
  while (!stream.atEnd()) units.push_back(static_cast<char16_t>(stream.next()));
  return constantLabel(units, wide);
}

// Writes one constant into the open segment. The kind and size computed from the value must equal
// those computed from its type, otherwise the bytes written would not fill the space laid out for
// them. Forms that cannot be written as a plain number fail.
void opDef::emitConstant(const fe::NumValue& value) {
  fe::IRType* t = value.valueType();
  check(t != nullptr, 323);
  check(Calc::valueKind(value) == valueKind(t), 323);
  check(Calc::valueSize(value) == typeSize(t, 0), 324);
  switch (t->form) {
    case fe::ty_null:
      // The null reference: one zero machine word.
      for (int32_t i = 0; i < formSize(t, 0); i += 4) CodeDef::genLong(0);
      return;
    case fe::ty_pointer:
      if (formSize(t, 0) == 8) {
        // The low word goes out first, which is the little-endian order of the target.
        CodeDef::genLong(value.word(0));
        CodeDef::genLong(value.word(1));
        return;
      }
      CodeDef::genIntConst(value, valueKind(t), formSize(t, 0));
      return;
    case fe::ty_shortcard:
    case fe::ty_cardinal:
    case fe::ty_longcard:
    case fe::ty_shortint:
    case fe::ty_integer:
    case fe::ty_longint:
    case fe::ty_longlongint:
    case fe::ty_boolean:
    case fe::ty_uchar:
      CodeDef::genIntConst(value, valueKind(t), formSize(t, 0));
      return;
    case fe::ty_real:
    case fe::ty_longreal:
      CodeDef::genReal(value, formSize(t, 0));
      return;
    case fe::ty_ZZ:
    case fe::ty_proctype:
    case fe::ty_array:
    case fe::ty_record:
      u::Assert::failWithCode(233322, kModule, 327);
    default:
      u::Assert::failWithCode(44894, kModule, 338);
  }
}

// Builds the class's table of literal slots, one per entry in count(), each a fixup carrying the
// entry's index. The class object must not own a segment yet, since the table is attached as its
// segment.
void opDef::emitLiteralSlots(fe::JClassObj* classObject) {
  u::Assert::checkCode((classObject->flags() & (1u << CodeDef::kFlagOwnSegment)) == 0, 3393,
                       kModule, 353);
  CodeDef::newSegment();
  int32_t n = classObject->count();
  for (int32_t i = 0; i < n; ++i) {
    CodeDef::genFixup(nullptr, i, 13);
    // On the 64-bit target a zero long follows each fixup to widen the slot to a machine word.
    if (opAttrs::is64Bit()) CodeDef::genLong(0);
  }
  CodeSegmentDef* segment = CodeDef::closeSegment();
  // A class without literals has no slot table to attach.
  if (segment->length > 0) CodeDef::attachCode(classObject, segment);
}

// Gives the size of a single value by its form. Arrays with a fixed length and records have no
// size by form alone and fail here; typeSize handles them. An open array returns -1, meaning no
// fixed size.
int32_t opDef::formSize(const fe::IRType* type, int32_t storage) {
  int32_t size;
  switch (type->form) {
    case fe::ty_shortcard:
    case fe::ty_shortint:
    case fe::ty_boolean:
      size = 1;
      break;
    case fe::ty_cardinal:
    case fe::ty_integer:
    case fe::ty_uchar:
      size = 2;
      break;
    case fe::ty_longcard:
    case fe::ty_longint:
    case fe::ty_real:
      size = 4;
      break;
    case fe::ty_longlongint:
    case fe::ty_longlongcard:
    case fe::ty_longreal:
    case fe::ty_null:
    case fe::ty_pointer:
    case fe::ty_proctype:
      size = 8;
      break;
    case fe::ty_ZZ:
      check(storage == 0, 57);
      size = 8;
      break;
    case fe::ty_array:
      u::Assert::failAt(kModule, 70);
    case fe::ty_array_of:
      size = -1;
      break;
    case fe::ty_record:
      u::Assert::failAt(kModule, 72);
    default:
      size = 0;
      break;
  }
  // A negative answer from Numerate means it has no size for the form, and the comparison is
  // skipped.
  int32_t expected = fe::Numerate::sizeOfForm(type->form);
  check(expected < 0 || expected == size, 79);
  return size;
}

// Extends formSize to composite types. A fixed array multiplies its element size by its length,
// recursively: 3 elements of 4 bytes give 12, and 2 such arrays give 24. A class answers with its
// instance size.
int32_t opDef::typeSize(const fe::IRType* type, int32_t storage) {
  int32_t size;
  if (const auto* fixed = dynamic_cast<const fe::JFixedArrayType*>(type)) {
    size = typeSize(fixed->base(), storage) * fixed->length;
  } else if (const auto* cls = dynamic_cast<const fe::JClass*>(type)) {
    size = const_cast<fe::JClass*>(cls)->instanceSize();
  } else {
    size = formSize(type, storage);
  }
  int32_t expected = fe::Numerate::sizeOfForm(type->form);
  check(expected < 0 || expected == size, 96);
  return size;
}

// Covers scalar and reference forms only. Array and record forms fail, so objectAlign unwraps a
// fixed array to its element type and treats a class separately before calling this.
int32_t opDef::typeAlign(const fe::IRType* type) {
  int32_t align;
  switch (type->form) {
    case fe::ty_shortcard:
    case fe::ty_shortint:
    case fe::ty_longlongcard:
    case fe::ty_boolean:
      align = 1;
      break;
    case fe::ty_cardinal:
    case fe::ty_integer:
    case fe::ty_uchar:
      align = 2;
      break;
    case fe::ty_longcard:
    case fe::ty_longint:
    case fe::ty_real:
      align = 4;
      break;
    case fe::ty_longlongint:
    case fe::ty_longreal:
    case fe::ty_ZZ:
    case fe::ty_null:
    case fe::ty_pointer:
    case fe::ty_proctype:
      align = 8;
      break;
    case fe::ty_array_of:
      u::Assert::failAt(kModule, 124);
    case fe::ty_array:
    case fe::ty_record:
      u::Assert::failAt(kModule, 126);
    default:
      align = 1;
      break;
  }
  int32_t expected = fe::Numerate::sizeOfType(type);
  check(expected < 0 || expected == align, 131);
  return align;
}

// Fields are laid out by their type: nothing in this system gives a static
// field an explicit layout.
int32_t opDef::fieldSize(fe::JVarMember* field) {
  // The size is taken by form, so a field whose type has the plain array or record form fails an
  // assertion in formSize.
  return formSize(field->type, 0);
}

int32_t opDef::fieldAlign(fe::JVarMember* field) {
  int32_t align = typeAlign(field->type);
  // Eight bytes is the largest alignment a field may ask for.
  check(align <= 8, 244);
  return align;
}

// A static field is sized by its type alone. For other objects the length of an owned segment wins
// over the type's size, and needSegment makes a missing segment an error.
int32_t opDef::objectSize(fe::IRObject* object, bool needSegment) {
  auto* field = dynamic_cast<fe::JStaticField*>(object);
  if (field != nullptr) return fieldSize(field);
  int32_t size = -1;
  // The current class object and type objects keep -1 here, as their declared type does not
  // describe the bytes they occupy.
  if (object->type != nullptr && !isCurrentClassObject(object) && object->mode != fe::ob_type) {
    size = typeSize(object->type, 0);
  }
  if (CodeSegmentDef* segment = ownSegment(object)) {
    // Type size and segment length must agree for ordinary typed data. The class object,
    // procedures, mode 7 and untyped objects are exempt, because their length is known only from
    // the segment.
    check(isCurrentClassObject(object) || object->mode == fe::ob_proc ||
              object->mode == fe::ob_xproc || object->mode == 7 || object->type == nullptr ||
              size == segment->length,
          268);
    return segment->length;
  }
  check(!needSegment && object->type != nullptr, 274);
  return size;
}

// Chooses an object's alignment, at most limit. A static field uses its type's alignment and an
// owned segment with a nonzero alignment uses that one; both must already fit the limit. Otherwise
// the larger of the type's alignment and the one suggested by the size is taken and cut to the
// limit: 8 and 4 with a limit of 4 give 4.
int32_t opDef::objectAlign(fe::IRObject* object, int32_t limit) {
  if (auto* field = dynamic_cast<fe::JStaticField*>(object)) {
    int32_t align = fieldAlign(field);
    check(limit >= align, 287);
    return align;
  }
  int32_t a = 0;
  fe::IRType* type = object->type;
  if (type != nullptr) {
    if (isFixedArray(type)) {
      a = typeAlign(type->base());
    } else if (auto* cls = dynamic_cast<fe::JClass*>(type)) {
      // The only class type accepted is the module being compiled, whose object is aligned to 8.
      check(opAttrs::currentModule() != nullptr && cls->number == opAttrs::currentModule()->number,
            144);
      a = 8;
    } else {
      a = typeAlign(type);
    }
    int32_t expected = fe::Numerate::sizeOfType(type);
    check(expected < 0 || a <= 8, 150);
  }
  CodeSegmentDef* segment = ownSegment(object);
  if (segment != nullptr && segment->alignment != 0) {
    int32_t s = segment->alignment;
    // A segment may not contradict its object's type. Zero means the object has no type to compare
    // with, and the JFixedArrayTypeB types may differ from their element's alignment.
    check(a == 0 || a == s || dynamic_cast<fe::JFixedArrayTypeB*>(type) != nullptr, 305);
    check(limit >= s, 306);
    return s;
  }
  int32_t size = objectSize(object, false);
  int32_t b = fe::Numerate::sizeForCode(size);
  int32_t result = b > a ? b : a;
  return result < limit ? result : limit;
}

// Classifies a type for code generation. Besides the kinds Calc shares, 1 is void, 6 an array and
// 7 a record; an unlisted form fails with the form's number as the code.
int32_t opDef::valueKind(const fe::IRType* type) {
  switch (type->form) {
    case fe::ty_void:
      return 1;
    case fe::ty_shortint:
    case fe::ty_integer:
    case fe::ty_longint:
    case fe::ty_longlongint:
    case fe::ty_boolean:
      return 2;
    case fe::ty_shortcard:
    case fe::ty_cardinal:
    case fe::ty_longcard:
    case fe::ty_uchar:
      return 3;
    case fe::ty_real:
    case fe::ty_longreal:
      return 4;
    case fe::ty_null:
    case fe::ty_pointer:
    case fe::ty_proctype:
      return 5;
    case fe::ty_array:
    case fe::ty_array_of:
      return 6;
    case fe::ty_record:
      return 7;
    default:
      u::Assert::failWithCode(type->form, kModule, 180);
  }
}

// Null means the field has no value node, so callers must test the result before using it.
fe::NumValue* opDef::fieldInitValue(fe::JVarMember* field) {
  fe::IRNode* node = field->valueNode();
  return node == nullptr ? nullptr : node->val;
}

int32_t opDef::fieldInitType(fe::JVarMember* field) {
  // The result is the field's alignment in bytes, for example 1 for a boolean field, and not a
  // type or kind number.
  return fieldAlign(field);
}

}  // namespace qjit::be
