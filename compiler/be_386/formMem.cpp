/*
 * Hands the current class's compiled objects to the request's output handler as kernel segments,
 * fixups and labels. One walk over the class gives symbols to its objects and string literals, and
 * a second walk creates the segments; the first has to finish before the second, because fixups
 * and labels name their targets by symbol. Both walks share one static state, and a written mark
 * on each object keeps it from being handed over twice. The static bundle and the code-segments
 * array are written ahead of the second walk, since objects inside them become labels in those
 * blocks.
 */
#include "compiler/be_386/formMem.h"

#include <string_view>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/opDef.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/u/NamedObject.h"
#include "compiler/u/Registry.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/formMem";
constexpr int32_t kNoSegment = -1;

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

bool flag(fe::IRObject* object, int n) {
  return (object->flags() & (1u << n)) != 0;
}

bool hasContents(fe::IRObject* object) {
  return flag(object, CodeDef::kFlagOwnSegment);
}

bool isCodeMode(int8_t mode) {
  return mode == fe::ob_proc || mode == fe::ob_xproc || mode == fe::ob_rawproc;
}

// The in-memory format of the registry.
class MemoryFormat final : public ObjectFormat {
 public:
  void write() override { formMem::write(); }
};

class MemSymbolVisitor final : public MemObjectVisitor {
 public:
  void visitObject(fe::IRObject* object) override;
};

class MemWriteVisitor final : public MemObjectVisitor {
 public:
  void visitObject(fe::IRObject* object) override { formMem::writeObject(object); }
};

// The literal symbols and the array pointer last for one write and are dropped by clearWriteState.
// The two segment ids are set afresh by writeModule, with -1 standing for a block the class does
// not have. The format and the visitors are made once by init and reused.
struct MemState {
  CompilerOutputHandler* handler = nullptr;
  std::vector<SymbolID> stringSymbols;
  bool haveStringSymbols = false;
  fe::IRObject* codeSegmentsArray = nullptr;
  SegmentID staticBundleSegment = kNoSegment;
  SegmentID codeSegmentsArraySegment = kNoSegment;
  MemoryFormat* format = nullptr;
  MemSymbolVisitor* symbolVisitor = nullptr;
  MemWriteVisitor* writeVisitor = nullptr;
  u::NameListCell nameCell;
  bool initialised = false;
};

MemState& st() {
  static MemState state;
  return state;
}

// The handler is looked up at each use, so a write begun with none set fails this check at its
// first symbol, segment, label or fixup.
CompilerOutputHandler& out() {
  CompilerOutputHandler* h = st().handler;
  check(h != nullptr, 30);
  return *h;
}

bool isCurrentModule(fe::IRObject* object) {
  fe::JClass* cls = opAttrs::currentModule();
  return cls != nullptr && object->ownerNumber == cls->number;
}

// The kernel takes no null-check or stack-trace tables of code in memory: a
// class that has them fails here, before any segment is handed over.
[[noreturn]] void refuseSideTables() {
  u::Traps::raise("null-check and stack-trace tables cannot be written to memory");
}

// One of the two side segments is enough to refuse the class. A data object answers false before
// either is looked up.
bool hasSideTables(fe::IRObject* object) {
  return isCodeMode(object->mode) &&
         (CodeDef::segment86Of(object) != nullptr || CodeDef::dataSegmentOf(object) != nullptr);
}

void MemSymbolVisitor::visitObject(fe::IRObject* object) {
  if (object == nullptr || !isCurrentModule(object)) return;
  if (hasSideTables(object)) refuseSideTables();
  // The module's descriptor of a placeholder class: the kernel's absent
  // type, resolved by name when the code first uses it.
  if (dynamic_cast<LocalTypeSymbol*>(object) != nullptr) {
    if (!formMem::hasSymbol(object)) {
      formMem::setSymbol(object, out().createGeneratedAbsentTypeDescSymbol());
    }
    return;
  }
  // Static fields, raw data and the bundle get a symbol even without contents, because writeObject
  // can still label them, as uninitialized data or as an offset inside a larger block.
  fe::IRObject* bundle = opAttrs::segment(4);
  bool wanted = hasContents(object) || object->mode == fe::ob_sfield ||
                object->mode == fe::ob_rawdata || object == bundle;
  if (wanted && !formMem::hasSymbol(object)) {
    int8_t mode = object->mode;
    u::Assert::checkCode(mode == fe::ob_rawproc || mode == fe::ob_rawdata || mode == fe::ob_proc ||
                             mode == fe::ob_cons || mode == fe::ob_sfield,
                         mode, kModule, 88);
    formMem::setSymbol(object, out().createGeneratedSymbol());
  }
  // Literals are taken in index order, so a kind 13 fixup with addend 2 finds the symbol of the
  // third literal. A class without literals leaves haveStringSymbols false, and such a fixup then
  // fails its check in emitFixups.
  if (auto* literals = dynamic_cast<fe::JClassObj*>(object)) {
    int32_t n = literals->count();
    if (n > 0) {
      std::vector<SymbolID> symbols;
      symbols.reserve(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        fe::Name text = literals->stringAt(i);
        symbols.push_back(out().createStringSymbol(std::string_view(
            reinterpret_cast<const char*>(text.data()), static_cast<size_t>(text.length()))));
      }
      formMem::setStringSymbols(symbols);
    }
  }
}

}  // namespace

