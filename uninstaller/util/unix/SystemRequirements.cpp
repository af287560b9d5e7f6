/*
 * Checks the running system by pairing each probe (uname or the C library's version call) with a
 * function that judges the text it yields. A failed probe or unreadable text gives 0.
 * systemIsSupported() combines kernel and C library only; the processor family is asked for
 * separately.
 */
#include "uninstaller/util/unix/SystemRequirements.h"

#include <gnu/libc-version.h>
#include <sys/utsname.h>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace uninstaller::util {

int isI386Family(const char* text) {
  // The tests run left to right and stop at the terminator, so a short string is not read past its
  // end.
  return text != nullptr && text[0] == 'i' && text[1] >= '3' && text[1] <= '6' && text[2] == '8' &&
                 text[3] == '6'
             ? 1
             : 0;
}

int machineKindOf(const char* machine) {
  if (machine == nullptr) return 0;
  if (std::strncmp(machine, "x86_64", 6) == 0) return 2;
  return isI386Family(machine) ? 1 : 0;
}

int machineKind() {
  struct utsname name;
  if (uname(&name) != 0) return 0;
  return machineKindOf(name.machine);
}

int kernelReleaseIsSupported(const char* release) {
  if (release == nullptr) return 0;
  int major = 0, minor = 0, patch = 0;
  // Two numbers suffice and patch then stays 0: "5.15" passes on its major number, while "2.6"
  // fails.
  if (std::sscanf(release, "%d.%d.%d", &major, &minor, &patch) < 2) return 0;
  return major > 2 || (major == 2 && minor == 6 && patch >= 16) ? 1 : 0;
}

int kernelIsSupported() {
  struct utsname name;
  if (uname(&name) != 0) return 0;
  return kernelReleaseIsSupported(name.release);
}

int glibcVersionIsSupported(const char* version) {
  if (version == nullptr) return 0;
  int major = 0, minor = 0;
  if (std::sscanf(version, "%d.%d", &major, &minor) != 2) return 0;
  return major > 2 || (major == 2 && minor >= 4) ? 1 : 0;
}

int glibcIsSupported() {
  return glibcVersionIsSupported(gnu_get_libc_version());
}

int systemIsSupported() {
  return kernelIsSupported() && glibcIsSupported() ? 1 : 0;
}

void touchClock() {
  (void)std::time(nullptr);
}

}  // namespace uninstaller::util
