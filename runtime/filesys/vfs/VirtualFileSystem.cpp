// The facade over the real and the virtual file system, both providers and
// the flush of virtual files to disk.
#include "runtime/filesys/vfs/VirtualFileSystem.h"

#include <cstring>

#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/EmbeddedFileSystem.h"
#include "runtime/filesys/RemoteFS.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSDirectoryStream.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::filesys::vfs {

using excepts::FormattedExceptions;
using excepts::StandardExceptions;
using memory::gc::sections::runGCSafe;
using os::OSFile;
using util::BStringBuffer;

namespace {

// Answers file queries and opens by asking two providers in order, the host file system and then a
// tree of virtual nodes, and taking the first useful answer. Before an open for writing, the tree
// provider may copy the virtual file to the host path, so the host provider, asked first, can then
// open the copy. Failures travel as the thread's pending exception, whose class name decides
// whether the search goes on. The tree must exist before any lookup in it, and the facade is
// handed out only after init has filled its providers.
constinit OSFileProvider osProvider;
// Constant-initialized, so it is usable before dynamic initializers run. Its tree starts null and
// is made by MountTable::instance.
constinit MountTable mountTable;
constinit VirtualFileSystem facade;
constinit bool facadeReady = false;

constexpr char kFileNotFound[] = "java.io.FileNotFoundException";
constexpr char kIOException[] = "java.io.IOException";

bool pendingIs(thread::ExecEnv* ee, const char* className) noexcept {
  // The class name is compared only while an exception is pending, and a null name counts as no
  // match.
  return StandardExceptions::pending(ee) != 0 && StandardExceptions::lastClassName != nullptr &&
         std::strcmp(StandardExceptions::lastClassName, className) == 0;
}

// The message of the pending exception, copied (raising a new exception
// overwrites it).
void copyPendingMessage(char (&out)[512]) noexcept {
  const char* message = StandardExceptions::lastMessage;
  out[0] = '\0';
  if (message != nullptr) {
    std::strncpy(out, message, sizeof out - 1);
    // strncpy writes no terminator when the message has 511 or more characters, so the last byte
    // is set by hand and longer text is cut.
    out[sizeof out - 1] = '\0';
  }
}

}  // namespace

// ---- OSFileProvider ----

OSFileProvider* OSFileProvider::instance() noexcept {
  return &osProvider;
}

uint32_t OSFileProvider::getAttributes(thread::ExecEnv*, const char* path) noexcept {
  return OSFile::getAttributes_gc_aware(path);
}

int64_t OSFileProvider::getLastModified(thread::ExecEnv*, const char* path) noexcept {
  return runGCSafe([&] { return OSFile::getLastModified(path); });
}

int64_t OSFileProvider::getLength(thread::ExecEnv*, const char* path) noexcept {
  return OSFile::getLength_gc_aware(path);
}

