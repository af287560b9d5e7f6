/*
 * Computes and writes the layout-dependent parts of a class descriptor: the object type word,
 * reference field offsets, the ancestor display, the statics block with its initializers, and the
 * native method rows with their thunks. The emit methods append to the section JavaDesc has
 * current, so they must run in the order of the descriptor's fields, as emitClassDescriptor calls
 * them. emitStatics places the statics and hands its result to emitInitInfo, which writes a later
 * field from it. The list from syntheticMethods feeds both emitNativeDescriptors and
 * emitCodeTable, so rows and thunks share one slot order. A static's place is kept as its opAttrs
 * location, which later steps read back.
 */
#include "compiler/be_386/JavaDescLayout.h"

#include <algorithm>
#include <string_view>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/DescSegmentGenerators.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcFinalizers.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/JavaDesc";

// A field the collector traces: a reference of either form.
bool isReferenceField(const fe::IRObject* field) {
  const fe::IRType* type = field->type;
  // A field without a type counts as no reference.
  return type != nullptr &&
         (type->form == fe::ty_pointer || dynamic_cast<const fe::JClassRefType*>(type) != nullptr);
}

// Rounds up to a multiple of 8: 20 gives 24, and 24 stays 24.
int32_t align8(int32_t n) {
  return (n + 7) & ~7;
}

// Whether the class, its superclasses or their superinterfaces (each
// interface with its own superinterfaces) include the named interface.
bool implements(fe::JClass* cls, std::string_view name) {
  std::vector<fe::JClass*> pending;
  std::vector<fe::JClass*> seen;
  // The whole superclass chain goes in at the start, so the loop below has to add superinterfaces
  // only.
  for (fe::JClass* c = cls; c != nullptr; c = c->superclass()) pending.push_back(c);
  while (!pending.empty()) {
    fe::JClass* c = pending.back();
    pending.pop_back();
    // An interface can be reached along several paths; skipping those seen keeps its
    // superinterfaces from being walked again.
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    // The class itself is never a match, so asking an interface about its own name gives false
    // unless it is reached as another class.
    if (c != cls && c->isInterface() && c->className().equals(name)) return true;
    for (fe::JClass* i : c->superinterfaces()) pending.push_back(i);
  }
  return false;
}

}  // namespace

bool JavaDescLayout::isReferenceClass(fe::JClass* cls) {
  // The walk includes the class itself and ends at the first class that is not ordinary, so an
  // ancestor in error hides whatever lies above it.
  for (fe::JClass* c = cls; c != nullptr && c->isOrdinary(); c = c->superclass()) {
    if (c->className().equals("java/lang/ref/Reference")) {
      // Level 1 means directly below the root class, which has level 0 in the numbering that
      // ancestors checks.
      u::Assert::check(c->indexM() == 1, kModule, 1560);
      return true;
    }
  }
  return false;
}

bool JavaDescLayout::hasFinalizer(fe::JClass* cls) {
  return !fe::pcFinalizers::hasEmptyFinalizer(cls);
}

// Offsets of the traced instance fields, inherited ones included, counted from the start of the
// object with its header. Statics drop out through the cast.
std::vector<int32_t> JavaDescLayout::referenceFieldOffsets(fe::JClass* cls) {
  std::vector<int32_t> offsets;
  // A class stub has neither fields nor a superclass.
  for (fe::JClass* c = cls; c != nullptr && !c->stateBit(16); c = c->superclass()) {
    for (fe::IRObject* o = c->firstField(); o != nullptr; o = o->next) {
      auto* field = dynamic_cast<fe::JInstanceField*>(o);
      if (field != nullptr && isReferenceField(field)) {
        offsets.push_back(field->offset + kHeaderSize);
      }
    }
  }
  // The walk runs from subclass to superclass, so the offsets arrive out of order. refFieldAddend
  // relies on the lowest being in front.
  std::sort(offsets.begin(), offsets.end());
  return offsets;
}

