// The loader's reader of loaded modules against readelf: the last loadable
// segment of a non-PIE program (load bias 0, where no ELF header lies at the
// bias) and of a shared library.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

// The last LOAD line of readelf -lW: virtual address and memory size.
std::pair<unsigned long long, unsigned long long> lastLoad(const std::string& file) {
  std::istringstream lines(run("readelf -lW " + file));
  unsigned long long address = 0, size = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string type, offset, virt, phys, fileSize, memSize;
    if (words >> type >> offset >> virt >> phys >> fileSize >> memSize && type == "LOAD") {
      address = std::stoull(virt, nullptr, 16);
      size = std::stoull(memSize, nullptr, 16);
    }
  }
  return {address, size};
}

TEST(LoadedImage, LastLoadSegmentsEqualReadelfPlusTheLoadBias) {
  const std::string out = run(std::string(QVM_TEST_PROBE_PATH) + " " + QVM_TEST_EXPORTER_PATH);
  std::istringstream lines(out);
  std::string what;
  int found = 0;
  unsigned long long address = 0, size = 0, bias = 0;

  ASSERT_TRUE(lines >> what >> found >> std::hex >> address >> size >> bias) << out;
  EXPECT_EQ(what, "main");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(bias, 0u);  // not position independent
  const auto program = lastLoad(QVM_TEST_PROBE_PATH);
  ASSERT_NE(program.first, 0u);
  EXPECT_EQ(address, program.first);
  EXPECT_EQ(size, program.second);

  ASSERT_TRUE(lines >> what >> std::dec >> found >> std::hex >> address >> size >> bias) << out;
  EXPECT_EQ(what, "library");
  EXPECT_EQ(found, 1);
  EXPECT_NE(bias, 0u);
  const auto library = lastLoad(QVM_TEST_EXPORTER_PATH);
  EXPECT_EQ(address, bias + library.first);
  EXPECT_EQ(size, library.second);
}

}  // namespace
