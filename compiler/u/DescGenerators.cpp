/*
 * Writes variable-length parts of class descriptors by walking methods and classes and passing
 * each item to the DescEmitter. The method or cls field must be set before generate runs, as it is
 * used without a null test. The order of the emit calls is the layout of the segment.
 */
#include "compiler/u/DescGenerators.h"

#include "compiler/base/CompilerError.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/MethodParametersAttr.h"

namespace qjit::u {

void ParamTypesGenerator::generate(DescEmitter& out) {
  // Starts past the leading parameters: with 1 leading parameter out of 3, only those at 1 and 2
  // are written.
  for (int32_t i = method->leadingParams(); i < method->paramCount(); ++i) {
    out.emitTypeRef(fe::pcO::stdTypeFor(method->paramType(i)));
  }
}

void MethodParametersGenerator::generate(DescEmitter& out) {
  fe::IRAttr* attr = method->attrN();
  Assert::check(attr != nullptr, "src/be_386/JavaDesc", 1238);
  auto* parameters = dynamic_cast<MethodParametersAttr*>(attr);
  if (parameters == nullptr) Traps::classCast("MethodParametersAttr");
  const std::vector<MethodParameterEntry>* entries = parameters->parameters;
  size_t count = entries == nullptr ? 0 : entries->size();
  // A missing entry list counts as 0, so it matches a method that declares no parameters and
  // nothing is written. Two entries for three parameters give the pair instead.
  if (count != static_cast<size_t>(method->declaredParamCount())) {
    out.emitInt32(0);
    out.emitInt32(-1);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const MethodParameterEntry& e = (*entries)[i];
    out.emitByteStringRef(e.name);
    out.emitInt32(e.flags);
  }
}

void AbsentMemberTagsGenerator::generate(DescEmitter& out) {
  int32_t count = out.absentMemberCount(cls);
  out.addAbsentMembers(count);
  for (int32_t i = 0; i < count; ++i) out.emitByte(out.absentMemberTag(cls, i));
}

bool DescClassRefsGen::isListed(fe::JClass* ref) {
  return ref != nullptr && !ref->stateBits18to24() && !ref->stateBit(16);
}

void DescClassRefsGen::generate(DescEmitter& out) {
  // Each call walks the references afresh and applies isListed, so the counting passes and the
  // emitting passes below agree on what they cover.
  auto each = [this](uint32_t mask, bool invert, auto&& visit) {
    fe::ClassRefIterator it = cls->refIteratorOf(mask, invert);
    while (it.hasCurrent()) {
      fe::JClass* ref = it.next();
      if (isListed(ref)) visit(ref);
    }
  };
  int32_t first = 0;
  int32_t second = 0;
  each(kFirstKind, false, [&](fe::JClass*) { ++first; });
  each(kSecondKind, false, [&](fe::JClass*) { ++second; });
  out.emitInt32(first);
  out.emitInt32(second);
  auto emit = [&out](fe::JClass* ref) { out.emitTypeRef(ref->pointerType()); };
  each(kFirstKind, false, emit);
  each(kSecondKind, false, emit);
  // The inverted mask picks entries of neither kind. This pass and the next split them by
  // refNeedsStub; no count is written for them, so the closing null reference marks their end.
  each(kFirstKind | kSecondKind, true, [&](fe::JClass* ref) {
    if (fe::Activation::refNeedsStub(cls, ref)) emit(ref);
  });
  each(kFirstKind | kSecondKind, true, [&](fe::JClass* ref) {
    if (!fe::Activation::refNeedsStub(cls, ref)) emit(ref);
  });
  out.emitTypeRef(nullptr);
}

}  // namespace qjit::u
