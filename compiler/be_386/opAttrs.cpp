/*
 * Keeps the back end's state for the class being compiled, and creates, finds and walks the
 * symbols its code and data refer to. Symbols live in the request arena and hang on two chains
 * through `next`: named ones on `symbols`, method data on `methodData`. `prepareModule` clears
 * both and the current module, so `setCurrentModule` has to follow it before symbols owned by the
 * module are made. `collectModuleObjects` later hands the class's members and both chains to a
 * visitor. The remaining methods answer questions about types, argument sizes and external
 * references, mostly from the same state.
 */
#include "compiler/be_386/opAttrs.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/ir.h"
#include "compiler/fe/AttrTable.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/OptionStore.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/opAttrs";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Indexed by segment kind. Entry 0 goes unused, because kind 0 is the module object itself and
// `newSegment` refuses it.
constexpr std::string_view kKindNames[opAttrs::kSegmentKinds] = {
    "", "TDneg", "reflection", "reflection_negative", "static_bundle"};

struct AttrsState {
  fe::JClass* module = nullptr;
  fe::JMethod* proc = nullptr;
  fe::IRObject* segments[opAttrs::kSegmentKinds] = {};
  // Head of the chain of linked symbols, newest first, which `findSymbol` and the object walk
  // follow.
  fe::IRObject* symbols = nullptr;
  // The local type symbols among them, by the class they stand for.
  std::unordered_map<const fe::JClass*, LocalTypeSymbol*> localTypes;
  MethodDataSymbol* methodData = nullptr;
  fe::IRType* arraySymbolType = nullptr;
  // Class numbers, not pointers, without duplicates as long as `declareExternal` does the adding.
  std::vector<int32_t> externals;
  uint32_t optionWord = 1u << opAttrs::kMultithread;
  uint8_t cpu = 3;
  uint8_t minCpu = 1;
  bool target64 = true;
  bool initialised = false;
  uint32_t generation = 0;
};

// Access to the state goes through here so that pointers into an ended request's arena are dropped
// before anyone can follow them. The option word, the processor indexes, the target choice and
// `initialised` hold no such pointers and survive the change of generation.
AttrsState& st() {
  static AttrsState s;
  // The symbols of an ended request are gone with its memory.
  uint32_t generation = fe::RequestArena::current().generation();
  if (s.generation != generation) {
    s.module = nullptr;
    s.proc = nullptr;
    for (fe::IRObject*& segment : s.segments) segment = nullptr;
    s.symbols = nullptr;
    s.localTypes.clear();
    s.methodData = nullptr;
    s.arraySymbolType = nullptr;
    s.externals.clear();
    s.generation = generation;
  }
  return s;
}

// `arraySymbolType` is left alone: it stays valid from class to class within a request and goes
// only when the arena generation changes.
void clearModuleState(AttrsState& s) {
  s.externals.clear();
  s.module = nullptr;
  s.proc = nullptr;
  for (fe::IRObject*& segment : s.segments) segment = nullptr;
  s.symbols = nullptr;
  s.localTypes.clear();
  s.methodData = nullptr;
}

int32_t currentNumber() {
  fe::JClass* module = st().module;
  check(module != nullptr, 782);
  return module->number;
}

// Allocates a symbol of kind T, initialised with the mode, owner and type,
// named (unless the name is none) and, when asked, linked into the list.
template <class T>
T* newSymbol(int8_t mode, int32_t owner, fe::IRType* type, const fe::Name& name, bool link) {
  auto* symbol = fe::RequestArena::current().make<T>();
  fe::pcK::initObject(*symbol, mode, owner);
  symbol->type = type;
  if (!name.isNone()) symbol->makeName(name, fe::Name());
  if (link) {
    // Linking at the head takes constant time but makes the chain run from newest to oldest;
    // `localTypeSymbols` has to undo that order. An unlinked symbol is invisible to `findSymbol`
    // and to the walk over `symbols`, so its creator must keep the pointer.
    AttrsState& s = st();
    symbol->next = s.symbols;
    s.symbols = symbol;
  }
  return symbol;
}

bool isNonEmpty(const fe::Name& name) {
  return !name.isNone() && name.length() > 0;
}

fe::JClass* ownerOf(const fe::IRObject* object) {
  return fe::pcO::classByNumber(object->ownerNumber);
}

}  // namespace

