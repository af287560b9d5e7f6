/*
 * Lays out classes: gives instance fields their byte offsets and virtual methods their slots, then
 * stores sorted member arrays on the class. A superclass is numbered before its subclass, because
 * the subclass's fields start at the superclass's instance size and its slot table starts as a
 * copy. State bits on the class keep the order: bit 0 is required before fields are numbered and
 * bit 1, a sorted method list, before methods; bits 3 and 2 record that each is done. Numbering
 * returns false when it meets a special or stub class, or when a class overrides a final method.
 */
#include "compiler/fe/Numerate.h"

#include <algorithm>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/Sorting.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/Numerate";
constexpr const char* kModel = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Bit 4 marks members such as the monitor field of java/lang/Object, which are left out of offset
// assignment and of the sorted member arrays.
bool isHidden(IRObject* o) {
  return (o->bits() & (1u << 4)) != 0;
}

// Lets Sorting exchange vector elements by index. It keeps a reference, so the vector must outlive
// it.
template <class T>
class VectorSwap final : public SortSwap {
 public:
  explicit VectorSwap(std::vector<T>& v) : v_(v) {}
  void swap(int32_t i, int32_t j) override {
    std::swap(v_[static_cast<size_t>(i)], v_[static_cast<size_t>(j)]);
  }

 private:
  std::vector<T>& v_;
};

bool sameSignature(JMethod* a, JMethod* b) {
  return a->nameString().equals(b->nameString()) && a->descriptor().equals(b->descriptor());
}

// The one empty member array that every class without members shares; no
// one writes into a class's member arrays.
constinit std::vector<JMember*> gNoMembers;

// Copies the members into the request arena. A class without members gets the shared static vector
// instead, so the result is not null.
std::vector<JMember*>* frozen(const std::vector<JMember*>& members) {
  if (members.empty()) return &gNoMembers;
  return RequestArena::current().make<std::vector<JMember*>>(members);
}

}  // namespace

namespace {
NumerateClassOp gClassOp;
}  // namespace

void Numerate::init() {
  pcO::init();
  pcK::init();
  NameTable::init();
  Sorting::init();
  ExtraPass::init();
  pcO::setNumerateHook(&gClassOp);
}

// The field list must be final, which state bit 0 records. compareMethods serves for fields too,
// since it reads just names and descriptors.
std::vector<JMember*>* NumerateClassOp::sortedFields(JClass* cls) {
  Numerate::assertFieldOrderFinal(cls);
  std::vector<JMember*> fields = Numerate::collectMembers(cls->firstField(), true);
  std::stable_sort(fields.begin(), fields.end(),
                   [](JMember* a, JMember* b) { return Numerate::compareMethods(a, b) < 0; });
  return frozen(fields);
}

std::vector<JMember*>* NumerateClassOp::sortedMethods(JClass* cls) {
  std::vector<JMember*> methods = Numerate::collectMembers(Numerate::firstMethodOf(cls), true);
  std::stable_sort(methods.begin(), methods.end(),
                   [](JMember* a, JMember* b) { return Numerate::compareMethods(a, b) < 0; });
  return frozen(methods);
}

const std::vector<JMember*>& Numerate::emptyMembers() {
  return gNoMembers;
}

// Stores a cell at index i, growing the array if needed; callers must keep the returned pointer,
// since a null array is replaced by a new one of at least 8 cells. Growth at least doubles: index
// 20 in 16 cells gives 32, index 50 gives 51.
std::vector<NumberingCell>* Numerate::growWorkArray(std::vector<NumberingCell>* array, int32_t i,
                                                    const NumberingCell& cell) {
  check(i >= 0, 190);
  size_t index = static_cast<size_t>(i);
  if (array == nullptr) {
    array =
        RequestArena::current().make<std::vector<NumberingCell>>(std::max<size_t>(8, index + 1));
  } else if (index >= array->size()) {
    array->resize(std::max(2 * array->size(), index + 1));
  }
  (*array)[index] = cell;
  return array;
}

