// Checks of the paths an operation will touch: executables that some process
// runs, files that cannot be deleted or written. Filters select the offending
// paths, notifiers hand them to the user interface and bring back its answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uninstaller/util/File.h"
#include "uninstaller/util/unix/Exec.h"
#include "uninstaller/util/unix/ParentDirectoryCache.h"

namespace uninstaller::kernel {
class Logger;
class FilesPackage;
}  // namespace uninstaller::kernel

namespace uninstaller::uninstaller {
class UI;
}

namespace uninstaller::util {

// A pass examines each path once, relative to its parent directory's
// descriptor; paths that share a directory share one open of it.
class Filter {
 public:
  // Answers 1 for an offending path.
  virtual int matches(const std::wstring& path) = 0;
  // The matching paths, in list order.
  std::vector<std::wstring> select(const std::vector<std::wstring>& list);

 protected:
  ~Filter() = default;
  // Called once before each pass over a list.
  virtual void beginPass() {}
  // Called once after each pass; closes the directory held.
  virtual void endPass() { parents_.release(); }

  ParentDirectoryCache parents_;
};

class UnWritableFilter : public Filter {
 public:
  int matches(const std::wstring& path) override;
};

// Matches a path that exists and is not writable, or whose directory does not
// let this user remove entries.
class UnDeletableFilter : public Filter {
 public:
  int matches(const std::wstring& path) override;

 protected:
  void beginPass() override;

 private:
  // Whether the current parent lets this user remove entries, once known.
  bool parentKnown_ = false;
  bool parentWritable_ = false;
};

// Matches a regular executable file that another process runs. The processes
// are taken once per pass.
class RunningFilter : public Filter {
 public:
  int matches(const std::wstring& path) override;

 protected:
  void beginPass() override;

 private:
  std::unique_ptr<ProcessSnapshot> snapshot_;
};

class UINotifier {
 public:
  UINotifier(uninstaller::UI& ui, const std::wstring& productName)
      : ui_(&ui), productName_(&productName) {}
  virtual ~UINotifier() = default;
  virtual int notify(const std::wstring& text) = 0;
  // Joins the paths, each followed by a newline, and notifies.
  int notifyList(const std::vector<std::wstring>& paths);

 protected:
  uninstaller::UI* ui_;
  const std::wstring* productName_;
};

class UnWritableNotifier : public UINotifier {
 public:
  using UINotifier::UINotifier;
  int notify(const std::wstring& text) override;
};

class UnDeletableNotifier : public UINotifier {
 public:
  using UINotifier::UINotifier;
  int notify(const std::wstring& text) override;
};

class RunningNotifier : public UINotifier {
 public:
  using UINotifier::UINotifier;
  int notify(const std::wstring& text) override;
};

class InstallChecker {
 public:
  InstallChecker(std::vector<std::wstring> files, const std::wstring& productName,
                 uninstaller::UI& ui);
  virtual ~InstallChecker() = default;

  // Each answers 1 when the list is clear, 0 when the user gave up.
  int checkRunning();
  int checkUndeletable();
  int checkUnwritable();
  int check(Filter& filter, UINotifier& notifier);

  const std::vector<std::wstring>& files() const { return files_; }

 private:
  std::vector<std::wstring> files_;
  std::wstring productName_;
  uninstaller::UI* ui_;
};

class LogChecker : public InstallChecker {
 public:
  LogChecker(const kernel::Logger& logger, uninstaller::UI& ui);
};

// The paths of a files package's entries below a directory.
std::vector<std::wstring> packageFileList(const kernel::FilesPackage& package,
                                          const Directory& directory);

class PackageChecker : public InstallChecker {
 public:
  PackageChecker(const kernel::FilesPackage* package, const Directory* directory,
                 const std::wstring& productName, uninstaller::UI& ui);
};

}  // namespace uninstaller::util