void opAttrs::init() {
  AttrsState& s = st();
  if (s.initialised) return;
  s.initialised = true;
  ir::init();
  s.cpu = 3;
  s.minCpu = 1;
}

// Reads the target anew for the class. Without an option store the target becomes 32-bit, even
// though the state starts out as 64-bit. `resetModule` clears the same module state but leaves the
// target as it is.
void opAttrs::prepareModule() {
  AttrsState& s = st();
  clearModuleState(s);
  u::OptionStore* store = u::CompilerEnv::store();
  s.target64 = store != nullptr && store->option("amd64");
}

void opAttrs::resetModule() {
  clearModuleState(st());
}

fe::JClass* opAttrs::currentModule() {
  return st().module;
}
void opAttrs::setCurrentModule(fe::JClass* cls) {
  st().module = cls;
}
fe::JMethod* opAttrs::currentProc() {
  return st().proc;
}
void opAttrs::setCurrentProc(fe::JMethod* method) {
  st().proc = method;
}
bool opAttrs::is64Bit() {
  return st().target64;
}
void opAttrs::set64Bit(bool on) {
  st().target64 = on;
}
uint32_t opAttrs::optionWord() {
  return st().optionWord;
}
void opAttrs::setOptionWord(uint32_t word) {
  st().optionWord = word;
}
uint8_t opAttrs::cpu() {
  return st().cpu;
}
void opAttrs::setCpu(uint8_t index) {
  st().cpu = index;
}
uint8_t opAttrs::minCpu() {
  return st().minCpu;
}
void opAttrs::setMinCpu(uint8_t index) {
  st().minCpu = index;
}

// The search ends at the first extension that is not an `IRExtCell`, since only those cells carry
// a tag and a `next` link.
fe::IRExtCell* opAttrs::findAttr(fe::IRObject* object, int8_t tag) {
  for (fe::IRExt* e = object->ext(); e != nullptr;) {
    auto* cell = dynamic_cast<fe::IRExtCell*>(e);
    if (cell == nullptr) return nullptr;
    if (cell->tag == tag) return cell;
    e = cell->next;
  }
  return nullptr;
}

// An object holds at most one cell per tag, so a caller replacing a cell must call `removeAttr`
// first. The new cell goes to the front of the chain.
void opAttrs::addAttr(fe::IRObject* object, fe::IRExtCell* cell, int8_t tag) {
  check(findAttr(object, tag) == nullptr, 238);
  cell->tag = tag;
  cell->next = dynamic_cast<fe::IRExtCell*>(object->ext());
  object->setExt(cell);
}

void opAttrs::removeAttr(fe::IRObject* object, int8_t tag) {
  fe::IRExtCell* previous = nullptr;
  for (auto* cell = dynamic_cast<fe::IRExtCell*>(object->ext()); cell != nullptr;
       cell = cell->next) {
    if (cell->tag != tag) {
      previous = cell;
      continue;
    }
    if (previous == nullptr) {
      object->setExt(cell->next);
    } else {
      previous->next = cell->next;
    }
    // Unlinks the removed cell completely, so that it no longer leads into the object's chain. A
    // tag that is not present leaves the object unchanged.
    cell->next = nullptr;
    return;
  }
}

// A location can be given once: a second call for the same object fails the duplicate check in
// `addAttr` unless the first cell has been removed.
void opAttrs::setLocation(fe::IRObject* object, fe::IRObject* segment, int32_t offset) {
  auto* cell = fe::RequestArena::current().make<OpAttrExt>();
  cell->segment = segment;
  cell->offset = offset;
  addAttr(object, cell, kTagLocation);
}

bool opAttrs::hasLocation(fe::IRObject* object) {
  return findAttr(object, kTagLocation) != nullptr;
}

fe::IRObject* opAttrs::locationSegment(fe::IRObject* object) {
  auto* cell = dynamic_cast<OpAttrExt*>(findAttr(object, kTagLocation));
  check(cell != nullptr, 336);
  return cell->segment;
}

int32_t opAttrs::locationOffset(fe::IRObject* object) {
  auto* cell = dynamic_cast<OpAttrExt*>(findAttr(object, kTagLocation));
  check(cell != nullptr, 345);
  return cell->offset;
}

