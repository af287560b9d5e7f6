#include "compiler/known/KnownNames.h"

#include <array>
#include <initializer_list>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/RuntimeProcMethod.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::known {

namespace {

#include "compiler/known/KnownNamesTable.inc"

static_assert(std::size(kKnownClasses) == KnownNames::kClassCount);
static_assert(std::size(kKnownMethodRows) == KnownNames::kMethodCount);
static_assert(rts::RTSProcTable::COUNT == KnownNames::kProcCount);

// Name constants 850 to 860.
constexpr std::string_view kTrailingConstants[] = {
    "invoke",       "invokeExact",   "invokeBasic",     "linkToVirtual",
    "linkToStatic", "linkToSpecial", "linkToInterface", "target_platform_cpu",
    "amd64",        "disable_qx",    "no_qx_runtime"};
static_assert(std::size(kTrailingConstants) ==
              KnownNames::kConstantCount - KnownNames::kClassCount - 2 * KnownNames::kMethodCount);

constexpr int32_t kTargetCpu = 857;
constexpr int32_t kAmd64 = 858;
constexpr int32_t kDisableQx = 859;
constexpr int32_t kNoQxRuntime = 860;

constexpr const char* kModule = "src/u/CacheAPI";

// Classification tables: a run of consecutive rows and the code of its first
// row (the following rows take the following codes).
struct RowRun {
  int16_t firstRow;
  int16_t lastRow;
  int16_t firstCode;
};
// A gate class and its runs, tested in order; class -1 stands for the
// general rows, tried when no gate class matched.
struct GateRuns {
  int8_t classNumber;
  std::initializer_list<RowRun> runs;
};

constexpr int32_t kGeneral = -1;
constexpr int32_t kMethodHandleClass = 28;
constexpr int32_t kMathClass = 22;
constexpr int32_t kStrictMathClass = 23;
constexpr int32_t kFirstMethodHandleName = 850;
constexpr uint32_t kSpecialCallMark = 0x20;

const GateRuns kCallGates[] = {
    {31, {{54, 69, 3}, {86, 87, 19}}},
    {40, {{103, 113, 24}}},
    {42, {{115, 133, 39}}},
    {51, {{198, 199, 21}}},
    {56, {{201, 202, 60}}},
    {57, {{203, 204, 62}}},
    {kGeneral,
     {{92, 92, 0},
      {93, 93, 1},
      {91, 91, 2},
      {102, 102, 23},
      {90, 90, 35},
      {94, 95, 36},
      {114, 114, 38},
      {186, 187, 58}}},
};

const GateRuns kMathGates[] = {
    {kMathClass, {{12, 28, 86}}},
    {kStrictMathClass, {{29, 29, 101}, {30, 30, 102}}},
};

const GateRuns kBodyGates[] = {
    {31, {{70, 85, 0}, {88, 89, 16}}},
    {43, {{134, 151, 18}}},
    {44, {{152, 184, 53}}},
    {33, {{98, 101, 38}}},
    {47, {{188, 191, 43}}},
    {48, {{192, 195, 47}}},
    {49, {{196, 197, 51}}},
    {kGeneral, {{96, 97, 36}, {185, 185, 42}}},
};

// The code of the first row of runs that m is, else `none`.
int32_t matchRuns(fe::JMethod* m, std::initializer_list<RowRun> runs, int32_t none) {
  for (const RowRun& run : runs) {
    for (int32_t k = run.firstRow; k <= run.lastRow; ++k) {
      if (KnownNames::isKnownMethod(m, k)) return run.firstCode + (k - run.firstRow);
    }
  }
  return none;
}

// The first gate class that owner is decides alone; with none, the general
// rows (when the table has them) answer.
template <size_t N>
int32_t classify(fe::JMethod* m, const GateRuns (&gates)[N], int32_t none) {
  fe::JClass* owner = fe::pcO::classByNumber(m->ownerNumber);
  for (const GateRuns& gate : gates) {
    if (gate.classNumber == kGeneral) return matchRuns(m, gate.runs, none);
    if (owner != nullptr && KnownNames::isKnownClass(owner, gate.classNumber)) {
      return matchRuns(m, gate.runs, none);
    }
  }
  return none;
}

// The cached code of a marked method, or the classification, then cached.
template <size_t N>
int32_t classifyCached(fe::JMethod* m, int8_t kind, const GateRuns (&gates)[N], int32_t none) {
  if (auto* cached = static_cast<IntrinsicCodeAttr*>(fe::AttrAPI::find(*m, kind))) {
    return cached->code;
  }
  int32_t code = classify(m, gates, none);
  auto* attr = fe::RequestArena::current().make<IntrinsicCodeAttr>();
  attr->code = code;
  fe::AttrAPI::add(*m, attr, kind);
  return code;
}

struct KnownMethodCache {
  fe::Name name;
  fe::Name descriptor;
};

struct RegistryState {
  bool initDone = false;
  bool addressIs64Bit = false;
  int8_t callCodeKind = 0;
  int8_t bodyCodeKind = 0;
  // The request generation the caches below belong to.
  uint32_t generation = 0;
  std::array<fe::Name, KnownNames::kClassCount> classNameCache{};
  std::array<int32_t, KnownNames::kClassCount> classNumbers{};
  std::array<KnownMethodCache, KnownNames::kMethodCount> methodCache{};
  std::array<KnownMethodSlot, KnownNames::kMethodCount> methodSlots{};
  std::array<KnownMethodSlot, KnownNames::kProcCount> procSlots{};
  KnownNamesListener* listener = nullptr;
};

RegistryState& state() {
  static RegistryState s;
  return s;
}

// Caches of another request generation hold stale names and objects: a
// request that did not start through initFromOptions starts from nothing.
RegistryState& live() {
  RegistryState& s = state();
  uint32_t generation = fe::RequestArena::current().generation();
  if (s.generation != generation) {
    s.generation = generation;
    KnownNames::resetCaches();
  }
  return s;
}

template <class Table>
auto& at(Table& table, int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= std::size(table)) {
    u::Traps::indexOutOfBounds(i, static_cast<int64_t>(std::size(table)));
  }
  return table[static_cast<size_t>(i)];
}

