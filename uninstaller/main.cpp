// Entry of the uninstall program. Exit status: 0 after a normal run (or when
// the user declines), 1 when removal ran but items remain, 255 when a failure
// stops the run before removal.
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

#include "uninstaller/uninstaller/unix/UninstallerApp.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/QString.h"

namespace {
// Descriptors 0 to 2 that are closed get /dev/null, so that no file the
// program opens takes their place.
void fillStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  fillStandardDescriptors();
  try {
    uninstaller::uninstaller::UninstallerApp app(argc, argv);
    int status = app.run();
    std::fflush(stdout);
    return status == uninstaller::uninstaller::kExitFailure ? 255 : status;
  } catch (const uninstaller::util::Exception& exception) {
    try {
      std::printf("%s\n", uninstaller::util::toNativePath(exception.message()).c_str());
    } catch (...) {
    }
  } catch (...) {
  }
  std::fflush(stdout);
  return 255;
}
