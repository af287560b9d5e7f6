#include "compiler/u/DescGenerators.h"

#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/CompilerError.h"
#include "compiler/u/MethodParametersAttr.h"

namespace qjit::u {

void ParamTypesGenerator::generate(DescEmitter& out) {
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

}  // namespace qjit::u