// Puts the method handed over by pcO at its place in name and descriptor order, which works only
// if the rest of the list is already sorted. State bit 1 then declares the list sorted. The
// returned head is the inserted method when that sorts first.
IRObject* Numerate::placeClassInitializer(JClass* cls) {
  JMethod* init = pcO::takeFirstFlaggedMethod(cls);
  cls->setStateBit(1);
  if (init == nullptr) return cls->firstMethod();
  IRObject* previous = nullptr;
  IRObject* o = cls->firstMethod();
  while (o != nullptr && compareMethods(o, init) < 0) {
    previous = o;
    o = o->next;
  }
  init->next = o;
  if (previous == nullptr) {
    cls->setMethodList(init);
  } else {
    previous->next = init;
  }
  return cls->firstMethod();
}

// Gives a stub class its depth but no slots. If the superclass cannot be numbered either, state
// bit 16 makes this class take over the superclass's stub, leaving bit 2 unset; otherwise the
// superclass must have bit 17 and is handled the same way first.
void Numerate::numberStubMethods(JClass* cls) {
  if (cls->stateBit(2) || ExtraPass::propagateStubs(cls)) return;
  JClass* super = cls->superclass();
  if (super == nullptr) {
    cls->setIndexM(0);
  } else {
    if (!numberMethods(super)) {
      if (super->stateBit(16)) {
        cls->copyStubFrom(super);
        return;
      }
      check(super->stateBit(17), 747);
      numberStubMethods(super);
    }
    cls->setIndexM(super->depth + 1);
  }
  cls->setStateBit(2);
}

Name Numerate::monitorFieldName() {
  return NameTable::makeName("<jsync>");
}

// The size in bytes, or -1 for a form that has no size here.
int32_t Numerate::sizeOfForm(int form) {
  switch (form) {
    case ty_shortint:
    case ty_boolean:
      return 1;
    case ty_integer:
    case ty_uchar:
      return 2;
    case ty_longint:
    case ty_real:
      return 4;
    case ty_longlongint:
    case ty_longreal:
    case ty_null:
    case ty_pointer:
      return 8;
    default:
      return -1;
  }
}

// Rounds down to a power of two between 1 and 8: 7 gives 4, 12 gives 8, and 0 gives 1.
int32_t Numerate::sizeForCode(int32_t size) {
  if (size >= 8) return 8;
  if (size >= 4) return 4;
  if (size >= 2) return 2;
  return 1;
}

// The largest power of two, at most 8, that divides x, read from its low three bits: 12 has low
// bits 4 and gives 4, 16 has low bits 0 and gives 8.
int32_t Numerate::offsetAlignment(int32_t x) {
  static const int32_t kTable[8] = {8, 1, 2, 1, 4, 1, 2, 1};
  return kTable[x & 7];
}

// For x = 13 and a = 8 this is 20 / 8 * 8 = 16; a multiple of a stays as it is. The alignment need
// not be a power of two.
int32_t Numerate::alignUp(int32_t x, int32_t a) {
  check(a > 0, 120);
  return (x + a - 1) / a * a;
}

// The padding that brings x to a multiple of a: 13 and 8 leave the remainder 5 and so give 3.
int32_t Numerate::gapTo(int32_t x, int32_t a) {
  int32_t r = x % a;
  return r == 0 ? 0 : a - r;
}

