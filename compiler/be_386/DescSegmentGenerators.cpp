/*
 * Fills descriptor segments with one small value or reference per item, and builds virtual tables.
 * The member generators walk their list once and write in list order, so segments made from the
 * same list line up by index. VTableBuilder works in two steps: build resolves each slot against
 * the implementing class and checks that there are no gaps, then emitTable writes the slots from 0
 * upwards. build starts with a reset, so one builder can serve several tables in turn.
 */
#include "compiler/be_386/DescSegmentGenerators.h"

#include <algorithm>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/JavaDesc";

}  // namespace

void DescSegmentGenerators::methods(MemberList members) {
  u::Assert::check(!members.empty(), kModule, 1118);
  for (fe::IRObject* o : members) {
    auto* m = static_cast<fe::JMethod*>(o);
    if ((m->access & fe::acc_constructor) != 0) {
      JavaDesc::emitTypeRef(fe::pcK::stdTypes().prim[fe::prim_void]);
    } else {
      JavaDesc::emitTypeRef(fe::pcO::stdTypeFor(m->resultType));
    }
  }
}

void DescSegmentGenerators::methodRefs(MemberList members) {
  u::Assert::check(!members.empty(), kModule, 1158);
  for (fe::IRObject* o : members) JavaDesc::emitInt16(static_cast<fe::JMethod*>(o)->thrownCount());
}

void DescSegmentGenerators::thrownTypes(fe::JMethod* method) {
  fe::ThrownClassIterator it = method->thrownIterator();
  while (it.hasNext()) JavaDesc::emitTypeRef(it.next()->pointerType());
}

void DescSegmentGenerators::fieldNumbers(MemberList members) {
  u::Assert::check(!members.empty(), kModule, 2848);
  for (fe::IRObject* o : members) {
    auto* field = dynamic_cast<fe::JInstanceField*>(o);
    if (field == nullptr) u::Traps::classCast("JInstanceField");
    JavaDesc::emitInt32(field->number() + 16);
  }
  JavaDesc::emitInt32(1);
}

void DescSegmentGenerators::stubFlags(fe::JClass* cls) {
  u::Assert::check(fe::Activation::classNeedsStub(cls), kModule, 2676);
  fe::ClassRefIterator it = cls->refIteratorOf(0x140, true);
  while (it.hasCurrent()) {
    fe::JClass* ref = it.next();
    // Each byte is 0, so what varies is how many there are: one per reference that passes this
    // test.
    if (fe::Activation::refNeedsStub(cls, ref)) CodeDef::genByte(0);
  }
}

// The counters add up over calls. An unnamed entry still counts 4 bytes but no name length: one
// unnamed entry and one named "main" add 8 and 4.
void DescSizeGen::fill(std::span<const DescSizeEntry> entries) {
  entryBytes_ += 4 * static_cast<int64_t>(entries.size());
  for (const DescSizeEntry& e : entries) {
    if (e.kind == kUnnamed) {
      CodeDef::genLong(0);
      continue;
    }
    nameBytes_ += e.name.isNone() ? 0 : static_cast<int64_t>(e.name.view().size());
    JavaDesc::emitByteStringRef(e.name);
  }
}

void DescSegmentGenerators::typeRefs(std::span<fe::IRType* const> entries, int32_t count) {
  // count must not exceed the number of entries, as the loop indexes by it alone.
  u::Assert::check(count != 0, kModule, 1021);
  for (int32_t i = 0; i < count; ++i) JavaDesc::emitTypeRef(entries[static_cast<size_t>(i)]);
}

void DescFlagGen::fill(MemberList members) {
  for (fe::IRObject* member : members) {
    int32_t v = value(member);
    u::Assert::check(v >= 0, kModule, 2109);
    if (wide_) {
      CodeDef::genLong(v);
    } else {
      CodeDef::genShort(v);
    }
  }
}

int32_t DescFlagGen::value(fe::IRObject*) {
  u::Assert::failAt(kModule, 2099);
}

void VTableBuilder::reset() {
  entries_.clear();
  filled_.clear();
  count_ = 0;
}

