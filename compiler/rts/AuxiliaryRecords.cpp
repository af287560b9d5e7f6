/*
 * Fills in the machine word of a descriptor, holds an atomic flag for a module's start, and
 * re-interns the front end's names into the current name table.
 */
#include "compiler/rts/AuxiliaryRecords.h"

#include <atomic>

#include "compiler/base/Diagnostics.h"

namespace qjit::rts {

namespace {
std::atomic<bool> gCommonDefs{false};
}  // namespace

std::string KnownNameEntry::machineDescriptor(bool wordIsLong) const {
  std::string out(descriptor);
  // One letter replaces one, so the length stays: "(&I)V" becomes "(JI)V" or "(II)V".
  for (char& c : out) {
    if (c == '&') c = wordIsLong ? 'J' : 'I';
  }
  return out;
}

bool KnownNameEntry::targetWordIsLong() {
  fe::Name cpu = u::CompilerEnv::equation("target_platform_cpu");
  return !cpu.isNone() && cpu.equals(std::string_view("amd64"));
}

void CommonDefs::init() noexcept {
  gCommonDefs.store(true);
}

bool CommonDefs::initialised() noexcept {
  return gCommonDefs.load();
}

void FrontEndNamesOp::run() {
  for (size_t i = 0; i < COUNT; ++i) slots_[i] = fe::NameTable::intern(texts_[i]);
}

}  // namespace qjit::rts