int32_t classTableNumber(const fe::IREntity* item) {
  if (const auto* type = dynamic_cast<const fe::IRType*>(item)) return type->number;
  if (const auto* object = dynamic_cast<const fe::IRObject*>(item)) return object->ownerNumber;
  return -1;
}

bool sameText(const fe::Name& a, const fe::Name& b) {
  return a.length() == b.length() && a.equals(b);
}

class ObjectClassTest final : public fe::ClassTest {
 public:
  bool test(const fe::IREntity* item) override { return KnownNames::isObjectClass(item); }
};
class CloneableClassTest final : public fe::ClassTest {
 public:
  bool test(const fe::IREntity* item) override { return KnownNames::isCloneableClass(item); }
};
class SerializableClassTest final : public fe::ClassTest {
 public:
  bool test(const fe::IREntity* item) override { return KnownNames::isSerializableClass(item); }
};

ObjectClassTest gObjectTest;
CloneableClassTest gCloneableTest;
SerializableClassTest gSerializableTest;

// The listener of the request; one object serves every request, as each
// new request's registration replaces the previous one.
KnownNamesListener gListener;

bool gateOpen(int32_t c);
bool mayStandFor(fe::JClass* cls, int32_t c);

// Whether owner is the row's class c of this request. A class declared under
// its loader's name is not found by the plain-name lookup of classByNumber; as
// long as c is unresolved and its gates are open, an owner of c's name (and
// trusted origin for the dialect's and kernel's classes) is recognised and
// recorded, as isKnownClass recognises a class by name.
bool isRowClass(fe::JClass* owner, int32_t c) {
  fe::JClass* cls = KnownNames::classByNumber(c);
  if (cls != nullptr) return cls == owner;
  if (KnownNames::classNumber(c) != KnownNames::kNotResolved || !gateOpen(c)) return false;
  if (!mayStandFor(owner, c) || owner->number < 0) return false;
  if (!sameText(fe::pcK::classNameByNumber(owner->number), KnownNames::className(c))) return false;
  state().classNumbers[static_cast<size_t>(c)] = owner->number;
  return true;
}

