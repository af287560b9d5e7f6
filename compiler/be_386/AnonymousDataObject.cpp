/*
 * Makes nameless data objects in the request arena and rejects the parts of the `IRObject`
 * interface that need a name, value node or bits word. Both factories set mode and owner through
 * `pcK::initObject`; the overrides end in `refuse`, with a number that tells the failed operations
 * apart.
 */
#include "compiler/be_386/AnonymousDataObject.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcK.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/opAttrs";

// `[[noreturn]]` lets overrides with a result type end here without a return value.
[[noreturn]] void refuse(int line) {
  u::Assert::failAt(kModule, line);
}

}  // namespace

AnonymousDataObject* AnonymousDataObject::make() {
  fe::JClass* module = opAttrs::currentModule();
  // The owner number is read from the module, so a class must be current.
  u::Assert::check(module != nullptr, kModule, 782);
  auto* object = fe::RequestArena::current().make<AnonymousDataObject>();
  fe::pcK::initObject(*object, fe::ob_cons, module->number);
  return object;
}

// The owner comes from the caller, so no current module is needed.
ValuedDataObject* ValuedDataObject::make(const void* value, int32_t owner) {
  u::Assert::check(value != nullptr, kModule, 855);
  auto* object = fe::RequestArena::current().make<ValuedDataObject>();
  fe::pcK::initObject(*object, fe::ob_cons, owner);
  // Only the pointer is kept, so the value must outlive the uses of this record.
  object->value = value;
  return object;
}

uint32_t AnonymousDataObject::bits() {
  refuse(593);
}
fe::Name AnonymousDataObject::descriptor() const {
  refuse(552);
}
fe::IRNode* AnonymousDataObject::valueNode() const {
  refuse(609);
}
fe::IRSimpleName* AnonymousDataObject::nameRecord() const {
  refuse(524);
}
void AnonymousDataObject::setBit(int) {
  refuse(599);
}
void AnonymousDataObject::setBits(uint32_t) {
  refuse(588);
}
void AnonymousDataObject::makeGeneratedName(const fe::Name&) {
  refuse(572);
}
bool AnonymousDataObject::descriptorEquals(const fe::Name&) const {
  refuse(559);
}
void AnonymousDataObject::makeName(const fe::Name& memberName, const fe::Name& descriptor) {
  // One present part is enough to be refused, for example a member name with no descriptor.
  if (!memberName.isNone() || !descriptor.isNone()) refuse(581);
}
void AnonymousDataObject::setValueNode(fe::IRNode*) {
  refuse(615);
}
void AnonymousDataObject::setNameRecord(fe::IRSimpleName*) {
  refuse(566);
}
fe::Name AnonymousDataObject::qualifiedName(bool, bool) {
  refuse(622);
}
fe::Name AnonymousDataObject::nameString() const {
  refuse(531);
}
bool AnonymousDataObject::nameEquals(const fe::Name&) const {
  refuse(538);
}

}  // namespace qjit::be