// The full allocation size: header, fields and, for a class with a finalizer, one extra 8-byte
// slot on an 8-byte boundary. If header and fields take 20 bytes, the result is 24 without a
// finalizer and 32 with one. objTypeInfo repeats this sum and checks that both agree.
int32_t JavaDescLayout::instanceSize(fe::JClass* cls) {
  int32_t size = cls->instanceSize() + kHeaderSize;
  if (hasFinalizer(cls)) size = align8(size) + 8;
  return align8(size);
}

uint32_t JavaDescLayout::objTypeInfo(fe::JClass* cls) {
  // Classes that have no instances of their own get an empty word.
  if (!cls->isOrdinary() || cls->isAbstract() || cls->isInterface()) return 0;
  bool finalizer = hasFinalizer(cls);
  int32_t size = cls->instanceSize() + kHeaderSize;
  if (finalizer) size = align8(size) + 8;
  uint32_t word = 0;
  // Tests the padding before the size is rounded: at 20 bytes, 4 are left over and the bit is set,
  // at 22 only 2 are and it is not. With a finalizer the size is already a multiple of 8, so the
  // bit stays clear.
  if (align8(size) - size >= 4 && size <= 256) word |= kFreeIntField;
  size = align8(size);
  u::Assert::check(size == instanceSize(cls), kModule, 2004);
  if (size < kLargeSize) {
    // The size shares the word with the flags. From kLargeSize on, kLarge stands in its place and
    // the word no longer tells the size.
    word |= static_cast<uint32_t>(size) & kSizeMask;
  } else {
    word |= kLarge;
  }
  // A finalizer found by the analysis does something: an empty one counts
  // as none.
  if (finalizer) word |= kFinalizable;
  if (isReferenceClass(cls)) word |= kWeakRef;
  if (implements(cls, "java/lang/Cloneable")) word |= kCloneable;
  if (implements(cls, "java/io/Serializable")) word |= kSerializable;
  if ((cls->stateFlags() & 0x8000000u) != 0) word |= kChaBit;
  // No traced field in the class or its superclasses, so the collector has nothing to follow
  // inside the object.
  if (referenceFieldOffsets(cls).empty()) word |= kLeaf;
  return word;
}

// The number of bytes to skip at the start of the offset list so that it begins after the
// referent: one 32-bit entry for a reference class, otherwise zero.
int32_t JavaDescLayout::refFieldAddend(fe::JClass* cls) {
  if (!isReferenceClass(cls)) return 0;
  std::vector<int32_t> offsets = referenceFieldOffsets(cls);
  if (offsets.empty()) return 0;
  // The lowest reference field of a reference class is its referent, which
  // the collector treats apart; any number of fields may follow it.
  fe::JInstanceField* lowest = nullptr;
  for (fe::JClass* c = cls; c != nullptr; c = c->superclass()) {
    for (fe::IRObject* o = c->firstField(); o != nullptr; o = o->next) {
      auto* field = dynamic_cast<fe::JInstanceField*>(o);
      if (field != nullptr && isReferenceField(field) &&
          field->offset + kHeaderSize == offsets.front()) {
        lowest = field;
      }
    }
  }
  // Guards the assumption that the first entry is the one to skip. If field numbering put another
  // reference lower, the collector would miss that field and trace the referent as an ordinary
  // one.
  u::Assert::check(lowest != nullptr && lowest->nameString().equals("referent"), kModule, 1995);
  return 4;
}

// Fills three descriptor slots from one shared list. For a reference class with offsets a, b, c,
// the first slot starts at b, while the second starts at a. The third repeats the full list only
// for a class with a finalizer.
void JavaDescLayout::emitReferenceFieldLists(fe::JClass* cls) {
  std::vector<int32_t> offsets = referenceFieldOffsets(cls);
  if (offsets.empty()) {
    // The slots are written even when null, because the descriptor's header has a fixed size that
    // emitClassDescriptor checks.
    for (int i = 0; i < 3; ++i) JavaDesc::emitDescOffsetSlot(nullptr, 0);
    return;
  }
  fe::IRObject* list = SegmentBuilder::build(
      [&offsets] {
        for (int32_t offset : offsets) CodeDef::genLong(offset);
        // The end mark is needed since no count is stored; a reference class whose sole reference
        // is the referent has its first slot point straight at it.
        CodeDef::genLong(kEndOfOffsets);
      },
      false);
  JavaDesc::emitDescOffsetSlot(list, refFieldAddend(cls));
  JavaDesc::emitDescOffsetSlot(list, 0);
  JavaDesc::emitDescOffsetSlot(hasFinalizer(cls) ? list : nullptr, 0);
}