bool textComparison(fe::JMethod* m, int32_t k) {
  if (!m->nameString().equals(KnownNames::methodName(k))) return false;
  return m->descriptor().equals(KnownNames::methodDescriptor(k));
}

}  // namespace

void KnownMethodSlot::forgetClass(int32_t n) {
  if (method != nullptr && method->ownerClass()->number == n) method = nullptr;
}

void KnownNamesListener::forgetClass(int32_t n) {
  RegistryState& s = live();
  for (KnownMethodSlot& slot : s.methodSlots) slot.forgetClass(n);
  for (KnownMethodSlot& slot : s.procSlots) slot.forgetClass(n);
}

void KnownNames::init() {
  RegistryState& s = state();
  if (s.initDone) return;
  s.initDone = true;
  u::CompilerEnv::init();
  rts::CoreEnumIds::init();
  rts::RTSProcTable::init();
  fe::pcO::init();
  fe::pcK::init();
  fe::pcK::setKnownNamesHook(&gObjectTest, &gCloneableTest, &gSerializableTest);
  s.callCodeKind = fe::AttrAPI::newKind();
  s.bodyCodeKind = fe::AttrAPI::newKind();
}

void KnownNames::install() {
  fe::pcO::setRegistryStart(&KnownNames::init);
}

bool KnownNames::initialised() {
  return state().initDone;
}

void KnownNames::initFromOptions() {
  RegistryState& s = state();
  s.listener = &gListener;
  fe::pcO::setKnownNamesObj(s.listener);
  s.generation = fe::RequestArena::current().generation();
  resetCaches();
  fe::Name cpu = u::CompilerEnv::equation(constant(kTargetCpu));
  s.addressIs64Bit = !cpu.isNone() && cpu.equals(constant(kAmd64));
}

void KnownNames::clearResolved() {
  RegistryState& s = state();
  s.classNumbers.fill(kNotResolved);
  for (KnownMethodSlot& slot : s.methodSlots) slot.clear();
  for (KnownMethodSlot& slot : s.procSlots) slot.clear();
}

void KnownNames::resetCaches() {
  RegistryState& s = state();
  clearResolved();
  s.classNameCache.fill(fe::Name());
  s.methodCache.fill(KnownMethodCache{});
}

const KnownNameEntry& KnownNames::entry(int32_t k) {
  return at(kKnownMethodRows, k);
}

const KnownClassRow& KnownNames::classRow(int32_t c) {
  return at(kKnownClasses, c);
}

std::string_view KnownNames::constant(int32_t i) {
  if (i < 0 || i >= kConstantCount) u::Traps::indexOutOfBounds(i, kConstantCount);
  if (i < kClassCount) return kKnownClasses[i].name;
  int32_t row = (i - kClassCount) / 2;
  if (row < kMethodCount) {
    const KnownNameEntry& e = kKnownMethodRows[row];
    return (i - kClassCount) % 2 == 0 ? e.name : e.descriptor;
  }
  return kTrailingConstants[i - kClassCount - 2 * kMethodCount];
}

fe::Name KnownNames::methodName(int32_t k) {
  KnownMethodCache& cache = at(live().methodCache, k);
  if (cache.name.isNone()) cache.name = fe::NameTable::intern(entry(k).name);
  return cache.name;
}

