// A mend from a review of the compiler core: output files keep no
// process-lived names, whether they open or fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "compiler/base/NameTable.h"
#include "compiler/base/OutputFiles.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::ModelFixture;

TEST(OutputFiles, OpeningAndFailingKeepNoProcessLivedNames) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qjit-names-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const size_t kept = ProcessNames::count();
  for (int i = 0; i < 200; ++i) {
    ModelFixture f;
    std::string good = (dir / ("out" + std::to_string(i) + ".o")).string();
    auto file = u::OutputFiles::open(NameTable::makeName(good));
    ASSERT_TRUE(file.has_value());
    const uint8_t bytes[] = {'x'};
    file->write(bytes, 0, 1);
    file->close();
    std::string bad = "/nonexistent-dir/" + std::to_string(i) + ".o";
    EXPECT_FALSE(u::OutputFiles::open(NameTable::makeName(bad)).has_value());
    // The last error outlives the request's names.
    EXPECT_EQ(u::OutputFiles::lastError().str(), "Unable to open file \"" + bad + "\"");
  }
  EXPECT_EQ(u::OutputFiles::lastError().str(), "Unable to open file \"/nonexistent-dir/199.o\"");
  EXPECT_EQ(ProcessNames::count(), kept);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qjit::fe
