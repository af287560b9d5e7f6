// objdump's listing of machine code placed in this process, addressed where
// it was placed: the run-time compiler's kernel tests read stubs and placed
// code back through it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::jit::testing {

inline std::string placedListing(uint64_t at, size_t n) {
  const std::string path = ::testing::TempDir() + "qvm-jit-placed-" + std::to_string(::getpid());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, reinterpret_cast<const void*>(at), n), static_cast<ssize_t>(n));
  ::close(fd);
  char vma[32];
  std::snprintf(vma, sizeof vma, "0x%llx", static_cast<unsigned long long>(at));
  const std::string listing = qkrn::os::testing::shellOutput(
      "objdump -D -b binary -mi386:x86-64 --adjust-vma=" + std::string(vma) + " " + path);
  ::unlink(path.c_str());
  return listing;
}

}  // namespace qkrn::jit::testing
