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

// What one look at a listed path found; every check of a list uses the same
// look, so each path is examined once (one statx, relative to its parent's
// descriptor) however many checks run. A link is looked at itself, never
// followed, as removal treats it.
struct ExaminedPath {
  // False when the path does not exist or cannot be reached without a link
  // or a ".." (nothing there can be removed, so nothing to report).
  bool present = false;
  bool link = false;
  bool regular = false;
  bool executable = false;
  dev_t device = 0;
  ino_t inode = 0;
  // The item itself may be written, and its directory lets this user remove
  // entries (asked once per directory).
  bool writable = true;
  bool parentWritable = true;
  // Processes that run the item (a regular executable file), and whether
  // this process is one of them.
  int runners = 0;
  bool runBySelf = false;
};

// Examines the paths of a list in order, sharing one open per directory.
// `base`: the directory whose descendants are reached from its descriptor;
// `running`: the processes to count per item (none: no item runs).
//
// Each item gets one statx, root's too: the permission bits do not stop root,
// but an immutable or append-only file does, and only the item's attributes
// tell.
std::vector<ExaminedPath> examinePaths(const std::vector<std::wstring>& list,
                                       const std::string& base = std::string(),
                                       const ProcessSnapshot* running = nullptr);

class Filter {
 public:
  // Answers 1 for an offending path.
  int matches(const std::wstring& path);
  virtual int matches(const ExaminedPath& examined) = 0;
  // True for a filter that looks at the running processes.
  virtual bool needsProcesses() const { return false; }
  // The matching paths, in list order.
  std::vector<std::wstring> select(const std::vector<std::wstring>& list);
  std::vector<std::wstring> select(const std::vector<std::wstring>& list,
                                   const std::vector<ExaminedPath>& examined);

 protected:
  ~Filter() = default;
  // Called once before each pass over a list.
  virtual void beginPass() {}
  virtual void endPass() {}
};

class UnWritableFilter : public Filter {
 public:
  using Filter::matches;
  int matches(const ExaminedPath& examined) override;
};

// Matches a path that exists and is not writable, or whose directory does not
// let this user remove entries.
class UnDeletableFilter : public Filter {
 public:
  using Filter::matches;
  int matches(const ExaminedPath& examined) override;
};

// Matches a regular executable file that another process runs; a link is
// never one, whatever it points to, since only the link would go. The
// processes are taken once per pass.
class RunningFilter : public Filter {
 public:
  using Filter::matches;
  int matches(const ExaminedPath& examined) override;
  bool needsProcesses() const override { return true; }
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
  // The directory whose descendants are reached from its descriptor.
  void setBaseDirectory(std::string native) { base_ = std::move(native); }

 private:
  std::vector<std::wstring> files_;
  std::string base_;
  // The list as last examined; examined again after the user asked to retry.
  std::vector<ExaminedPath> examined_;
  bool examinedValid_ = false;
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
