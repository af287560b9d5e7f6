// The install log: what an installation created, so that it can be removed
// again. Stored as "install.log" in the installation directory, UTF-32LE text
// in the format "Install Log File, v2.2".
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "uninstaller/util/File.h"

namespace uninstaller::util {
class ParentDirectoryCache;
}

namespace uninstaller::kernel {

enum LogEntryKind : int {
  kLogFile = 0,
  kLogDirectory = 1,
  kLogRecursiveDirectory = 2,
  kLogRegistryKey = 3,
  kLogService = 4,
  kLogPathEntry = 5,
};
inline constexpr int kLogEntryKindCount = 6;

// The file keywords, indexed by kind; the order is part of the format.
extern const wchar_t* const kLogEntryKeywords[kLogEntryKindCount];

struct LogEntry {
  int kind;
  std::wstring path;
};

// Called by Logger::rollback: begin(count, 0), then per item item(1, 1, path)
// and advance(1, 0).
class RollbackProgressListener {
 public:
  virtual ~RollbackProgressListener() = default;
  virtual void begin(long total, int direction) = 0;
  virtual void item(long size, long total, const std::wstring& path) = 0;
  virtual void advance(long count, int direction) = 0;
};

class Logger;

class LoggerDirListener : public util::DirectoryCreationListener {
 public:
  explicit LoggerDirListener(Logger& logger) : logger_(&logger) {}
  void directoryCreated(const util::Directory& directory) override;

 private:
  Logger* logger_;
};

class Logger {
 public:
  Logger(const wchar_t* productName, const wchar_t* firstLine);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  const std::wstring& productName() const;
  bool hasProductName() const { return productName_.has_value(); }
  const std::optional<std::wstring>& firstLine() const { return firstLine_; }
  const std::optional<std::wstring>& hookLibrary() const { return hookLibrary_; }
  const std::optional<std::wstring>& thirdLine() const { return thirdLine_; }
  int language() const { return language_; }

  void setProductName(const wchar_t* text);
  void setFirstLine(const wchar_t* text);
  void setHookLibrary(const wchar_t* text);
  void setThirdLine(const wchar_t* text);
  void setLanguage(int code) { language_ = code; }

  void addEntry(int kind, const std::wstring& path, bool atTail);
  void addEntry(int kind, std::wstring&& path, bool atTail);
  int removeEntry(int kind, const std::wstring& path);
  void addFile(const util::File& file);
  void addDirectory(const util::Directory& directory, bool recursive);
  void addRegistryKey(const std::wstring& key);
  void addService(const std::wstring& name);
  void addPathEntry(const std::wstring& entry);
  long entryCount() const { return static_cast<long>(items_.size()); }
  void clear();
  // The paths of the file and directory items, oldest first.
  std::vector<std::wstring> fileList() const;
  const std::list<LogEntry>& entries() const { return items_; }
  LoggerDirListener& dirListener();

  // Replaces texts, language and items from an install log; FatalError 102
  // when it cannot be read, 261 when it is malformed.
  void load(util::File& file);
  // FatalError 103 when it cannot be written.
  void save(util::File& file) const;
  void merge(util::File& file, const Logger& other);
  // The directory (native path) from whose descriptor the items below it are
  // reached by the checks and the removal: the installation's own.
  void setBaseDirectory(std::string native) { baseDirectory_ = std::move(native); }
  const std::string& baseDirectory() const { return baseDirectory_; }
  // Removes every logged item, newest first; answers the failure lines, or
  // nothing when every removal succeeded. The list is empty afterwards.
  std::optional<std::wstring> rollback(RollbackProgressListener* listener);

 private:
  // The index is keyed by views of the items' own paths: list nodes stay put,
  // so a key lives as long as its item, and an entry's path is stored once.
  using Key = std::pair<int, std::wstring_view>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::wstring_view>()(key.second) * 7 + static_cast<std::size_t>(key.first);
    }
  };

  std::list<LogEntry> items_;
  std::unordered_map<Key, std::list<LogEntry>::iterator, KeyHash> index_;
  std::optional<std::wstring> productName_;
  std::optional<std::wstring> firstLine_;
  std::optional<std::wstring> hookLibrary_;
  std::optional<std::wstring> thirdLine_;
  int language_ = 1;
  std::string baseDirectory_;
  std::unique_ptr<LoggerDirListener> dirListener_;
};

// Removal of one logged item; answer true on success (also when the item is
// gone already). Symbolic links are removed themselves, never followed. The
// item is reached through its parent's descriptor, which `parents` keeps for
// the next item of the same directory; a path with a ".." component, or whose
// parent chain holds a link, is not removed.
bool removeLoggedFile(const std::wstring& path, util::ParentDirectoryCache& parents);
bool removeLoggedDirectory(const std::wstring& path, bool recursive,
                           util::ParentDirectoryCache& parents);

}  // namespace uninstaller::kernel