int32_t Numerate::compareNames(const Name& a, const Name& b) {
  int32_t c = a.compareTo(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Overloads share a name, so the descriptor breaks the tie. Members equal in both keep their list
// order, because the callers sort stably.
int32_t Numerate::compareMethods(IRObject* a, IRObject* b) {
  int32_t c = compareNames(a->nameString(), b->nameString());
  return c != 0 ? c : compareNames(a->descriptor(), b->descriptor());
}

std::vector<JMember*> Numerate::collectMembers(IRObject* first, bool skipHidden) {
  std::vector<JMember*> out;
  for (IRObject* o = first; o != nullptr; o = o->next) {
    if (skipHidden && isHidden(o)) continue;
    // A list entry that is not a member traps instead of being skipped.
    auto* m = dynamic_cast<JMember*>(o);
    if (m == nullptr) u::Traps::guardTrap();
    out.push_back(m);
  }
  return out;
}

void Numerate::assertFieldOrderFinal(JClass* cls) {
  check(cls->stateBit(0), 407);
}

IRObject* Numerate::firstMethodOf(JClass* cls) {
  check(cls->stateBit(1), 401);
  return cls->firstMethod();
}

// Expects a class on which none of the four numbering steps has been recorded. Only an ordinary
// class gets bits 0 and 1; any other is left unchanged.
void Numerate::completeMembers(JClass* cls) {
  check(!cls->stateBit(0), 959);
  check(!cls->stateBit(1), 960);
  check(!cls->stateBit(2), 961);
  check(!cls->stateBit(3), 962);
  if (cls->isOrdinary()) {
    cls->setStateBit(0);
    sortMethodList(cls);
  }
}

void Numerate::sortMethodList(JClass* cls) {
  // Hidden methods are kept here: the list is relinked from this vector, and a method left out
  // would drop out of the class.
  std::vector<JMember*> methods = collectMembers(cls->firstMethod(), false);
  if (methods.size() >= 2) {
    // A stable merge sort: the same order as sorting by adjacent exchanges,
    // in n log n comparisons (a class of many methods is common in
    // generated code).
    std::stable_sort(methods.begin(), methods.end(),
                     [](JMember* a, JMember* b) { return compareMethods(a, b) < 0; });
    // The last method's link must be cleared, since its old link could lead back into the list and
    // make a loop.
    for (size_t i = 0; i < methods.size(); ++i) {
      methods[i]->next = i + 1 < methods.size() ? methods[i + 1] : nullptr;
    }
    cls->setMethodList(methods[0]);
  }
  cls->setStateBit(1);
}

// Places cells from start on, using small ones to fill the gap before the first offset that suits
// the largest alignment. With start 12 and sizes 8, 4 and 1, the 4-byte cell goes to 12, the
// 8-byte cell to 16 and the 1-byte cell to 24, and the result is 25. It returns the end offset
// without padding and leaves the cells in offset order.
int32_t Numerate::assignOffsets(int32_t start, std::vector<NumberingCell>& slots) {
  int32_t n = static_cast<int32_t>(slots.size());
  if (n == 0) return start;
  for (NumberingCell& s : slots) s.offset = -1;
  class ByAlignThenSize final : public SortCompare {
   public:
    explicit ByAlignThenSize(std::vector<NumberingCell>& v) : v_(v) {}
    bool test(int32_t i, int32_t j) override {
      const NumberingCell& a = v_[static_cast<size_t>(i)];
      const NumberingCell& b = v_[static_cast<size_t>(j)];
      return a.align < b.align || (a.align == b.align && a.size < b.size);
    }

   private:
    std::vector<NumberingCell>& v_;
  } byAlign(slots);
  VectorSwap<NumberingCell> swap(slots);
  Sorting::insertionSort(n, byAlign, swap);
  // The sort puts the largest alignment first, so cell 0 gives the maximum. offsetAlignment
  // reports at most 8, and a larger value would keep the loop below from ending.
  int32_t maxAlign = slots[0].align;
  check(maxAlign <= 8, 157);
  int32_t cursor = start;
  auto unplaced = [&](int32_t i) { return slots[static_cast<size_t>(i)].offset == -1; };
  while (offsetAlignment(cursor) < maxAlign) {
    int32_t gap = gapTo(cursor, maxAlign);
    int32_t i = 0;
    while (i < n && !(unplaced(i) && slots[static_cast<size_t>(i)].size <= gap)) ++i;
    // No remaining cell is small enough for the gap, so it is skipped; the cursor is then aligned
    // and the loop ends.
    if (i == n) {
      cursor += gap;
      continue;
    }
    int32_t a = offsetAlignment(cursor);
    // A cell that fits must also suit the cursor's present alignment. The search can start at i
    // because earlier cells are placed or too large.
    int32_t j = i;
    while (j < n && !(unplaced(j) && slots[static_cast<size_t>(j)].align <= a)) ++j;
    if (j < n) {
      slots[static_cast<size_t>(j)].offset = cursor;
      cursor += slots[static_cast<size_t>(j)].size;
    } else {
      int32_t k = 0;
      // The last unplaced cell has the smallest alignment. Padding just enough for it lets the
      // next round place it: from cursor 1 with sizes 8 and 4, the cursor moves to 4, not 8.
      for (int32_t x = n - 1; x >= 1; --x) {
        if (unplaced(x)) {
          k = x;
          break;
        }
      }
      cursor += gapTo(cursor, slots[static_cast<size_t>(k)].align);
    }
  }
  // The cursor now suits the largest alignment. As numberFields passes cells whose size equals
  // their alignment, placing the rest from large to small keeps each aligned without padding.
  for (NumberingCell& s : slots) {
    if (s.offset == -1) {
      s.offset = cursor;
      cursor += s.size;
    }
  }
  class ByOffset final : public SortCompare {
   public:
    explicit ByOffset(std::vector<NumberingCell>& v) : v_(v) {}
    bool test(int32_t i, int32_t j) override {
      return v_[static_cast<size_t>(i)].offset > v_[static_cast<size_t>(j)].offset;
    }

   private:
    std::vector<NumberingCell>& v_;
  } byOffset(slots);
  Sorting::insertionSort(n, byOffset, swap);
  return cursor;
}

// Classes caught by the first test get no layout; at most their depth is set, when state bit 17
// asks for it.
void Numerate::numberClass(JClass* cls) {
  if (cls->isSpecialOrStub() || (cls->moduleObject()->bits() & (1u << 6)) != 0 ||
      (cls->moduleObject()->flags() & 1u) != 0) {
    if (cls->stateBit(17)) {
      check(!cls->stateBit(16), 931);
      numberStubMethods(cls);
    }
    return;
  }
  check(cls->stateBit(0), 937);
  check(cls->stateBit(1), 938);
  // Methods are numbered only if the fields were. A false from either ends the work quietly, and
  // the four bits are checked only after both succeed.
  if (numberFields(cls) && numberMethods(cls)) {
    check(cls->stateBit(0), 917);
    check(cls->stateBit(1), 918);
    check(cls->stateBit(2), 919);
    check(cls->stateBit(3), 920);
  }
}

bool Numerate::numberFields(JClass* cls) {
  if (cls->isSpecialOrStub()) return false;
  // Every subclass asks its superclass again, so a finished class answers at once and keeps its
  // offsets.
  if (cls->stateBit(3)) return true;
  if (ExtraPass::propagateStubs(cls)) return false;
  int32_t base;
  JClass* super = cls->superclass();
  if (super != nullptr) {
    if (!numberFields(super)) return false;
    // Own fields begin where the superclass's instance ends, so inherited fields keep their
    // offsets in every subclass.
    base = super->instanceSize();
  } else if (cls->isInterface()) {
    base = 0;
  } else {
    // A class without a superclass that is not an interface must be java/lang/Object. It receives
    // a hidden int field at the head of its list with offset 0, so its other fields start at 4.
    check(cls->className().equals(NameTable::wellKnown().javaLangObject), 771);
    cls->ensureParts(1u << part_fields);
    u::Assert::check(!cls->stateBit(3), kModel, 910);
    u::Assert::check(!cls->stateBit(4), kModel, 911);
    u::Assert::check(cls->fieldArray == nullptr, kModel, 912);
    auto* monitor = RequestArena::current().make<JInstanceField>();
    pcO::initNewObject(*monitor, ob_field, cls->number);
    // Hiding the field keeps the loop below from giving it a second offset; its number is set
    // directly further down.
    monitor->setBit(4);
    monitor->setNameRecord(pcNames::newHiddenMemberName(monitorFieldName(), Name()));
    monitor->next = cls->fieldList;
    cls->fieldList = monitor;
    monitor->type = pcK::intType();
    monitor->access = 0;
    check(cls->firstField() == monitor, 774);
    cls->setStateBit(0);
    monitor->setNumber(0);
    base = 4;
    check(offsetAlignment(0) >= base, 777);
  }
  assertFieldOrderFinal(cls);
  cls->ensureParts(1u << part_classId);
  u::Assert::check(!cls->stateBit(3), kModel, 2472);
  // A kernelObjectSize of -1 leaves the offsets to be chosen here. Any other value fixes the
  // layout, and then each visible instance field must already carry its number.
  if (cls->kernelObjectSize == -1) {
    std::vector<NumberingCell> slots;
    for (IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
      if (!isExactly<JInstanceField>(o) || isHidden(o)) continue;
      // The size also serves as the alignment, so an 8-byte field lies at a multiple of 8.
      int32_t size = sizeOfType(o->type);
      slots.push_back(NumberingCell{size, size, -1, static_cast<JInstanceField*>(o)});
    }
    int32_t end = assignOffsets(base, slots);
    for (NumberingCell& s : slots) s.field->setNumber(s.offset);
    cls->setInstanceSize(end);
  } else {
    for (IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
      if (isExactly<JInstanceField>(o) && !isHidden(o)) {
        check(static_cast<JInstanceField*>(o)->hasNumber(), 846);
      }
    }
    cls->setInstanceSize(cls->kernelObjectSize);
  }
  cls->setStateBit(3);
  u::Assert::check(!cls->isSpecialOrStub(), kModel, 2541);
  // Freeze the fields: sorted by name and descriptor, without hidden ones.
  cls->fieldTable = nullptr;
  cls->fieldArray = gClassOp.sortedFields(cls);
  return true;
}

namespace {

// The slot a method would take when it fills `slots`: a package-private
// method never shares a slot created by a public or protected method.
bool shareableSlot(JMethod* m, JMethod* creator) {
  bool packagePrivate = (m->access & (acc_public | acc_protected | acc_private)) == 0;
  return !(packagePrivate && (creator->isPublic() || creator->isProtected()));
}

}  // namespace

// Builds two tables that grow in step: `table` holds the method that runs for a slot, `creators`
// the one that introduced it. An override replaces the entry in the first and leaves the second,
// so the slot's signature and access can still be checked further down the hierarchy.
bool Numerate::numberMethods(JClass* cls) {
  if (cls->isSpecialOrStub()) return false;
  check(cls->stateBit(1), 632);
  if (cls->stateBit(2)) return true;
  if (ExtraPass::propagateStubs(cls)) return false;
  RequestArena& arena = RequestArena::current();
  // New vectors rather than the superclass's own, since overrides replace entries and must not
  // change what the superclass runs.
  auto* table = arena.make<std::vector<JMethod*>>();
  auto* creators = arena.make<std::vector<JMethod*>>();
  JClass* super = cls->superclass();
  int32_t length = 0;
  if (super == nullptr) {
    cls->setIndexM(0);
  } else {
    if (!numberMethods(super)) {
      // A superclass that could not be numbered must have stopped being ordinary; this class then
      // takes over its stub.
      check(!super->isOrdinary(), 651);
      cls->copyStubFrom(super);
      return false;
    }
    cls->setIndexM(super->depth + 1);
    length = super->vtableLength();
    *table = *super->slotTableRef;
    *creators = *super->slotCreatorsRef;
  }
  cls->slotTableRef = table;
  cls->slotCreatorsRef = creators;
  cls->setVtableLength(length);
  // kUnnumbered tells the later steps which methods still need a slot, so it has to be set before
  // checkOverrides runs.
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    if (isExactly<JVirtualMethod>(o))
      static_cast<JVirtualMethod*>(o)->slotValue = JVirtualMethod::kUnnumbered;
  }
  // An interface takes slots for its superinterfaces' methods first and then numbers its own; the
  // loop below skips those already done. A class does it the other way round, at the later call.
  if (cls->isInterface() && !checkOverrides(cls)) return false;
  auto newSlot = [&](JVirtualMethod* m) {
    m->setSlot(cls->vtableLengthValue);
    table->push_back(m);
    creators->push_back(m);
    ++cls->vtableLengthValue;
  };
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    if (!isExactly<JVirtualMethod>(o)) continue;
    auto* m = static_cast<JVirtualMethod*>(o);
    int32_t s = m->slotIfNumbered();
    if (s != JVirtualMethod::kUnnumbered) {
      check(cls->isInterface(), 681);
      check(s >= 0, 682);
      continue;
    }
    // These methods never enter the table, and kNoSlot also marks them as handled.
    if (m->accessBit14() || m->isPrivate()) {
      m->setSlot(JVirtualMethod::kNoSlot);
      continue;
    }
    if (super != nullptr) {
      // Overriding a final method of any superclass stops numbering.
      for (JClass* c = super; c != nullptr; c = c->superclass()) {
        JMethod* sm = c->findMethod(m->nameString(), m->descriptor());
        if (sm != nullptr && isExactly<JVirtualMethod>(sm) && pcO::overrides(m, sm) &&
            ExtraPass::checkFinalOverride(sm, cls)) {
          return false;
        }
      }
      // Every inherited slot whose occupant or creator m overrides runs m.
      int32_t own = JVirtualMethod::kUnnumbered;
      JMethod* ownOccupant = nullptr;
      bool filled = false;
      // Scans the inherited slots alone; those added for this class lie at `length` and above.
      for (int32_t slot = 0; slot < length; ++slot) {
        JMethod* occupant = (*table)[static_cast<size_t>(slot)];
        JMethod* creator = (*creators)[static_cast<size_t>(slot)];
        if (!sameSignature(m, creator)) continue;
        // Overriding either one is enough, as the occupant may be a later override whose access
        // differs from the creator's.
        if (!pcO::overrides(m, occupant) && !pcO::overrides(m, creator)) continue;
        (*table)[static_cast<size_t>(slot)] = m;
        filled = true;
        // The first matching slot that may be shared becomes m's number. Further matching slots
        // run m as well but do not change its number.
        if (own == JVirtualMethod::kUnnumbered && shareableSlot(m, creator)) {
          own = slot;
          ownOccupant = occupant;
        }
      }
      if (own != JVirtualMethod::kUnnumbered) {
        ExtraPass::propagateSignatureForm(ownOccupant, m);
        m->setSlot(own);
        continue;
      }
      // A final method that filled inherited slots without being able to share one needs no slot
      // of its own: nothing can override it, and the filled slots already run it.
      if (filled && (m->isFinal() || cls->isFinal())) {
        m->setSlot(JVirtualMethod::kNoSlot);
        continue;
      }
    }
    if (m->isFinal() || cls->isFinal()) {
      m->setSlot(JVirtualMethod::kNoSlot);
    } else {
      newSlot(m);
    }
  }
  // By now the class's own virtual methods have a slot or kNoSlot, so the interface pass adds
  // slots just for methods still unnumbered, such as the abstract copies it creates.
  if (!cls->isInterface() && !checkOverrides(cls)) return false;
  if (!cls->isInterface()) {
    // Slots still held by abstract copies run what selection picks for this
    // class (a default method), when there is one.
    for (size_t slot = 0; slot < table->size(); ++slot) {
      JMethod*& runs = (*table)[slot];
      JMethod* creator = (*creators)[slot];
      // Access bit 9 is one of the two that addAbstractVirtualCopy sets. A slot is selected anew
      // if a copy created it and it still runs a copy or an interface's method; an entry replaced
      // by a class's own method stays. Without a selected method the creator fills the slot.
      bool inherited = runs->accessBit9() || runs->ownerClass()->isInterface();
      if (!creator->accessBit9() || !inherited) continue;
      OverrideResult r;
      pcO::findInterfaceImpl(creator, cls, r);
      runs = r.kind == 0 && r.method != nullptr ? r.method : creator;
    }
  }
  // Set after the last abstract copy has been added, because addAbstractVirtualCopy requires bit 2
  // to be clear and methodArray to be null.
  cls->setStateBit(2);
  u::Assert::check(!cls->isSpecialOrStub(), kModel, 2583);
  cls->methodTable = nullptr;
  cls->methodArray = gClassOp.sortedMethods(cls);
  return true;
}

