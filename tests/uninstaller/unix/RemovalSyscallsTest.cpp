// The system calls of a whole `uninstall -batch`, as strace records them: the
// install checks and the removal reach every logged item through its parent
// directory's descriptor, the checks examine an item once, directories are
// opened per directory rather than per file, and a link to an outside file
// loses only itself.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/uninstaller/TestSupport.h"

namespace {

using uninstaller::testing::pathExists;
using uninstaller::testing::readFile;
using uninstaller::testing::runShell;
using uninstaller::testing::shellQuoted;
using uninstaller::testing::TempDir;
using uninstaller::testing::writeFile;

// One traced call that names a file.
struct Call {
  std::string name;  // the system call
  std::string path;  // the file it names, made absolute
  // Named by a single component relative to a directory descriptor (not the
  // working directory).
  bool relativeToDescriptor = false;
  bool opensDirectory = false;  // an open of a directory
  // Names the descriptor's directory itself ("" or ".").
  bool namesDescriptor = false;
};

bool isStatCall(const std::string& name) {
  return name == "stat" || name == "lstat" || name == "newfstatat" || name == "fstatat64" ||
         name == "statx";
}

bool isAccessCall(const std::string& name) {
  return name == "access" || name == "faccessat" || name == "faccessat2";
}

// A quoted string of strace's at `position`; it moves past the closing quote.
std::string quoted(const std::string& line, std::size_t& position) {
  std::string text;
  for (++position; position < line.size() && line[position] != '"'; ++position) {
    if (line[position] == '\\' && position + 1 < line.size()) ++position;
    text += line[position];
  }
  ++position;
  return text;
}

// Parses one line of `strace -y` output; false for lines that name no file.
bool parseCall(const std::string& line, Call& call) {
  std::size_t open = line.find('(');
  if (open == std::string::npos || open == 0) return false;
  call.name = line.substr(0, open);
  for (char c : call.name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  std::size_t position = open + 1;
  if (position >= line.size()) return false;
  call.relativeToDescriptor = false;
  call.namesDescriptor = false;
  if (line[position] == '"') {
    call.path = quoted(line, position);
  } else {
    // A descriptor decoded as "N</dir>" or "AT_FDCWD</dir>", then the name.
    std::size_t less = line.find('<', position);
    std::size_t comma = line.find(", \"", position);
    if (less == std::string::npos || comma == std::string::npos || less > comma) return false;
    bool workingDirectory = line.compare(position, 8, "AT_FDCWD") == 0;
    std::size_t greater = line.rfind('>', comma);
    std::string directory = line.substr(less + 1, greater - less - 1);
    position = comma + 2;
    std::string name = quoted(line, position);
    if (!name.empty() && name[0] == '/') {
      call.path = name;
    } else if (name.empty() || name == ".") {
      call.path = directory;
      call.namesDescriptor = true;
      call.relativeToDescriptor = !workingDirectory;
    } else {
      call.path = directory + "/" + name;
      call.relativeToDescriptor = !workingDirectory && name.find('/') == std::string::npos;
    }
  }
  call.opensDirectory = (call.name == "open" || call.name == "openat" || call.name == "openat2") &&
                        line.find("O_DIRECTORY", position) != std::string::npos;
  return true;
}

std::vector<Call> readTrace(const std::string& file) {
  std::vector<Call> calls;
  std::istringstream lines(readFile(file));
  std::string line;
  Call call;
  while (std::getline(lines, line))
    if (parseCall(line, call)) calls.push_back(call);
  return calls;
}

bool straceUsable() {
  return runShell("strace -f -qq -o /dev/null /bin/true >/dev/null 2>&1 && echo usable") ==
         "usable\n";
}

std::string utf32(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes.append(3, '\0');
  }
  return bytes;
}

TEST(RemovalSyscalls, ItemsGoThroughTheirDirectoryOncePerPass) {
  if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here (missing, or ptrace denied)";
  TempDir temp;
  const std::string root = temp / "app";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  const std::string outside = temp / "outside.txt";
  writeFile(outside, "outside content\n");

  constexpr int kDirectories = 4;
  constexpr int kFilesPerDirectory = 25;
  // In creation order; the log lists them newest first.
  std::vector<std::pair<std::string, std::string>> created;
  for (int d = 0; d < kDirectories; ++d) {
    std::string directory = root + "/d" + std::to_string(d);
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    created.emplace_back("directory", directory);
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      std::string file = directory + "/f" + std::to_string(f);
      writeFile(file, "x", f == 0 ? 0755 : 0644);  // one executable per directory
      created.emplace_back("file", file);
    }
  }
  const std::string link = root + "/lnk";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  created.emplace_back("file", link);
  const std::string recursive = root + "/r";
  ASSERT_EQ(mkdir(recursive.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((recursive + "/s").c_str(), 0755), 0);
  writeFile(recursive + "/s/deep", "y");
  created.emplace_back("recursivedirectory", recursive);

  std::string log =
      "Install Log File, v2.2\nTraced\n\n\n\n1\n" + std::to_string(created.size()) + "\n";
  for (auto it = created.rbegin(); it != created.rend(); ++it)
    log += it->first + " " + it->second + "\n";
  writeFile(root + "/install.log", utf32(log));
  ASSERT_EQ(runShell("cp " + shellQuoted(UNINSTALL_PROGRAM) + " " + shellQuoted(root) +
                     "/uninstall && echo copied"),
            "copied\n");

  // The checks examine the files and directories (not the recursive one).
  std::set<std::string> checked;
  std::set<std::string> logged;
  for (const auto& [kind, path] : created) {
    logged.insert(path);
    if (kind != "recursivedirectory") checked.insert(path);
  }

  // Leak checking stops the world with ptrace, which a traced process cannot.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string environment =
      "ASAN_OPTIONS=" + shellQuoted(std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  const std::string tracePrefix = temp / "trace";
  int status = -1;
  std::string output =
      runShell(environment + " strace -ff -y -qq -s 4096 -e trace=%file -o " +
                   shellQuoted(tracePrefix) + " " + shellQuoted(root + "/uninstall") + " -batch",
               &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "All components of Traced were successfully removed from your computer.\n");

  // One trace per thread: the main flow (it holds the execve) and the worker.
  std::vector<Call> mainCalls;
  std::vector<Call> workerCalls;
  DIR* directory = opendir(temp.path().c_str());
  ASSERT_NE(directory, nullptr);
  int traces = 0;
  while (struct dirent* entry = readdir(directory)) {
    if (std::string(entry->d_name).rfind("trace.", 0) != 0) continue;
    ++traces;
    std::vector<Call> calls = readTrace(temp / entry->d_name);
    bool isMain = false;
    for (const Call& call : calls) isMain |= call.name == "execve";
    auto& into = isMain ? mainCalls : workerCalls;
    into.insert(into.end(), calls.begin(), calls.end());
  }
  closedir(directory);
  ASSERT_EQ(traces, 2);
  ASSERT_FALSE(mainCalls.empty());
  ASSERT_FALSE(workerCalls.empty());

  // Checks: the running and the deletability checks share one look at an
  // item, taken exactly once, root's too (an immutable file stops root).
  std::multiset<std::string> statted;
  for (const Call& call : mainCalls)
    if (isStatCall(call.name) && logged.count(call.path) != 0 && !call.namesDescriptor)
      statted.insert(call.path);
  for (const std::string& path : statted) EXPECT_EQ(statted.count(path), 1u) << path;
  for (const std::string& path : statted) EXPECT_EQ(checked.count(path), 1u) << path;
  EXPECT_EQ(statted.size(), checked.size());

  // Removal: one unlinkat per item and no examination at all.
  std::map<std::string, int> unlinks;
  for (const Call& call : workerCalls) {
    // Listing a directory opened for emptying checks its descriptor (fstat):
    // no lookup of a path.
    if (logged.count(call.path) == 0 || call.namesDescriptor) continue;
    EXPECT_FALSE(isStatCall(call.name) || isAccessCall(call.name)) << call.name << " " << call.path;
    if (call.name == "unlinkat") ++unlinks[call.path];
  }
  for (const std::string& path : logged) EXPECT_EQ(unlinks[path], 1) << path;

  // Every call on an item goes relative to its directory, and an item costs at
  // most one look and one unlink. A directory is asked once more, as a parent,
  // through its own descriptor.
  std::map<std::string, int> perItem;
  for (const auto* calls : {&mainCalls, &workerCalls})
    for (const Call& call : *calls) {
      if (logged.count(call.path) == 0 || call.opensDirectory) continue;
      EXPECT_TRUE(call.relativeToDescriptor) << call.name << " " << call.path;
      // A directory's own check as a parent is counted per directory below.
      if (!call.namesDescriptor) ++perItem[call.path];
    }
  for (const std::string& path : logged) EXPECT_LE(perItem[path], 2) << path;

  // Directories are opened per directory of the list, not per file: the list
  // changes directory twice per logged directory at most.
  auto directoryOpens = [&](const std::vector<Call>& calls) {
    int opens = 0;
    for (const Call& call : calls)
      if (call.opensDirectory && call.path.rfind(root, 0) == 0) ++opens;
    return opens;
  };
  const int directoriesPerPass = 2 * (kDirectories + 1);
  // The checks reach a directory once.
  EXPECT_LE(directoryOpens(mainCalls), directoriesPerPass);
  // Plus the recursive directory and its subdirectory, opened to be emptied.
  EXPECT_LE(directoryOpens(workerCalls), directoriesPerPass + 2);

  // The outcome: every logged item gone, the link's target untouched.
  for (const std::string& path : logged) EXPECT_FALSE(pathExists(path)) << path;
  EXPECT_EQ(readFile(outside), "outside content\n");
}

}  // namespace