void MemObjectVisitor::visitMethod(fe::JMethod* method) {
  visitObject(method);
}

void MemObjectVisitor::visitStaticField(fe::JStaticField* field) {
  visitObject(field);
}

// Later calls return at once, so the format is registered a single time. The three modules the
// writer relies on are initialised before it becomes reachable through the registry.
void formMem::init() {
  MemState& s = st();
  if (s.initialised) return;
  CodeDef::init();
  opAttrs::init();
  tcfTables::init();
  s.format = new MemoryFormat();
  s.symbolVisitor = new MemSymbolVisitor();
  s.writeVisitor = new MemWriteVisitor();
  u::Registry::registerImpl("objFormat", "MEM", s.format);
  s.initialised = true;
}

void formMem::setHandler(CompilerOutputHandler* handler) {
  st().handler = handler;
}

CompilerOutputHandler* formMem::handler() {
  return st().handler;
}

std::span<const SymbolID> formMem::stringSymbols() {
  return st().stringSymbols;
}

// The ids are copied, so the caller's storage may end after the call; the symbol walk passes a
// local vector.
void formMem::setStringSymbols(std::span<const SymbolID> symbols) {
  st().stringSymbols.assign(symbols.begin(), symbols.end());
  st().haveStringSymbols = true;
}

void formMem::clearWriteState() {
  MemState& s = st();
  s.stringSymbols.clear();
  s.haveStringSymbols = false;
  s.codeSegmentsArray = nullptr;
}

// The symbol is kept as the object's index attribute, so hasSymbol has to be asked first wherever
// an object may not have one yet.
SymbolID formMem::symbolOf(fe::IRObject* object) {
  check(object != nullptr, 38);
  return fe::ObjectModelAttrs::indexAttr(object);
}

void formMem::setSymbol(fe::IRObject* object, SymbolID symbol) {
  fe::ObjectModelAttrs::setIndexAttr(object, symbol);
}

bool formMem::hasSymbol(fe::IRObject* object) {
  return fe::ObjectModelAttrs::hasIndexAttr(object);
}

// The write state is cleared on both exits, so the literal symbols of a failed class cannot be
// taken for those of the next one. The exception still reaches the caller.
void formMem::write() {
  TcfTableSet tables;
  tcfTables::build(tables);
  try {
    defineSymbols();
    writeModule(tables);
  } catch (...) {
    clearWriteState();
    throw;
  }
  clearWriteState();
}

void formMem::defineSymbols() {
  opAttrs::collectModuleObjects(*st().symbolVisitor);
}

void formMem::writeModule(const TcfTableSet& tables) {
  MemState& s = st();
  // writeObject passes over marked objects, so marks left by an earlier write have to go before
  // the first segment is made.
  CodeDef::clearWrittenMarks();
  // The descriptor, with its negative part before it.
  fe::IRObject* descriptor = opAttrs::segment(0);
  // The negative part comes first in the joint block. If it is 24 bytes long, the descriptor's
  // label lies at offset 24 and the negative part is reached backwards from there.
  if (fe::IRObject* negative = opAttrs::segment(1)) {
    writePair(negative, descriptor, 8);
  } else if (descriptor != nullptr) {
    writeObject(descriptor);
  }
  if (fe::IRObject* bundle = opAttrs::segment(4)) {
    // The id must be known before the walk at the end of this method, where the static fields
    // located in the bundle become labels in this segment.
    s.staticBundleSegment = writeObject(bundle);
    check(s.staticBundleSegment != kNoSegment, 470);
  } else {
    s.staticBundleSegment = kNoSegment;
  }
  fe::IRObject* reflection = opAttrs::segment(2);
  if (fe::IRObject* negative = opAttrs::segment(3)) {
    writePair(negative, reflection, 4);
  } else if (reflection != nullptr) {
    writeObject(reflection);
  }
  s.codeSegmentsArray = tables.codeSegmentsArray;
  if (s.codeSegmentsArray == nullptr) {
    s.codeSegmentsArraySegment = kNoSegment;
  } else {
    // The same order holds for the array: objects located in it are labelled with this id during
    // the final walk.
    s.codeSegmentsArraySegment = writeObject(s.codeSegmentsArray);
    check(s.codeSegmentsArraySegment != kNoSegment, 489);
  }
  opAttrs::collectModuleObjects(*s.writeVisitor);
}

