/*
 * Recognises well-known classes and methods by comparing their names and descriptors with fixed
 * text, and supplies the compiler interface's method for a runtime procedure number. A method test
 * first runs the class test on the method's owner, and the class test turns an IR entity into a
 * class number whose name pcK supplies. Runtime procedure methods are found by name once per
 * request arena generation and then kept in a static record. The compiler interface class has to
 * be recorded within the same generation, before the first procedure method is requested.
 */
#include "compiler/fe/KnownNamesByNameStub.h"

#include <array>

#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/NameTable.h"
#include "compiler/fe/RequestArena.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/CompilerError.h"

#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"

namespace qjit::fe {

namespace {

class IsKnownClass0Test final : public ClassTest {
 public:
  bool test(const IREntity* item) override { return KnownNamesByNameStub::isKnownClass(item, 0); }
};

// Has static storage, so the pointer that install hands to pcK stays valid for the rest of the
// program.
IsKnownClass0Test gClass0Test;

// A type gives its own number and an object gives its owner's. Any other item, including null,
// gives -1, which isKnownClass turns into false.
int32_t numberOf(const IREntity* item) {
  if (const auto* type = dynamic_cast<const IRType*>(item)) return type->number;
  if (const auto* object = dynamic_cast<const IRObject*>(item)) return object->ownerNumber;
  return -1;
}

}  // namespace

const char* KnownNamesByNameStub::className(int32_t k) {
  switch (k) {
    case 0:
      return "java/lang/Object";
    case 1:
      return "java/io/Serializable";
    case 2:
      return "java/lang/Cloneable";
    case 3:
      return "java/lang/String";
    case 7:
      return "java/util/Vector";
    case 8:
      return "java/util/Hashtable";
    case 22:
      return "java/lang/Math";
    case 23:
      return "java/lang/StrictMath";
    case 28:
      return "java/lang/invoke/MethodHandle";
    case 50:
      return "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";
    default:
      return nullptr;
  }
}

bool KnownNamesByNameStub::isKnownClass(const IREntity* item, int32_t k) {
  int32_t n = numberOf(item);
  const char* name = className(k);
  // The name lookup runs only for a number from 0 to objectCount() - 1 and a k that className
  // knows; an unknown k therefore answers false instead of failing.
  if (n < 0 || name == nullptr || n >= pcK::objectCount()) return false;
  return pcK::classNameByNumber(n).equals(std::string_view(name));
}

namespace {

struct KnownMethodRow {
  int32_t cls;
  const char* name;
  const char* descriptor;
};

// Well-known methods 1 to 4 (the known method set): Object.equals,
// Vector.elementAt, Vector.size and Hashtable.get.
constexpr KnownMethodRow kSetRows[] = {{0, "equals", "(Ljava/lang/Object;)Z"},
                                       {7, "elementAt", "(I)Ljava/lang/Object;"},
                                       {7, "size", "()I"},
                                       {8, "get", "(Ljava/lang/Object;)Ljava/lang/Object;"}};

// Well-known methods 12 to 26, all of java/lang/Math (class 22).
constexpr KnownMethodRow kMathRows[] = {
    {22, "sin", "(D)D"},    {22, "cos", "(D)D"},   {22, "tan", "(D)D"},
    {22, "asin", "(D)D"},   {22, "acos", "(D)D"},  {22, "atan", "(D)D"},
    {22, "exp", "(D)D"},    {22, "log", "(D)D"},   {22, "sqrt", "(D)D"},
    {22, "ceil", "(D)D"},   {22, "floor", "(D)D"}, {22, "rint", "(D)D"},
    {22, "atan2", "(DD)D"}, {22, "pow", "(DD)D"},  {22, "IEEEremainder", "(DD)D"}};

// Finds the row by its distance from the first number of the range, so the rows must stay in
// number order: k = 14 gives kMathRows[2], which is tan. Numbers outside both ranges give null.
const KnownMethodRow* rowOf(int32_t k) {
  if (k >= 1 && k <= 4) return &kSetRows[k - 1];
  if (k >= 12 && k <= 26) return &kMathRows[k - 12];
  return nullptr;
}

}  // namespace

// The descriptor is compared as well as the name, so an overload with other parameter types does
// not match. A number without a row answers false.
bool KnownNamesByNameStub::isKnownMethodOf(const JMethod* method, int32_t k) {
  const KnownMethodRow* row = rowOf(k);
  if (row == nullptr) return false;
  return isKnownClass(method->ownerClass(), row->cls) &&
         method->nameString().equals(std::string_view(row->name)) &&
         method->descriptor().equals(std::string_view(row->descriptor));
}

void KnownNamesByNameStub::install() {
  pcK::setKnownNamesHook(&gClass0Test);
}

namespace {

constexpr int32_t kRuntimeProcCount = rts::RTSProcTable::COUNT;

// The procedure methods of the current compilation; slots of an earlier
// request (another arena generation) count as empty.
struct RuntimeProcSlots {
  uint32_t generation = 0;
  JClass* compilerInterface = nullptr;
  std::array<JMethod*, kRuntimeProcCount> methods{};
};

// Both users of the record go through here, so a class or method cached under an earlier arena
// generation is dropped before it can be returned.
RuntimeProcSlots& procSlots() {
  static RuntimeProcSlots s;
  uint32_t live = RequestArena::current().generation();
  if (s.generation != live) {
    s.methods.fill(nullptr);
    s.compilerInterface = nullptr;
    s.generation = live;
  }
  return s;
}

}  // namespace

void KnownNamesByNameStub::setCompilerInterfaceClass(JClass* cls) {
  // procSlots has already stamped the live generation when the class is stored; otherwise the next
  // access would take the record for an old one and clear the class again.
  procSlots().compilerInterface = cls;
}

JMethod* KnownNamesByNameStub::runtimeProcMethod(int32_t n) {
  RuntimeProcSlots& s = procSlots();
  // Only the low 8 bits select the procedure, so n = 0x105 asks for number 5.
  int32_t p = n & 0xFF;
  if (p >= kRuntimeProcCount) u::Traps::indexOutOfBounds(p, kRuntimeProcCount);
  // A reference into the array, so the assignment below fills the cache.
  JMethod*& slot = s.methods[static_cast<size_t>(p)];
  if (slot == nullptr) {
    JClass* cls = s.compilerInterface;
    if (cls == nullptr) u::Assert::failAt("src/u/CacheAPI", 1698);
    const rts::RTSProcDesc& desc = rts::RTSProcTable::entries(p);
    const RuntimeProcEntryView entry{desc.name,        desc.convention,  desc.flag17 != 0,
                                     desc.flag19 != 0, desc.flag18 != 0, desc.signature};
    JMethod* m = cls->findMethod(NameTable::intern(entry.name), Name());
    if (m == nullptr) u::Assert::failAt("src/u/CacheAPI", 1701);
    // The slot is filled after prepare returns, so a cached method is one that has been prepared,
    // and later requests skip this branch.
    RuntimeProcMethod::prepare(m, entry);
    slot = m;
  }
  if (slot == nullptr) u::Assert::failAt("src/u/CacheAPI", 1604);
  return slot;
}

}  // namespace qjit::fe
