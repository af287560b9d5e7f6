// Per-request set-up of the object model, its options and output names, and
// its reference types and type-form classes.
#include <array>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// The option flags and the output prefix live beside two arrays indexed by type form. In
// formNames, an entry that is none marks a form without a built-in class. The entries of
// formClasses stay null until classForForm looks them up.
struct SetupState {
  bool jitMode = false;
  bool harmonyRt = false;
  Name outputPrefix;  // process-lived copy
  Name formNames[kTypeFormCount];
  JClass* formClasses[kTypeFormCount] = {};
};

// The state is built on first use and outlives a request. prepareCompilation does not reset it, so
// anything stored here must be process-lived or cleared by its own call.
SetupState& st() {
  static SetupState s;
  return s;
}

struct FormName {
  int form;
  const char* name;
};

// In the order the names are entered: boolean, byte, char, short, int, long,
// float, double, void, array.
constexpr FormName kFormNames[] = {
    {ty_boolean, "com/corvantis/vex/runtime/typedesc/builtin/BooleanTD"},
    {ty_shortint, "com/corvantis/vex/runtime/typedesc/builtin/ByteTD"},
    {ty_uchar, "com/corvantis/vex/runtime/typedesc/builtin/CharTD"},
    {ty_integer, "com/corvantis/vex/runtime/typedesc/builtin/ShortTD"},
    {ty_longint, "com/corvantis/vex/runtime/typedesc/builtin/IntTD"},
    {ty_longlongint, "com/corvantis/vex/runtime/typedesc/builtin/LongTD"},
    {ty_real, "com/corvantis/vex/runtime/typedesc/builtin/FloatTD"},
    {ty_longreal, "com/corvantis/vex/runtime/typedesc/builtin/DoubleTD"},
    {ty_void, "com/corvantis/vex/runtime/typedesc/builtin/VoidTD"},
    {ty_array, "com/corvantis/vex/runtime/typedesc/builtin/ArrayTD"},
};

// Compares the dynamic type itself, so an object of a derived class does not match as it would
// with dynamic_cast. Null gives false, which lets callers pass a target they have not tested.
bool exactly(const IRType* t, const std::type_info& k) {
  return t != nullptr && typeid(*t) == k;
}

}  // namespace

// The primitive types must already exist when this runs, as the check on shortType and those in
// nameStdType demand. Eight types get a name here; void gets none.
void pcO::prepareCompilation(ObjectEnvironment* environment) {
  pcK::setCurrentNumber(0x7FFFFFFF);
  switchEnvironment(environment);
  check(pcK::shortType() != nullptr, 11658);
  nameStdType(pcK::byteType(), "byte");
  nameStdType(pcK::shortType(), "short");
  nameStdType(pcK::intType(), "int");
  nameStdType(pcK::longType(), "long");
  nameStdType(pcK::booleanType(), "boolean");
  nameStdType(pcK::charType(), "char");
  nameStdType(pcK::floatType(), "float");
  nameStdType(pcK::doubleType(), "double");
}

void pcO::nameStdType(JPrimitiveType* type, std::string_view text) {
  check(type != nullptr, 11638);
  // A primitive type carries no class number, so -1 is required before a type object is attached
  // to it.
  check(type->number == -1, 11639);
  IRObject* o = newObject(ob_type, -1);
  o->makeGeneratedName(NameTable::intern(text));
  o->type = type;
  o->setBit(0);
  // The first type object stays. A repeated call still makes and names a new object but leaves the
  // one that type->obj already refers to.
  if (type->obj == nullptr) type->obj = o;
}

void pcO::readOptions() {
  Name absence = u::CompilerEnv::equation("ClassAbsence");
  if (!absence.isNone() && absence.equals(std::string_view("IGNORE"))) {
    u::Diagnostics* sink = u::CompilerEnv::sink();
    u::Assert::check(sink != nullptr, "src/u/qiEnv", 700);
    sink->report(u::TextPos::noPosition(), 'm', sink->messageText(605), {}, 605);
  }
  // Set whatever the options say. From here on setMethodSignature and copySignature build no
  // parameter objects.
  st().jitMode = true;
  // Asked for, not kept: activation reads the last two itself.
  for (const char* option :
       {"StrConcatStat", "NoOptStrConcat", "noOptimizeClinits", "semistuball", "nosemistubs"}) {
    u::CompilerEnv::option(option);
  }
  st().harmonyRt = u::CompilerEnv::option("harmony_rt");
}

