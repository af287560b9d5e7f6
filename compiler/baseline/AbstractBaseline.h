// The baseline generators' reads of the class file's constant pool: one
// context per class under compilation, its constants by index with their tag
// checked, and the Code attribute of a method of the class file.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/fe/JClass.h"
#include "compiler/u/ClassFileRecord.h"
#include "compiler/u/ParsedAttribute.h"

namespace qjit::baseline {

struct BaselineCPContext {
  fe::JClass* cls = nullptr;
  const u::ClassFileRecord* classFile = nullptr;
  // One slot per constant-pool index for the entries the layer keeps.
  std::vector<const void*> cache;
};

struct AbstractBaseline {
  // The class must hold its parsed class file.
  static void initContext(BaselineCPContext& ctx, fe::JClass* cls);
  static const u::ClassFileRecord& classFileOfContext(const BaselineCPContext& ctx) {
    return *ctx.classFile;
  }
  static fe::JClass* classOfContext(const BaselineCPContext& ctx) { return ctx.cls; }

  // Any tag; an index outside the pool is an index failure.
  static int32_t tagOf(const BaselineCPContext& ctx, int32_t i);
  static int32_t index1(const BaselineCPContext& ctx, int32_t i);
  static int32_t index2(const BaselineCPContext& ctx, int32_t i);
  // Each checks its tag (1, 3, 4, 5, 6): another is an internal error.
  static fe::Name utf8Text(const BaselineCPContext& ctx, int32_t i);
  static int32_t intConstant(const BaselineCPContext& ctx, int32_t i);
  static float floatConstant(const BaselineCPContext& ctx, int32_t i);
  static int64_t longConstant(const BaselineCPContext& ctx, int32_t i);
  static double doubleConstant(const BaselineCPContext& ctx, int32_t i);

  // The Code attribute of method m of the class file (m is its index in the
  // method table), or none.
  static const u::ParsedCode* findAttribute(const BaselineCPContext& ctx, int32_t m);
  // The same as the native compiler receives it.
  static CodeAttribute codeAttributeOf(const u::ParsedCode& code);
};

}  // namespace qjit::baseline