// Makes the segment symbol of one kind for the current class and records it for `segment`. The
// name joins the kind's name and the class name, so kind 1 gives "TDneg'" followed by the class
// name; asking twice for a kind within a class fails because that name is already taken.
fe::IRObject* opAttrs::newSegment(int32_t kind) {
  check(kind != 0, 716);
  check(kind > 0 && kind < kSegmentKinds, 691);
  fe::JClass* module = st().module;
  check(module != nullptr, 782);
  fe::Name name = ir::makeName("%s'%S", {fe::Text::of(kKindNames[kind]), module->className()});
  check(findSymbol(name) == nullptr, 718);
  fe::IRObject* symbol;
  switch (kind) {
    case 4:
      symbol = emptyDataSymbol(name);
      break;
    case 2:
      symbol = constSymbol(name, fe::pcK::newFixedArrayOfStd(0), nullptr);
      break;
    default:
      symbol = constSymbol(name, nullptr, nullptr);
      break;
  }
  st().segments[kind] = symbol;
  return symbol;
}

// For kinds 1, 3 and 4 the result may be null, meaning that `newSegment` has not made the segment;
// callers have to test for it. Kind 2 must exist by the time it is asked for.
fe::IRObject* opAttrs::segment(int32_t kind) {
  AttrsState& s = st();
  if (kind == 0) {
    check(s.module != nullptr, 782);
    return s.module->moduleObject();
  }
  check(kind > 0 && kind < kSegmentKinds, 691);
  fe::IRObject* symbol = s.segments[kind];
  check(symbol != nullptr || kind != 2, 743);
  return symbol;
}

fe::IRObject* opAttrs::typeDescriptorSymbol(fe::JClass* cls) {
  AttrsState& s = st();
  if (cls == s.module) return segment(0);
  if (s.module != nullptr && cls->stateBits18to24()) return localTypeSymbol(cls);
  return cls->moduleObject();
}

// Yields one symbol per class and module: the map returns the earlier symbol on repeated requests,
// so member slots collected on it stay together. The symbol is owned by the current module, not by
// the class it stands for.
LocalTypeSymbol* opAttrs::localTypeSymbol(fe::JClass* cls) {
  AttrsState& s = st();
  check(cls != nullptr && cls->stateBits18to24(), 1090);
  check(s.module != nullptr, 782);
  auto known = s.localTypes.find(cls);
  if (known != s.localTypes.end()) return known->second;
  fe::Name name = fe::NameTable::makeName("absent'" + cls->className().str());
  auto* symbol = newSymbol<LocalTypeSymbol>(fe::ob_rawdata, currentNumber(),
                                            fe::pcK::newFixedArrayOfStd(0), name, true);
  symbol->placeholder = cls;
  symbol->referrer = s.module;
  s.localTypes.emplace(cls, symbol);
  return symbol;
}

// Link kinds 1 to 8 become 0 to 7 in the low three bits, and an interface member adds the
// `kInterfaceMember` bit. Kind 5 thus gives 4, or 4 with that bit set.
uint8_t LocalTypeSymbol::tagOfLinkKind(int32_t kind, bool interfaceMember) {
  check(kind >= 1 && kind <= 8, 1100);
  const auto tag = static_cast<uint8_t>(kind - 1);
  return interfaceMember ? static_cast<uint8_t>(tag | kInterfaceMember) : tag;
}

// Finds or appends a member and returns its index. Name, descriptor and tag must all agree, so one
// member used with two link kinds takes two slots. New members go to the end, which keeps slot
// numbers already handed out valid.
int32_t LocalTypeSymbol::memberSlot(const fe::Name& name, const fe::Name& descriptor, uint8_t tag) {
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.tag == tag && m.name.equals(name) && m.descriptor.equals(descriptor)) {
      return static_cast<int32_t>(i);
    }
  }
  members.push_back({name, descriptor, tag});
  return static_cast<int32_t>(members.size() - 1);
}

std::vector<LocalTypeSymbol*> opAttrs::localTypeSymbols() {
  std::vector<LocalTypeSymbol*> out;
  for (fe::IRObject* o = st().symbols; o != nullptr; o = o->next) {
    // Inserting at the front turns the newest-first chain back into creation order: symbols made
    // as A, B are met as B, A and returned as A, B.
    if (auto* symbol = dynamic_cast<LocalTypeSymbol*>(o)) out.insert(out.begin(), symbol);
  }
  return out;
}