bool pcO::jitMode() {
  return st().jitMode;
}
bool pcO::harmonyRt() {
  return st().harmonyRt;
}

// Joins the output name and the extension for a library or a program. The name "app" gives
// "app.dll" with either "dll" or ".dll" as extension. A missing extension leaves "app", and a
// missing name leaves the extension alone with its dot.
Name pcO::outputFileName() {
  Name name = u::CompilerEnv::equation("OUTPUTNAME");
  bool dll = u::CompilerEnv::option("gendll");
  Name ext = u::CompilerEnv::equation(dll ? "dllext" : "exeext");
  TextBuffer buffer;
  if (!name.isNone()) buffer.append(name);
  // The empty test must come before at(0), since an empty extension has no first character to look
  // at.
  if (!ext.isNone() && !ext.isEmpty() && ext.at(0) != '.') buffer.appendChar('.');
  if (!ext.isNone()) buffer.append(ext);
  return buffer.toInternedName();
}

void pcO::setOutputPrefix(const Name& prefix) {
  // The prefix is copied because the state outlives the storage of a request. Passing none clears
  // it, after which objectFileNameOf fails its first check.
  st().outputPrefix = prefix.isNone() ? Name() : ProcessNames::copy(prefix);
}

Name pcO::outputPrefix() {
  return st().outputPrefix;
}

// Valid only when a prefix is set and code does not go to memory. The link text wins over the
// class name: prefix "out" and link text "Foo" give "out/Foo.obj".
Name pcO::objectFileNameOf(JClass* cls) {
  check(!st().outputPrefix.isNone(), 8780);
  check(!isJitToMem(), 8781);
  TextBuffer buffer;
  buffer.append(st().outputPrefix);
  buffer.appendChar('/');
  Name link = cls->nameRecord()->linkText();
  buffer.append(link.isNone() ? cls->className() : link);
  buffer.append(std::string_view(".obj"));
  return buffer.toName();
}

// Strips one level of reference. A class reference is looked up by number in the class table, a
// pointer yields its base, and other types stand for themselves. The other reference queries here
// build on this, so they share its check, which null also fails.
IRType* pcO::refTarget(IRType* type) {
  IRType* target = type;
  if (exactly(type, typeid(JClassRefType))) {
    target = classByNumber(type->number);
  } else if (exactly(type, typeid(JPointerType))) {
    target = type->baseRef;
  }
  // Object types are accepted with their subclasses, while a primitive must be exactly
  // JPrimitiveType.
  bool ok =
      dynamic_cast<JObjectType*>(target) != nullptr || exactly(target, typeid(JPrimitiveType));
  check(ok, 3523);
  return target;
}

// Arrays and primitives give null rather than a failure, so callers can use the result as a test
// for a class.
JClass* pcO::refClass(IRType* type) {
  IRType* t = refTarget(type);
  return exactly(t, typeid(JClass)) ? static_cast<JClass*>(t) : nullptr;
}

int32_t pcO::arrayDims(IRType* type) {
  IRType* t = refTarget(type);
  return exactly(t, typeid(JArrayType)) ? static_cast<JArrayType*>(t)->dims : 0;
}

// For an array this is its elem; for a type that is not an array it is the reference target
// itself, so callers need not ask for the dimensions first.
IRType* pcO::arrayElementOf(IRType* type) {
  IRType* t = refTarget(type);
  return exactly(t, typeid(JArrayType)) ? static_cast<JArrayType*>(t)->elem : t;
}

JClass* pcO::arrayElementClass(IRType* type) {
  IRType* t = arrayElementOf(type);
  return exactly(t, typeid(JClass)) ? static_cast<JClass*>(t) : nullptr;
}

// Gives a class for each type it accepts. Primitives, void and arrays are replaced by the class of
// their built-in form, so a ty_longint target becomes the IntTD class. A class is returned as it
// is, and what is left fails the check.
IRType* pcO::refTargetNormalized(IRType* type) {
  IRType* t = refTarget(type);
  switch (t->form) {
    case ty_shortint:
    case ty_integer:
    case ty_longint:
    case ty_longlongint:
    case ty_real:
    case ty_longreal:
    case ty_boolean:
    case ty_uchar:
    case ty_void:
      return classForForm(t);
    default:
      break;
  }
  if (exactly(t, typeid(JArrayType))) return classForForm(t);
  check(exactly(t, typeid(JClass)), 3574);
  return t;
}