// The superclass chain indexed by level, root first: a class at level 2 yields three entries, with
// the class itself last. In the error case entry 0 is null and the class is entry 1, matching the
// level 1 that emitClassDescriptor writes for it.
std::vector<fe::JClass*> JavaDescLayout::ancestors(fe::JClass* cls) {
  // A class with a definition or verification error stands alone at level 1.
  if (cls->stateBit(16) || cls->stateBit(17)) return {nullptr, cls};
  int32_t level = cls->indexM();
  u::Assert::check(level >= 0, kModule, 2097);
  std::vector<fe::JClass*> out(static_cast<size_t>(level) + 1, nullptr);
  fe::JClass* c = cls;
  for (int32_t l = level; l >= 0; --l) {
    // Levels must fall by exactly one per superclass; a gap would put an ancestor in the wrong
    // display slot.
    u::Assert::check(c != nullptr && c->indexM() == l, kModule, 2101);
    out[static_cast<size_t>(l)] = c;
    c = c->superclass();
  }
  // The root at level 0 must have no superclass.
  u::Assert::check(c == nullptr, kModule, 2106);
  return out;
}

// Writes one 8-byte slot: a 16-bit type index, or zero for no ancestor, followed by six zero
// bytes.
void JavaDescLayout::emitAncestorSlot(fe::JClass* ancestor) {
  if (ancestor == nullptr) {
    CodeDef::genShort(0);
  } else {
    JavaDesc::emitTypeRef(ancestor->pointerType());
  }
  CodeDef::genShort(0);
  CodeDef::genLong(0);
}

void JavaDescLayout::emitBaseDisplay(fe::JClass* cls) {
  std::vector<fe::JClass*> display = ancestors(cls);
  auto at = [&display](size_t level) { return level < display.size() ? display[level] : nullptr; };
  // Starts at level 1, so the root class gets no slot. Levels past the class's own are written as
  // empty slots to keep the header's size.
  for (size_t level = 1; level <= kInlineAncestors; ++level) emitAncestorSlot(at(level));
  // The display also counts level 0, hence the extra one: with exactly kInlineAncestors + 1
  // entries everything fits inline and no deeper list is needed.
  if (display.size() <= kInlineAncestors + 1) {
    JavaDesc::emitDescOffsetSlot(nullptr, 0);
    return;
  }
  // Reached by a 32-bit descriptor offset: not a widenable offset table,
  // although its slots carry type-index fixups. The kernel reads and patches
  // the slots as 8-byte words.
  fe::IRObject* deep = SegmentBuilder::buildWords([&display] {
    for (size_t level = kInlineAncestors + 1; level < display.size(); ++level) {
      emitAncestorSlot(display[level]);
    }
  });
  JavaDesc::emitDescOffsetSlot(deep, 0);
}

// Returns the synthetic methods ordered by slot, whatever their declaration order: slots 2, 0, 1
// come back as 0, 1, 2. Slots must be dense and unique, since callers use the position in the list
// as the slot.
std::vector<fe::JSyntheticMethod*> JavaDescLayout::syntheticMethods(fe::JClass* cls) {
  std::vector<fe::JSyntheticMethod*> bySlot;
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = dynamic_cast<fe::JSyntheticMethod*>(o);
    if (m == nullptr) continue;
    auto slot = static_cast<size_t>(m->slot());
    if (slot >= bySlot.size()) bySlot.resize(slot + 1, nullptr);
    u::Assert::check(bySlot[slot] == nullptr, kModule, 2012);
    bySlot[slot] = m;
  }
  // A null entry is a slot number that no method claimed.
  for (fe::JSyntheticMethod* m : bySlot) u::Assert::check(m != nullptr, kModule, 2014);
  return bySlot;
}

