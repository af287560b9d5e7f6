// Removal that cannot leave the installed tree: logged paths whose parents
// are links or that climb through "..", directories moved away while a
// recursive removal runs, and the system calls a removal costs per file
// (strace is the oracle). The outside tree is compared before and after
// through a listing of every entry with its content or link target.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/InstallCheck.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"
#include "uninstaller/util/unix/ParentDirectoryCache.h"

namespace uninstaller::util {
namespace {

using kernel::kLogDirectory;
using kernel::kLogFile;
using kernel::kLogRecursiveDirectory;
using kernel::Logger;
using testing::pathExists;
using testing::readFile;
using testing::runShell;
using testing::shellQuoted;
using testing::TempDir;
using testing::writeFile;

// Every entry below `root` (links not followed): relative path, type, and the
// content of a file or the target of a link, in sorted order. Entries whose
// first component is in `skip` are left out.
std::string treeListing(const std::string& root, const std::vector<std::string>& skip = {}) {
  std::map<std::string, std::string> entries;
  std::function<void(const std::string&)> walk = [&](const std::string& relative) {
    std::string full = relative.empty() ? root : root + "/" + relative;
    std::string listing = runShell("ls -A " + shellQuoted(full));
    std::istringstream names(listing);
    std::string name;
    while (std::getline(names, name)) {
      std::string child = relative.empty() ? name : relative + "/" + name;
      bool skipped = false;
      for (const std::string& s : skip) skipped |= relative.empty() && name == s;
      if (skipped) continue;
      std::string path = root + "/" + child;
      struct stat status;
      if (lstat(path.c_str(), &status) != 0) continue;
      if (S_ISLNK(status.st_mode)) {
        char target[4096];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        entries[child] = "link " + std::string(target, length > 0 ? length : 0);
      } else if (S_ISDIR(status.st_mode)) {
        entries[child] = "directory";
        walk(child);
      } else {
        entries[child] = "file " + readFile(path);
      }
    }
  };
  walk("");
  std::string text;
  for (const auto& [path, what] : entries) text += path + ": " + what + "\n";
  return text;
}

void makeDirectories(const std::string& path) {
  ASSERT_EQ(runShell("mkdir -p " + shellQuoted(path) + " && echo made"), "made\n") << path;
}

std::wstring wide(const std::string& native) {
  return fromNativePath(native);
}

std::wstring fileFailure(const std::string& path) {
  return getMessage(kMsgCannotDeleteFile, wide(path).c_str());
}

std::wstring directoryFailure(const std::string& path) {
  return getMessage(kMsgCannotDeleteDirectory, wide(path).c_str());
}

// Both ways of reaching a parent: one openat2 refusing links, and the walk
// one component at a time that kernels without openat2 get.
class ConfinedRemoval : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    selectLanguage(kLanguageEnglish);
    ParentDirectoryCache::forceComponentWalk(GetParam());
  }
  void TearDown() override { ParentDirectoryCache::forceComponentWalk(false); }
};

INSTANTIATE_TEST_SUITE_P(Resolution, ConfinedRemoval, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ComponentWalk")
                                             : std::string("Openat2");
                         });

struct Item {
  int kind;
  std::string path;
};

// Rolls back `items` (in list order) with `app` as the installation's
// directory; answers the failure text.
std::wstring rollBack(const std::string& app, const std::vector<Item>& items) {
  Logger logger(L"Product", nullptr);
  logger.setBaseDirectory(app);
  for (const Item& item : items) logger.addEntry(item.kind, wide(item.path), true);
  std::optional<std::wstring> failures = logger.rollback(nullptr);
  EXPECT_EQ(logger.entryCount(), 0);
  return failures.value_or(L"");
}

