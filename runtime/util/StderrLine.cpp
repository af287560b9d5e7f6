#include "runtime/util/StderrLine.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace qkrn::util {

void writeStderrLine(const char* text, std::size_t length) noexcept {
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

}  // namespace qkrn::util
