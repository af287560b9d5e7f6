/*
 * Follows output files from opening through writing to closing, and checks what is reported when a
 * step fails. Failures of the system, such as a missing directory or a full device, do not throw:
 * they leave a text in lastError. Wrong use by the caller does throw, with Trap for a range beyond
 * the buffer and InternalError for a closed file. The file name has to be made inside a request,
 * but the error text must survive its end.
 */
#include "compiler/base/OutputFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

namespace fs = std::filesystem;

TEST(OutputFiles, WritesCountsAndClosesOnce) {
  testing::RequestScope request;
  // The process id keeps test processes that run at the same time from sharing a file.
  fs::path path = fs::temp_directory_path() / ("qjit-out-" + std::to_string(::getpid()));
  auto file = OutputFiles::open(fe::NameTable::makeName(path.string()));
  ASSERT_TRUE(file.has_value());
  const uint8_t bytes[] = {'a', 'b', 'c'};
  file->write(bytes, 0, 0);
  EXPECT_EQ(file->bytesWritten(), 0);
  file->write(bytes, 0, 3);
  EXPECT_EQ(file->bytesWritten(), 3);
  // Four bytes are asked of an array of three. The call must trap before writing, as the content
  // read back below is just "abc".
  EXPECT_THROW(file->write(bytes, 0, 4), Trap);
  file->close();
  // Closing resets the handle to -1, and both a second close and a later write then fail.
  EXPECT_EQ(file->handle(), -1);
  try {
    file->close();
    ADD_FAILURE() << "second close";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "assert at src/u/OutputFiles:95");
  }
  EXPECT_THROW(file->write(bytes, 0, 1), InternalError);
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "abc");
  fs::remove(path);
}

TEST(OutputFiles, FailuresBecomeTheLastErrorThatOutlivesTheRequest) {
  {
    testing::RequestScope request;
    EXPECT_FALSE(OutputFiles::open(fe::NameTable::makeName("/nonexistent-dir/x.out")).has_value());
  }
  EXPECT_EQ(OutputFiles::lastError().view(), "Unable to open file \"/nonexistent-dir/x.out\"");
  testing::RequestScope request;
  // On Linux this device opens normally but refuses each write for lack of space, which reaches
  // the write failure without filling a disk.
  auto full = OutputFiles::open(fe::NameTable::makeName("/dev/full"));
  ASSERT_TRUE(full.has_value());
  const uint8_t bytes[] = {'x'};
  full->write(bytes, 0, 1);
  // Bytes that were not written are not counted, and the file can still be closed afterwards.
  EXPECT_EQ(full->bytesWritten(), 0);
  EXPECT_EQ(OutputFiles::lastError().view(), "Unable to write file \"/dev/full\"");
  full->close();
}

}  // namespace
}  // namespace qjit::u
