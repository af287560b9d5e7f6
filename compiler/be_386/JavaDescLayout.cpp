#include "compiler/be_386/JavaDescLayout.h"

#include <algorithm>
#include <string_view>

#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/DescSegmentGenerators.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcFinalizers.h"
#include "compiler/u/CompilerError.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/JavaDesc";

// A field the collector traces: a reference of either form.
bool isReferenceField(const fe::IRObject* field) {
  const fe::IRType* type = field->type;
  return type != nullptr &&
         (type->form == fe::ty_pointer || dynamic_cast<const fe::JClassRefType*>(type) != nullptr);
}

int32_t align8(int32_t n) {
  return (n + 7) & ~7;
}

// Whether the class, its superclasses or their superinterfaces (each
// interface with its own superinterfaces) include the named interface.
bool implements(fe::JClass* cls, std::string_view name) {
  std::vector<fe::JClass*> pending;
  std::vector<fe::JClass*> seen;
  for (fe::JClass* c = cls; c != nullptr; c = c->superclass()) pending.push_back(c);
  while (!pending.empty()) {
    fe::JClass* c = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    if (c != cls && c->isInterface() && c->className().equals(name)) return true;
    for (fe::JClass* i : c->superinterfaces()) pending.push_back(i);
  }
  return false;
}

}  // namespace

bool JavaDescLayout::isReferenceClass(fe::JClass* cls) {
  for (fe::JClass* c = cls; c != nullptr && c->isOrdinary(); c = c->superclass()) {
    if (c->className().equals("java/lang/ref/Reference")) {
      u::Assert::check(c->indexM() == 1, kModule, 1560);
      return true;
    }
  }
  return false;
}

bool JavaDescLayout::hasFinalizer(fe::JClass* cls) {
  return !fe::pcFinalizers::hasEmptyFinalizer(cls);
}

std::vector<int32_t> JavaDescLayout::referenceFieldOffsets(fe::JClass* cls) {
  std::vector<int32_t> offsets;
  for (fe::JClass* c = cls; c != nullptr; c = c->superclass()) {
    for (fe::IRObject* o = c->firstField(); o != nullptr; o = o->next) {
      auto* field = dynamic_cast<fe::JInstanceField*>(o);
      if (field != nullptr && isReferenceField(field)) {
        offsets.push_back(field->offset + kHeaderSize);
      }
    }
  }
  std::sort(offsets.begin(), offsets.end());
  return offsets;
}

int32_t JavaDescLayout::instanceSize(fe::JClass* cls) {
  int32_t size = cls->instanceSize() + kHeaderSize;
  if (hasFinalizer(cls)) size = align8(size) + 8;
  return align8(size);
}

uint32_t JavaDescLayout::objTypeInfo(fe::JClass* cls) {
  if (!cls->isOrdinary() || cls->isAbstract() || cls->isInterface()) return 0;
  bool finalizer = hasFinalizer(cls);
  int32_t size = cls->instanceSize() + kHeaderSize;
  if (finalizer) size = align8(size) + 8;
  uint32_t word = 0;
  if (align8(size) - size >= 4 && size <= 256) word |= kFreeIntField;
  size = align8(size);
  u::Assert::check(size == instanceSize(cls), kModule, 2004);
  if (size < kLargeSize) {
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
  if (referenceFieldOffsets(cls).empty()) word |= kLeaf;
  return word;
}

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
  u::Assert::check(lowest != nullptr && lowest->nameString().equals("referent"), kModule, 1995);
  return 4;
}

void JavaDescLayout::emitReferenceFieldLists(fe::JClass* cls) {
  std::vector<int32_t> offsets = referenceFieldOffsets(cls);
  if (offsets.empty()) {
    for (int i = 0; i < 3; ++i) JavaDesc::emitDescOffsetSlot(nullptr, 0);
    return;
  }
  fe::IRObject* list = SegmentBuilder::build(
      [&offsets] {
        for (int32_t offset : offsets) CodeDef::genLong(offset);
        CodeDef::genLong(kEndOfOffsets);
      },
      false);
  JavaDesc::emitDescOffsetSlot(list, refFieldAddend(cls));
  JavaDesc::emitDescOffsetSlot(list, 0);
  JavaDesc::emitDescOffsetSlot(hasFinalizer(cls) ? list : nullptr, 0);
}

std::vector<fe::JClass*> JavaDescLayout::ancestors(fe::JClass* cls) {
  // A class with a definition or verification error stands alone at level 1.
  if (cls->stateBit(16) || cls->stateBit(17)) return {nullptr, cls};
  int32_t level = cls->indexM();
  u::Assert::check(level >= 0, kModule, 2097);
  std::vector<fe::JClass*> out(static_cast<size_t>(level) + 1, nullptr);
  fe::JClass* c = cls;
  for (int32_t l = level; l >= 0; --l) {
    u::Assert::check(c != nullptr && c->indexM() == l, kModule, 2101);
    out[static_cast<size_t>(l)] = c;
    c = c->superclass();
  }
  u::Assert::check(c == nullptr, kModule, 2106);
  return out;
}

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
  for (size_t level = 1; level <= kInlineAncestors; ++level) emitAncestorSlot(at(level));
  if (display.size() <= kInlineAncestors + 1) {
    JavaDesc::emitDescOffsetSlot(nullptr, 0);
    return;
  }
  fe::IRObject* deep = SegmentBuilder::build(
      [&display] {
        for (size_t level = kInlineAncestors + 1; level < display.size(); ++level) {
          emitAncestorSlot(display[level]);
        }
      },
      true);
  JavaDesc::emitDescOffsetSlot(deep, 0);
}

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
  for (fe::JSyntheticMethod* m : bySlot) u::Assert::check(m != nullptr, kModule, 2014);
  return bySlot;
}

void JavaDescLayout::emitCodeTable(VTableBuilder& vtable,
                                   const std::vector<fe::JSyntheticMethod*>& synthetic) {
  vtable.emitTable();
  std::vector<fe::IRObject*> thunks;
  for (fe::JSyntheticMethod* m : synthetic) {
    thunks.push_back(CodeStubs::emitNativeThunk(opAttrs::nativeIndex(m)));
    JavaDesc::emitCompBaseRef(thunks.back());
  }
  for (fe::IRObject* thunk : thunks) JavaDesc::emitCompBaseRef(thunk);
}

int32_t JavaDescLayout::syntheticCodeIndex(fe::JSyntheticMethod* method) {
  fe::JClass* cls = method->ownerClass();
  u::Assert::check(cls->isOrdinary() && !cls->isInterface(), kModule, 2030);
  if (cls->isAbstract()) return method->slot();
  return method->slot() + cls->vtableLength();
}

int32_t JavaDescLayout::staticFieldIndex(int32_t offset, int32_t blockSize) {
  u::Assert::check(offset % 8 == 0, kModule, 1979);
  u::Assert::check(offset >= kHeaderSize && offset < blockSize, kModule, 1980);
  int32_t index = (offset - kHeaderSize) / 8;
  u::Assert::check(index <= 0xffff, kModule, 1982);
  return index;
}

JavaDescLayout::StaticCounts JavaDescLayout::staticCounts(int32_t referenceStatics) {
  u::Assert::check(referenceStatics >= 0 && referenceStatics <= 0xffff, kModule, 1530);
  return {0, referenceStatics};
}

}  // namespace qjit::be
