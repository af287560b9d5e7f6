#include "uninstaller/util/InstallCheck.h"

#include <fcntl.h>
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
  try {
    for (const std::wstring& path : list)
      if (matches(path) != 0) selected.push_back(path);
  } catch (...) {
    endPass();
    throw;
  }
  endPass();
  return selected;
}

int UnWritableFilter::matches(const std::wstring& path) {
  File file(path);
  const std::string& native = file.nativePath();
  if (isRootPath(native)) return ::access(native.c_str(), W_OK) != 0 ? 1 : 0;
  ParentDirectoryCache::Item item = parents_.locate(native);
  struct stat status;
  if (item.directory < 0 || ::fstatat(item.directory, item.name, &status, 0) != 0) return 0;
  return ::faccessat(item.directory, item.name, W_OK, 0) != 0 ? 1 : 0;
}

void UnDeletableFilter::beginPass() {
  parentKnown_ = false;
  parentWritable_ = false;
}

int UnDeletableFilter::matches(const std::wstring& path) {
  File file(path);
  const std::string& native = file.nativePath();
  // The root has no parent: it is judged by itself.
  if (isRootPath(native)) return ::access(native.c_str(), W_OK | X_OK) != 0 ? 1 : 0;
  ParentDirectoryCache::Item item = parents_.locate(native);
  if (item.newDirectory) parentKnown_ = false;
  struct stat status;
  if (item.directory < 0 || ::fstatat(item.directory, item.name, &status, AT_SYMLINK_NOFOLLOW) != 0)
    return 0;
  // A link goes by itself: the permissions of its target do not matter.
  if (!S_ISLNK(status.st_mode) && ::faccessat(item.directory, item.name, W_OK, 0) != 0) return 1;
  // Asked once per directory, when its first existing entry gets here.
  if (!parentKnown_) {
    parentWritable_ = ::faccessat(item.directory, ".", W_OK | X_OK, 0) == 0;
    parentKnown_ = true;
  }
  return parentWritable_ ? 0 : 1;
}

void RunningFilter::beginPass() {
  snapshot_ = std::make_unique<ProcessSnapshot>();
}

int RunningFilter::matches(const std::wstring& path) {
  File file(path);
  const std::string& native = file.nativePath();
  // The root is a directory: never a running executable.
  if (isRootPath(native)) return 0;
  ParentDirectoryCache::Item item = parents_.locate(native);
  struct stat status;
  if (item.directory < 0 || ::fstatat(item.directory, item.name, &status, 0) != 0 ||
      !S_ISREG(status.st_mode) || (status.st_mode & 0111) == 0)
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