// Makes sure that each non-private virtual method of the direct superinterfaces has a counterpart
// in the class or above it, adding an abstract copy where none is found, and gives unnumbered
// counterparts a slot. It returns false if a superinterface cannot be numbered.
bool Numerate::checkOverrides(JClass* cls) {
  check(!cls->stateBit(2), 543);
  check((cls->moduleObject()->flags() & 1u) == 0, 544);
  check(!cls->isSpecialOrStub(), 545);
  check(cls->stateBit(1), 547);
  // addAbstractVirtualCopy requires cls to be the current class, so the number is switched here
  // and put back on both return paths.
  int32_t saved = pcK::currentNumber();
  pcK::setCurrentNumber(cls->number);
  bool concrete = !cls->isAbstract() && !cls->isInterface();
  for (JClass* iface : cls->superinterfaces()) {
    if (!numberMethods(iface)) {
      pcK::setCurrentNumber(saved);
      return false;
    }
    int32_t n = iface->vtableLength();
    if (n == 0) continue;
    // Indexed by the interface's slot numbers, so new slots follow the interface's order and not
    // the order of the method list. An entry left null needs no new slot.
    std::vector<JVirtualMethod*> entries(static_cast<size_t>(n), nullptr);
    for (IRObject* o = iface->firstMethod(); o != nullptr; o = o->next) {
      if (!isExactly<JVirtualMethod>(o)) continue;
      auto* im = static_cast<JVirtualMethod*>(o);
      if (im->isPrivate()) continue;
      JMethod* impl = cls->findMethodInSupers(im->nameString(), im->descriptor());
      if (impl != nullptr && impl->isStatic()) continue;
      if (impl == nullptr) {
        if (concrete) {
          // Only a class that has no implementation to run is reported: one
          // that relies on a default method is not.
          OverrideResult r;
          pcO::findInterfaceImpl(im, cls, r);
          // Reported as a warning only: the copy is still added below and numbering goes on.
          if (r.kind != 0) {
            check(im->ownerNumber == iface->number, 501);
            const u::FormatArg args[] = {cls->className(), im->nameString(), im->descriptor(),
                                         iface->className()};
            u::CompilerEnv::warning(463, args);
          }
        }
        impl = ExtraPass::addAbstractVirtualCopy(im, cls);
        check(!cls->stateBit(1), 506);
      }
      auto* virtualImpl = dynamic_cast<JVirtualMethod*>(impl);
      // A method that already has a slot, inherited or given for an earlier interface, is not
      // entered again, so two interfaces asking for the same method share one slot.
      if (virtualImpl != nullptr && virtualImpl->slotValue == JVirtualMethod::kUnnumbered) {
        check(im->hasSlot(), 518);
        entries[static_cast<size_t>(im->slotValue)] = virtualImpl;
      }
    }
    for (JVirtualMethod* e : entries) {
      if (e == nullptr) continue;
      // The new slot number is the old length, and one entry is appended to each table, which
      // keeps numbers and table positions equal.
      e->setSlot(cls->vtableLengthValue++);
      // An abstract copy's slot runs what selection picks for the class.
      JMethod* runs = e;
      if (e->accessBit9() && !cls->isInterface()) {
        OverrideResult r;
        pcO::findInterfaceImpl(e, cls, r);
        if (r.kind == 0 && r.method != nullptr) runs = r.method;
      }
      cls->slotTableRef->push_back(runs);
      cls->slotCreatorsRef->push_back(e);
    }
  }
  // Abstract copies go to the head of the list and clear bit 1. Sorting restores both the order
  // and the bit, without which sortedMethods would fail.
  if (!cls->stateBit(1)) sortMethodList(cls);
  pcK::setCurrentNumber(saved);
  return true;
}