SegmentID formMem::writeObject(fe::IRObject* object) {
  MemState& s = st();
  // A companion that shares a segment is left to its leading object, which writes both. The test
  // on the written mark lets the final walk meet the blocks above again without a second segment.
  if (flag(object, CodeDef::kFlagWritten) || flag(object, CodeDef::kFlagSegmentShared)) {
    return kNoSegment;
  }
  object->setFlag(CodeDef::kFlagWritten);
  bool leading = flag(object, CodeDef::kFlagSharesSegment);
  if (leading) {
    check(hasContents(object), 376);
    check(object->mode == fe::ob_cons, 377);
  }
  if (!isCurrentModule(object)) return kNoSegment;
  bool located = opAttrs::hasLocation(object);
  if (object->mode == fe::ob_rawdata && located) {
    check(s.codeSegmentsArray != nullptr && opAttrs::locationSegment(object) == s.codeSegmentsArray,
          382);
  }
  // An object located in the array gets no segment of its own. With a location offset of 16 its
  // label is offset 16 of the array's segment, and the caller receives -1.
  if (located && s.codeSegmentsArray != nullptr &&
      opAttrs::locationSegment(object) == s.codeSegmentsArray) {
    check(s.codeSegmentsArraySegment != kNoSegment, 386);
    out().defineLabel(symbolOf(object), s.codeSegmentsArraySegment,
                      opAttrs::locationOffset(object));
    return kNoSegment;
  }
  if (object->mode == fe::ob_sfield && located) {
    check(s.staticBundleSegment != kNoSegment, 391);
    check(opAttrs::locationSegment(object) == opAttrs::segment(4), 392);
    out().defineLabel(symbolOf(object), s.staticBundleSegment, opAttrs::locationOffset(object));
    return kNoSegment;
  }
  if (!hasContents(object)) {
    // Without contents, space is reserved for static fields and raw data alone; a method that has
    // no code ends here with no segment and no label.
    if (object->mode != fe::ob_sfield && object->mode != fe::ob_rawdata) return kNoSegment;
    SegmentID id = out().generateUninitializedDataSegment(opDef::objectSize(object, false),
                                                          opDef::objectAlign(object, 8));
    out().defineLabel(symbolOf(object), id, 0);
    return id;
  }
  CodeSegmentDef* segment = CodeDef::codeSegmentOf(object);
  check(segment != nullptr, 396);
  if (isCodeMode(object->mode)) {
    if (hasSideTables(object)) refuseSideTables();
    SegmentID code = writeSegment(symbolOf(object), segment, true, 16);
    check(code != kNoSegment, 402);
    return code;
  }
  if (!leading) {
    return writeSegment(symbolOf(object), segment, false, opDef::objectAlign(object, 8));
  }
  fe::IRObject* companion = CodeDef::linkedObject(object);
  check(companion != nullptr && flag(companion, CodeDef::kFlagSegmentShared), 419);
  // writePair insists that neither half is marked, so the mark set at the top is taken back first.
  // It then marks both, with the companion as the first half.
  object->clearFlag(CodeDef::kFlagWritten);
  writePair(companion, object, 8);
  return kNoSegment;
}

void formMem::writePair(fe::IRObject* first, fe::IRObject* second, int32_t defaultAlignment) {
  check(!flag(first, CodeDef::kFlagWritten), 323);
  check(!flag(second, CodeDef::kFlagWritten), 324);
  first->setFlag(CodeDef::kFlagWritten);
  second->setFlag(CodeDef::kFlagWritten);
  SymbolID firstSymbol = symbolOf(first);
  SymbolID secondSymbol = symbolOf(second);
  CodeSegmentDef* a = CodeDef::codeSegmentOf(first);
  CodeSegmentDef* b = CodeDef::codeSegmentOf(second);
  check(a != nullptr && b != nullptr, 330);
  int32_t alignment = opDef::objectAlign(first, defaultAlignment);
  check(alignment == opDef::objectAlign(second, defaultAlignment), 338);
  // The first length must be a multiple of the shared alignment, or the second half would start
  // unaligned. With alignment 8, a first length of 24 passes and puts the second half at 24, while
  // 20 fails.
  check(alignment > 0 && a->length % alignment == 0, 339);
  applyAddends(a);
  applyAddends(b);
  CompilerOutputHandler& h = out();
  SegmentID id = h.generateDataSegment(a->length + b->length, alignment);
  h.appendSegment(id, a->data, 0, a->length);
  h.appendSegment(id, b->data, 0, b->length);
  emitFixups(id, a, 0);
  // Fixup offsets count from the start of their own half, so those of the second are moved up by
  // the first one's length: offset 4 becomes 28 after a 24-byte first half.
  emitFixups(id, b, a->length);
  h.defineLabel(firstSymbol, id, 0);
  h.defineLabel(secondSymbol, id, a->length);
}