bool pcO::isInterfaceType(IRType* type) {
  // The number must be tested before the lookup, because classByNumber traps on -1.
  if (type->number == -1 || type->obj == nullptr) return false;
  return classByNumber(type->number)->isInterface();
}

// Maps the types that codeType puts in back to signed ones: the void pointer and card64 become
// long, card32 becomes int. Other types pass through unchanged.
IRType* pcO::stdTypeFor(IRType* type) {
  const StdTypes& t = pcK::stdTypes();
  if (type == t.voidPointer || type == t.prim[prim_card64]) return t.prim[prim_long];
  if (type == t.prim[prim_card32]) return t.prim[prim_int];
  return type;
}

// Mode 0 changes nothing, mode 1 turns an interface type into its class-reference form, and mode 2
// turns a class reference into a pointer type. Types the mode does not concern come back as the
// same pointer, which viewOf relies on. Another mode traps.
IRType* pcO::typeView(IRType* type, int32_t mode) {
  switch (mode) {
    case 0:
      return type;
    case 1: {
      JClass* c = refClass(type);
      return c != nullptr && c->isInterface() ? c->classRefType : type;
    }
    case 2:
      return exactly(type, typeid(JClassRefType)) ? pointerTypeOf(type->number) : type;
    default:
      u::Traps::caseTrap();
  }
}

JArrayType* pcO::arrayTypeOf(IRType* element, int32_t dims) {
  check(dims > 0, 6997);
  // An element given as a pointer is replaced by the type it points to, so a class and a pointer
  // to it lead to the same array type.
  if (element->form == ty_pointer && dynamic_cast<JType*>(element->baseRef) != nullptr) {
    element = element->baseRef;
  }
  auto* e = dynamic_cast<JType*>(element);
  if (e == nullptr) u::Traps::classCast("JType");
  return pcK::makeArrayType(e, dims);
}

IRType* pcO::codeType(IRType* type, char code) {
  const StdTypes& t = pcK::stdTypes();
  switch (code) {
    case '*':
      return t.voidPointer;
    case 'U':
      return t.prim[prim_card32];
    case 'W':
      return t.prim[prim_card64];
    default:
      return type;
  }
}

void pcO::initFormNames(FormClassHook& hook) {
  // The current unit's number is put back at the end, so the caller sees the same one whatever the
  // hook's declarations do to it.
  int32_t saved = u::CompilerEnv::currentUnit().number;
  SetupState& s = st();
  // The names are constants: process-lived copies made once; forms without a
  // built-in class have none.
  static const auto kNames = [] {
    std::array<Name, kTypeFormCount> names;
    for (const FormName& f : kFormNames)
      names[static_cast<size_t>(f.form)] = ProcessNames::copy(f.name);
    return names;
  }();
  for (int form = 0; form < kTypeFormCount; ++form)
    s.formNames[form] = kNames[static_cast<size_t>(form)];
  for (int form = 0; form < kTypeFormCount; ++form) {
    if (!s.formNames[form].isNone()) hook.declare(s.formNames[form]);
  }
  // Cached classes are dropped after the declarations, so the next classForForm looks them all up
  // by name again.
  resetFormClassTable();
  u::CompilerEnv::currentUnit().number = saved;
}

void pcO::resetFormClassTable() {
  for (JClass*& c : st().formClasses) c = nullptr;
}

// Returns the built-in class of a type's form, with ty_array_of counted as ty_array. A form
// without a name gives null.
JClass* pcO::classForForm(IRType* type) {
  SetupState& s = st();
  int form = type->form == ty_array_of ? static_cast<int>(ty_array) : type->form;
  for (int f = 0; f < kTypeFormCount; ++f) {
    if (s.formNames[f].isNone()) continue;
    // The table is filled in one pass, so if the first named form has its class, the others have
    // theirs too and the loop can stop. Filling a single entry elsewhere would break this.
    if (s.formClasses[f] != nullptr) break;
    s.formClasses[f] = classByName(s.formNames[f]);
    check(s.formClasses[f] != nullptr, 11862);
  }
  return s.formClasses[form];
}

int32_t pcO::formByName(const Name& name) {
  SetupState& s = st();
  for (int f = 0; f < kTypeFormCount; ++f) {
    if (!s.formNames[f].isNone() && s.formNames[f].equals(name)) return f;
  }
  u::Assert::failAt(kModule, 11793);
}

}  // namespace qjit::fe
