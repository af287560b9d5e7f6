/*
 * Finds out which files are being executed and runs other code on behalf of the installation,
 * either in this process or through the shell. Running files are recognised by comparing device
 * and inode with the "/proc" links of the processes, either per query or from one ProcessSnapshot.
 * HookLibrary goes through load, findEntry, the call and dlclose, while Command builds the line
 * that CommandRunner passes to the shell. In both cases a nonzero result becomes a FatalError.
 */
#include "uninstaller/util/unix/Exec.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {

// Facts of the current installation package information; defined with it.
const Directory& currentInstallationDirectory();
std::wstring expandRootOfCurrent(const std::wstring& text);

int isSameFile(const char* left, const char* right) {
  struct stat a, b;
  if (::stat(left, &a) != 0 || ::stat(right, &b) != 0) return 0;
  // Inode numbers repeat across devices, so both values must match. Two hard links to one file
  // count as the same file.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

static bool allDigits(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// Checks each all-digit entry of "/proc", which is a process id. Processes whose link cannot be
// examined are not counted, and if path itself cannot be examined the answer is 0, not -1.
int countProcessesRunning(const std::wstring& path) {
  std::string native = toNativePath(path);
  DIR* proc = opendir("/proc/");
  if (proc == nullptr) return -1;
  int count = 0;
  while (struct dirent* entry = readdir(proc)) {
    if (!allDigits(entry->d_name)) continue;
    std::string exe = std::string("/proc/") + entry->d_name + "/exe";
    count += isSameFile(native.c_str(), exe.c_str());
  }
  closedir(proc);
  return count;
}

int isRunByThisProcess(const std::wstring& path) {
  char exe[32];
  int length = std::snprintf(exe, sizeof exe, "/proc/%d/exe", static_cast<int>(getpid()));
  if (length < 0 || length >= static_cast<int>(sizeof exe)) UNINSTALLER_FAIL();
  return isSameFile(toNativePath(path).c_str(), exe);
}

// The own identity is taken separately, so isSelf can work even when listing "/proc" fails and
// valid_ stays false.
ProcessSnapshot::ProcessSnapshot() {
  struct stat self;
  if (::stat("/proc/self/exe", &self) == 0) {
    hasSelf_ = true;
    selfDevice_ = self.st_dev;
    selfInode_ = self.st_ino;
  }
  DIR* proc = opendir("/proc/");
  if (proc == nullptr) return;
  valid_ = true;
  int procFd = dirfd(proc);
  while (struct dirent* entry = readdir(proc)) {
    if (!allDigits(entry->d_name)) continue;
    std::string exe = std::string(entry->d_name) + "/exe";
    struct stat status;
    // Resolved relative to the open "/proc" descriptor, following the link to the executable. A
    // process that has ended meanwhile, or whose link cannot be followed, is skipped.
    if (fstatat(procFd, exe.c_str(), &status, 0) == 0) {
      ++counts_[{status.st_dev, status.st_ino}];
      // Kept beside the counts so that mayRun can rule a file out by inode alone, without its
      // device.
      inodes_.insert(status.st_ino);
    }
  }
  closedir(proc);
}

int ProcessSnapshot::count(dev_t device, ino_t inode) const {
  auto found = counts_.find({device, inode});
  return found == counts_.end() ? 0 : found->second;
}

void* HookLibrary::load() {
  void* handle = dlopen(toNativePath(path_).c_str(), RTLD_NOW);
  if (handle == nullptr) throw FatalError(kMsgCannotLoadLibrary, path_.c_str());
  return handle;
}

namespace {
void* findEntry(void* handle, const char* name) {
  void* entry = dlsym(handle, name);
  if (entry == nullptr) entry = dlsym(handle, (std::string("_") + name).c_str());
  return entry;
}
}  // namespace

void HookLibrary::callPreUninstall() {
  void* handle = load();
  void* entry = findEntry(handle, "PreUninstall");
  if (entry == nullptr) throw FatalError(kMsgNoPreUninstall, path_.c_str());
  auto function = reinterpret_cast<int (*)()>(entry);
  // Zero means success. The value is carried as unsigned for the message, so a hook returning -1
  // is reported from 4294967295.
  unsigned result = static_cast<unsigned>(function());
  if (result != 0) throw FatalError(kMsgPreUninstallFailed, path_.c_str(), result);
  dlclose(handle);
}

void HookLibrary::callPreInstall() {
  // This local string owns the characters passed to the hook, so the hook's pointer is valid only
  // until this method returns.
  std::string directory = currentInstallationDirectory().nativePath();
  void* handle = load();
  void* entry = findEntry(handle, "PreInstall");
  if (entry == nullptr) throw FatalError(kMsgNoPreInstall, path_.c_str());
  auto function = reinterpret_cast<int (*)(const char*)>(entry);
  unsigned result = static_cast<unsigned>(function(directory.c_str()));
  if (result != 0) throw FatalError(kMsgPreInstallFailed, path_.c_str(), result);
  dlclose(handle);
}

void HookLibrary::callPostInstall() {
  std::string directory = currentInstallationDirectory().nativePath();
  void* handle = load();
  void* entry = findEntry(handle, "PostInstall");
  if (entry == nullptr) throw FatalError(kMsgNoPostInstall, path_.c_str());
  auto function = reinterpret_cast<int (*)(const char*)>(entry);
  unsigned result = static_cast<unsigned>(function(directory.c_str()));
  if (result != 0) throw FatalError(kMsgPostInstallFailed, path_.c_str(), result);
  dlclose(handle);
}

Command::Command(const wchar_t* program, const wchar_t* arguments) {
  UNINSTALLER_CHECK(program != nullptr && arguments != nullptr);
  program_ = program;
  arguments_ = arguments;
}

std::wstring Command::programPath() const {
  // Resolved at each call, so the result follows the installation directory current at that
  // moment.
  return File(currentInstallationDirectory(), program_).path();
}

// Nothing is special inside single quotes except the quote itself, which closes the text, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::wstring shellQuote(const std::wstring& text) {
  std::wstring quoted = L"'";
  for (wchar_t c : text) {
    if (c == L'\'')
      quoted += L"'\\''";
    else
      quoted.push_back(c);
  }
  quoted.push_back(L'\'');
  return quoted;
}

std::wstring Command::commandLine() const {
  // Only the program path is quoted; the shell splits the expanded arguments into words.
  return shellQuote(programPath()) + L" " + expandRootOfCurrent(arguments_);
}

void CommandRunner::execute() {
  std::wstring line = command_->commandLine();
  // Flushes all open output streams first, so that text buffered here appears ahead of the child's
  // output.
  std::fflush(nullptr);
  int status = std::system(toNarrow(line).c_str());
  // -1 means no child could be started or its status was not obtained. A program the shell cannot
  // find gives exit code 127 instead and is reported as a failed execution below.
  if (status == -1) throw FatalError(kMsgCannotExecute, line.c_str());
  if (WIFSIGNALED(status))
    throw FatalError(kMsgExecutionFailed, line.c_str(), 128u + WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    throw FatalError(kMsgExecutionFailed, line.c_str(), static_cast<unsigned>(WEXITSTATUS(status)));
}

void terminateProcessTree(int, int) {
  UNINSTALLER_FAIL();
}
void waitForProcessGroup(int, int, int) {
  UNINSTALLER_FAIL();
}

}  // namespace uninstaller::util
