#include "compiler/be_386/DescSegmentGenerators.h"

#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/CompilerError.h"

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
  fe::ThrownIterator it = method->thrownIterator();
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
    if (fe::Activation::refNeedsStub(cls, ref)) CodeDef::genByte(0);
  }
}

void DescSegmentGenerators::typeRefs(std::span<fe::IRType* const> entries, int32_t count) {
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

}  // namespace qjit::be
