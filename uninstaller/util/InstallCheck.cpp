#include "uninstaller/util/InstallCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "uninstaller/kernel/FilesPackage.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/uninstaller/unix/UI.h"
#include "uninstaller/util/Exceptions.h"

namespace uninstaller::util {

namespace {

// The real user's identity, taken once per examination.
struct RealUser {
  uid_t user = ::getuid();
  gid_t group = ::getgid();
  std::vector<gid_t> groups;
  RealUser() {
    if (user == 0) return;
    int count = ::getgroups(0, nullptr);
    if (count <= 0) return;
    groups.resize(static_cast<std::size_t>(count));
    if (::getgroups(count, groups.data()) != count) groups.clear();
  }
  bool inGroup(gid_t id) const {
    if (id == group) return true;
    for (gid_t member : groups)
      if (member == id) return true;
    return false;
  }
};

// Whether the real user may write an item, from what statx told: root may
// write anything that is neither immutable nor append-only; anyone else as the mode bits say,
// and a refusal by the bits is confirmed by the system (an access list may
// grant more).
bool mayWrite(const RealUser& real, const struct statx& status, int directory, const char* name) {
  // Neither may be unlinked, by root either.
  constexpr std::uint64_t kFixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if ((status.stx_attributes_mask & status.stx_attributes & kFixed) != 0) return false;
  if (real.user == 0) return true;
  unsigned bit = status.stx_uid == real.user    ? S_IWUSR
                 : real.inGroup(status.stx_gid) ? S_IWGRP
                                                : S_IWOTH;
  if ((status.stx_mode & bit) != 0) return true;
  return ::faccessat(directory, name, W_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::vector<ExaminedPath> examinePaths(const std::vector<std::wstring>& list,
                                       const std::string& base, const ProcessSnapshot* running) {
  std::vector<ExaminedPath> result(list.size());
  ParentDirectoryCache parents(base);
  const RealUser real;
  bool parentKnown = false;
  bool parentWritable = false;
  // The items are looked at grouped by directory (each examination stands
  // alone, so the order is free), so that a list that jumps between
  // directories still opens each of them once.
  std::vector<std::string> natives(list.size());
  std::vector<std::size_t> order;
  order.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (climbsWhenResolved(list[i])) continue;
    natives[i] = File(list[i]).nativePath();
    order.push_back(i);
  }
  std::vector<std::string_view> keys(list.size());
  for (std::size_t i : order) keys[i] = parentPart(natives[i]);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t left, std::size_t right) { return keys[left] < keys[right]; });
  for (std::size_t i : order) {
    ExaminedPath& examined = result[i];
    const std::string& native = natives[i];
    // The root has no parent: it is judged by itself.
    if (isRootPath(native)) {
      examined.present = true;
      examined.writable = ::access(native.c_str(), W_OK | X_OK) == 0;
      continue;
    }
    ParentDirectoryCache::Item item = parents.locate(native);
    if (item.newDirectory) parentKnown = false;
    if (item.directory < 0) continue;
    if (!parentKnown) {
      parentWritable = ::faccessat(item.directory, ".", W_OK | X_OK, 0) == 0;
      parentKnown = true;
    }
    // Every item gets its own look, root's too: the permission bits do not
    // stop root, but an immutable or append-only file does, and only the
    // item's attributes tell.
    struct statx status;
    if (::statx(item.directory, item.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO, &status) != 0)
      continue;
    examined.present = true;
    examined.link = S_ISLNK(status.stx_mode);
    examined.regular = S_ISREG(status.stx_mode);
    examined.executable = examined.regular && (status.stx_mode & 0111) != 0;
    examined.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    examined.inode = status.stx_ino;
    // A link goes by itself: the permissions of its target do not matter.
    examined.writable = examined.link || mayWrite(real, status, item.directory, item.name);
    examined.parentWritable = parentWritable;
    if (examined.executable && running != nullptr) {
      examined.runners = running->count(examined.device, examined.inode);
      examined.runBySelf = running->isSelf(examined.device, examined.inode);
    }
  }
  return result;
}

int Filter::matches(const std::wstring& path) {
  std::vector<std::wstring> one{path};
  return select(one).empty() ? 0 : 1;
}

std::vector<std::wstring> Filter::select(const std::vector<std::wstring>& list) {
  std::unique_ptr<ProcessSnapshot> running;
  if (needsProcesses()) running = std::make_unique<ProcessSnapshot>();
  return select(list, examinePaths(list, std::string(), running.get()));
}

std::vector<std::wstring> Filter::select(const std::vector<std::wstring>& list,
                                         const std::vector<ExaminedPath>& examined) {
  UNINSTALLER_CHECK(examined.size() == list.size());
  beginPass();
  std::vector<std::wstring> selected;
  try {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (matches(examined[i]) != 0) selected.push_back(list[i]);
  } catch (...) {
    endPass();
    throw;
  }
  endPass();
  return selected;
}

int UnWritableFilter::matches(const ExaminedPath& examined) {
  return examined.present && !examined.writable ? 1 : 0;
}

int UnDeletableFilter::matches(const ExaminedPath& examined) {
  return examined.present && !(examined.writable && examined.parentWritable) ? 1 : 0;
}

int RunningFilter::matches(const ExaminedPath& examined) {
  if (!examined.present || !examined.executable) return 0;
  if (examined.runners > 1) return 1;
  return examined.runners == 1 && !examined.runBySelf ? 1 : 0;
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
    if (!examinedValid_) {
      // One look at the processes and one at each item serve every check.
      ProcessSnapshot running;
      examined_ = examinePaths(files_, base_, &running);
      examinedValid_ = true;
    }
    std::vector<std::wstring> selected = filter.select(files_, examined_);
    if (selected.empty()) return 1;
    if (notifier.notifyList(selected) == uninstaller::kNotifyGiveUp) return 0;
    // The user may have fixed what was listed: look again.
    examinedValid_ = false;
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
    : InstallChecker(logger.fileList(), logger.productName(), ui) {
  setBaseDirectory(logger.baseDirectory());
}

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