fe::Name KnownNames::methodDescriptor(int32_t k) {
  RegistryState& s = live();
  KnownMethodCache& cache = at(s.methodCache, k);
  if (cache.descriptor.isNone()) {
    // The row's own text is interned as well, as the name table keeps every
    // registry text it has been asked for.
    fe::NameTable::intern(entry(k).descriptor);
    std::string text(entry(k).descriptor);
    for (char& ch : text) {
      if (ch == '&') ch = s.addressIs64Bit ? 'J' : 'I';
    }
    cache.descriptor = fe::NameTable::internName(fe::NameTable::makeName(text));
  }
  return cache.descriptor;
}

bool KnownNames::isKnownMethod(fe::JMethod* m, int32_t k) {
  RegistryState& s = live();
  KnownMethodSlot& slot = at(s.methodSlots, k);
  const KnownNameEntry& row = entry(k);
  fe::JClass* owner = fe::pcO::classByNumber(m->ownerNumber);
  if (owner != nullptr && owner->stateBits18or19()) return textComparison(m, k);
  if (owner == nullptr || !isRowClass(owner, row.classNumber)) return false;
  if (slot.number == 0) {
    fe::JClass* c = classByNumber(row.classNumber);
    if (c != nullptr && (c->stateFlags() & 2u) != 0) {
      fe::JMethod* mm = c->findMethod(methodName(k), methodDescriptor(k));
      if (mm == nullptr) u::Assert::failAt(kModule, 1636);
      slot.number = mm->scratch;
      slot.method = mm;
    }
  }
  if (slot.number == 0 || m->scratch == 0 || dynamic_cast<fe::JSyntheticMethod*>(m) != nullptr) {
    return textComparison(m, k);
  }
  if ((m->bits() & 0x10u) != 0) u::Assert::failAt(kModule, 1752);
  return m->scratch == slot.number;
}

fe::JMethod* KnownNames::runtimeProcMethod(int32_t p) {
  RegistryState& s = live();
  p &= 0xFF;  // an unsigned byte; numbers past 212 fail as indexes
  KnownMethodSlot& slot = at(s.procSlots, p);
  if (slot.method == nullptr) {
    fe::JClass* cls = classByNumber(kCompilerInterface);
    if (cls == nullptr) u::Assert::failAt(kModule, 1698);
    const rts::RTSProcDesc& d = rts::RTSProcTable::entries(p);
    fe::JMethod* m = cls->findMethod(fe::NameTable::intern(d.name), fe::Name());
    if (m == nullptr) u::Assert::failAt(kModule, 1701);
    // A method the model kept through a drop is prepared already: preparing
    // it again would only add its link name twice.
    if (!m->hasLinkName()) fe::RuntimeProcMethod::prepare(m, d);
    slot.number = m->scratch;
    slot.method = m;
  }
  if (slot.method == nullptr) u::Assert::failAt(kModule, 1604);
  return slot.method;
}

fe::Name KnownNames::className(int32_t c) {
  fe::Name& cached = at(live().classNameCache, c);
  if (cached.isNone()) cached = fe::NameTable::intern(constant(c));
  return cached;
}

bool KnownNames::isRuntimeClass(int32_t c) {
  return classRow(c).group == KnownClassGroup::Runtime;
}

bool KnownNames::isDialectOrRuntimeClass(int32_t c) {
  KnownClassGroup g = classRow(c).group;
  return g == KnownClassGroup::Dialect || g == KnownClassGroup::Runtime;
}

namespace {

// Whether the options and the target's library let class c be looked up
// in this request.
bool gateOpen(int32_t c) {
  if (KnownNames::isDialectOrRuntimeClass(c)) {
    if (u::CompilerEnv::option(KnownNames::constant(kDisableQx))) return false;
    if (KnownNames::isRuntimeClass(c) &&
        u::CompilerEnv::option(KnownNames::constant(kNoQxRuntime))) {
      return false;
    }
  }
  return KnownNames::classRow(c).group != KnownClassGroup::MethodHandle ||
         u::CompilerEnv::sinceJava(7);
}

// Only a class of a trusted origin may stand for a class of the dialect or
// the kernel: a look-alike from an application's loader stays ordinary.
bool mayStandFor(fe::JClass* cls, int32_t c) {
  return cls->trusted || !KnownNames::isDialectOrRuntimeClass(c);
}

}  // namespace