TEST_P(ConfinedRemoval, ALinkedParentDirectoryKeepsItsTargetAndIsReported) {
  TempDir temp;
  const std::string app = temp / "app";
  const std::string outside = temp / "elsewhere";
  makeDirectories(app);
  makeDirectories(outside + "/sub/deeper");
  writeFile(outside + "/x.txt", "x");
  writeFile(outside + "/sub/y.txt", "y");
  writeFile(outside + "/sub/deeper/z.txt", "z");
  ASSERT_EQ(symlink(outside.c_str(), (app + "/data").c_str()), 0);
  const std::string before = treeListing(outside);

  std::wstring failures = rollBack(app, {{kLogFile, app + "/data/x.txt"},
                                         {kLogRecursiveDirectory, app + "/data/sub"},
                                         {kLogDirectory, app + "/data"}});
  EXPECT_EQ(failures, fileFailure(app + "/data/x.txt") + directoryFailure(app + "/data/sub"));
  EXPECT_EQ(treeListing(outside), before);
  // The link itself was logged as the directory: it goes as a link.
  EXPECT_FALSE(pathExists(app + "/data"));
}

TEST_P(ConfinedRemoval, LinksAtEveryDepthOfALoggedPath) {
  // app/a/b/c/d/f.txt, with the component at `depth` replaced by a link to an
  // outside copy of the rest of the path. Depth 4 is the item itself: a link
  // logged as a file goes as a link.
  const std::vector<std::string> components = {"a", "b", "c", "d", "f.txt"};
  for (std::size_t depth = 0; depth < components.size(); ++depth) {
    TempDir temp;
    const std::string app = temp / "app";
    const std::string outside = temp / "elsewhere";
    std::string inside = app;
    std::string mirror = outside;
    for (std::size_t i = 0; i < components.size(); ++i) {
      bool last = i + 1 == components.size();
      if (i == depth) {
        makeDirectories(inside);
        ASSERT_EQ(
            symlink((mirror + "/" + components[i]).c_str(), (inside + "/" + components[i]).c_str()),
            0);
      }
      inside += "/" + components[i];
      mirror += "/" + components[i];
      if (i >= depth) {
        if (last) {
          makeDirectories(mirror.substr(0, mirror.rfind('/')));
          writeFile(mirror, "outside " + std::to_string(depth));
        } else {
          makeDirectories(mirror);
        }
      }
    }
    const std::string logged = app + "/a/b/c/d/f.txt";
    const std::string before = treeListing(outside);
    std::wstring failures = rollBack(app, {{kLogFile, logged}});
    EXPECT_EQ(treeListing(outside), before) << "depth " << depth;
    if (depth + 1 == components.size()) {
      EXPECT_EQ(failures, L"") << "depth " << depth;
      EXPECT_FALSE(pathExists(logged)) << "depth " << depth;
    } else {
      EXPECT_EQ(failures, fileFailure(logged)) << "depth " << depth;
    }
  }
}

TEST_P(ConfinedRemoval, PathsThroughDotDotAreNotReached) {
  TempDir temp;
  const std::string app = temp / "app";
  const std::string outside = temp / "elsewhere";
  makeDirectories(app + "/sub");
  makeDirectories(outside + "/dir");
  writeFile(outside + "/victim.txt", "v");
  writeFile(outside + "/dir/w.txt", "w");
  const std::string before = treeListing(outside);
  const std::vector<Item> items = {
      {kLogFile, app + "/sub/../../elsewhere/victim.txt"},
      {kLogFile, app + "/../elsewhere/victim.txt"},
      {kLogRecursiveDirectory, app + "/sub/../../elsewhere/dir"},
      {kLogDirectory, app + "/sub/.."},
  };
  std::wstring expected;
  for (const Item& item : items)
    expected += item.kind == kLogFile ? fileFailure(item.path) : directoryFailure(item.path);
  EXPECT_EQ(rollBack(app, items), expected);
  EXPECT_EQ(treeListing(outside), before);
  EXPECT_TRUE(pathExists(app + "/sub"));
}