// Sees the `symbols` chain alone: method data symbols and unlinked constants are not found here.
// With equal names the most recently made symbol wins.
fe::IRObject* opAttrs::findSymbol(const fe::Name& name) {
  for (fe::IRObject* symbol = st().symbols; symbol != nullptr; symbol = symbol->next) {
    if (symbol->name != nullptr && symbol->nameEquals(name)) return symbol;
  }
  return nullptr;
}

fe::IRObject* opAttrs::rawProcSymbol(const fe::Name& name) {
  check(isNonEmpty(name), 881);
  return newSymbol<fe::JPlainObject>(fe::ob_rawproc, currentNumber(), nullptr, name, true);
}

fe::IRObject* opAttrs::rawDataSymbol(const fe::Name& name, fe::IRType* type) {
  check(isNonEmpty(name), 898);
  check(type != nullptr, 899);
  return newSymbol<fe::JPlainObject>(fe::ob_rawdata, currentNumber(), type, name, true);
}

fe::IRObject* opAttrs::blockSymbol(const fe::Name& name, int32_t n) {
  return rawDataSymbol(name, fe::pcK::newFixedArrayOfStd(n));
}

fe::IRObject* opAttrs::emptyDataSymbol(const fe::Name& name) {
  return blockSymbol(name, 0);
}

// A null `module` means the current one, which must then be set. The type may be null.
fe::IRObject* opAttrs::constSymbol(const fe::Name& name, fe::IRType* type, fe::JClass* module) {
  check(isNonEmpty(name), 811);
  int32_t owner = module != nullptr ? module->number : currentNumber();
  return newSymbol<fe::JPlainObject>(fe::ob_cons, owner, type, name, true);
}

// The constant belongs to the runtime class instead of the current module, has no name and is not
// linked. The walk therefore does not report it, and the caller reaches it through the returned
// pointer.
RuntimeConstantSymbol* opAttrs::runtimeConstant(const fe::Name& name, fe::IRObject* value) {
  check(name.isNone(), 852);
  check(value != nullptr, 855);
  fe::JClass* rts = fe::pcO::runtimeProcClass();
  check(rts != nullptr, 782);
  auto* symbol =
      newSymbol<RuntimeConstantSymbol>(fe::ob_cons, rts->number, nullptr, fe::Name(), false);
  symbol->valueObject = value;
  return symbol;
}

fe::IRObject* opAttrs::anonymousConstant() {
  return newSymbol<fe::JPlainObject>(fe::ob_cons, currentNumber(), nullptr, fe::Name(), false);
}

void opAttrs::setArraySymbolType(fe::IRType* type) {
  st().arraySymbolType = type;
}

fe::IRType* opAttrs::arraySymbolType() {
  return st().arraySymbolType;
}

// The name is the key under which a symbol is shared. An ordinary class is keyed by number, so 2
// dimensions of class number 17 give "*array_2_of_17"; a class with `stateBits18to24` set is keyed
// by its element's name with the dimension prefix, and needs `element` for that.
ArrayTypeSymbol* opAttrs::arrayTypeSymbol(fe::JClass* cls, fe::IRObject* element, int32_t dims) {
  check(dims <= 255, 997);
  fe::Name name;
  if (cls == nullptr || !cls->stateBits18to24()) {
    check(cls != nullptr, 961);
    name = ir::makeName("*array_%d_of_%d", {dims, cls->number});
  } else {
    check(element != nullptr, 1000);
    name = fe::ObjNames::prefixName(dims, element->nameString());
  }
  check(isNonEmpty(name), 1006);
  if (fe::IRObject* found = findSymbol(name)) {
    auto* symbol = dynamic_cast<ArrayTypeSymbol*>(found);
    check(symbol != nullptr, 1010);
    return symbol;
  }
  check(cls != nullptr, 961);
  // Owner -1 ties the symbol to no class: `ownerClassName` returns no name for it, and
  // `isExternal` is then false.
  auto* symbol = newSymbol<ArrayTypeSymbol>(fe::ob_rawdata, -1, st().arraySymbolType, name, true);
  symbol->cls = cls;
  symbol->element = element;
  symbol->dims = dims;
  return symbol;
}