// Resolves the method in cls and renumbers the outcome: the object model's 1 and 2 swap places, 3
// stays and the rest become 0. An implementation must be found even for the kinds that end in a
// linkage error.
VTableEntry VTableBuilder::makeEntry(fe::JVirtualMethod* method, fe::JClass* cls) {
  fe::OverrideResult r;
  fe::pcO::findOverriding(method, cls, r);
  u::Assert::check(r.method != nullptr, kModule, 1536);
  VTableEntry e;
  e.declaredMethod = method;
  e.implementation = r.method;
  // The object model reports a non-public interface implementation as 2,
  // an abstract one as 1 and an incompatible change as 3.
  switch (r.kind) {
    case 2:
      e.kind = 1;
      break;
    case 1:
      e.kind = 2;
      break;
    case 3:
      e.kind = 3;
      break;
    default:
      e.kind = 0;
      u::Assert::check(dynamic_cast<fe::JVirtualMethod*>(r.method) != nullptr, kModule, 1540);
      break;
  }
  return e;
}

void VTableBuilder::build(fe::JClass* type, fe::JClass* cls) {
  u::Assert::check(cls != nullptr, kModule, 1525);
  reset();
  // The table stays empty after the reset, so emitTable writes nothing and the expected length is
  // not checked.
  if (cls->isAbstract() || !cls->isOrdinary()) return;
  int32_t expected = type->vtableLength();
  entries_.assign(kInitialCapacity, VTableEntry{});
  filled_.assign(kInitialCapacity, false);
  int32_t max = 0;
  // Walking from the type up through its superclasses meets an overriding method first, so the
  // slot keeps that one and the superclass's method with the same slot is skipped below.
  for (fe::JClass* walked = type; walked != nullptr; walked = walked->superclass()) {
    for (fe::IRObject* o = walked->firstMethod(); o != nullptr; o = o->next) {
      auto* m = dynamic_cast<fe::JVirtualMethod*>(o);
      if (m == nullptr) continue;
      if (!m->hasSlot()) {
        if (walked->isInterface()) u::Assert::check(m->isPrivate(), kModule, 1557);
        continue;
      }
      auto s = static_cast<size_t>(m->slot());
      if (s >= entries_.size()) {
        // Doubling is enough unless the slot lies beyond it. From 40 entries, slot 40 grows the
        // table to 80, but slot 100 to 101.
        size_t grown = std::max(2 * entries_.size(), s + 1);
        entries_.resize(grown);
        filled_.resize(grown, false);
      }
      if (filled_[s]) {
        u::Assert::check(!walked->isInterface(), kModule, 1554);
        continue;
      }
      entries_[s] = makeEntry(m, cls);
      filled_[s] = true;
      ++count_;
      max = std::max(max, static_cast<int32_t>(s) + 1);
    }
  }
  // The highest slot plus one equals the number filled only when there are no holes: slots 0, 1
  // and 3 give a max of 4 but a count of 3.
  u::Assert::check(max == count_, kModule, 1566);
  u::Assert::check(count_ == expected, kModule, 1567);
}

void VTableBuilder::emitTable() {
  for (int32_t slot = 0; slot < count_; ++slot) {
    auto s = static_cast<size_t>(slot);
    u::Assert::check(s < filled_.size() && filled_[s], kModule, 1581);
    const VTableEntry& e = entries_[s];
    if (e.kind == 0) {
      JavaDesc::emitCodeRef(e.implementation);
      continue;
    }
    int32_t procedure = e.kind == 1   ? CodeStubs::kThrowIllegalAccessError0
                        : e.kind == 2 ? CodeStubs::kThrowAbstractMethodError0
                                      : CodeStubs::kThrowIncompatibleClassChangeError0;
    // Counted from the method that declares the slot, not from the implementation. On x86-64
    // emitVTableStub returns before it uses the number.
    int32_t words = opAttrs::stackArgWords(e.declaredMethod, !opAttrs::is64Bit());
    JavaDesc::emitCodeRef(CodeStubs::emitVTableStub(words, procedure));
  }
}

}  // namespace qjit::be