// Makes a chain of `levels` directories of 200-character names below `top`
// (one descriptor-relative step at a time: the whole path is longer than the
// system takes in one string) with a file at its bottom; answers the chain's
// paths, shallowest first.
std::vector<std::string> makeLongChain(const std::string& top, int levels) {
  std::vector<std::string> chain;
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << top;
  std::string path = top;
  for (int level = 0; level < levels && fd >= 0; ++level) {
    std::string name = std::to_string(level) + std::string(200, 'n');
    EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << level;
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    path += "/" + name;
    chain.push_back(path);
  }
  int file = fd >= 0 ? openat(fd, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
  EXPECT_GE(file, 0);
  if (file >= 0) close(file);
  if (fd >= 0) close(fd);
  return chain;
}

TEST(ConfinedRemovalDepth, PathsLongerThanPathMaxAreExaminedAndRemoved) {
  selectLanguage(kLanguageEnglish);
  TempDir temp;
  const std::string app = temp / "app";
  makeDirectories(app);
  makeDirectories(temp / "outside");
  // Below the program directory (reached from its descriptor) and elsewhere
  // (reached from the root's), by openat2 and by the walk one component at a
  // time.
  for (bool walk : {false, true})
    for (const std::string& top : {app, temp / "outside"}) {
      ParentDirectoryCache::forceComponentWalk(walk);
      std::vector<std::string> chain = makeLongChain(top, 25);
      ASSERT_EQ(chain.size(), 25u);
      const std::string leaf = chain.back() + "/leaf.txt";
      ASSERT_GT(leaf.size(), std::size_t{PATH_MAX});
      std::vector<ExaminedPath> examined = examinePaths({wide(leaf), wide(chain.back())}, app);
      EXPECT_TRUE(examined[0].present && examined[0].regular) << top;
      EXPECT_TRUE(examined[1].present) << top;
      std::vector<Item> items{{kLogFile, leaf}};
      for (auto level = chain.rbegin(); level != chain.rend(); ++level)
        items.push_back({kLogDirectory, *level});
      EXPECT_EQ(rollBack(app, items), L"") << top;
      EXPECT_FALSE(pathExists(chain.front())) << top;
      ParentDirectoryCache::forceComponentWalk(false);
    }
  // Whatever a failure left, however deep: the nftw of TempDir stops at
  // PATH_MAX.
  runShell("rm -rf " + shellQuoted(temp.path()) + "/app/* " + shellQuoted(temp.path()) +
           "/outside/*");
}

TEST_P(ConfinedRemoval, AbsolutePathsOutsideAreReachedFromTheRootWithoutLinks) {
  TempDir temp;
  const std::string app = temp / "app";
  const std::string outside = temp / "elsewhere";
  makeDirectories(app);
  makeDirectories(outside + "/tools");
  writeFile(outside + "/tools/logged.txt", "logged outside");
  writeFile(outside + "/tools/kept.txt", "kept");
  ASSERT_EQ(symlink(outside.c_str(), (temp / "via").c_str()), 0);
  // Reached through a link: refused; reached directly: removed, as logged.
  std::wstring failures = rollBack(
      app, {{kLogFile, temp / "via/tools/kept.txt"}, {kLogFile, outside + "/tools/logged.txt"}});
  EXPECT_EQ(failures, fileFailure(temp / "via/tools/kept.txt"));
  EXPECT_EQ(readFile(outside + "/tools/kept.txt"), "kept");
  EXPECT_FALSE(pathExists(outside + "/tools/logged.txt"));
}

// A directory moved out of the tree at a pause point of the recursive removal.
struct MoveAt {
  RemovalStep step;
  std::string name;
  std::function<void()> move;
  bool done = false;
};

void moveAtStep(RemovalStep step, const char* name, int, void* context) {
  auto* plan = static_cast<MoveAt*>(context);
  if (!plan->done && step == plan->step && plan->name == name) {
    plan->done = true;
    plan->move();
  }
}

class RemovalHookGuard {
 public:
  explicit RemovalHookGuard(MoveAt& plan) { setRemovalStepHook(&moveAtStep, &plan); }
  ~RemovalHookGuard() { setRemovalStepHook(nullptr, nullptr); }
};

TEST_P(ConfinedRemoval, ADirectoryMovedAwayDuringRemovalLeavesItsNewParentAlone) {
  const struct {
    const char* name;
    RemovalStep step;
  } rows[] = {
      {"moved after it was entered", RemovalStep::kEntered},
      {"moved after it was emptied", RemovalStep::kLeaving},
  };
  for (const auto& row : rows) {
    TempDir temp;
    const std::string app = temp / "app";
    const std::string victim = temp / "victim";
    makeDirectories(app + "/top/sub/deeper");
    writeFile(app + "/top/other.txt", "o");
    writeFile(app + "/top/sub/f1", "1");
    writeFile(app + "/top/sub/f2", "2");
    writeFile(app + "/top/sub/deeper/f3", "3");
    makeDirectories(victim + "/dir");
    writeFile(victim + "/keep1", "k1");
    writeFile(victim + "/keep2", "k2");
    writeFile(victim + "/dir/keep3", "k3");
    const std::string before = treeListing(victim);

    MoveAt plan{row.step, "sub", [&] {
                  ASSERT_EQ(rename((app + "/top/sub").c_str(), (victim + "/sub").c_str()), 0);
                }};
    {
      RemovalHookGuard hook(plan);
      rollBack(app, {{kLogRecursiveDirectory, app + "/top"}});
    }
    EXPECT_TRUE(plan.done) << row.name;
    // The new parent keeps everything it had; the moved directory is the
    // tree's own, emptied (it was the removal's to empty).
    EXPECT_EQ(treeListing(victim, {"sub"}), before) << row.name;
    EXPECT_EQ(treeListing(victim + "/sub"), "") << row.name;
    EXPECT_FALSE(pathExists(app + "/top")) << row.name;
  }
}

TEST_P(ConfinedRemoval, ALevelReopenedFromAboveMustStillBeTheDirectoryLeft) {
  // A chain deeper than the descriptors a removal holds: the shallow levels
  // are closed, and reopened by name on the way back. One of them is replaced
  // by a link to an outside copy of the chain before the way back reaches it.
  TempDir temp;
  const std::string app = temp / "app";
  const std::string mirror = temp / "mirror";
  constexpr int kDepth = 100;
  std::string inside = app + "/deep";
  std::string outsideChain = mirror;
  std::string tenth;
  for (int level = 1; level <= kDepth; ++level) {
    inside += "/l" + std::to_string(level);
    if (level == 10) tenth = inside;
    if (level > 10) outsideChain += "/l" + std::to_string(level);
  }
  makeDirectories(inside);
  makeDirectories(outsideChain);
  std::string walk = app + "/deep";
  std::string walkMirror = mirror;
  for (int level = 1; level <= kDepth; ++level) {
    walk += "/l" + std::to_string(level);
    writeFile(walk + "/file", "in");
    if (level > 10) {
      walkMirror += "/l" + std::to_string(level);
      writeFile(walkMirror + "/file", "out");
    }
  }
  const std::string before = treeListing(mirror);
  MoveAt plan{RemovalStep::kLeaving, "l90", [&] {
                ASSERT_EQ(rename(tenth.c_str(), (temp / "moved").c_str()), 0);
                ASSERT_EQ(symlink(mirror.c_str(), tenth.c_str()), 0);
              }};
  std::wstring failures;
  {
    RemovalHookGuard hook(plan);
    failures = rollBack(app, {{kLogRecursiveDirectory, app + "/deep"}});
  }
  EXPECT_TRUE(plan.done);
  EXPECT_EQ(treeListing(mirror), before);
  EXPECT_EQ(failures, directoryFailure(app + "/deep"));
}

// ------------------------------------------------------------------ section 2

TEST(ConfinedRemovalInput, NativeBytesThatAreNoTextGoBackByteForByte) {
  const struct {
    const char* bytes;
    const wchar_t* decoded;  // null: escaped, not checked as text
  } rows[] = {
      {"/opt/caf\xE9/bin", nullptr},
      {"/tmp/\xFF\xFE", nullptr},
      {"/tmp/cut\xC3", nullptr},
      {"/tmp/gr\xC3\xBC\xC3\x9F"
       "e",
       L"/tmp/gr\u00FC\u00DFe"},
      {"/tmp/plain", L"/tmp/plain"},
  };
  for (const auto& row : rows) {
    std::wstring text = fromNativePath(row.bytes);
    EXPECT_EQ(toNativePath(text), row.bytes) << row.bytes;
    if (row.decoded != nullptr) {
      EXPECT_EQ(text, row.decoded) << row.bytes;
    }
    // A File made from the text names the same bytes.
    EXPECT_EQ(File(text).nativePath(), row.bytes);
  }
}

// Loads a log in a helper thread: a log that blocks the load fails the test
// instead of hanging it.
std::string loadOutcome(const std::string& logPath) {
  auto outcome = std::make_shared<std::promise<std::string>>();
  std::future<std::string> result = outcome->get_future();
  std::thread([outcome, logPath] {
    try {
      Logger logger(nullptr, nullptr);
      File file(logPath.c_str());
      logger.load(file);
      outcome->set_value("loaded " + std::to_string(logger.entryCount()));
    } catch (const Exception& exception) {
      outcome->set_value(toNativePath(exception.message()));
    }
  }).detach();
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "blocked";
  return result.get();
}

std::string utf32(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) {
    auto unit = static_cast<std::uint32_t>(c);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((unit >> (8 * i)) & 0xFF);
  }
  return bytes;
}

