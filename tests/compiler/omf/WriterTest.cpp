// The object-module writer over javac-built fixture classes: what a module
// holds, where the file goes and what is left when writing fails.
#include <gtest/gtest.h>

#include <string>

#include "aot/omf/OmfFormat.h"
#include "tests/compiler/omf/OmfTestSupport.h"

namespace qvm::omf::testing {
namespace {

class Writer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(compilerFactory(), nullptr); }
  static void serve(FileRequest& r) {
    r.request.provider.addClassDir(DRIVER_CLASSES);
    r.request.provider.addClassDir(QVM_BOOT_CLASSES);
    r.request.provider.markCompiledPrefix("java/");
    r.request.provider.setJavap(QVM_JAVAP);
  }
  std::string write(const std::string& cls, const std::string& options = "") {
    FileRequest r(dir.path, options);
    serve(r);
    std::string outcome = r.run(cls);
    EXPECT_TRUE(r.request.output.log.empty()) << r.request.output.log.front();
    return outcome;
  }
  TempDir dir;
};

TEST_F(Writer, AClassBecomesOneModuleInItsPackagesDirectory) {
  ASSERT_EQ(write("p/Shape"), "ok");
  EXPECT_EQ(filesBelow(dir.path), std::vector<std::string>{"p/Shape.obj"});
  OmfFile file = readOmfFile(dir.path + "/p/Shape.obj");
  ASSERT_EQ(file.modules.size(), 1u);
  const OmfModule& m = file.modules[0];
  EXPECT_EQ(m.kind, kClassModule);
  EXPECT_EQ(m.className, "p/Shape");
  EXPECT_EQ(m.target, 2);
}

}  // namespace
}  // namespace qvm::omf::testing
