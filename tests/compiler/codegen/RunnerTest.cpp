// The baseline runner: the driver's per-class support of the built-in
// generator. Opening a class marks its methods with their class-file indexes
// and then installs a fresh reference cache; closing it removes the cache
// before the marks go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/baseline/BaselineLinkage.h"
#include "compiler/baseline/BaselineRunner.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe_jbc {
namespace {

// A class file of p/A whose method table lists a native first (which gets no
// index), then run()V and get()I.
struct ClassFileOfA {
  ClassFileOfA();
  u::ClassFileRecord* record = u::ClassFileRecord::create();
  std::vector<u::MethodInfoRecord*> table;
  std::vector<std::unique_ptr<u::MethodInfoRecord>> methods;
};

ClassFileOfA::ClassFileOfA() {
  const char* texts[] = {"", "run", "()V", "get", "()I", "peek"};
  for (const char* text : texts) {
    u::ConstantPoolEntry e;
    e.tagByte = *text == 0 ? 0 : u::ClassFileRecord::kUtf8Tag;
    e.textName = fe::NameTable::intern(text);
    record->constantPool.push_back(e);
  }
  record->constantPoolCount = static_cast<uint16_t>(record->constantPool.size());
  const std::tuple<int32_t, uint16_t, uint16_t> entries[] = {{0x100, 5, 2}, {0, 1, 2}, {0, 3, 4}};
  for (const auto& [flags, name, descriptor] : entries) {
    methods.push_back(std::make_unique<u::MethodInfoRecord>());
    methods.back()->accessFlags = flags;
    methods.back()->nameIndex = name;
    methods.back()->descriptorIndex = descriptor;
    table.push_back(methods.back().get());
  }
  record->methods = &table;
  record->methodsCount = 3;
}

TEST(BaselineRunner, EachClassGetsItsOwnCacheAfterItsMethodsAreMarked) {
  qjit::testing::ModelFixture f;
  // The marks' attribute kind is the linkage module's, taken at its start.
  baseline::BaselineLinkage::init();
  f.cls("p/A").method("peek", "()V", 0x101).method("run", "()V").method("get", "()I");
  fe::JClass* a = f.get("p/A");
  fe::JMethod* run = f.method("p/A", "run", "()V");
  fe::JMethod* get = f.method("p/A", "get", "()I");
  ClassFileOfA file;
  fe::ObjectModelAttrs::setClassFile(a, file.record);
  be::opAttrs::setCurrentModule(a);
  BaselineRunner runner;
  ASSERT_EQ(rts::RTSConstants::current(), nullptr);

  runner.beginClass(a);
  EXPECT_EQ(runner.currentClass(), a);
  EXPECT_EQ(runner.methodIndexOf(run), 1);
  EXPECT_EQ(runner.methodIndexOf(get), 2);
  rts::ReferenceCache* first = rts::RTSConstants::current();
  ASSERT_NE(first, nullptr);
  rts::MethodRef* ref = rts::RTSConstants::methodRefOf(run);
  EXPECT_EQ(rts::RTSConstants::methodRefOf(run), ref);
  runner.clearMethodAttrs(a);
  EXPECT_EQ(rts::RTSConstants::current(), nullptr);
  EXPECT_EQ(runner.currentClass(), nullptr);
  // The marks are gone with the class.
  EXPECT_EQ(qjit::testing::failureOf([&] { runner.methodIndexOf(run); }),
            "assert at src/baseline/AbstractBaseline:205");
  // Closing a class that is not open fails; the cache is gone all the same.
  EXPECT_EQ(qjit::testing::failureOf([&] { runner.clearMethodAttrs(a); }),
            "assert at src/baseline/AbstractBaseline:190");

  // The next class starts with an empty cache.
  runner.beginClass(a);
  ASSERT_NE(rts::RTSConstants::current(), nullptr);
  EXPECT_EQ(rts::RTSConstants::current()->size(), 0u);
  rts::RTSConstants::methodRefOf(run);
  EXPECT_EQ(rts::RTSConstants::current()->size(), 2u);  // the method and its owner
  runner.clearMethodAttrs(a);
  EXPECT_EQ(rts::RTSConstants::current(), nullptr);

  // A class that is not the module being emitted is refused before any
  // cache is installed.
  be::opAttrs::setCurrentModule(nullptr);
  EXPECT_EQ(qjit::testing::failureOf([&] { runner.beginClass(a); }),
            "assert at src/baseline/AbstractBaseline:150");
  EXPECT_EQ(rts::RTSConstants::current(), nullptr);
}

}  // namespace
}  // namespace qjit::fe_jbc