TEST(ConfinedRemovalInput, LogsThatAreNoRegularFileOrHoldNoPathTextAreRefused) {
  selectLanguage(kLanguageEnglish);
  TempDir temp;
  const std::string log = temp / "install.log";
  const std::string unreadable = "Unable to read file " + log;
  const std::string corrupted = "Installation log file " + log + " corrupted";
  const std::wstring head = L"Install Log File, v2.2\nP\n\n\n\n1\n";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string outcome;
  } rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); }, unreadable},
      {"a directory", [&] { ASSERT_EQ(mkdir(log.c_str(), 0700), 0); }, unreadable},
      {"a NUL inside a path",
       [&] {
         writeFile(log, utf32(head + L"1\nfile " + wide(temp / "keep.txt") + L'\0' + L"zzz\n"));
       },
       corrupted},
      {"a unit beyond U+10FFFF",
       [&] { writeFile(log, utf32(head + L"1\nfile /tmp/x" + wchar_t(0x110000) + L"\n")); },
       corrupted},
      {"a valid log", [&] { writeFile(log, utf32(head + L"1\nfile /tmp/x\n")); }, "loaded 1"},
  };
  for (const auto& row : rows) {
    runShell("rm -rf " + shellQuoted(log));
    row.make();
    EXPECT_EQ(loadOutcome(log), row.outcome) << row.name;
  }
}

