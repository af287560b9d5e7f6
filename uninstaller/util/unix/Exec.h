// Contacts with other programs: whether a file is being run, the
// application's hook libraries, and command lines run through the shell.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "uninstaller/util/File.h"

namespace uninstaller::util {

// 1 when both paths can be examined (following links) and name one file.
int isSameFile(const char* left, const char* right);
// Number of processes whose executable is the file; -1 without "/proc".
int countProcessesRunning(const std::wstring& path);
// 1 when this process runs the file.
int isRunByThisProcess(const std::wstring& path);

// The executables of all processes, taken once: process counts by file
// identity (device, inode), and the identity of this process's own file.
class ProcessSnapshot {
 public:
  ProcessSnapshot();
  bool valid() const { return valid_; }
  int count(dev_t device, ino_t inode) const;
  bool isSelf(dev_t device, ino_t inode) const {
    return hasSelf_ && device == selfDevice_ && inode == selfInode_;
  }
  // False when no process runs a file with this inode number, on any device.
  bool mayRun(ino_t inode) const { return inodes_.count(inode) != 0; }

 private:
  std::map<std::pair<dev_t, ino_t>, int> counts_;
  std::set<ino_t> inodes_;
  bool valid_ = false;
  bool hasSelf_ = false;
  dev_t selfDevice_ = 0;
  ino_t selfInode_ = 0;
};

class HookLibrary {
 public:
  explicit HookLibrary(std::wstring path) : path_(std::move(path)) {}
  const std::wstring& path() const { return path_; }
  // Each loads the library, finds the entry (plain or with a leading
  // underscore), calls it and closes the library after success; failures
  // raise FatalError 86, the missing-entry message or the failed-call message.
  void callPreUninstall();
  void callPreInstall();
  void callPostInstall();

 private:
  void* load();
  std::wstring path_;
};

class Command {
 public:
  Command(const wchar_t* program, const wchar_t* arguments);
  const std::wstring& program() const { return program_; }
  const std::wstring& arguments() const { return arguments_; }
  // The program resolved against the current installation directory.
  std::wstring programPath() const;
  // The quoted program path, a blank, and the arguments with "$(Root)" expanded.
  std::wstring commandLine() const;

 private:
  std::wstring program_;
  std::wstring arguments_;
};

// Quotes a path for the shell so that no character in it has a meaning there.
std::wstring shellQuote(const std::wstring& text);

class CommandRunner {
 public:
  explicit CommandRunner(const Command& command) : command_(&command) {}
  // Runs the command line; 84 when it cannot run, 85 when it fails or is
  // killed by a signal (code 128 + signal).
  void execute();
  void executeAgain() { execute(); }

 private:
  const Command* command_;
};

// Process operations that are not available on this platform.
[[noreturn]] void terminateProcessTree(int processId, int exitCode);
[[noreturn]] void waitForProcessGroup(int processId, int timeout, int flags);

}  // namespace uninstaller::util
