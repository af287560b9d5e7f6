// Path macros of configured paths and ":"-joined path lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"

namespace {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::util::BStringBuffer;
using qkrn::vmopts::VMOptions;

// Checks the expansion of path macros and the joining of path lists against real BStringBuffers.
// The directories of the executable and of the runtime component are known only at run time, so
// the expansion test works them out itself and builds its expected texts from them. One buffer
// passes through a whole table of cases and is freed by hand at the end.
std::string directoryOf(const std::string& path) {
  // A text without '/' comes back whole, because rfind then gives npos.
  return path.substr(0, path.rfind('/'));
}

TEST(PathMacros, EachMacroAnywhereAndEveryOtherStarKept) {
  char exe[4096] = {};
  // readlink writes no terminating zero; the zeroed array, with its last byte held back, supplies
  // it.
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string exeDir = directoryOf(exe);
  const std::string rtDir =
      directoryOf(ComponentDescriptor::getFileName(ComponentDescriptor::ofThisComponent()));

  ComponentDescriptor cd;
  ComponentDescriptor::init(&cd);
  static char fullName[] = "/opt/rt/jre/lib/libcomp.so";
  // The descriptor holds the name as a bare integer address, so the array behind it must outlive
  // every use.
  cd.fullName = reinterpret_cast<uint64_t>(fullName);

  struct Case {
    ComponentDescriptor* cd;
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {&cd, "*{comp.dir}/..", "/opt/rt/jre/lib/.."},
      {&cd, "*{comp.dir}", "/opt/rt/jre/lib"},
      {nullptr, "*{comp.dir}/a.jar", "/a.jar"},  // no component: nothing
      {&cd, "*{exe.dir}/jre", exeDir + "/jre"},
      {&cd, "*{rt.dir}/lib", rtDir + "/lib"},
      {&cd, "a.jar:*{comp.dir}/b.jar:*{exe.dir}/c.jar",
       "a.jar:/opt/rt/jre/lib/b.jar:" + exeDir + "/c.jar"},
      {&cd, "/x/*/y", "/x/*/y"},
      {&cd, "*{comp.dir", "*{comp.dir"},
      {&cd, "**{exe.dir}*", "*" + exeDir + "*"},
      {&cd, "*{unknown}/z", "*{unknown}/z"},
      {&cd, "", ""},
  };
  BStringBuffer out;
  for (const Case& c : cases) {
    // Leftover text makes each case, the empty one included, pass only if the expansion replaces
    // the buffer's content.
    out.append("stale");
    VMOptions::expandMacros(c.cd, c.text, &out);
    EXPECT_EQ(std::string(out.chars()), c.expected) << c.text;
  }
  out.free();
}

TEST(PathMacros, AppendPathJoinsWithColons) {
  BStringBuffer paths;
  VMOptions::appendPath(&paths, "a.jar");
  EXPECT_STREQ(paths.chars(), "a.jar");
  VMOptions::appendPath(&paths, "/b/c.jar");
  // An empty path still gets its separator, hence the trailing colon; only the first append, to an
  // empty buffer, adds none.
  VMOptions::appendPath(&paths, "");
  EXPECT_STREQ(paths.chars(), "a.jar:/b/c.jar:");
  paths.free();
}

// The accessors answer the texts the expansion recognises.
TEST(PathMacros, TheAccessorsAnswerTheThreeMacros) {
  EXPECT_STREQ(VMOptions::compDirMacro(), "*{comp.dir}");
  EXPECT_STREQ(VMOptions::exeDirMacro(), "*{exe.dir}");
  EXPECT_STREQ(VMOptions::rtDirMacro(), "*{rt.dir}");
  BStringBuffer out;
  for (const char* macro :
       {VMOptions::compDirMacro(), VMOptions::exeDirMacro(), VMOptions::rtDirMacro()}) {
    // Without a component the first macro expands to nothing, so no star may remain there either.
    VMOptions::expandMacros(nullptr, macro, &out);
    EXPECT_EQ(std::string(out.chars()).find('*'), std::string::npos) << macro;
  }
  out.free();
}

}  // namespace
