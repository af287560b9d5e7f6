#include "compiler/be_386/opStd.h"

#include <array>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/NativeLinkTable.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/opStd";
constexpr int32_t kCount = rts::RTSProcTable::COUNT;
// The runtime's data entries are machine words (or blocks addressed through
// their first word): their fields are typed long.
constexpr std::string_view kDataDescriptor = "J";

struct StdState {
  std::array<fe::JStaticField*, kCount> cache{};
  std::array<fe::IRObject*, kCount> procedures{};
  bool initialised = false;
  uint32_t generation = 0;
};

StdState& st() {
  static StdState s;
  uint32_t generation = fe::RequestArena::current().generation();
  if (s.generation != generation) {
    s.cache.fill(nullptr);
    s.procedures.fill(nullptr);
    s.generation = generation;
  }
  return s;
}

bool isDataEntry(int32_t index) {
  for (int32_t entry : opStd::kDataEntries) {
    if (entry == index) return true;
  }
  return false;
}

// (in memory, otherwise) for each standard exception code.
constexpr uint8_t kThrowProcs[15][2] = {{22, 149},  {166, 166}, {167, 167}, {168, 168}, {156, 156},
                                        {47, 47},   {23, 158},  {171, 171}, {169, 169}, {146, 146},
                                        {153, 153}, {144, 144}, {152, 152}, {154, 154}, {170, 170}};

}  // namespace

void opStd::init() {
  StdState& s = st();
  if (s.initialised) return;
  s.initialised = true;
  rts::RTSProcTable::init();
  opAttrs::init();
  ir::init();
}

fe::JClass* opStd::runtimeClass() {
  fe::Name name = ir::makeName("Q2C", {});
  fe::JClass* cls = fe::JUtil::markClassByName(name);
  fe::Name descriptor = fe::NameTable::intern(kDataDescriptor);
  // Members are added with their class as the current one.
  struct Restore {
    int32_t saved;
    ~Restore() { fe::pcK::setCurrentNumber(saved); }
  } restore{fe::pcK::currentNumber()};
  fe::pcK::setCurrentNumber(cls->number);
  for (int32_t index : kDataEntries) {
    fe::Name field = fe::NameTable::intern(rts::RTSProcTable::entries(index).name);
    if (cls->findField(field, fe::Name()) == nullptr) {
      cls->addStaticField(field, descriptor, fe::acc_public | fe::acc_static | fe::acc_final);
    }
  }
  return cls;
}

void opStd::prepare() {
  opAttrs::prepareModule();
  fe::pcO::setRuntimeProcClass(runtimeClass());
  st().cache.fill(nullptr);
}

void opStd::reset() {
  st().cache.fill(nullptr);
  opAttrs::resetModule();
}

uint8_t opStd::stdExceptionProc(int32_t code) {
  if (code < 0 || code > 14) u::Assert::failWithCode(code, kModule, 91);
  return kThrowProcs[code][fe::pcO::isJitToMem() ? 0 : 1];
}

fe::JStaticField* opStd::runtimeDataObject(int32_t index) {
  if (!isDataEntry(index)) u::Assert::failAt(kModule, 39);
  StdState& s = st();
  fe::JStaticField*& slot = s.cache[static_cast<size_t>(index)];
  if (slot == nullptr) {
    fe::JClass* rts = fe::pcO::runtimeProcClass();
    u::Assert::check(rts != nullptr, kModule, 39);
    fe::Name name = fe::NameTable::intern(rts::RTSProcTable::entries(index).name);
    fe::JVarMember* field = rts->findField(name, fe::Name());
    // The pseudo-class is made with every data entry: a missing one is this
    // module's fault, never a null object.
    auto* staticField = dynamic_cast<fe::JStaticField*>(field);
    u::Assert::check(staticField != nullptr, kModule, 39);
    slot = staticField;
    slot->setBit(0);
  }
  if (fe::pcO::isJitToMem() && !fe::ObjectModelAttrs::hasIndexAttr(slot)) {
    fe::ObjectModelAttrs::setIndexAttr(slot, fe::NativeLinkTable::lookup(index));
  }
  return slot;
}

fe::JMethod* opStd::runtimeProcObject(int32_t index) {
  fe::JMethod* method = known::KnownNames::runtimeProcMethod(index);
  // In memory code and descriptors reach the procedure through the kernel's
  // symbol of it, as they reach the data entries.
  // (Tests that write no output run without the kernel's handler.)
  if (fe::pcO::isJitToMem() && fe::NativeLinkTable::hasOutputHandler() &&
      !fe::ObjectModelAttrs::hasIndexAttr(method)) {
    fe::ObjectModelAttrs::setIndexAttr(method, fe::NativeLinkTable::lookup(index));
  }
  return method;
}

fe::IRObject* opStd::runtimeEntrySymbol(int32_t index) {
  if (index < 0 || index >= kCount) u::Assert::failWithCode(index, kModule, 140);
  if (isDataEntry(index)) return runtimeDataObject(index);
  // The procedure's method when the compiler-interface class is loaded.
  if (known::KnownNames::classByNumber(known::KnownNames::kCompilerInterface) != nullptr) {
    return runtimeProcObject(index);
  }
  StdState& s = st();
  fe::IRObject*& slot = s.procedures[static_cast<size_t>(index)];
  if (slot == nullptr) {
    fe::JClass* rts = fe::pcO::runtimeProcClass();
    u::Assert::check(rts != nullptr, kModule, 39);
    slot = fe::pcO::newObject(fe::ob_rawproc, rts->number);
    slot->makeGeneratedName(fe::NameTable::intern(rts::RTSProcTable::entries(index).name));
  }
  return slot;
}

bool opStd::isCached(int32_t index) {
  if (index < 0 || index >= kCount) return false;
  return st().cache[static_cast<size_t>(index)] != nullptr;
}

}  // namespace qjit::be
