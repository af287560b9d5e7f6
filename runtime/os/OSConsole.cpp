#include "runtime/os/OSConsole.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

void OSConsole::errorLine(const char* text, int /*kind*/) noexcept {
  errorLineBytes(text, std::strlen(text));
}

void OSConsole::errorLineBytes(const char* text, std::size_t length) noexcept {
  // Text and line feed leave in one writev so that lines of different threads
  // do not interleave; a partial write (a pipe, a signal) is continued.
  int savedErrno = errno;
  char lineFeed = '\n';
  iovec parts[2] = {{const_cast<char*>(text), length}, {&lineFeed, 1}};
  iovec* next = parts;
  int count = 2;
  while (count > 0) {
    ssize_t written = ::writev(STDERR_FILENO, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto done = static_cast<std::size_t>(written);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  errno = savedErrno;
}

void OSConsole::errorLine_gc_aware(const char* text, int kind) noexcept {
  util::runGCSafe([&] { errorLine(text, kind); });
}

}  // namespace qkrn::os

void OSConsole_doNothing() noexcept {}

void OSConsole_pollForCollection() noexcept {
  qkrn::util::runGCSafe([] {});
}

void OSConsole_errorLineKind1(const char* text) noexcept {
  qkrn::os::OSConsole::errorLine(text, 1);
}

void OSConsole_errorLineKind2(const char* text) noexcept {
  qkrn::os::OSConsole::errorLine(text, 2);
}