// For a final method it issues a warning, makes cls a stub with a VerifyError of the same text and
// returns true, which stops numbering. A method that is not final gives false without any effect.
bool ExtraPass::checkFinalOverride(JMethod* overridden, JClass* cls) {
  if (!overridden->isFinal()) return false;
  const u::FormatArg textArgs[] = {cls->className(), overridden->qualifiedName(true, true)};
  Name text = NameTable::formatName("class %S overrides final method %S", textArgs);
  const u::FormatArg args[] = {cls->className(), text};
  u::CompilerEnv::warning(410, args);
  cls->stubClassWithThrow(stdexc_VerifyError, text);
  return true;
}

// Adds to cls a virtual method with the name, descriptor and types of an interface method, so that
// the class owns a method to hold the slot. The class must be the current one, with its methods
// not yet numbered or frozen.
JVirtualMethod* ExtraPass::addAbstractVirtualCopy(JMethod* method, JClass* cls) {
  constexpr const char* kPass = "src/fe/ExtraPass";
  cls->ensureParts(1u << part_methods);
  u::Assert::check(!cls->stateBit(2) && !cls->stateBit(4) && cls->methodArray == nullptr, kPass,
                   700);
  // Only an instance method of managed code has an abstract copy.
  u::Assert::check(!method->isStatic(), kPass, 701);
  u::Assert::check(method->callConvOf() == cc_MANAGED, kPass, 702);
  u::Assert::check(pcK::currentNumber() == cls->number, kPass, 703);
  // The copy is put at the head of the list without regard to order, so the list no longer counts
  // as sorted.
  cls->clearStateBit(1);
  JVirtualMethod* copy = cls->newVirtualMethod();
  copy->makeName(method->nameString(), method->descriptor());
  pcO::addMemberToClass(cls, copy);
  copy->next = cls->methodList;
  cls->methodList = copy;
  copy->makeProcType();
  copy->paramTypes[0] = method->paramTypes[0];
  copy->paramTypes[1] = method->paramTypes[1];
  // Further parameter types get a vector of their own, so a change to one method's list does not
  // reach the other's.
  if (method->moreParamTypes != nullptr) {
    copy->moreParamTypes =
        RequestArena::current().make<std::vector<JType*>>(*method->moreParamTypes);
  }
  copy->resultType = method->resultType;
  copy->bitsWord = method->bits();
  // Adds access bits 9 and 10 (0x200 and 0x400); bit 9 is what numberMethods and checkOverrides
  // test to recognise such a copy.
  copy->access = method->access | 0x600u;
  copy->sigForm = method->sigForm;
  copy->flags = method->flags;
  copy->pos = method->pos;
  pcO::visitMethodTypes(copy, ExtraPass::signatureVisitor());
  u::Assert::check(pcK::currentNumber() == copy->ownerNumber, kPass, 704);
  return copy;
}

}  // namespace qjit::fe
