#include "uninstaller/util/InstallCheck.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "uninstaller/kernel/FilesPackage.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/uninstaller/unix/UI.h"
#include "uninstaller/util/Exceptions.h"

namespace uninstaller::util {

std::vector<std::wstring> Filter::select(const std::vector<std::wstring>& list) {
  beginPass();
  std::vector<std::wstring> selected;
  for (const std::wstring& path : list)
    if (matches(path) != 0) selected.push_back(path);
  return selected;
}

int UnWritableFilter::matches(const std::wstring& path) {
  File file(path);
  return file.exists() && !file.isWritable() ? 1 : 0;
}

void UnDeletableFilter::beginPass() {
  lastParent_.clear();
  lastParentWritable_ = false;
}

int UnDeletableFilter::matches(const std::wstring& path) {
  File file(path);
  const std::string& native = file.nativePath();
  struct stat status;
  if (::lstat(native.c_str(), &status) != 0) return 0;
  // A link goes by itself: the permissions of its target do not matter.
  if (!S_ISLNK(status.st_mode) && ::access(native.c_str(), W_OK) != 0) return 1;
  std::size_t slash = native.rfind('/');
  std::string parent = slash == 0 ? std::string("/") : native.substr(0, slash);
  if (parent != lastParent_) {
    lastParent_ = parent;
    lastParentWritable_ = ::access(parent.c_str(), W_OK | X_OK) == 0;
  }
  return lastParentWritable_ ? 0 : 1;
}

void RunningFilter::beginPass() {
  snapshot_ = std::make_unique<ProcessSnapshot>();
}

int RunningFilter::matches(const std::wstring& path) {
  File file(path);
  struct stat status;
  if (::stat(file.nativePath().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      (status.st_mode & 0111) == 0)
    return 0;
  if (!snapshot_) beginPass();
  int count = snapshot_->count(status.st_dev, status.st_ino);
  if (count > 1) return 1;
  return count == 1 && !snapshot_->isSelf(status.st_dev, status.st_ino) ? 1 : 0;
}

int UINotifier::notifyList(const std::vector<std::wstring>& paths) {
  std::wstring text;
  for (const std::wstring& path : paths) text.append(path).push_back(L'\n');
  return notify(text);
}

int UnWritableNotifier::notify(const std::wstring& text) {
  return ui_->notifyUnwritable(text, *productName_);
}

int UnDeletableNotifier::notify(const std::wstring& text) {
  return ui_->notifyUndeletable(text, *productName_);
}

int RunningNotifier::notify(const std::wstring& text) {
  return ui_->notifyRunning(text, *productName_);
}

InstallChecker::InstallChecker(std::vector<std::wstring> files, const std::wstring& productName,
                               uninstaller::UI& ui)
    : files_(std::move(files)), productName_(productName), ui_(&ui) {}

int InstallChecker::check(Filter& filter, UINotifier& notifier) {
  for (;;) {
    std::vector<std::wstring> selected = filter.select(files_);
    if (selected.empty()) return 1;
    if (notifier.notifyList(selected) == uninstaller::kNotifyGiveUp) return 0;
  }
}

int InstallChecker::checkRunning() {
  RunningFilter filter;
  RunningNotifier notifier(*ui_, productName_);
  return check(filter, notifier);
}

int InstallChecker::checkUndeletable() {
  UnDeletableFilter filter;
  UnDeletableNotifier notifier(*ui_, productName_);
  return check(filter, notifier);
}

int InstallChecker::checkUnwritable() {
  UnWritableFilter filter;
  UnWritableNotifier notifier(*ui_, productName_);
  return check(filter, notifier);
}

LogChecker::LogChecker(const kernel::Logger& logger, uninstaller::UI& ui)
    : InstallChecker(logger.fileList(), logger.productName(), ui) {}

std::vector<std::wstring> packageFileList(const kernel::FilesPackage& package,
                                          const Directory& directory) {
  std::vector<std::wstring> list;
  for (int i = 0; i < package.count(); ++i)
    list.push_back(File(directory, package.at(i).name()).path());
  return list;
}

static std::vector<std::wstring> checkedPackageList(const kernel::FilesPackage* package,
                                                    const Directory* directory) {
  if (package == nullptr || directory == nullptr) UNINSTALLER_FAIL();
  return packageFileList(*package, *directory);
}

PackageChecker::PackageChecker(const kernel::FilesPackage* package, const Directory* directory,
                               const std::wstring& productName, uninstaller::UI& ui)
    : InstallChecker(checkedPackageList(package, directory), productName, ui) {}

}  // namespace uninstaller::util