SegmentID formMem::writeSegment(SymbolID label, CodeSegmentDef* segment, bool code,
                                int32_t alignment) {
  // The addends must be in the bytes before these are handed over, because generateFixup carries
  // an offset, a kind and a target but no addend.
  applyAddends(segment);
  CompilerOutputHandler& h = out();
  SegmentID id = code ? h.generateCodeSegment(segment->length, alignment)
                      : h.generateDataSegment(segment->length, alignment);
  emitFixups(id, segment, 0);
  h.appendSegment(id, segment->data, 0, segment->length);
  if (label != kNoSegment) h.defineLabel(label, id, 0);
  return id;
}

// Adds each fixup's addend to the field it points at, in the segment's own bytes. Running it twice
// on one segment would add twice; the written marks keep the callers from doing so.
void formMem::applyAddends(CodeSegmentDef* segment) {
  for (int32_t i = 0; i < segment->fixupCount; ++i) {
    const FixupRecord& f = *segment->fixups[i];
    switch (f.kind) {
      case 0:
      case 1:
      case 6:
      case 7:
      case 15:
        CodeDef::add32At(segment, f.offset, f.addend);
        break;
      case 3:
      case 4:
        CodeDef::add64At(segment, f.offset, static_cast<int64_t>(f.addend));
        break;
      case 2:
      case 5:
      case 9:
      case 10:
        // These kinds have no place for an addend, so one that is not zero is refused and not
        // silently lost.
        check(f.addend == 0, 147);
        break;
      case 13:
      case 14:
        // The bytes stay as they are. For kind 13 the addend is the literal's index, which
        // emitFixups reads.
        break;
      case 11:
      case 12:
        u::Assert::failAt(kModule, 154);
      case 16:
        u::Assert::failAt(kModule, 157);
      default:
        u::Assert::failWithCode(f.kind, kModule, 159);
    }
  }
}

void formMem::emitFixups(SegmentID id, CodeSegmentDef* segment, int32_t base) {
  MemState& s = st();
  for (int32_t i = 0; i < segment->fixupCount; ++i) {
    const FixupRecord& f = *segment->fixups[i];
    auto kind = static_cast<KernelFixupKind>(CodeDef::kernelFixupKind(f.kind));
    SymbolID target;
    if (f.kind == 13) {
      check(s.haveStringSymbols, 249);
      check(f.addend >= 0, 250);
      check(f.addend < static_cast<int32_t>(s.stringSymbols.size()), 251);
      target = s.stringSymbols[static_cast<size_t>(f.addend)];
    } else if (f.kind == 14) {
      check(f.symbol != nullptr, 255);
      // The symbol of a byte string is made at its first fixup and stored on the text object, so
      // later fixups to the same object reuse it.
      if (!hasSymbol(f.symbol)) {
        auto* text = dynamic_cast<TextSymbol*>(f.symbol);
        check(text != nullptr, 256);
        setSymbol(f.symbol, out().createBStringSymbol(
                                std::string_view(reinterpret_cast<const char*>(text->text.data()),
                                                 static_cast<size_t>(text->text.length()))));
      }
      target = symbolOf(f.symbol);
    } else {
      // An array class is made by the kernel on its first reference, by
      // any kind of fixup (a primitive array's class is loaded by address).
      if (fe::isExactly<ArrayTypeSymbol>(f.symbol) && !hasSymbol(f.symbol)) {
        arrayTypeSymbol(static_cast<ArrayTypeSymbol*>(f.symbol));
      }
      target = symbolOf(f.symbol);
    }
    out().generateFixup(id, base + f.offset, static_cast<int32_t>(kind), target);
  }
}

// The result is stored on the array type, which is why emitFixups comes here once per type. The
// element's symbol must exist already, since the array symbol is built from it and the number of
// dimensions, at most 255.
SymbolID formMem::arrayTypeSymbol(ArrayTypeSymbol* array) {
  fe::JClass* cls = array->cls;
  check(cls != nullptr, 60);
  bool special = cls->stateBit(18) || cls->stateBit(19) || cls->stateBit(24);
  // A placeholder element named by its class's own object is the module's
  // local type symbol of that class.
  SymbolID element = special && array->element != cls->moduleObject()
                         ? symbolOf(array->element)
                         : symbolOf(opAttrs::typeDescriptorSymbol(cls));
  check(array->dims <= 255, 64);
  SymbolID symbol = out().createArrayTypeDescSymbol(element, array->dims);
  setSymbol(array, symbol);
  return symbol;
}

}  // namespace qjit::be