fe::JClass* KnownNames::classByNumber(int32_t c) {
  RegistryState& s = live();
  int32_t n = at(s.classNumbers, c);
  if (n != kNotResolved) return fe::pcO::classByNumber(n);
  if (!gateOpen(c)) return nullptr;
  fe::JClass* cls = fe::pcO::classByName(className(c));
  if (cls == nullptr || !mayStandFor(cls, c)) return nullptr;
  if (cls->stateBits18or19()) return cls;
  s.classNumbers[static_cast<size_t>(c)] = cls->number;
  return cls;
}

void KnownNames::setCompilerInterfaceClass(fe::JClass* cls) {
  RegistryState& s = live();
  // None or an untrusted class leaves the compiler interface missing: the
  // first runtime procedure asked of it fails (1698), while requests that
  // need none go on.
  s.classNumbers[kCompilerInterface] = cls != nullptr && cls->trusted ? cls->number : kNotResolved;
}

bool KnownNames::isKnownClass(const fe::IREntity* t, int32_t c) {
  RegistryState& s = live();
  at(s.classNumbers, c);
  int32_t n = classTableNumber(t);
  if (n < 0 || n >= fe::pcK::objectCount()) return false;
  fe::JClass* k = fe::pcO::classByNumber(n);
  if (k == nullptr) return false;
  if (k->stateBits18or19()) {
    return mayStandFor(k, c) && sameText(fe::pcK::classNameByNumber(n), className(c));
  }
  if (k == classByNumber(c)) return true;
  if (s.classNumbers[static_cast<size_t>(c)] != kNotResolved) return false;
  if (!mayStandFor(k, c)) return false;
  if (sameText(fe::pcK::classNameByNumber(n), className(c))) {
    s.classNumbers[static_cast<size_t>(c)] = n;
    return true;
  }
  return false;
}

bool KnownNames::addressIs64Bit() {
  return state().addressIs64Bit;
}

int32_t KnownNames::classNumber(int32_t c) {
  return at(live().classNumbers, c);
}

const KnownMethodSlot& KnownNames::methodSlot(int32_t k) {
  return at(live().methodSlots, k);
}

const KnownMethodSlot& KnownNames::procSlot(int32_t p) {
  return at(live().procSlots, p);
}

KnownNamesListener* KnownNames::listener() {
  return state().listener;
}

int32_t KnownNames::classifyMethod(fe::JMethod* m) {
  if ((m->flags & kSpecialCallMark) == 0) return kNoIntrinsicCall;
  return classifyCached(m, state().callCodeKind, kCallGates, kNoIntrinsicCall);
}

int32_t KnownNames::classifyIntrinsic(fe::JMethod* m) {
  int32_t code = classify(m, kMathGates, kNoBodyIntrinsic);
  if (code != kNoBodyIntrinsic) return code;
  if ((m->flags & kSpecialCallMark) == 0) return kNoBodyIntrinsic;
  return classifyCached(m, state().bodyCodeKind, kBodyGates, kNoBodyIntrinsic);
}

int32_t KnownNames::methodHandleKind(const fe::IREntity* c, std::string_view n) {
  if (!u::CompilerEnv::sinceJava(7)) return 0;
  if (!isKnownClass(c, kMethodHandleClass)) return 0;
  for (int32_t kind = 1; kind <= 7; ++kind) {
    if (constant(kFirstMethodHandleName + kind - 1) == n) return kind;
  }
  return 0;
}

int8_t KnownNames::callCodeKind() {
  return state().callCodeKind;
}

int8_t KnownNames::bodyCodeKind() {
  return state().bodyCodeKind;
}

}  // namespace qjit::known