VirtualFile* OSFileProvider::open(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept {
  os::OSErrorInfo error;
  const int32_t fd = OSFile::open_gc_aware(path, mode, &error);
  if (fd < 0) {
    BStringBuffer text;
    os::OSFailure::describeErrno(&error, &text);
    // The text goes in as an argument, not as the format, so a percent sign in it stays literal.
    // The buffer is freed only after the raise has used it.
    FormattedExceptions::raise(ee, kFileNotFound, "%s", text.chars());
    text.free();
    return nullptr;
  }
  VirtualFile* file = OSVirtualFile::create(ee, fd);
  // Without a wrapper nobody else owns the descriptor, so it is closed here. The OutOfMemoryError
  // stays pending for the caller.
  if (file == nullptr) OSFile::close_gc_aware(fd, nullptr);
  return file;
}

bool OSFileProvider::list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept {
  os::OSDirectoryStream stream;
  if (os::OSDirectoryStream::open_gc_aware(&stream, path, nullptr) == nullptr) return false;
  while (os::OSDirectoryStream::next_gc_aware(&stream)) {
    if (!out.add(ee, os::OSDirectoryStream::entryName(&stream))) {
      os::OSDirectoryStream::close(&stream);
      return false;
    }
  }
  // The loop ends both at the last entry and on a read error. The error is therefore taken before
  // the stream is closed, and a partial listing is reported as failure.
  const bool failed = os::OSDirectoryStream::takeError(&stream);
  os::OSDirectoryStream::close(&stream);
  return !failed;
}

// ---- MountTable ----

MountTable* MountTable::instance(thread::ExecEnv* ee) noexcept {
  // The lock keeps two first callers from making two trees. If creation fails, tree_ stays null
  // and the next call tries again.
  os::CriticalSectionGuard guard(mountTable.lock_);
  if (mountTable.tree_ == nullptr) {
    mountTable.tree_ = VirtualTree::create(ee, VfsSettings::doNotCachePaths);
    if (mountTable.tree_ == nullptr) return nullptr;
  }
  return &mountTable;
}

VirtualNode* MountTable::lookupNode(thread::ExecEnv* ee, const char* path,
                                    bool canonicalize) noexcept {
  return tree_->lookup(ee, path, canonicalize, false);
}

uint32_t MountTable::getAttributes(thread::ExecEnv* ee, const char* path) noexcept {
  // tree_ is used unchecked here and in the other lookups, so callers must have got this object
  // from a successful instance().
  VirtualNode* node = tree_->find(ee, path);
  return node == nullptr ? 0 : node->getAttributes();
}

int64_t MountTable::getLastModified(thread::ExecEnv* ee, const char* path) noexcept {
  VirtualNode* node = tree_->find(ee, path);
  return node == nullptr ? 0 : node->getLastModified();
}

int64_t MountTable::getLength(thread::ExecEnv* ee, const char* path) noexcept {
  VirtualNode* node = tree_->find(ee, path);
  // Unknown is -1 rather than 0, because an empty file has length 0.
  return node == nullptr ? -1 : node->getLength();
}

bool MountTable::list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept {
  VirtualNode* node = tree_->find(ee, path);
  return node != nullptr && node->list(ee, out);
}

VirtualFile* MountTable::open(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept {
  VirtualNode* node = tree_->find(ee, path);
  if (node == nullptr) {
    VFSHelpers::throwCannotOpen(ee, path, "File doesn't exist.");
    return nullptr;
  }
  VirtualFile* file = node->open(ee, mode);
  // A node's FileNotFoundException is raised again with the path in front of its reason. Other
  // exceptions pass through unchanged.
  if (file == nullptr && pendingIs(ee, kFileNotFound)) {
    char reason[512];
    copyPendingMessage(reason);
    StandardExceptions::clearPending(ee);
    VFSHelpers::throwCannotOpen(ee, path, reason);
  }
  return file;
}

bool MountTable::prepareOpen(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept {
  // Only opens for writing can need a disk copy: OPEN_READ alone gives 0x001 & 0x002 = 0 and
  // returns at once.
  if (VfsSettings::flushFilesDisabled || (mode & OPEN_WRITE) == 0) return true;
  return flushToDisk(ee, path, mode);
}

VirtualNode* MountTable::mountDir(thread::ExecEnv* ee, const char* path) noexcept {
  if (std::strcmp(path, "$jre") == 0) {
    // With java.home unset this answers null and raises nothing itself.
    if (VfsSettings::javaHome == nullptr) return nullptr;
    path = VfsSettings::javaHome;
  }
  return tree_->findOrCreate(ee, path);
}

bool MountTable::isJreMarker(const char16_t* text) noexcept {
  static constexpr char16_t kMarker[] = u"$jre";
  for (int i = 0;; ++i) {
    // A shorter text stops at its own terminator: "$jr" differs at index 3, so nothing past its
    // end is read. "$jre/lib" differs at index 4, where the marker ends.
    if (text[i] != kMarker[i]) return false;
    if (text[i] == 0) return true;
  }
}

NodeFile* MountTable::findFlushableFile(thread::ExecEnv* ee, const char* path) noexcept {
  VirtualNode* node = lookupNode(ee, path, true);
  if (node == nullptr || (node->getAttributes() & ATTR_EXISTS) == 0 || !node->hasFile()) {
    return nullptr;
  }
  NodeFile* file = node->file();
  return !file->isDirectory() && file->isFlushable() ? file : nullptr;
}

bool MountTable::flushToDisk(thread::ExecEnv* ee, const char* path, uint32_t mode) noexcept {
  // Held across the existence check and the copy, so two openers cannot both flush the same path.
  os::CriticalSectionGuard guard(lock_);
  // A real file already wins over the virtual one, and copying would overwrite its contents.
  if ((OSFile::getAttributes_gc_aware(path) & ATTR_EXISTS) != 0) return true;
  const bool verbose = VfsSettings::flushFilesVerbose;
  NodeFile* file = findFlushableFile(ee, path);
  if (file != nullptr) {
    if ((mode & OPEN_CREATE_TRUNCATE) != 0) {
      // The old contents would be discarded anyway.
      VFSHelpers::createParentDirectoriesOf(path);
      return true;
    }
    if (file->flushToDisk(ee, path)) {
      if (verbose) {
        os::OSConsole::fprintf(2,
                               "[VFS FLUSH] The virtual file \"%s\" is flushed to disk "
                               "successfully\n",
                               path);
      }
      return true;
    }
  } else if ((mode & (OPEN_CREATE_TRUNCATE | OPEN_CREATE)) != 0) {
    if (VFSHelpers::createParentDirectories(ee, path) && verbose) {
      os::OSConsole::fprintf(2,
                             "[VFS FLUSH] The parent directory for the virtual file \"%s\" "
                             "is created successfully\n",
                             path);
    }
    // Directories that could not be made do not stop the open; only a pending exception does.
    return StandardExceptions::pending(ee) == 0;
  } else {
    return true;
  }
  // Anything but an IOException, such as an OutOfMemoryError, stays pending and stops the open.
  if (!pendingIs(ee, kIOException)) return false;
  // A failed flush is never reported to the opener: the open then fails or
  // succeeds on its own.
  if (verbose) {
    os::OSConsole::fprintf(
        2,
        "[VFS FLUSH] Flushing of the virtual file \"%s\" to disk has "
        "FAILED\njava.io.IOException: %s\n",
        path, StandardExceptions::lastMessage != nullptr ? StandardExceptions::lastMessage : "");
  }
  StandardExceptions::clearPending(ee);
  return true;
}

// ---- VirtualFileSystem ----

VirtualFileSystem* VirtualFileSystem::instance() noexcept {
  return facadeReady ? &facade : nullptr;
}

bool VirtualFileSystem::init(thread::ExecEnv* ee) noexcept {
  if (!EmbeddedFileSystem::mountAll(ee)) return false;
  MountTable* mounts = MountTable::instance(ee);
  if (mounts == nullptr) return false;
  // The remote bundle file system would mount itself at the java.home node
  // here when the application is configured for one.
  if (RemoteFS::isConfigured()) return false;
  facade.providers[0] = OSFileProvider::instance();
  facade.providers[1] = mounts;
  // Set last, so instance() answers null until both provider slots are filled.
  facadeReady = true;
  return true;
}

uint32_t VirtualFileSystem::getAttributes(thread::ExecEnv* ee, const char* path) noexcept {
  for (FileSystemProvider* p : providers) {
    if (const uint32_t a = p->getAttributes(ee, path); a != 0) return a;
  }
  return 0;
}

int64_t VirtualFileSystem::getLastModified(thread::ExecEnv* ee, const char* path) noexcept {
  for (FileSystemProvider* p : providers) {
    if (const int64_t t = p->getLastModified(ee, path); t != 0) return t;
  }
  return 0;
}

int64_t VirtualFileSystem::getLength(thread::ExecEnv* ee, const char* path) noexcept {
  for (FileSystemProvider* p : providers) {
    // A length of 0 is a real answer and ends the search.
    if (const int64_t n = p->getLength(ee, path); n != -1) return n;
  }
  return -1;
}

bool VirtualFileSystem::list(thread::ExecEnv* ee, const char* path, NameList& out) noexcept {
  bool result = false;
  for (FileSystemProvider* p : providers) {
    // Providers that do not know the path as a directory are skipped. Both add to the same list,
    // and one failing listing fails the whole call, possibly with names already added.
    if ((p->getAttributes(ee, path) & ATTR_DIRECTORY) == 0) continue;
    if (!p->list(ee, path, out)) return false;
    result = true;
  }
  return result;
}

VirtualFile* VirtualFileSystem::open(thread::ExecEnv* ee, const char* path,
                                     uint32_t mode) noexcept {
  // Every provider prepares before any opens, because the tree's flush creates the file that the
  // host provider then opens.
  for (FileSystemProvider* p : providers) {
    if (!p->prepareOpen(ee, path, mode)) return nullptr;
  }
  bool haveFirst = false;
  char firstMessage[512];
  for (FileSystemProvider* p : providers) {
    if (VirtualFile* file = p->open(ee, path, mode)) {
      StandardExceptions::clearPending(ee);
      return file;
    }
    // Only "not found" moves on to the next provider. Any other failure ends the search with its
    // exception left pending.
    if (!pendingIs(ee, kFileNotFound)) return nullptr;
    if (!haveFirst) {
      // Only the first message is kept, since clearing and the next provider's raise would lose
      // it.
      copyPendingMessage(firstMessage);
      haveFirst = true;
    }
    StandardExceptions::clearPending(ee);
  }
  FormattedExceptions::raise(ee, kFileNotFound, "%s", firstMessage);
  return nullptr;
}

}  // namespace qkrn::filesys::vfs
