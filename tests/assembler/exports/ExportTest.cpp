// The assembler's C++ interface crosses the library boundary: a client
// library that links only libqkrn subclasses, emits, catches and casts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(AssemblerExports, ClientLibraryUsesTheInterfaceAcrossTheBoundary) {
  // RTLD_NOW binds every function at load time, so an export missing from the library fails here
  // with a message and not in the middle of a call.
  void* client = dlopen(CLIENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(client, nullptr) << dlerror();
  auto run = reinterpret_cast<int (*)(char*, size_t)>(dlsym(client, "runAssemblerClient"));
  ASSERT_NE(run, nullptr) << dlerror();
  char report[512];
  EXPECT_EQ(run(report, sizeof report), 0);
  EXPECT_EQ(std::string(report),
            "Instruction format does not match the arguments|"
            "55 48 89 E5 B8 44 33 22 11 E8 FC FF FF FF ");
  dlclose(client);
}

TEST(AssemblerExports, KernelNeedsNoOtherAssembler) {
  std::string command = std::string("readelf -dW ") + KERNEL_LIBRARY + " | grep NEEDED";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string needed;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) needed += line;
  // The status of the pipeline is that of grep, so 0 means that at least one NEEDED line was
  // found.
  EXPECT_EQ(pclose(pipe), 0);
  // Finding libc shows that the text really is a dependency list; without that, the two absence
  // checks below would also pass on useless output.
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("asmjit"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("xbyak"), std::string::npos) << needed;
}

}  // namespace
