// Whether the machine can run an application: processor family, kernel
// release and C library version.
#pragma once

namespace uninstaller::util {

// 2 for 64-bit x86, 1 for 32-bit x86, 0 otherwise or when unknown.
int machineKind();
int machineKindOf(const char* machine);
// 1 for the names i386, i486, i586 and i686.
int isI386Family(const char* text);
// 1 for kernel 2.6.16 or later.
int kernelIsSupported();
int kernelReleaseIsSupported(const char* release);
// 1 for C library 2.4 or later.
int glibcIsSupported();
int glibcVersionIsSupported(const char* version);
int systemIsSupported();
// Reads the current time; no result.
void touchClock();

}  // namespace uninstaller::util
