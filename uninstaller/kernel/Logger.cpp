#include "uninstaller/kernel/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"
#include "uninstaller/util/unix/ParentDirectoryCache.h"

namespace uninstaller::kernel {

using util::FatalError;

const wchar_t* const kLogEntryKeywords[kLogEntryKindCount] = {
    L"file", L"directory", L"recursivedirectory", L"registrykey", L"ntservice", L"pathentry"};

static constexpr wchar_t kHeader[] = L"Install Log File, v2.2";

void LoggerDirListener::directoryCreated(const util::Directory& directory) {
  logger_->addDirectory(directory, false);
}

static std::optional<std::wstring> optionalCopy(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  return std::wstring(text);
}

Logger::Logger(const wchar_t* productName, const wchar_t* firstLine)
    : productName_(optionalCopy(productName)), firstLine_(optionalCopy(firstLine)) {}

Logger::~Logger() = default;

const std::wstring& Logger::productName() const {
  if (!productName_) UNINSTALLER_FAIL();
  return *productName_;
}

void Logger::setProductName(const wchar_t* text) {
  productName_ = optionalCopy(text);
}
void Logger::setFirstLine(const wchar_t* text) {
  firstLine_ = optionalCopy(text);
}
void Logger::setHookLibrary(const wchar_t* text) {
  hookLibrary_ = optionalCopy(text);
}
void Logger::setThirdLine(const wchar_t* text) {
  thirdLine_ = optionalCopy(text);
}

void Logger::addEntry(int kind, const std::wstring& path, bool atTail) {
  addEntry(kind, std::wstring(path), atTail);
}

void Logger::addEntry(int kind, std::wstring&& path, bool atTail) {
  if (kind < 0 || kind >= kLogEntryKindCount) UNINSTALLER_FAIL();
  if (index_.count(Key(kind, path)) != 0) return;
  auto position = atTail ? items_.end() : items_.begin();
  auto inserted = items_.insert(position, LogEntry{kind, std::move(path)});
  index_.emplace(Key(kind, inserted->path), inserted);
}

int Logger::removeEntry(int kind, const std::wstring& path) {
  auto found = index_.find(Key(kind, path));
  if (found == index_.end()) return 0;
  auto item = found->second;
  index_.erase(found);
  items_.erase(item);
  return 1;
}

void Logger::addFile(const util::File& file) {
  addEntry(kLogFile, file.path(), false);
}

void Logger::addDirectory(const util::Directory& directory, bool recursive) {
  if (!recursive) {
    if (removeEntry(kLogRecursiveDirectory, directory.path()) != 0) recursive = true;
  } else {
    removeEntry(kLogDirectory, directory.path());
  }
  addEntry(recursive ? kLogRecursiveDirectory : kLogDirectory, directory.path(), false);
}

void Logger::addRegistryKey(const std::wstring& key) {
  addEntry(kLogRegistryKey, key, false);
}
void Logger::addService(const std::wstring& name) {
  addEntry(kLogService, name, false);
}
void Logger::addPathEntry(const std::wstring& entry) {
  addEntry(kLogPathEntry, entry, false);
}

void Logger::clear() {
  index_.clear();
  items_.clear();
}

std::vector<std::wstring> Logger::fileList() const {
  std::vector<std::wstring> list;
  list.reserve(items_.size());
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (it->kind == kLogFile || it->kind == kLogDirectory) list.push_back(it->path);
  return list;
}

LoggerDirListener& Logger::dirListener() {
  if (!dirListener_) dirListener_ = std::make_unique<LoggerDirListener>(*this);
  return *dirListener_;
}

namespace {

// Reads the whole log as wide characters; 102 on any failure. Only a regular
// file is a log: it is opened without blocking (a FIFO would wait for a
// writer forever) and examined through the descriptor it was opened as.
std::wstring readLogText(util::File& file) {
  int fd = ::open(file.nativePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status;
  if (fd < 0) throw FatalError(util::kMsgCannotReadFile, file.path().c_str());
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    ::close(fd);
    throw FatalError(util::kMsgCannotReadFile, file.path().c_str());
  }
  std::size_t units = static_cast<std::size_t>(status.st_size) / 4;
  std::wstring text(units, L'\0');
  std::size_t want = units * 4;
  std::size_t done = 0;
  char* bytes = reinterpret_cast<char*>(text.data());
  while (done < want) {
    ssize_t got = ::read(fd, bytes + done, want - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (done < want) throw FatalError(util::kMsgCannotReadFile, file.path().c_str());
  return text;
}

// A logged path names a file by its text: a U+0000 would end it early on its
// way to the system (and name another file), and a unit beyond U+10FFFF is
// no character at all.
bool isPathText(std::wstring_view path) {
  for (wchar_t c : path)
    if (c == L'\0' || static_cast<std::uint32_t>(c) > 0x10FFFF) return false;
  return true;
}

// A cursor over the log text that reads whole lines.
class LineReader {
 public:
  LineReader(const std::wstring& text, const std::wstring& logPath)
      : text_(text), logPath_(logPath) {}

  [[noreturn]] void corrupted() const {
    throw FatalError(util::kMsgCorruptedLog, logPath_.c_str());
  }

  // The next line without its newline; a line without one is corrupted.
  std::wstring_view next() {
    std::size_t end = text_.find(L'\n', position_);
    if (end == std::wstring::npos) corrupted();
    std::wstring_view line(text_.data() + position_, end - position_);
    position_ = end + 1;
    return line;
  }

  // A decimal integer as "%d" reads it: optional blanks and sign, digits.
  int number() {
    std::wstring line(next());
    int value = 0;
    if (std::swscanf(line.c_str(), L"%d", &value) != 1) corrupted();
    return value;
  }

 private:
  const std::wstring& text_;
  const std::wstring& logPath_;
  std::size_t position_ = 0;
};

std::optional<std::wstring> optionalLine(std::wstring_view line) {
  if (line.empty()) return std::nullopt;
  return std::wstring(line);
}

bool isBlankText(const std::wstring& text) {
  for (wchar_t c : text)
    if (!std::iswspace(static_cast<wint_t>(c))) return false;
  return true;
}

}  // namespace

void Logger::load(util::File& file) {
  std::wstring text = readLogText(file);
  const std::wstring& logPath = file.path();
  LineReader reader(text, logPath);
  if (text.compare(0, std::wcslen(kHeader), kHeader) != 0 || reader.next() != kHeader)
    reader.corrupted();
  productName_ = std::wstring(reader.next());
  firstLine_ = optionalLine(reader.next());
  hookLibrary_ = optionalLine(reader.next());
  thirdLine_ = optionalLine(reader.next());
  language_ = reader.number();
  int count = reader.number();
  clear();
  // Room for the items the text can hold at most (a line takes 7 characters
  // or more), whatever count the log claims.
  if (count > 0) index_.reserve(std::min(static_cast<std::size_t>(count), text.size() / 7));
  // The log names the language of every later text: only known codes.
  if (language_ < util::kLanguageDetect || language_ > util::kLanguageBrazilian) reader.corrupted();
  for (int i = 0; i < count; ++i) {
    std::wstring_view line = reader.next();
    std::size_t wordStart = 0;
    while (wordStart < line.size() && std::iswspace(static_cast<wint_t>(line[wordStart])))
      ++wordStart;
    std::size_t wordEnd = wordStart;
    while (wordEnd < line.size() && !std::iswspace(static_cast<wint_t>(line[wordEnd]))) ++wordEnd;
    if (wordEnd == wordStart) reader.corrupted();
    std::size_t blank = line.find(L' ');
    if (blank == std::wstring_view::npos) reader.corrupted();
    std::wstring_view keyword = line.substr(wordStart, wordEnd - wordStart);
    std::wstring path(line.substr(blank + 1));
    int kind = -1;
    for (int k = 0; k < kLogEntryKindCount; ++k)
      if (keyword == kLogEntryKeywords[k]) kind = k;
    if (kind < 0 || isBlankText(path) || !isPathText(path)) reader.corrupted();
    addEntry(kind, std::move(path), true);
  }
}

void Logger::save(util::File& file) const {
  if (file.open(util::kOpenWrite) != 0)
    throw FatalError(util::kMsgCannotWriteFile, file.path().c_str());
  std::wstring text = kHeader;
  text += L"\n";
  text += productName() + L"\n";
  text += firstLine_.value_or(L"") + L"\n";
  text += hookLibrary_.value_or(L"") + L"\n";
  text += thirdLine_.value_or(L"") + L"\n";
  text += std::to_wstring(static_cast<long>(language_)) + L"\n";
  text += std::to_wstring(static_cast<int>(items_.size())) + L"\n";
  for (const LogEntry& entry : items_)
    text += std::wstring(kLogEntryKeywords[entry.kind]) + L" " + entry.path + L"\n";
  // wchar_t is UTF-32 in the machine's (little-endian) order.
  int failed = file.write(text.data(), text.size() * sizeof(wchar_t));
  file.close();
  if (failed != 0) throw FatalError(util::kMsgCannotWriteFile, file.path().c_str());
}

void Logger::merge(util::File& file, const Logger& other) {
  if (items_.empty()) return;
  productName_ = other.productName_;
  hookLibrary_ = other.hookLibrary_;
  thirdLine_ = other.thirdLine_;
  for (const LogEntry& entry : other.items_) addEntry(entry.kind, entry.path, true);
  save(file);
}

namespace {
// The item is removed only when it is a symbolic link.
bool removeIfLink(int directory, const char* name) {
  struct stat status;
  if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return S_ISLNK(status.st_mode) && ::unlinkat(directory, name, 0) == 0;
}
}  // namespace

namespace {
// Removes a logged file by its canonical native path.
bool removeNativeFile(const std::string& native, util::ParentDirectoryCache& parents) {
  if (util::isRootPath(native)) return false;
  util::ParentDirectoryCache::Item item = parents.locate(native);
  if (item.directory < 0) return item.error == ENOENT;
  // unlinkat never follows the item: a link goes, its target stays. A
  // directory is refused with EISDIR and removed as a directory.
  if (::unlinkat(item.directory, item.name, 0) == 0 || errno == ENOENT) return true;
  return errno == EISDIR && ::unlinkat(item.directory, item.name, AT_REMOVEDIR) == 0;
}
}  // namespace

bool removeLoggedFile(const std::wstring& path, util::ParentDirectoryCache& parents) {
  if (util::climbsWhenResolved(path)) return false;
  return removeNativeFile(util::File(path).nativePath(), parents);
}

bool removeLoggedDirectory(const std::wstring& path, bool recursive,
                           util::ParentDirectoryCache& parents) {
  if (util::climbsWhenResolved(path)) return false;
  util::Directory directory(path);
  const std::string& native = directory.nativePath();
  if (util::isRootPath(native)) return false;
  util::ParentDirectoryCache::Item item = parents.locate(native);
  if (item.directory < 0) return item.error == ENOENT;
  if (recursive) {
    // Opened without following: a link in place of the directory fails here
    // and is removed itself, with nothing of its target.
    int content =
        ::openat(item.directory, item.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (content >= 0) {
      util::removeDirectoryContents(content);
      ::close(content);
    } else if (errno == ENOENT) {
      return true;
    } else if (errno == ELOOP || errno == ENOTDIR) {
      return removeIfLink(item.directory, item.name);
    }
  }
  if (::unlinkat(item.directory, item.name, AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
  return errno == ENOTDIR && removeIfLink(item.directory, item.name);
}

namespace {
// The canonical native path of a logged file, which also groups the file
// items of a run by directory; empty for a path that is refused or cannot be
// given to the system.
std::string nativeFilePath(const std::wstring& path) {
  try {
    if (util::climbsWhenResolved(path)) return std::string();
    return util::File(path).nativePath();
  } catch (const util::Exception&) {
    return std::string();
  }
}
}  // namespace

std::optional<std::wstring> Logger::rollback(RollbackProgressListener* listener) {
  if (listener != nullptr) listener->begin(entryCount(), 0);
  // Items of one directory share one open of it, and items below the
  // installation directory are reached from it. File items that follow each
  // other do not depend on each other: each such run goes grouped by
  // directory (in log order within a directory), so a log that jumps between
  // directories still opens each once per run. Directories stay where the
  // log puts them, after what it lists before them. Failures are reported in
  // log order.
  std::vector<LogEntry> entries;
  entries.reserve(items_.size());
  for (LogEntry& entry : items_) entries.push_back(std::move(entry));
  items_.clear();
  index_.clear();
  std::vector<std::size_t> order(entries.size());
  std::vector<std::string> natives(entries.size());
  std::vector<std::string_view> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    order[i] = i;
    if (entries[i].kind != kLogFile) continue;
    natives[i] = nativeFilePath(entries[i].path);
    keys[i] = util::parentPart(natives[i]);
  }
  for (std::size_t start = 0; start < entries.size();) {
    std::size_t end = start;
    while (end < entries.size() && entries[end].kind == kLogFile) ++end;
    if (end - start > 1)
      std::stable_sort(
          order.begin() + static_cast<std::ptrdiff_t>(start),
          order.begin() + static_cast<std::ptrdiff_t>(end),
          [&](std::size_t left, std::size_t right) { return keys[left] < keys[right]; });
    start = end == start ? end + 1 : end;
  }
  util::ParentDirectoryCache parents(baseDirectory_);
  std::vector<std::wstring> failureAt(entries.size());
  std::vector<bool> done(entries.size(), false);
  // Should the rollback stop early, the items not removed stay listed, in
  // their order, and indexed.
  struct Restorer {
    Logger& logger;
    std::vector<LogEntry>& entries;
    std::vector<bool>& done;
    ~Restorer() {
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (!done[i]) logger.items_.push_back(std::move(entries[i]));
      for (auto it = logger.items_.begin(); it != logger.items_.end(); ++it)
        logger.index_.emplace(Key(it->kind, it->path), it);
    }
  } restorer{*this, entries, done};
  for (std::size_t at : order) {
    const LogEntry& entry = entries[at];
    done[at] = true;
    if (listener != nullptr) listener->item(1, 1, entry.path);
    bool removed = false;
    int failureMessage = 0;
    switch (entry.kind) {
      case kLogFile:
        failureMessage = util::kMsgCannotDeleteFile;
        try {
          // A path refused or not resolved (no native path) is not removed.
          removed = !natives[at].empty() && removeNativeFile(natives[at], parents);
        } catch (const util::Exception&) {
          removed = false;  // a path the system cannot be given is not removed
        }
        break;
      case kLogDirectory:
      case kLogRecursiveDirectory:
        failureMessage = util::kMsgCannotDeleteDirectory;
        try {
          removed =
              removeLoggedDirectory(entry.path, entry.kind == kLogRecursiveDirectory, parents);
        } catch (const util::Exception&) {
          removed = false;
        }
        break;
      case kLogRegistryKey:
        failureMessage = util::kMsgCannotDeleteRegistryKey;
        break;
      case kLogService:
        failureMessage = util::kMsgCannotUninstallService;
        break;
      case kLogPathEntry:
        failureMessage = util::kMsgCannotRemovePathEntry;
        break;
    }
    // Registry keys, services and PATH entries do not exist on this platform:
    // they are reported as not removed, and the rollback goes on.
    if (!removed) failureAt[at] = util::getMessage(failureMessage, entry.path.c_str());
    if (listener != nullptr) listener->advance(1, 0);
  }
  std::wstring failures;
  for (const std::wstring& failure : failureAt) failures += failure;
  if (failures.empty()) return std::nullopt;
  return failures;
}

}  // namespace uninstaller::kernel