// Writes the virtual method entries, then two runs of thunk references. With 3 virtual entries and
// 2 synthetic methods, the thunks stand at 3 and 4 and again at 5 and 6.
void JavaDescLayout::emitCodeTable(VTableBuilder& vtable,
                                   const std::vector<fe::JSyntheticMethod*>& synthetic) {
  vtable.emitTable();
  std::vector<fe::IRObject*> thunks;
  for (fe::JSyntheticMethod* m : synthetic) {
    thunks.push_back(CodeStubs::emitNativeThunk(opAttrs::nativeIndex(m)));
    JavaDesc::emitCompBaseRef(thunks.back());
  }
  // The second run refers to the same thunks; none is generated twice.
  for (fe::IRObject* thunk : thunks) JavaDesc::emitCompBaseRef(thunk);
}

// The index of a method's entry in the first thunk run of emitCodeTable. Slot 1 in a class with 5
// virtual entries gives 6; for an abstract class the slot alone is the index.
int32_t JavaDescLayout::syntheticCodeIndex(fe::JSyntheticMethod* method) {
  fe::JClass* cls = method->ownerClass();
  u::Assert::check(cls->isOrdinary() && !cls->isInterface(), kModule, 2030);
  if (cls->isAbstract()) return method->slot();
  return method->slot() + cls->vtableLength();
}

// Turns a static's block offset into an index of 8-byte cells after the header: kHeaderSize + 16
// gives 2. The index must fit the 16-bit field emitStatics writes it to.
int32_t JavaDescLayout::staticFieldIndex(int32_t offset, int32_t blockSize) {
  u::Assert::check(offset % 8 == 0, kModule, 1979);
  u::Assert::check(offset >= kHeaderSize && offset < blockSize, kModule, 1980);
  int32_t index = (offset - kHeaderSize) / 8;
  u::Assert::check(index <= 0xffff, kModule, 1982);
  return index;
}

// The first count is always zero: references of both forms are reported together in the second,
// which is written as 16 bits.
JavaDescLayout::StaticCounts JavaDescLayout::staticCounts(int32_t referenceStatics) {
  u::Assert::check(referenceStatics >= 0 && referenceStatics <= 0xffff, kModule, 1530);
  return {0, referenceStatics};
}

fe::IRObject* JavaDescLayout::newStaticsBlock(bool withContents) {
  fe::IRObject* block = opAttrs::newSegment(4);
  // The length starts at the header's size, so the first static appended lands right behind the
  // header.
  fe::ObjectModelAttrs::setFixedArrayLength(block, kHeaderSize);
  if (withContents) {
    // The header's bytes stay zero: the kernel writes the header when it
    // places the block.
    CodeDef::newSegment();
    JavaDesc::emitZeroBytes(kHeaderSize);
    CodeDef::attachCode(block, CodeDef::closeSegment());
  }
  return block;
}

int32_t JavaDescLayout::blockLength(fe::IRObject* block) {
  return block == nullptr ? 0 : fe::ObjectModelAttrs::fixedArrayLength(block);
}

// Gives a static its place in the block and returns the block, which is a new one when null was
// passed. An offset of -1 appends at the current end. A field may be placed only once.
fe::IRObject* JavaDescLayout::placeStaticField(fe::JStaticField* field, fe::IRObject* block,
                                               int32_t offset) {
  u::Assert::check(!field->hasLinkName() && !opAttrs::hasLocation(field), kModule, 2040);
  if (block == nullptr) block = newStaticsBlock(false);
  if (offset == -1) offset = blockLength(block);
  int32_t size = opDef::fieldSize(field);
  u::Assert::check(offset >= kHeaderSize && offset % opDef::fieldAlign(field) == 0, kModule, 2046);
  opAttrs::setLocation(field, block, offset);
  // Only a block made with contents has a segment to fill; otherwise recording location and length
  // is enough.
  if (CodeSegmentDef* contents = CodeDef::codeSegmentOf(block)) {
    JavaDesc::padSegmentTo(contents, offset);
    CodeDef::pushSegment(contents);
    // A reference static starts as null: a string literal is set through the
    // static-initializer list.
    fe::IRNode* node = isReferenceField(field) ? nullptr : field->valueNode();
    if (node != nullptr) {
      u::Assert::check(node->mode == 16, kModule, 2053);
      opDef::emitConstant(*node->val);
    } else {
      JavaDesc::emitZeroBytes(size);
    }
    CodeDef::popSegment();
    // Contents grow only at the end, so a block with contents must be filled in ascending offset
    // order. This also catches a constant whose bytes do not match the field's size.
    u::Assert::check(contents->length == offset + size, kModule, 2058);
  }
  fe::ObjectModelAttrs::setFixedArrayLength(block, std::max(blockLength(block), offset + size));
  return block;
}