// Finds or makes the data symbol for a method as seen from `cls`. These symbols have a chain of
// their own, hence the false link argument below and the linking by hand; the static casts over
// that chain rely on nothing else being put into it.
MethodDataSymbol* opAttrs::procSymbol(fe::JClass* cls, fe::JMethod* method) {
  check(cls != nullptr && cls->stateBits18to24(), 1080);
  AttrsState& s = st();
  for (fe::IRObject* o = s.methodData; o != nullptr; o = o->next) {
    auto* symbol = static_cast<MethodDataSymbol*>(o);
    // Methods are the same by number: identity, or the same ordinal of
    // one owner.
    if (symbol->cls->number == cls->number && symbol->method->equals(method)) {
      return symbol;
    }
  }
  fe::JClass* module = s.module;
  check(module != nullptr, 782);
  fe::Name name = fe::ObjNames::methodLinkName(cls, method->ownerClass(), module);
  auto* symbol = newSymbol<MethodDataSymbol>(fe::ob_rawdata, module->number,
                                             fe::pcK::newFixedArrayOfStd(0), name, false);
  symbol->cls = cls;
  symbol->method = method;
  symbol->next = s.methodData;
  s.methodData = symbol;
  return symbol;
}

// The symbol is cached as the method's body attribute, and that is its identity: the name is the
// same for all methods, so `findSymbol` cannot tell them apart. The attribute must hold an
// `IRObject` pointer, because the untyped value is cast straight back. Setting it also makes
// `methodBodyCheck` true for a method that is not abstract.
fe::IRObject* opAttrs::codeSegmentSymbol(fe::JMethod* method) {
  if (method->hasBodyAttr()) {
    return static_cast<fe::IRObject*>(const_cast<void*>(method->bodyAttr()));
  }
  fe::IRObject* symbol = blockSymbol(fe::NameTable::makeName("$$codeSegment"), 40);
  method->setBodyAttr(symbol);
  return symbol;
}

// Bit 29 overrides the other three; without it, any one of bits 13, 14 and 15 makes the class not
// plain.
bool opAttrs::isPlainClass(fe::JClass* cls) {
  return cls->stateBit(29) || (!cls->stateBit(13) && !cls->stateBit(14) && !cls->stateBit(15));
}

// Visits in a fixed order: module object, class object, method data, static fields, methods, then
// linked symbols. A class that is not plain skips the first three and must have neither method
// data nor array symbols.
void opAttrs::collectModuleObjects(ModuleObjectVisitor& visitor) {
  AttrsState& s = st();
  fe::JClass* c = s.module;
  check(c != nullptr, 782);
  bool plain = isPlainClass(c);
  if (plain) {
    visitor.visitModuleObject(c->moduleObject());
    if (fe::JClassObj* classObject = c->classObject()) visitor.visitClassObject(classObject);
    for (fe::IRObject* o = s.methodData; o != nullptr; o = o->next) {
      visitor.visitMethodData(static_cast<MethodDataSymbol*>(o));
    }
  } else {
    check(s.methodData == nullptr, 1260);
  }
  for (fe::IRObject* f = c->firstField(); f != nullptr; f = f->next) {
    auto* field = dynamic_cast<fe::JStaticField*>(f);
    if (field != nullptr && isEmitted(field)) visitor.visitStaticField(field);
  }
  for (fe::IRObject* m = c->firstMethod(); m != nullptr; m = m->next) {
    if (isEmitted(m)) visitor.visitMethod(static_cast<fe::JMethod*>(m));
  }
  // The head is read when this loop starts. Symbols linked by earlier visits are therefore still
  // reached, while one linked during this loop goes in front of the current position and is
  // missed.
  for (fe::IRObject* symbol = s.symbols; symbol != nullptr; symbol = symbol->next) {
    if (auto* array = dynamic_cast<ArrayTypeSymbol*>(symbol)) {
      check(plain, 1285);
      visitor.visitArraySymbol(array);
    } else {
      visitor.visitSymbol(symbol);
    }
  }
}