TEST(ConfinedRemovalOrder, ALogNotGroupedByDirectoryIsRemovedWholeAndReportedInLogOrder) {
  selectLanguage(kLanguageEnglish);
  TempDir temp;
  const std::string app = temp / "app";
  std::vector<Item> items;
  std::wstring expected;
  // Files in turns over three directories; every fifth "file" is a
  // directory that is not empty, which stays and is reported.
  for (const char* name : {"a", "b", "c"}) makeDirectories(app + "/" + name);
  for (int i = 0; i < 30; ++i) {
    std::string path = app + "/" + "abc"[i % 3] + "/item" + std::to_string(i);
    if (i % 5 == 4) {
      makeDirectories(path + "/full");
      expected += fileFailure(path);
    } else {
      writeFile(path, "x");
    }
    items.push_back({kLogFile, path});
  }
  for (const char* name : {"a", "b", "c"}) {
    items.push_back({kLogDirectory, app + "/" + name});
    expected += directoryFailure(app + "/" + name);
  }
  EXPECT_EQ(rollBack(app, items), expected);
  for (int i = 0; i < 30; ++i) {
    std::string path = app + "/" + "abc"[i % 3] + "/item" + std::to_string(i);
    EXPECT_EQ(pathExists(path), i % 5 == 4) << path;
  }
}

// ------------------------------------------------------------- system calls

#ifdef UNINSTALL_PROGRAM

bool straceUsable() {
  return runShell("strace -f -qq -o /dev/null /bin/true >/dev/null 2>&1 && echo usable") ==
         "usable\n";
}

// A process table of this test's own: the running check reads every process,
// and the machine's come and go between two runs.
bool privateProcessTableUsable() {
  return runShell("unshare --pid --fork --mount-proc /bin/true 2>/dev/null && echo usable") ==
         "usable\n";
}

