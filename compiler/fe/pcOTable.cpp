/*
 * Holds the process-wide state that class records depend on, together with small helpers for new
 * objects and member tables. One static record keeps the class table, the installed hooks, the
 * environment and the output mode. Setters store pointers without copying or freeing, so whoever
 * installs something must keep it alive. Until setClassTable has run the length is zero and each
 * lookup by number traps.
 */
#include "compiler/fe/pcOTable.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/TimeRec.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcK.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

struct ObjectTableState {
  JClass** classTable = nullptr;
  int32_t classTableLength = 0;
  ClassResolver* resolver = nullptr;
  pcOTable::RefTest* refTest = nullptr;
  bool jitToMem = false;
  ObjectEnvironment* environment = nullptr;
};

ObjectTableState& table() {
  static ObjectTableState s;
  return s;
}

}  // namespace

JClass* pcOTable::classByNumber(int32_t n) {
  ObjectTableState& s = table();
  if (n < 0 || n >= s.classTableLength) u::Traps::indexOutOfBounds(n, s.classTableLength);
  return s.classTable[n];
}

void pcOTable::setClassTable(JClass** classes, int32_t length) {
  table().classTable = classes;
  table().classTableLength = length;
}

JClass** pcOTable::classTable() {
  return table().classTable;
}

int32_t pcOTable::classTableLength() {
  return table().classTableLength;
}

ObjectEnvironment* pcOTable::switchEnvironment(ObjectEnvironment* environment) {
  ObjectEnvironment* previous = table().environment;
  table().environment = environment;
  return previous;
}

ObjectEnvironment* pcOTable::currentEnvironment() {
  return table().environment;
}

bool pcOTable::isJitToMem() {
  return table().jitToMem;
}

void pcOTable::setJitToMem(bool on) {
  table().jitToMem = on;
}

void pcOTable::initNewObject(IRObject& object, int8_t mode, int32_t owner) {
  pcK::initObject(object, mode, owner);
  ObjectTableState& s = table();
  // A position is taken only when code does not go to memory and an environment is installed;
  // otherwise pos stays as initObject left it.
  if (!s.jitToMem && s.environment != nullptr) object.pos = s.environment->position();
}

void pcOTable::setExportBits(IRObject* object, uint32_t access) {
  // Private members get no export bit. Otherwise ob_xproc and ob_field objects get bit 1, and
  // other modes get bit 0.
  if ((access & acc_private) != 0) return;
  object->setBit(object->mode == ob_xproc || object->mode == ob_field ? 1 : 0);
}

IRObject* pcOTable::linkObject(IRObject* next, IRObject* object) {
  object->next = next;
  return object;
}

void pcOTable::addUnique(MemberTable* members, IRObject* object) {
  // The put does the filing inside the check, so it must run even where the result is of no
  // interest. A name record already in the table fails.
  u::Assert::check(members->put(object->nameRecord(), object) == nullptr, kModule, 5784);
}

IRObject* pcOTable::lookupObject(MemberTable* members, IRName* name) {
  if (members == nullptr) return nullptr;
  u::TimeRec::Scope phase(u::TimeRec::kPcOfind);
  return members->get(name);
}

void pcOTable::setResolver(ClassResolver* resolver) {
  table().resolver = resolver;
}

JClass* pcOTable::resolveViaHook(const Name& className, int32_t level) {
  ClassResolver* r = table().resolver;
  // Without a resolver the answer is null, as for a class not found.
  return r == nullptr ? nullptr : r->resolve(className, level);
}

void pcOTable::setRefTest(RefTest* test) {
  table().refTest = test;
}

bool pcOTable::refTest(JClass* cls, JClass* ref) {
  RefTest* t = table().refTest;
  // Unlike the resolver, the test has no fallback and must be installed before the first call.
  u::Assert::check(t != nullptr, kModule, 2870);
  return t->test(cls, ref);
}

}  // namespace qjit::fe
