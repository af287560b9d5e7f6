/*
 * Starts child processes with posix_spawn and connects, awaits and signals them. A start copies
 * its arguments, environment and directory out of the Java heap first, so the spawn itself can run
 * while the collector works. For each of the three standard streams the caller's int array asks
 * for a pipe, a join with standard output or an existing descriptor; on success the same array
 * receives the parent's pipe ends. Those ends can then be wrapped in file descriptors, and the
 * returned pid is what waiting and killing take.
 */
#include "runtime/natives/java/lang/ProcessNatives.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/GCSafeHooks.h"

extern char** environ;

namespace qkrn::natives::lang {
namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaArray;

constexpr int32_t kPipe = -1;
constexpr int32_t kJoinOutput = -2;

JavaArray* arrayOf(uint64_t ref) noexcept {
  return reinterpret_cast<JavaArray*>(jobject::JavaObj::fromReference(ref));
}

// The NUL-ended texts of a byte[] (copied out of the heap).
std::vector<std::string> textsOf(uint64_t bytes) {
  // Each NUL closes one text: "ls\0-l\0" gives "ls" and "-l", and two NULs in a row give an empty
  // text. Bytes after the last NUL are dropped, so "ls\0-l" gives only "ls".
  std::vector<std::string> texts;
  if (bytes == 0) return texts;
  JavaArray* array = arrayOf(bytes);
  const char* data = array->firstElement();
  const auto length = static_cast<size_t>(array->length);
  size_t start = 0;
  for (size_t i = 0; i < length; i++) {
    if (data[i] == '\0') {
      texts.emplace_back(data + start, i - start);
      start = i + 1;
    }
  }
  return texts;
}

// The pointers borrow the strings' own storage, so the texts must outlive the result and stay
// unchanged. The closing null is the terminator posix_spawn needs for both argv and the
// environment.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The error is passed in rather than read from errno, because the posix_spawn family returns its
// codes. ENOENT on Linux gives "error=2, No such file or directory".
void throwStartError(thread::ExecEnv* env, int error) noexcept {
  char message[160];
  std::snprintf(message, sizeof message, "error=%d, %s", error, std::strerror(error));
  StandardExceptions::throwCode(env, ExceptionCode::IOException, message);
}

// Skips ends that were never opened and marks closed ones with -1, so a partly filled table is
// fine and a second call closes nothing twice.
void closeAll(int (&fds)[3][2]) noexcept {
  for (auto& pair : fds) {
    for (int& fd : pair) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
}

// posix_spawn's objects, destroyed on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  // True only when both objects were initialised; the destructor touches them in that case alone.
  // If the second initialisation fails, the constructor destroys the first object itself.
  bool ready = false;
  SpawnSetup() noexcept {
    ready = posix_spawn_file_actions_init(&actions) == 0;
    if (ready && posix_spawnattr_init(&attributes) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      ready = false;
    }
  }
  ~SpawnSetup() {
    if (!ready) return;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Returns the child's pid, or -1 with an IOException pending and every pipe closed. The parent's
// ends are written only on success.
int64_t spawnChild(thread::ExecEnv* env, std::vector<std::string>& args,
                   std::vector<std::string>* envTexts, const std::string* dir,
                   int32_t (&requested)[3], int32_t (&parentEnds)[3]) {
  // pipes[i] = {read end, write end}; the child's end of standard input is
  // the read end, of output and error the write end.
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  for (int i = 0; i < 3; i++) {
    if (requested[i] != kPipe) continue;
    // Close-on-exec keeps the original pipe ends out of the new program. A child that inherited
    // the write end of its own standard input would never see end of file there.
    if (pipe2(pipes[i], O_CLOEXEC) != 0) {
      // Saved first, since the closes may overwrite errno.
      const int error = errno;
      closeAll(pipes);
      throwStartError(env, error);
      return -1;
    }
  }
  SpawnSetup setup;
  if (!setup.ready) {
    closeAll(pipes);
    throwStartError(env, ENOMEM);
    return -1;
  }
  // Carries the first failure through the setup: each later step runs only while it is 0, and one
  // exit below cleans up for all of them.
  int error = 0;
  for (int i = 0; i < 3 && error == 0; i++) {
    int source;
    if (requested[i] == kPipe) {
      source = i == 0 ? pipes[i][0] : pipes[i][1];
    } else if (requested[i] == kJoinOutput) {
      // The actions run in the order they are added, so when stream 2 is joined, descriptor 1
      // already is the child's new output.
      source = 1;
    } else {
      source = requested[i];
    }
    // dup2 onto itself keeps close-on-exec; the standard streams have none.
    if (source != i) error = posix_spawn_file_actions_adddup2(&setup.actions, source, i);
  }
  if (error == 0 && dir != nullptr) {
    // Applies in the child only. A relative program path containing a slash is therefore resolved
    // from this directory.
    error = posix_spawn_file_actions_addchdir_np(&setup.actions, dir->c_str());
  }
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the signal mask survive an exec, so both are reset to keep the runtime's
  // own signal setup out of the child. The two attributes take effect only through the flags set
  // below.
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &all);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (error == 0) {
    error =
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  pid_t pid = -1;
  if (error == 0) {
    std::vector<char*> argv = pointersTo(args);
    std::vector<char*> envp;
    if (envTexts != nullptr) envp = pointersTo(*envTexts);
    // No block means the child inherits the parent's environment; a block without texts gives it
    // an empty one.
    char** environment = envTexts != nullptr ? envp.data() : environ;
    // "ls" is searched for on PATH, while "./ls" or "/bin/ls" is used as it stands.
    const bool search = args[0].find('/') == std::string::npos;
    error = util::runGCSafe([&] {
      return search ? posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                                   environment)
                    : posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                                  environment);
    });
  }
  if (error != 0) {
    closeAll(pipes);
    throwStartError(env, error);
    return -1;
  }
  for (int i = 0; i < 3; i++) {
    if (requested[i] != kPipe) {
      parentEnds[i] = -1;
      continue;
    }
    // The parent keeps the other end of each pipe; the child's copy closes here.
    const int childEnd = i == 0 ? 0 : 1;
    close(pipes[i][childEnd]);
    parentEnds[i] = pipes[i][1 - childEnd];
  }
  return pid;
}

}  // namespace

