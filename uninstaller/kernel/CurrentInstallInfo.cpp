// The process-wide current installation package information. The installer
// sets it; the uninstaller never does, so the file and process utilities that
// read it raise AssertionFailedError there.
#include "uninstaller/kernel/InstallInfo.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/util/Exceptions.h"

namespace uninstaller::kernel {

namespace {
InstallInfo* gCurrentInstallInfo = nullptr;

InstallInfo& requireCurrent() {
  if (gCurrentInstallInfo == nullptr) UNINSTALLER_FAIL();
  return *gCurrentInstallInfo;
}
}  // namespace

InstallInfo* currentInstallInfo() {
  return gCurrentInstallInfo;
}
void setCurrentInstallInfo(InstallInfo* info) {
  gCurrentInstallInfo = info;
}

}  // namespace uninstaller::kernel

namespace uninstaller::util {

DirectoryCreationListener& currentTemporaryDirectoryListener() {
  return kernel::requireCurrentInstallInfo().installLog2().dirListener();
}

const Directory& currentInstallationDirectory() {
  const std::optional<Directory>& directory = kernel::requireCurrentInstallInfo().installDir();
  if (!directory) UNINSTALLER_FAIL();
  return *directory;
}

std::wstring expandRootOfCurrent(const std::wstring& text) {
  return kernel::requireCurrentInstallInfo().expandRoot(text);
}

}  // namespace uninstaller::util

namespace uninstaller::kernel {
InstallInfo& requireCurrentInstallInfo() {
  return requireCurrent();
}
}  // namespace uninstaller::kernel