// An installation of `directories` x `files` files below `root`, logged one
// item per file and directory, or as one recursive directory.
void stageInstallation(const std::string& root, int directories, int files, bool recursive) {
  makeDirectories(root + "/tree");
  std::wstring items;
  int count = 0;
  std::vector<std::string> created;
  for (int d = 0; d < directories; ++d) {
    std::string directory = root + "/tree/d" + std::to_string(d);
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    created.push_back("directory " + directory);
    for (int f = 0; f < files; ++f) {
      std::string file = directory + "/f" + std::to_string(f);
      int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, f == 0 ? 0755 : 0644);
      ASSERT_GE(fd, 0);
      close(fd);
      created.push_back("file " + file);
    }
  }
  if (recursive) {
    items = L"recursivedirectory " + wide(root + "/tree") + L"\n";
    count = 1;
  } else {
    for (auto it = created.rbegin(); it != created.rend(); ++it) items += wide(*it) + L"\n";
    count = static_cast<int>(created.size());
  }
  writeFile(root + "/install.log", utf32(L"Install Log File, v2.2\nCounted\n\n\n\n1\n" +
                                         std::to_wstring(count) + L"\n" + items));
  ASSERT_EQ(runShell("cp " + shellQuoted(UNINSTALL_PROGRAM) + " " + shellQuoted(root) +
                     "/uninstall && echo copied"),
            "copied\n");
}

// The system calls of one `uninstall -batch` in a process table of its own,
// as `strace -c -f` counts them, less those that manage memory (their number
// follows the allocator and the log's size, not the files).
long countedCalls(const std::string& root) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string environment =
      "ASAN_OPTIONS=" + shellQuoted(std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  const std::string summary = root + "/calls.txt";
  int status = -1;
  std::string output =
      runShell(environment + " unshare --pid --fork --mount-proc strace -c -f -o " +
                   shellQuoted(summary) + " " + shellQuoted(root + "/uninstall") + " -batch",
               &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "All components of Counted were successfully removed from your computer.\n");
  EXPECT_FALSE(pathExists(root + "/tree/d0"));
  std::istringstream lines(readFile(summary));
  std::string line;
  const std::set<std::string> memory{"brk", "mmap", "munmap", "mremap", "mprotect", "madvise"};
  long total = -1;
  long memoryCalls = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos)
      continue;
    if (words.back() == "total") total = std::stol(words[3]);
    if (memory.count(words.back()) != 0) memoryCalls += std::stol(words[3]);
  }
  if (total > 0) total -= memoryCalls;
  EXPECT_GT(total, 0) << readFile(summary);
  return total;
}

TEST(ConfinedRemovalCost, AtMostTwoSystemCallsPerRemovedFile) {
  if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here (missing, or ptrace denied)";
  if (!privateProcessTableUsable())
    GTEST_SKIP() << "no private process table (unshare --pid --mount-proc needs root)";
  constexpr int kDirectories = 10;
  constexpr int kFiles = 1000;
  constexpr long kRemoved = kDirectories * kFiles;

  // One item per file: a look shared by the checks, and the unlink. The
  // process's own start and the per-directory work (the directories' opens,
  // going back and forth between a directory and its parent as the log does)
  // are what an installation of the same directories with one file each
  // costs.
  TempDir items;
  TempDir single;
  stageInstallation(items.path(), kDirectories, kFiles, false);
  stageInstallation(single.path(), kDirectories, 1, false);
  long perItem = countedCalls(items.path());
  long baseline = countedCalls(single.path());
  constexpr long kMore = kRemoved - kDirectories;
  EXPECT_LE(perItem - baseline, 2 * kMore) << perItem << " against " << baseline;
  RecordProperty("calls_per_file_items", std::to_string(double(perItem - baseline) / kMore));

  // One recursive directory: everything counted, start included.
  TempDir whole;
  stageInstallation(whole.path(), kDirectories, kFiles, true);
  long recursive = countedCalls(whole.path());
  EXPECT_LE(recursive, 2 * kRemoved);
  RecordProperty("calls_per_file_recursive", std::to_string(double(recursive) / kRemoved));
}

