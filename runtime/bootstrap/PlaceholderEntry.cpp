/*
 * Writes a name with raw write calls and ends the process through _exit, which flushes no stdio
 * buffers and runs no atexit handlers.
 */
#include "runtime/bootstrap/PlaceholderEntry.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace qkrn::bootstrap {

namespace {

void writeAll(int fd, const char* data, size_t length) noexcept {
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      // Other errors drop the rest, so the caller still reaches its exit.
      return;
    }
    // After a short write, say 3 of the 9 bytes of "CheckJava", the loop resumes with 6 left.
    data += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace

void placeholderEntry(const char* name) noexcept {
  writeAll(STDOUT_FILENO, name, std::strlen(name));
  writeAll(STDOUT_FILENO, "\r\n", 2);
  ::_exit(kPlaceholderExitStatus);
}

}  // namespace qkrn::bootstrap
