// The install log: the stored format held against iconv(1), reading, the item
// rules, and removal of the logged items.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::kernel {
namespace {

using ::uninstaller::testing::pathExists;
using ::uninstaller::testing::readFile;
using ::uninstaller::testing::runShell;
using ::uninstaller::testing::TempDir;
using ::uninstaller::testing::writeFile;

// The reference encoding comes from iconv and not from the project's own converter. UTF-32LE
// output has four bytes per character and no byte order mark, so a byte comparison with it also
// shows that a saved log carries no mark.
std::string utf32(const std::string& path) {
  return runShell("iconv -f UTF-8 -t UTF-32LE " + ::uninstaller::testing::shellQuoted(path));
}

class LoggerTest : public ::testing::Test {
 protected:
  // The rollback test compares failure texts word for word, so English is chosen anew before each
  // test and no selection is inherited from an earlier one.
  void SetUp() override {
    util::clearLanguageSelection();
    util::selectLanguage(util::kLanguageEnglish);
  }
  TempDir temp;
};

TEST_F(LoggerTest, SaveWritesWhatIconvMakesOfTheText) {
  // The path is 605 characters long, so a short fixed line buffer in the writer or the reader
  // would show as a cut path.
  std::string longPath = "/opt/" + std::string(600, 'p');
  Logger logger(L"Caf\u00e9 \u65e5\u672c", nullptr);
  logger.setHookLibrary(L"/opt/app/libhook.so");
  logger.setLanguage(5);
  // The last argument picks the end of the list: false puts the item at the front, true at the
  // back. These four calls therefore give long path, "my file", directory, path entry, the order
  // expected below.
  logger.addEntry(kLogDirectory, L"/opt/app", false);
  logger.addEntry(kLogFile, L"/opt/app/my file", false);
  logger.addEntry(kLogFile, util::fromNativePath(longPath), false);
  logger.addEntry(kLogPathEntry, L"/opt/app/bin", true);
  util::File saved(util::fromNativePath(temp / "saved.log"));
  logger.save(saved);
  // Format line, product name, then hook library between two empty lines that stand for the values
  // never set, then language 5 and item count 4. After that comes one "kind path" line per item,
  // so a path may hold blanks.
  writeFile(temp / "expected.txt",
            "Install Log File, v2.2\nCaf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\n\n"
            "/opt/app/libhook.so\n\n5\n4\nfile " +
                longPath +
                "\nfile /opt/app/my file\ndirectory /opt/app\n"
                "pathentry /opt/app/bin\n");
  EXPECT_EQ(readFile(temp / "saved.log"), utf32(temp / "expected.txt"));

  Logger loaded(nullptr, nullptr);
  loaded.load(saved);
  EXPECT_EQ(loaded.productName(), L"Caf\u00e9 \u65e5\u672c");
  // The empty lines must come back as unset values and not as empty strings.
  EXPECT_FALSE(loaded.firstLine());
  EXPECT_EQ(loaded.hookLibrary(), std::optional<std::wstring>(L"/opt/app/libhook.so"));
  EXPECT_FALSE(loaded.thirdLine());
  EXPECT_EQ(loaded.language(), 5);
  ASSERT_EQ(loaded.entryCount(), 4);
  EXPECT_EQ(loaded.entries().front().path, util::fromNativePath(longPath));
  EXPECT_EQ(loaded.entries().back().kind, kLogPathEntry);
  util::File again(util::fromNativePath(temp / "again.log"));
  // Saving what was loaded must give the same bytes, which shows that reading loses nothing the
  // format holds.
  loaded.save(again);
  EXPECT_EQ(readFile(temp / "again.log"), readFile(temp / "saved.log"));
  // The mask drops the file type bits; what is left lets only the owner read and write the log.
  EXPECT_EQ(saved.mode() & 0777, 0600u);
}

TEST_F(LoggerTest, ItemRules) {
  Logger logger(nullptr, nullptr);
  // A null product name is accepted by the constructor and refused only when it is asked for.
  EXPECT_THROW(logger.productName(), util::AssertionFailedError);
  // Kinds 6 and -1 are refused before anything is stored; the count of five further down would
  // show a leftover item.
  EXPECT_THROW(logger.addEntry(6, L"/x", false), util::AssertionFailedError);
  EXPECT_THROW(logger.addEntry(-1, L"/x", false), util::AssertionFailedError);
  util::Directory a(L"/a");
  logger.addDirectory(a, true);
  logger.addDirectory(a, false);  // once recursive, stays recursive
  logger.addDirectory(util::Directory(L"/b"), false);
  // The second call turns the existing plain entry into a recursive one where it stands, so /b
  // keeps its place and no item is added.
  logger.addDirectory(util::Directory(L"/b"), true);
  logger.addFile(util::File(L"/a/x"));
  logger.addFile(util::File(L"/a/x"));
  logger.addEntry(kLogFile, L"/A/X", true);  // case matters
  logger.addService(L"svc");
  // Eight accepted calls leave five items: /a and /b were each given twice and merged, and the
  // repeated /a/x was dropped.
  ASSERT_EQ(logger.entryCount(), 5);
  std::vector<std::pair<int, std::wstring>> items;
  for (const LogEntry& entry : logger.entries()) items.emplace_back(entry.kind, entry.path);
  EXPECT_EQ(items, (std::vector<std::pair<int, std::wstring>>{{kLogService, L"svc"},
                                                              {kLogFile, L"/a/x"},
                                                              {kLogRecursiveDirectory, L"/b"},
                                                              {kLogRecursiveDirectory, L"/a"},
                                                              {kLogFile, L"/A/X"}}));
  // Files and plain directories only, oldest first.
  logger.addDirectory(util::Directory(L"/c"), false);
  // The list is read from back to front, which skips the service and the recursive /a and /b. The
  // new /c went to the front and so comes last.
  EXPECT_EQ(logger.fileList(), (std::vector<std::wstring>{L"/A/X", L"/a/x", L"/c"}));
  // The result tells whether an item matched: 1 on the first call, 0 once it is gone.
  EXPECT_EQ(logger.removeEntry(kLogFile, L"/a/x"), 1);
  EXPECT_EQ(logger.removeEntry(kLogFile, L"/a/x"), 0);
  LoggerDirListener& listener = logger.dirListener();
  // The listener belongs to the logger and is the same object on every call; what it reports is
  // logged at the front like any other new item.
  EXPECT_EQ(&listener, &logger.dirListener());
  listener.directoryCreated(util::Directory(L"/d"));
  EXPECT_EQ(logger.entries().front().path, L"/d");
  logger.clear();
  EXPECT_EQ(logger.entryCount(), 0);
}

TEST_F(LoggerTest, RollbackRemovesNewestFirstAndReportsWhatRemains) {
  ASSERT_EQ(mkdir((temp / "a").c_str(), 0755), 0);
  writeFile(temp / "a/x", "x");
  // This file is never logged, so directory a is not empty when its turn comes and cannot be
  // removed.
  writeFile(temp / "a/other", "o");
  writeFile(temp / "b", "b");
  Logger logger(L"P", nullptr);
  std::wstring root = util::fromNativePath(temp.path());
  // Each item goes to the front, so rollback meets them as b, registry key, gone, a/x, a. A
  // directory logged before its files is thus tried after them.
  logger.addEntry(kLogDirectory, root + L"/a", false);
  logger.addEntry(kLogFile, root + L"/a/x", false);
  logger.addEntry(kLogFile, root + L"/gone", false);
  logger.addEntry(kLogRegistryKey, L"HKCU\\Key", false);
  logger.addEntry(kLogFile, root + L"/b", false);

  struct Recorder : RollbackProgressListener {
    void begin(long total, int direction) override {
      calls.push_back(L"begin " + std::to_wstring(total) + L" " + std::to_wstring(direction));
    }
    void item(long, long, const std::wstring& path) override { calls.push_back(path); }
    void advance(long count, int) override { calls.push_back(L"+" + std::to_wstring(count)); }
    std::vector<std::wstring> calls;
  } recorder;
  std::optional<std::wstring> failures = logger.rollback(&recorder);
  ASSERT_TRUE(failures);
  // Failures are listed in the order they were met, each ended by CR LF. The file "gone" never
  // existed and is not reported as a failure.
  EXPECT_EQ(*failures, L"Unable to delete registry key HKCU\\Key\r\nUnable to delete directory " +
                           root + L"/a\r\n");
  // The log is emptied even though two items could not be removed.
  EXPECT_EQ(logger.entryCount(), 0);
  EXPECT_FALSE(pathExists(temp / "b"));
  EXPECT_FALSE(pathExists(temp / "a/x"));
  EXPECT_TRUE(pathExists(temp / "a/other"));
  EXPECT_EQ(recorder.calls.front(), L"begin 5 0");
  // Eleven calls are one begin plus an item and an advance for each of the five entries.
  EXPECT_EQ(recorder.calls.size(), 11u);
  EXPECT_EQ(recorder.calls[1], root + L"/b");

  Logger clean(L"P", nullptr);
  clean.addEntry(kLogFile, root + L"/a/other", false);
  // No value at all, rather than an empty text, means that everything was removed; a null listener
  // is allowed.
  EXPECT_EQ(clean.rollback(nullptr), std::nullopt);
}

TEST_F(LoggerTest, MergeAppendsTheOtherLogsItems) {
  Logger mine(L"Mine", nullptr);
  Logger other(L"Other", nullptr);
  other.setHookLibrary(L"/hook.so");
  other.addEntry(kLogFile, L"/x", false);
  other.addEntry(kLogFile, L"/y", false);
  util::File file(util::fromNativePath(temp / "merged.log"));
  mine.merge(file, other);
  EXPECT_FALSE(file.exists()) << "an empty log merges nothing";
  mine.addEntry(kLogFile, L"/x", false);
  mine.merge(file, other);
  // The merged log takes over the other log's product name, while its own items stay in front. /x
  // is already there, so only /y is appended.
  EXPECT_EQ(mine.productName(), L"Other");
  std::vector<std::wstring> paths;
  for (const LogEntry& entry : mine.entries()) paths.push_back(entry.path);
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/x", L"/y"}));
  // Reading the file back shows that merge also saved the result, not just changed the list in
  // memory.
  Logger reloaded(nullptr, nullptr);
  reloaded.load(file);
  EXPECT_EQ(reloaded.entryCount(), 2);
}

}  // namespace
}  // namespace uninstaller::kernel