int64_t ProcessNatives::spawn(thread::ExecEnv* env, uint64_t args, uint64_t envBlock, uint64_t dir,
                              uint64_t fds) noexcept {
  if (!io::IOUtils::checkNotNull(env, args) || !io::IOUtils::checkNotNull(env, fds)) return 0;
  // Both copies of three ints, the one out of this array and the one back into it, rely on this
  // length.
  if (arrayOf(fds)->length < 3) {
    StandardExceptions::throwCode(env, ExceptionCode::IndexOutOfBoundsException);
    return 0;
  }
  std::vector<std::string> argTexts = textsOf(args);
  if (argTexts.empty()) {
    StandardExceptions::throwCode(env, ExceptionCode::IndexOutOfBoundsException);
    return 0;
  }
  std::vector<std::string> envTexts = textsOf(envBlock);
  std::vector<std::string> dirTexts = textsOf(dir);
  std::string directory = dirTexts.empty() ? std::string() : dirTexts[0];
  int32_t requested[3];
  std::memcpy(requested, arrayOf(fds)->firstElement(), sizeof requested);
  int32_t parentEnds[3] = {-1, -1, -1};
  // Null and empty inputs yield the same empty list of texts, so the references themselves decide
  // whether an environment or directory was given.
  const int64_t pid = spawnChild(env, argTexts, envBlock != 0 ? &envTexts : nullptr,
                                 dir != 0 ? &directory : nullptr, requested, parentEnds);
  // The exception is already pending, and the caller's array keeps its requested values.
  if (pid < 0) return 0;
  // The array is read again: the collector may have moved it during the spawn.
  std::memcpy(arrayOf(fds)->firstElement(), parentEnds, sizeof parentEnds);
  return pid;
}

// Takes over the handle: when it cannot be wrapped it is closed here, so the caller must not close
// it again.
void ProcessNatives::attach(thread::ExecEnv* env, uint64_t descriptor, int32_t handle) noexcept {
  if (!io::IOUtils::checkNotNull(env, descriptor)) {
    close(handle);
    return;
  }
  filesys::vfs::OSVirtualFile* file = filesys::vfs::OSVirtualFile::create(env, handle);
  if (file == nullptr) {
    close(handle);
    return;
  }
  io::IOUtils::attach(env, descriptor, file);
}

int32_t ProcessNatives::handleOf(thread::ExecEnv* env, uint64_t descriptor) noexcept {
  if (!io::IOUtils::checkNotNull(env, descriptor)) return -1;
  // Stays in scope until the return, so the native handle is read while the use is still held.
  io::FileUse use(env, descriptor);
  if (use.file() == nullptr) return -1;
  return filesys::vfs::OSVirtualFile::nativeHandle(env, use.file());
}

int32_t ProcessNatives::waitForExit(thread::ExecEnv* /*env*/, int64_t pid) noexcept {
  int status = 0;
  const pid_t reaped = util::runGCSafe([&] {
    pid_t r;
    // A signal handler can interrupt the wait before the child ends, so EINTR only starts it
    // again. A successful wait reaps the child, which leaves its status to be collected just once.
    do {
      r = waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (r == -1 && errno == EINTR);
    return r;
  });
  if (reaped == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL, signal 9, reports 128 + 9 = 137, the shell's convention; a normal
  // exit with code 3 reports 3.
  if (WIFSIGNALED(status)) return 0x80 + WTERMSIG(status);
  return status;
}

// The leading :: in the body selects the C library's function, as the plain name would find this
// method. The result is dropped, so a signal that could not be sent goes unreported.
void ProcessNatives::kill(thread::ExecEnv* /*env*/, int64_t pid, uint8_t force) noexcept {
  ::kill(static_cast<pid_t>(pid), force != 0 ? SIGKILL : SIGTERM);
}

}  // namespace qkrn::natives::lang
