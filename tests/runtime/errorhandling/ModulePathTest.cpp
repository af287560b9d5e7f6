#include "runtime/errorhandling/ModulePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qkrn::errorhandling::ModulePath;

TEST(ModulePath, StripsOnlyTheExtensionOfTheFileName) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {ModulePath("runtime/os/CriticalSection.cpp").text, "runtime/os/CriticalSection"},
      {ModulePath("runtime/os/CriticalSection.h").text, "runtime/os/CriticalSection"},
      {ModulePath("runtime/util/x.tar.gz").text, "runtime/util/x.tar"},
      {ModulePath("runtime/v1.2/File").text, "runtime/v1.2/File"},
      {ModulePath("Plain").text, "Plain"},
      {ModulePath("").text, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The build maps the repository root out of __FILE__, so the macro gives the
// path relative to the repository, the same object for every use in a file.
TEST(ModulePath, MacroNamesThisFileRelativeToTheRepository) {
  EXPECT_STREQ(QKRN_MODULE_PATH, "tests/runtime/errorhandling/ModulePathTest");
  EXPECT_EQ(QKRN_MODULE_PATH, QKRN_MODULE_PATH);
}

}  // namespace
