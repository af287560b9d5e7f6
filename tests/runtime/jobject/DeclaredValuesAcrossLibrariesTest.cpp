// The kernel and the compiler each carry the declared values; loaded side by
// side, the two tables must be the same entry for entry.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace {

using qkrn::jobject::ExportedDeclarations::DeclaredValue;
using ValuesFn = const DeclaredValue* (*)(size_t*);

struct Table {
  const DeclaredValue* values = nullptr;
  size_t count = 0;
};

Table load(const char* path, const char* symbol) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  if (handle == nullptr) return {};
  auto fn = reinterpret_cast<ValuesFn>(dlsym(handle, symbol));
  EXPECT_NE(fn, nullptr) << symbol;
  if (fn == nullptr) return {};
  Table t;
  t.values = fn(&t.count);
  return t;
}

TEST(DeclaredValues, KernelAndCompilerExportIdenticalTables) {
  Table kernel = load(QKRN_LIBRARY, "qkrn_declaredValues");
  Table compiler = load(QJIT_LIBRARY, "qjit_declaredValues");
  ASSERT_NE(kernel.values, nullptr);
  ASSERT_NE(compiler.values, nullptr);
  // Two distinct copies, one per library.
  EXPECT_NE(kernel.values, compiler.values);
  ASSERT_EQ(kernel.count, compiler.count);
  ASSERT_GT(kernel.count, 400u);
  for (size_t i = 0; i < kernel.count; ++i) {
    const DeclaredValue& k = kernel.values[i];
    const DeclaredValue& c = compiler.values[i];
    SCOPED_TRACE(std::string(k.record) + "." + k.name);
    EXPECT_STREQ(k.record, c.record);
    EXPECT_STREQ(k.name, c.name);
    EXPECT_STREQ(k.type, c.type);
    EXPECT_EQ(k.value, c.value);
  }
}

}  // namespace
