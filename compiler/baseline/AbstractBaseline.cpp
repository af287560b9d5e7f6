#include "compiler/baseline/AbstractBaseline.h"

#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/u/CompilerError.h"

namespace qjit::baseline {

namespace {

constexpr const char* kModule = "src/baseline/AbstractBaseline";

const u::ConstantPoolEntry& entry(const BaselineCPContext& ctx, int32_t i) {
  const std::vector<u::ConstantPoolEntry>& pool = ctx.classFile->constantPool;
  if (i < 0 || static_cast<size_t>(i) >= pool.size()) {
    u::Traps::indexOutOfBounds(i, static_cast<int64_t>(pool.size()));
  }
  return pool[static_cast<size_t>(i)];
}

const u::ConstantPoolEntry& tagged(const BaselineCPContext& ctx, int32_t i, int32_t tag, int line) {
  const u::ConstantPoolEntry& e = entry(ctx, i);
  u::Assert::check(e.tag() == tag, kModule, line);
  return e;
}

}  // namespace

void AbstractBaseline::initContext(BaselineCPContext& ctx, fe::JClass* cls) {
  const void* record = fe::ObjectModelAttrs::classFileOf(cls);
  u::Assert::check(record != nullptr, kModule, 180);
  ctx.cls = cls;
  ctx.classFile = static_cast<const u::ClassFileRecord*>(record);
  ctx.cache.assign(ctx.classFile->constantPool.size(), nullptr);
}

int32_t AbstractBaseline::tagOf(const BaselineCPContext& ctx, int32_t i) {
  return entry(ctx, i).tag();
}
int32_t AbstractBaseline::index1(const BaselineCPContext& ctx, int32_t i) {
  return entry(ctx, i).index1();
}
int32_t AbstractBaseline::index2(const BaselineCPContext& ctx, int32_t i) {
  return entry(ctx, i).index2();
}
fe::Name AbstractBaseline::utf8Text(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 1, 693).text();
}
int32_t AbstractBaseline::intConstant(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 3, 734).intValue;
}
float AbstractBaseline::floatConstant(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 4, 741).floatValue;
}
int64_t AbstractBaseline::longConstant(const BaselineCPContext& ctx, int32_t i) {
  const u::ConstantPoolEntry& e = tagged(ctx, i, 5, 759);
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(e.highWord)) << 32) |
                              static_cast<uint32_t>(e.intValue));
}
double AbstractBaseline::doubleConstant(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 6, 766).doubleValue;
}

const u::ParsedCode* AbstractBaseline::findAttribute(const BaselineCPContext& ctx, int32_t m) {
  const u::ClassFileRecord& record = *ctx.classFile;
  if (record.methods == nullptr || m < 0 || static_cast<size_t>(m) >= record.methods->size()) {
    u::Traps::indexOutOfBounds(m, record.methods == nullptr ? 0 : record.methods->size());
  }
  const u::MethodInfoRecord* method = (*record.methods)[static_cast<size_t>(m)];
  u::ParsedAttribute found;
  if (!fe_jbc::jbcFront::findAttribute(record, method->attributes, method->attributesCount,
                                       fe_jbc::JavaClassParser::name(fe_jbc::ParserName::Code),
                                       found)) {
    return nullptr;
  }
  return found.code;
}

CodeAttribute AbstractBaseline::codeAttributeOf(const u::ParsedCode& code) {
  CodeAttribute a;
  a.maxStack = static_cast<int16_t>(code.maxStack);
  a.maxLocals = static_cast<int16_t>(code.maxLocals);
  if (code.code != nullptr) a.code = *code.code;
  if (code.exceptionTable != nullptr) {
    for (const u::ExceptionTableEntry& e : *code.exceptionTable) {
      a.exceptionTable.push_back({static_cast<int16_t>(e.startPc), static_cast<int16_t>(e.endPc),
                                  static_cast<int16_t>(e.handlerPc),
                                  static_cast<int16_t>(e.catchType)});
    }
  }
  return a;
}

}  // namespace qjit::baseline
