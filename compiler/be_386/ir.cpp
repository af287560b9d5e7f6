/*
 * Holds the null source position taken from the environment, compares inline-frame lists entry by
 * entry, and forwards name formatting and counter clearing to the front end. `init` must run
 * before `nullPosition` gives the environment's value; later calls of `init` change nothing. The
 * list accessors are static and take the list as a pointer, so that an absent list can be counted
 * as empty, while reading an entry from one stops in an assertion or an index trap.
 */
#include "compiler/be_386/ir.h"

#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/CounterReset.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/ir";

struct IrState {
  u::SourcePos nullPosition;
  bool initialised = false;
};

IrState& st() {
  static IrState s;
  return s;
}

bool counterResetStarted = false;

}  // namespace

int32_t IrObjectList::count(const IrObjectList* list) {
  return list == nullptr ? 0 : static_cast<int32_t>(list->entries.size());
}

fe::IRObject* IrObjectList::objectAt(const IrObjectList* list, int32_t i) {
  u::Assert::check(list != nullptr, kModule, 2573);
  if (i < 0 || i >= count(list)) u::Traps::indexOutOfBounds(i, count(list));
  return list->entries[static_cast<size_t>(i)].object;
}

fe::JClass* IrObjectList::classAt(const IrObjectList* list, int32_t i) {
  u::Assert::check(list != nullptr, kModule, 2554);
  if (i < 0 || i >= count(list)) u::Traps::indexOutOfBounds(i, count(list));
  return fe::pcO::classByNumber(list->entries[static_cast<size_t>(i)].object->ownerNumber);
}

// There is no null assertion here: an absent list counts as 0 entries, so whatever the index, the
// range test traps before the list is read.
u::SourcePos IrObjectList::posAt(const IrObjectList* list, int32_t i) {
  if (i < 0 || i >= count(list)) u::Traps::indexOutOfBounds(i, count(list));
  return list->entries[static_cast<size_t>(i)].pos;
}

void ir::init() {
  IrState& s = st();
  if (s.initialised) return;
  s.initialised = true;
  s.nullPosition = u::CompilerEnv::neutralPosition();
}

u::SourcePos ir::nullPosition() {
  return st().nullPosition;
}

fe::Name ir::makeName(std::string_view format, std::initializer_list<u::FormatArg> args) {
  return fe::NameTable::formatName(format,
                                   std::span<const u::FormatArg>(args.begin(), args.size()));
}

bool ir::sameFrameEntry(const IrObjectList* a, const IrObjectList* b, int32_t i, int32_t mode) {
  u::Assert::check(i < IrObjectList::count(a), kModule, 2589);
  u::Assert::check(i < IrObjectList::count(b), kModule, 2590);
  fe::IRObject* x = IrObjectList::objectAt(a, i);
  fe::IRObject* y = IrObjectList::objectAt(b, i);
  switch (mode) {
    case 0:
      return x->ownerNumber == y->ownerNumber && knownMethodMarker(x) == knownMethodMarker(y);
    case 1:
      return x == y;
    case 2:
      // The position of entry 0 is left out of the comparison, so two lists with the same
      // innermost method match there even at different positions.
      return x == y &&
             (i == 0 || u::SourcePos::equals(IrObjectList::posAt(a, i), IrObjectList::posAt(b, i)));
    default:
      u::Traps::caseTrap();
  }
}

// The result serves as a token for comparing: in mode 0 of `sameFrameEntry` two methods of one
// class differ when just one of them is method 52.
fe::IRType* ir::knownMethodMarker(fe::IRObject* object) {
  auto* method = dynamic_cast<fe::JMethod*>(object);
  if (method != nullptr && known::KnownNames::isKnownMethod(method, 52)) {
    return fe::pcK::voidType();
  }
  return nullptr;
}

void CounterResetStart::init() {
  counterResetStarted = true;
}

bool CounterResetStart::initialised() {
  return counterResetStarted;
}

void CounterResetStart::clear(u::TimingCounter& record) {
  fe::CounterReset::clear(record);
}

}  // namespace qjit::be
