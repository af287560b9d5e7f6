/*
 * Notes which file a component came from, as device and inode, and later tells whether a path
 * still leads to that file. The records form one list keyed by descriptor address and guarded by
 * the registry lock. Only the file's identity is compared, not its contents.
 */
#include "runtime/bincomps/ComponentFiles.h"

#include <sys/stat.h>

#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::bincomps {

namespace {

struct FileRecord {
  const ComponentDescriptor* component;
  dev_t device;
  ino_t inode;
  FileRecord* next;
};

// Guarded by the registry lock.
constinit FileRecord* records = nullptr;

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

FileRecord* find(const ComponentDescriptor* cd) noexcept {
  for (FileRecord* r = records; r != nullptr; r = r->next) {
    if (r->component == cd) return r;
  }
  return nullptr;
}

}  // namespace

void ComponentFiles::remember(const ComponentDescriptor* cd, const char* path) noexcept {
  struct stat attributes;
  // Runs before the lock is taken, so no thread waits on file access.
  if (path == nullptr || ::stat(path, &attributes) != 0) return;
  ComponentRegistryLock guard;
  FileRecord* r = find(cd);
  if (r == nullptr) {
    r = static_cast<FileRecord*>(allocator()->allocate(sizeof(FileRecord)));
    if (r == nullptr) return;  // the check then has nothing to compare
    r->component = cd;
    r->next = records;
    records = r;
  }
  // A second call for the same component overwrites its record, so each has at most one.
  r->device = attributes.st_dev;
  r->inode = attributes.st_ino;
}

void ComponentFiles::forget(const ComponentDescriptor* cd) noexcept {
  ComponentRegistryLock guard;
  // Walking the links themselves lets the head be removed like any other record.
  for (FileRecord** link = &records; *link != nullptr; link = &(*link)->next) {
    if ((*link)->component == cd) {
      FileRecord* gone = *link;
      *link = gone->next;
      allocator()->release(gone);
      return;
    }
  }
}

bool ComponentFiles::unchanged(const ComponentDescriptor* cd, const char* path) noexcept {
  struct stat attributes;
  if (path == nullptr || ::stat(path, &attributes) != 0) return true;
  ComponentRegistryLock guard;
  const FileRecord* r = find(cd);
  // Without a record, or when stat fails above, the answer is "unchanged".
  return r == nullptr || (r->device == attributes.st_dev && r->inode == attributes.st_ino);
}

}  // namespace qkrn::bincomps