// The calls of one name in an `strace -c -f` summary.
long callsNamed(const std::string& summary, const std::string& name) {
  std::istringstream lines(readFile(summary));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() >= 5 && words.back() == name) return std::stol(words[3]);
  }
  return 0;
}

// Copies the program into `app` and runs `uninstall -batch` there under
// `strace -c -f`, whose summary goes to `summary`; the run must succeed.
void tracedRemoval(const std::string& app, const std::string& summary) {
  ASSERT_EQ(runShell("cp " + shellQuoted(UNINSTALL_PROGRAM) + " " + shellQuoted(app) +
                     "/uninstall && echo copied"),
            "copied\n");
  const char* asan = std::getenv("ASAN_OPTIONS");
  int status = -1;
  std::string output = runShell(
      "ASAN_OPTIONS=" + shellQuoted(std::string(asan != nullptr ? asan : "") + ":detect_leaks=0") +
          " strace -c -f -o " + shellQuoted(summary) + " " + shellQuoted(app + "/uninstall") +
          " -batch",
      &status);
  EXPECT_EQ(status, 0) << output;
}

TEST(ConfinedRemovalCost, AChainAThousandDeepCostsAFewOpensPerLevel) {
  if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here (missing, or ptrace denied)";
  // Far deeper than the descriptors a removal holds: the way back reopens
  // closed levels by name, and must not walk from the top for each.
  constexpr int kDepth = 1000;
  TempDir temp;
  const std::string app = temp / "app";
  makeDirectories(app + "/deep");
  int fd = open((app + "/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kDepth; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
    int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  close(fd);
  writeFile(app + "/install.log", utf32(L"Install Log File, v2.2\nCounted\n\n\n\n1\n1\n"
                                        L"recursivedirectory " +
                                        wide(app + "/deep") + L"\n"));
  const std::string summary = temp / "calls.txt";
  tracedRemoval(app, summary);
  EXPECT_FALSE(pathExists(app + "/deep"));
  // Each level is opened once on the way down; the way back reopens a few
  // more per level (measured: about 2.4 at 3,000 levels), where a walk from
  // the top for every closed level costs about kDepth * kDepth / 128.
  long opens = callsNamed(summary, "openat");
  EXPECT_GT(opens, kDepth) << readFile(summary);
  EXPECT_LE(opens, 4 * kDepth) << readFile(summary);
  RecordProperty("opens_per_level", std::to_string(double(opens) / kDepth));
  runShell("rm -rf " + shellQuoted(app));
}

TEST(ConfinedRemovalCost, ALogNotGroupedByDirectoryOpensEachDirectoryAFewTimes) {
  if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here (missing, or ptrace denied)";
  // 1,000 files logged in turns over 20 directories, then the directories.
  constexpr int kDirectories = 20;
  constexpr int kFiles = 1000;
  TempDir temp;
  const std::string app = temp / "app";
  std::wstring items;
  for (int d = 0; d < kDirectories; ++d) makeDirectories(app + "/d" + std::to_string(d));
  for (int i = 0; i < kFiles; ++i) {
    std::string path = app + "/d" + std::to_string(i % kDirectories) + "/f" + std::to_string(i);
    writeFile(path, "x");
    items += L"file " + wide(path) + L"\n";
  }
  for (int d = 0; d < kDirectories; ++d)
    items += L"directory " + wide(app + "/d" + std::to_string(d)) + L"\n";
  writeFile(app + "/install.log", utf32(L"Install Log File, v2.2\nCounted\n\n\n\n1\n" +
                                        std::to_wstring(kFiles + kDirectories) + L"\n" + items));
  const std::string summary = temp / "calls.txt";
  tracedRemoval(app, summary);
  for (int d = 0; d < kDirectories; ++d) EXPECT_FALSE(pathExists(app + "/d" + std::to_string(d)));
  // The checks and the removal reach each directory about once each; one
  // open per switch of directory would be 2 * kFiles.
  long opens = callsNamed(summary, "openat2") + callsNamed(summary, "openat");
  EXPECT_LE(opens, 4 * kDirectories + 40) << readFile(summary);
}

#endif

}  // namespace
}  // namespace uninstaller::util
