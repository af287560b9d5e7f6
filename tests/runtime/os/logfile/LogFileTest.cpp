/*
 * Follows a log from naming to opening and writing, using real files in temporary directories.
 * Setting up a log fixes its name from the local time but leaves it closed; the first line written
 * opens it and puts out the command line header if one was requested. When the file cannot be
 * opened, header and lines go to standard output, which is checked in a child with a pipe in its
 * place. The tests close the descriptor themselves and then free the log.
 */
#include "runtime/os/LogFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/os/OSTime.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::OSEnvironment;
using qkrn::os::OSTime;
using qkrn::util::BStringBuffer;
using qkrn::util::LogFile;
using qkrn::util::TimeFields;

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Builds the header from the same command line source the log uses, so the expected text holds
// whatever arguments the test was started with.
std::string commandLineHeader() {
  BStringBuffer commandLine;
  EXPECT_TRUE(OSEnvironment::getCommandLine(&commandLine));
  std::string header = "Command line:\n" + std::string(commandLine.chars()) + "\n\n";
  commandLine.free();
  return header;
}

// A temporary directory removed with its files at the end.
class TempDirectory {
 public:
  TempDirectory() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/logfile-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDirectory() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(LogFile, NameCarriesTheCreationTime) {
  struct Case {
    const char* base;
    TimeFields time;
    const char* name;
  };
  // Fields are zero-padded to fixed widths, milliseconds to three digits: 42 becomes "042".
  const Case cases[] = {
      {"gclog", {2024, 3, 5, 14, 7, 9, 42}, "gclog.2024-03-05.14-07-09.042"},
      {"/tmp/jit", {1999, 12, 31, 23, 59, 59, 999}, "/tmp/jit.1999-12-31.23-59-59.999"},
      {"a", {2100, 1, 1, 0, 0, 0, 0}, "a.2100-01-01.00-00-00.000"},
  };
  for (const Case& c : cases) {
    BStringBuffer name;
    LogFile::formatName(&name, c.base, c.time);
    EXPECT_STREQ(name.chars(), c.name);
    name.free();
  }
}

TEST(LogFile, InitNamesTheLogAfterTheLocalTimeNow) {
  TimeFields before, after;
  // The name must lie between the names made from the times before and after. Comparing strings
  // compares times here, because the fields run from year to millisecond at fixed widths.
  OSTime::localTime(&before);
  LogFile log;
  LogFile::init(&log, "base", false);
  OSTime::localTime(&after);
  BStringBuffer low, high;
  LogFile::formatName(&low, "base", before);
  LogFile::formatName(&high, "base", after);
  std::string name = log.fileName.chars();
  EXPECT_LE(std::string(low.chars()), name);
  EXPECT_LE(name, std::string(high.chars()));
  EXPECT_TRUE(std::regex_match(
      name, std::regex("base\\.\\d{4}-\\d\\d-\\d\\d\\.\\d\\d-\\d\\d-\\d\\d\\.\\d{3}")));
  EXPECT_FALSE(log.opened);
  EXPECT_EQ(log.commandLine, nullptr);
  low.free();
  high.free();
  LogFile::free(&log);
}

TEST(LogFile, OpensOnFirstLineWithTheCommandLineHeader) {
  TempDirectory directory;
  LogFile log;
  LogFile::create(&log, (directory.path() + "/gclog").c_str());
  ASSERT_NE(log.commandLine, nullptr);
  std::string path = log.fileName.chars();
  // An older file of that name is truncated.
  std::ofstream(path) << "old contents that must go away\n";
  LogFile::printf(&log, "first %d\n", 1);
  EXPECT_TRUE(log.opened);
  LogFile::format(&log, "second %s\n", "line");
  LogFile::printTimestamp(&log, TimeFields{2024, 3, 5, 14, 7, 9, 42});
  LogFile::printf(&log, "stamped\n");
  int fd = LogFile::getFd(&log);
  EXPECT_GT(fd, 2);
  // Opened as every file the kernel writes (OSFile::openOutputFile): write only.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_WRONLY);
  // The header appears once, ahead of the first line, and the timestamp ends in a blank without a
  // newline, so the next print continues its line.
  EXPECT_EQ(fileText(path), commandLineHeader() + "first 1\nsecond line\n[14:07:09.042] stamped\n");
  close(fd);
  LogFile::free(&log);
}

TEST(LogFile, WithoutTheHeaderOnlyTheLinesAreWritten) {
  TempDirectory directory;
  LogFile log;
  // With the header turned off, the file starts directly with the first printed line.
  LogFile::init(&log, (directory.path() + "/heap").c_str(), false);
  EXPECT_EQ(LogFile::getFd(&log), log.fd);
  LogFile::printf(&log, "x=%d\n", 42);
  LogFile::printTimestamp(&log);
  std::string text = fileText(log.fileName.chars());
  EXPECT_TRUE(std::regex_match(text, std::regex("x=42\n\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] ")))
      << text;
  close(log.fd);
  LogFile::free(&log);
}

// Runs body in a child whose standard output is a pipe; the child's exit
// status (body's answer) and what it wrote there.
template <typename Body>
std::pair<int, std::string> inChild(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    // _exit keeps the forked copy from running the test program's exit handlers or flushing output
    // buffers it inherited.
    _exit(body());
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // pipe.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // -1 marks a child that did not exit normally, which no body here returns.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(LogFile, UnopenableFileWritesHeaderAndLineToStandardOutput) {
  std::string header = commandLineHeader();
  const auto [status, out] = inChild([] {
    LogFile log;
    LogFile::create(&log, "/nonexistent-directory/gclog");
    LogFile::printf(&log, "line %d\n", 7);
    // Descriptor 1 is the pipe in the child, so this answer confirms the fallback itself, not only
    // its output.
    return LogFile::getFd(&log) == 1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, header + "line 7\n");
}

// A name planted before the log opens (a link to a file, a hard link to
// it): the log is not written there; the target keeps its text and the
// lines go to standard output, as for any log that cannot be opened.
TEST(LogFile, APlantedNameIsNotWrittenThrough) {
  for (const bool hardLink : {false, true}) {
    TempDirectory directory;
    const std::string victim = directory.path() + "/victim";
    std::ofstream(victim) << "precious";
    const auto [status, out] = inChild([&] {
      LogFile log;
      LogFile::init(&log, (directory.path() + "/vex.gc.oom.log").c_str(), false);
      // The name contains the creation time, so the link can be planted only after init and must
      // exist before the first line opens the log.
      const int planted = hardLink ? link(victim.c_str(), log.fileName.chars())
                                   : symlink(victim.c_str(), log.fileName.chars());
      // A separate code keeps a failed link or symlink call from passing for a log result.
      if (planted != 0) return 2;
      LogFile::printf(&log, "line %d\n", 7);
      return LogFile::getFd(&log) == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << hardLink;
    EXPECT_EQ(out, "line 7\n") << hardLink;
    EXPECT_EQ(fileText(victim), "precious") << hardLink;
  }
}

TEST(LogFile, GCAwareOpenIsOneBalancedRegion) {
  TempDirectory directory;
  LogFile log;
  LogFile::init(&log, (directory.path() + "/log").c_str(), false);
  // Counting starts after init, so the single region belongs to the open alone.
  GCSafeCounter counter;
  LogFile::open_gc_aware(&log);
  EXPECT_TRUE(log.opened);
  EXPECT_GT(log.fd, 2);
  EXPECT_EQ(counter.enters(), 1);
  EXPECT_TRUE(counter.balanced());
  close(log.fd);
  LogFile::free(&log);
}

}  // namespace