// Decides which members the walk reports. A plain class gives up all its static fields; another
// class leaves out those with a constant value. Abstract and synthetic methods are left out for
// both, and a class that is not plain also drops methods with bit 21 set. A member that is neither
// a static field nor a method gives false.
bool opAttrs::isEmitted(fe::IRObject* member) {
  fe::JClass* owner = ownerOf(member);
  bool plain = owner != nullptr && isPlainClass(owner);
  if (auto* field = dynamic_cast<fe::JStaticField*>(member)) {
    return plain || !hasConstantValue(field);
  }
  auto* method = dynamic_cast<fe::JMethod*>(member);
  if (method == nullptr || dynamic_cast<fe::JSyntheticMethod*>(member) != nullptr ||
      method->isAbstract()) {
    return false;
  }
  return plain || !method->flagBit21();
}

bool opAttrs::hasConstantValue(fe::JStaticField* field) {
  // The front end keeps a field's ConstantValue (a number or a string) as
  // the field's value node.
  return field->isFinal() && field->valueNode() != nullptr;
}

// Accepts either a class reference type or a pointer to a record that is a class, and the latter
// only for an interface or a class with state bit 18 or 19 set. A null type gives false.
bool opAttrs::isReferenceType(fe::IRType* type) {
  if (type == nullptr) return false;
  if (dynamic_cast<fe::JClassRefType*>(type) != nullptr) return true;
  if (type->form != fe::ty_pointer) return false;
  fe::IRType* base = type->base();
  if (base == nullptr || base->form != fe::ty_record) return false;
  auto* cls = dynamic_cast<fe::JClass*>(base);
  return cls != nullptr && (cls->isInterface() || cls->stateBits18or19());
}

// Works on the standard type, so different types with the same standard form get the same answer.
// A form not listed stops in a trap instead of being taken for one slot.
bool opAttrs::isTwoSlot(fe::IRType* type) {
  switch (fe::pcO::stdTypeFor(type)->form) {
    case fe::ty_longlongint:
    case fe::ty_longreal:
      return true;
    case fe::ty_shortint:
    case fe::ty_integer:
    case fe::ty_longint:
    case fe::ty_real:
    case fe::ty_boolean:
    case fe::ty_pointer:
    case fe::ty_uchar:
      return false;
    default:
      u::Traps::caseTrap();
  }
}

// Synthetic methods take the environment whatever the options say; for the others `kNoPushExecEnv`
// turns it off. A method of the runtime class must not reach the second case.
bool opAttrs::takesExecEnv(fe::JMethod* method) {
  if (dynamic_cast<fe::JSyntheticMethod*>(method) != nullptr) return true;
  if (method->kindIs456() || method->flagBit7() || method->flagBit8()) {
    fe::JClass* rts = fe::pcO::runtimeProcClass();
    check(rts == nullptr || method->ownerNumber != rts->number, 415);
    return !optionBit(kNoPushExecEnv);
  }
  return false;
}

// Counts the argument words that go on the stack. On 32-bit that is all of them: an integer, a
// 64-bit integer and a double make 1 + 2 + 2 = 5, and the execution environment adds 1 when asked
// for and taken.
int32_t opAttrs::stackArgWords(fe::JMethod* method, bool withExecEnv) {
  check(method->mode == fe::ob_proc || method->mode == fe::ob_xproc, 451);
  check(dynamic_cast<fe::JSyntheticMethod*>(method) == nullptr, 452);
  int32_t words = 0;
  if (!is64Bit()) {
    if (withExecEnv && takesExecEnv(method)) words = 1;
    for (int32_t i = 0; i < method->paramCount(); ++i) {
      words += isTwoSlot(method->paramType(i)) ? 2 : 1;
    }
    return words;
  }
  if (method->callConvOf() != fe::cc_MANAGED) return 0;
  // The thread record travels in its own register on this target: counting
  // it as an argument word is a caller's fault.
  check(!withExecEnv || !takesExecEnv(method), 480);
  // Integer and floating arguments fill two separate sets of four registers, and what does not fit
  // takes one word whatever its width. Six integers and one double therefore give 2 words: the
  // fifth and sixth integer, while the double still finds a register.
  int32_t ints = 0;
  int32_t floats = 0;
  for (int32_t i = 0; i < method->paramCount(); ++i) {
    int8_t form = fe::pcO::stdTypeFor(method->paramType(i))->form;
    bool floating = form == fe::ty_real || form == fe::ty_longreal;
    if (floating && floats < 4) {
      ++floats;
    } else if (!floating && ints < 4) {
      ++ints;
    } else {
      ++words;
    }
  }
  return words;
}