namespace {

// A static of a primitive type whose ConstantValue the front end kept as
// its value node (a string's became an initializer).
bool startsAsPrimitiveConstant(fe::JStaticField* field) {
  return !isReferenceField(field) && field->valueNode() != nullptr;
}

// The statics the block holds, in declaration order.
std::vector<fe::JStaticField*> storedStatics(fe::JClass* cls) {
  std::vector<fe::JStaticField*> out;
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    auto* field = dynamic_cast<fe::JStaticField*>(o);
    if (field != nullptr && opAttrs::isEmitted(field) && !field->hasLinkName()) {
      out.push_back(field);
    }
  }
  return out;
}

}  // namespace

JavaDescLayout::Statics JavaDescLayout::emitStatics(fe::JClass* cls) {
  Statics out;
  std::vector<fe::JStaticField*> statics = storedStatics(cls);
  // The block is made before the first static is placed, with contents when
  // a primitive static starts as its constant: the kernel then places the
  // values with the block. Without such a static the block is uninitialised
  // data (zeros).
  if (std::any_of(statics.begin(), statics.end(),
                  [](fe::JStaticField* f) { return !opAttrs::hasLocation(f); })) {
    out.block =
        newStaticsBlock(std::any_of(statics.begin(), statics.end(), startsAsPrimitiveConstant));
  }
  // Reference statics first, those of the class-reference form before the
  // pointers, so the collector finds them all at the block's start.
  for (int pass = 0; pass < 2; ++pass) {
    for (fe::JStaticField* field : statics) {
      if (opAttrs::hasLocation(field)) continue;
      bool classRef = dynamic_cast<fe::JClassRefType*>(field->type) != nullptr;
      bool pointer = field->type != nullptr && field->type->form == fe::ty_pointer;
      // The first pass takes class references, the second pointers. A field that fits both already
      // has its location by the second pass and is skipped.
      if (pass == 0 ? !classRef : !pointer) continue;
      out.block = placeStaticField(field, out.block, -1);
      ++out.referenceStatics;
    }
  }
  // The others at the offsets numbering gives them together: equal cells
  // are interchangeable, so each goes to the next field of its size and
  // alignment.
  std::vector<fe::NumberingCell> cells;
  std::vector<fe::JStaticField*> rest;
  for (fe::JStaticField* field : statics) {
    if (opAttrs::hasLocation(field)) continue;
    rest.push_back(field);
    cells.push_back({opDef::fieldAlign(field), opDef::fieldSize(field), -1, nullptr});
  }
  if (!rest.empty()) {
    // Numbering starts at the block's present end, behind the references.
    fe::Numerate::assignOffsets(blockLength(out.block), cells);
    // Ascending offsets are required by placeStaticField when the block has contents.
    std::sort(
        cells.begin(), cells.end(),
        [](const fe::NumberingCell& a, const fe::NumberingCell& b) { return a.offset < b.offset; });
    std::vector<bool> taken(rest.size(), false);
    for (const fe::NumberingCell& cell : cells) {
      for (size_t i = 0; i < rest.size(); ++i) {
        // Two int statics with cells at offsets 40 and 44 are served in declaration order: the
        // first gets 40, is marked taken, and the second gets 44.
        if (taken[i] || opDef::fieldAlign(rest[i]) != cell.align ||
            opDef::fieldSize(rest[i]) != cell.size) {
          continue;
        }
        taken[i] = true;
        placeStaticField(rest[i], out.block, cell.offset);
        break;
      }
    }
  }
  if (out.block != nullptr) {
    // The recorded length and the contents are both rounded up to 8, so they stay equal.
    fe::ObjectModelAttrs::setFixedArrayLength(out.block, align8(blockLength(out.block)));
    if (CodeSegmentDef* contents = CodeDef::codeSegmentOf(out.block)) {
      JavaDesc::padSegmentTo(contents, blockLength(out.block));
    }
  }
  // The address points past the header at the first static, the same base staticFieldIndex counts
  // from.
  JavaDesc::emitAddress(out.block, out.block == nullptr ? 0 : kHeaderSize);
  StaticCounts counts = staticCounts(out.referenceStatics);
  JavaDesc::emitUInt16(counts.sfIObjects);
  JavaDesc::emitUInt16(counts.sfObjects);

  fe::JClassObj* strings = cls->classObject();
  int32_t stringCount = strings == nullptr ? 0 : strings->count();
  std::vector<std::pair<int32_t, int32_t>> entries;
  for (fe::JStaticField* field : statics) {
    int32_t literal = field->stringIndex();
    // A negative index marks a static without a string literal.
    if (literal < 0) continue;
    u::Assert::check(literal < stringCount, kModule, 1984);
    // Pairs a cell index with a literal index: a static at kHeaderSize + 8 that starts as literal
    // 3 becomes (1, 3). The locations exist by now because placement is finished.
    entries.emplace_back(staticFieldIndex(opAttrs::locationOffset(field), blockLength(out.block)),
                         literal);
  }
  out.initializerCount = static_cast<int32_t>(entries.size());
  if (!entries.empty()) {
    out.initializers = SegmentBuilder::build(
        [&entries] {
          for (const auto& [index, literal] : entries) {
            JavaDesc::emitUInt16(index);
            JavaDesc::emitUInt16(literal);
          }
        },
        false);
  }
  return out;
}

