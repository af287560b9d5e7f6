/*
 * Copies environment variables into a caller's buffer and rebuilds the process command line as
 * quoted text. getCommandLine serves a cached C string; on a miss, readCommandLine streams
 * /proc/self/cmdline through CommandLineQuoter, and a copy of the result is published with a
 * compare-and-exchange. The caller's buffer is emptied first, so it holds no stale text after a
 * failure. A failed read caches nothing, so the next call tries again.
 */
#include "runtime/os/OSEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

using util::BStringBuffer;
using util::runGCSafe;

namespace {

// The command line, built on first request and kept for the process's life.
constinit std::atomic<char*> commandLineCache{nullptr};

// Reads /proc/self/cmdline into the quoted form; false on an open or read
// error.
bool readCommandLine(BStringBuffer* text) {
  int fd;
  do {
    fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  CommandLineQuoter quoter(text);
  char chunk[1024];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    quoter.feed(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  quoter.finish();
  return true;
}

}  // namespace

// inArgument_ carries an open argument over to the next chunk. Fed "a", NUL, "b" and then "c",
// NUL, the output is "a" "bc". An empty buffer marks the first argument, which gets no space
// before it, so the output must start out empty.
void CommandLineQuoter::feed(const char* bytes, std::size_t count) noexcept {
  std::size_t i = 0;
  while (i < count) {
    if (!inArgument_) {
      if (!out_->isEmpty()) out_->append(' ');
      out_->append('"');
      inArgument_ = true;
    }
    const void* end = std::memchr(bytes + i, '\0', count - i);
    std::size_t stop =
        end == nullptr ? count : static_cast<std::size_t>(static_cast<const char*>(end) - bytes);
    out_->append(bytes + i, stop - i);
    // No NUL was found in the rest of the chunk: the argument stays open for the next feed or for
    // finish.
    if (stop == count) break;
    out_->append('"');
    inArgument_ = false;
    i = stop + 1;
  }
}

void CommandLineQuoter::finish() noexcept {
  if (inArgument_) {
    out_->append('"');
    inArgument_ = false;
  }
  std::int32_t length = out_->getLen();
  // One empty argument at the end shows as a space and two quotes and is cut off. A command line
  // that is just one empty argument is two bytes long and stays.
  if (length >= 3 && std::memcmp(out_->chars() + length - 3, " \"\"", 3) == 0) {
    out_->setLength(length - 3);
  }
}

bool OSEnvironment::getenv(const char* name, BStringBuffer* value) noexcept {
  value->setLength(0);
  const char* text = ::getenv(name);
  if (text == nullptr) return false;
  value->append(text);
  return true;
}

bool OSEnvironment::getenv_gc_aware(const char* name, BStringBuffer* value) noexcept {
  return runGCSafe([&] { return getenv(name, value); });
}

bool OSEnvironment::getClasspath(BStringBuffer* value) noexcept {
  return getenv("CLASSPATH", value);
}

bool OSEnvironment::getClasspath_gc_aware(BStringBuffer* value) noexcept {
  return getenv_gc_aware("CLASSPATH", value);
}

bool OSEnvironment::getCommandLine(BStringBuffer* text) noexcept {
  text->setLength(0);
  // The acquire pairs with the exchange below, so a thread that sees the pointer also sees the
  // characters behind it.
  char* cached = commandLineCache.load(std::memory_order_acquire);
  if (cached == nullptr) {
    BStringBuffer built;
    if (!readCommandLine(&built)) {
      built.free();
      return false;
    }
    char* copy = built.strDup();
    built.free();
    if (copy == nullptr) return false;
    // Two threads may build it at once; one copy is kept.
    if (commandLineCache.compare_exchange_strong(cached, copy, std::memory_order_acq_rel)) {
      cached = copy;
    } else {
      // The failed exchange has put the winner's pointer into cached, so this thread frees its own
      // copy and appends the winner's.
      memory::rtalloc::RuntimeAllocator::checkedMallocTable()->free(copy);
    }
  }
  text->append(cached);
  return true;
}

}  // namespace qkrn::os