// Starts from 2 words before the declared parameters and does not depend on the target. A class
// reference, a 64-bit integer and an integer give 2 + 1 + 2 + 1 = 6.
int32_t opAttrs::syntheticArgWords(fe::JMethod* method) {
  check(dynamic_cast<fe::JSyntheticMethod*>(method) != nullptr, 500);
  int32_t words = 2;
  for (int32_t i = 0; i < method->declaredParamCount(); ++i) {
    fe::JType* type = method->declaredParamType(i);
    words += dynamic_cast<fe::JClassRefType*>(type) != nullptr ? 1 : 1 + (isTwoSlot(type) ? 1 : 0);
  }
  return words;
}

fe::Name opAttrs::ownerClassName(fe::IRObject* object) {
  check(object->ownerNumber < fe::pcK::objectCount(), 369);
  if (object->ownerNumber < 0) return fe::Name();
  fe::JClass* owner = ownerOf(object);
  if (owner == nullptr) return fe::Name();
  // Members of the runtime class are reported under the current module's name, so `isExternal`
  // counts them as local to whichever class is being compiled.
  if (owner == fe::pcO::runtimeProcClass()) {
    fe::JClass* module = st().module;
    return module == nullptr ? fe::Name() : module->nameB();
  }
  return owner->nameB();
}

// The order matters: the early exits come before the check on the module's name, so compiling to
// memory works without a named module. After them, an object is external when its owner has a name
// different from the module's; an owner without a name counts as local.
bool opAttrs::isExternal(fe::IRObject* object) {
  fe::JClass* module = st().module;
  if (module != nullptr && object->ownerNumber == module->number) return false;
  u::OptionStore* store = u::CompilerEnv::store();
  if (store != nullptr && (store->flags() & (1u << 29)) != 0) return false;
  if (fe::pcO::isJitToMem()) return false;
  check(module != nullptr && !module->nameB().isNone(), 389);
  fe::Name owner = ownerClassName(object);
  return !owner.isNone() && !owner.equals(module->nameB());
}

bool opAttrs::methodBodyCheck(fe::JMethod* method) {
  return !method->isAbstract() && (method->bodyNode() != nullptr || method->hasBodyAttr());
}

// The result says whether the class is foreign to the current module, not whether it was newly
// added: a repeated call returns true again without a second entry. Compiling to memory records
// nothing.
bool opAttrs::declareExternal(fe::JClass* module) {
  AttrsState& s = st();
  if (fe::pcO::isJitToMem() || module == nullptr ||
      (s.module != nullptr && module->number == s.module->number)) {
    return false;
  }
  if (!isDeclaredExternal(module)) s.externals.push_back(module->number);
  return true;
}

bool opAttrs::isDeclaredExternal(fe::JClass* module) {
  const std::vector<int32_t>& e = st().externals;
  return std::find(e.begin(), e.end(), module->number) != e.end();
}

// A name is optional but must not be empty. A named symbol is linked and takes part in the walk;
// an unnamed one is known only through the returned pointer.
TextSymbol* opAttrs::newTextSymbol(const fe::Name& name, const fe::Name& text) {
  check(name.isNone() || name.length() > 0, 850);
  check(!text.isNone(), 855);
  auto* symbol = newSymbol<TextSymbol>(fe::ob_cons, currentNumber(), nullptr, name, !name.isNone());
  symbol->text = text;
  return symbol;
}

// Accepts either the synthetic method itself or a method whose native counterpart is one; with
// neither there is no slot, and the guard trap is taken.
int32_t opAttrs::nativeIndex(fe::JMethod* method) {
  auto* synthetic = dynamic_cast<fe::JSyntheticMethod*>(method);
  if (synthetic == nullptr)
    synthetic = dynamic_cast<fe::JSyntheticMethod*>(method->nativeCounterpart());
  if (synthetic == nullptr) u::Traps::guardTrap();
  return synthetic->slot();
}

// Gives bytes: 5 words are 20 bytes on 32-bit and 40 on 64-bit. The rules of `stackArgWords`
// apply, so on 64-bit a managed method that takes the environment must be asked with `withExecEnv`
// false.
int32_t opAttrs::stackParamSize(fe::JMethod* method, bool withExecEnv) {
  return stackArgWords(method, withExecEnv) * (is64Bit() ? 8 : 4);
}

}  // namespace qjit::be