// Writes the slot for the string literals and the initializer pairs, or a null slot when there are
// neither. Literals without initializers still need the record, as code may use them.
void JavaDescLayout::emitInitInfo(fe::JClass* cls, const Statics& statics) {
  fe::JClassObj* strings = cls->classObject();
  int32_t stringCount = strings == nullptr ? 0 : strings->count();
  u::Assert::check(stringCount <= 0xffff && statics.initializerCount <= 0xffff, kModule, 1590);
  if (stringCount == 0 && statics.initializerCount == 0) {
    JavaDesc::emitDescOffsetSlot(nullptr, 0);
    return;
  }
  fe::IRObject* info = SegmentBuilder::build(
      [&] {
        JavaDesc::emitCompBaseRef(stringCount == 0 ? nullptr : strings);
        JavaDesc::emitCompBaseRef(statics.initializers);
        JavaDesc::emitUInt16(stringCount);
        JavaDesc::emitUInt16(statics.initializerCount);
      },
      false);
  JavaDesc::emitDescOffsetSlot(info, 0);
}

// Writes the reference to the rows of name, descriptor and native index, then their count. Without
// synthetic methods the reference is null and the count zero, but the fields still take their
// place in the header.
void JavaDescLayout::emitNativeDescriptors(const std::vector<fe::JSyntheticMethod*>& synthetic) {
  u::Assert::check(synthetic.size() <= 0xffff, kModule, 2020);
  fe::IRObject* list = nullptr;
  if (!synthetic.empty()) {
    list = SegmentBuilder::build(
        [&synthetic] {
          for (fe::JSyntheticMethod* m : synthetic) {
            JavaDesc::emitByteStringRef(m->nameString());
            JavaDesc::emitByteStringRef(m->descriptor());
            JavaDesc::emitInt32(opAttrs::nativeIndex(m));
          }
        },
        false);
  }
  JavaDesc::emitCompBaseRef(list);
  JavaDesc::emitUInt16(static_cast<int32_t>(synthetic.size()));
  JavaDesc::emitUInt16(0);
}

}  // namespace qjit::be
