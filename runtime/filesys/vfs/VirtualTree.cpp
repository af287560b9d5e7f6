// Nodes of the virtual tree, the path lookup with its cache, and the canonical
// form of paths that run into the tree.
#include "runtime/filesys/vfs/VirtualTree.h"

#include <cstring>

#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/Path.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::filesys::vfs {

using excepts::StandardExceptions;
using memory::rtalloc::RuntimeAllocator;
using os::OSCanonicalizer;
using util::BStringBuffer;

namespace {
// Ceiling of an entry's hit count. get() stops counting here so the signed counter cannot
// overflow, and evict() starts its search for the minimum from it.
constexpr int32_t kMaxHits = 2147483647;
// Child lists then double when full: 16, 32, 64 and so on.
constexpr int32_t kFirstChildCapacity = 16;
}  // namespace

// ---- VirtualNode ----

VirtualNode* VirtualNode::createRoot(thread::ExecEnv* ee) noexcept {
  return VFSHelpers::allocate<VirtualNode>(ee, Path::hash("<root>"), "<root>");
}

// The node keeps its own copy because the caller's text may be short-lived: lookup() passes a
// component handed out by its path walker.
VirtualNode* VirtualNode::create(thread::ExecEnv* ee, const char* name) noexcept {
  char* copy = Path::copy(name);
  if (copy == nullptr) {
    StandardExceptions::throwOutOfMemoryError(ee);
    return nullptr;
  }
  VirtualNode* node = VFSHelpers::allocate<VirtualNode>(ee, Path::hash(copy), copy);
  // No node took over the copy, so it has to be freed here.
  if (node == nullptr) Path::freeCopy(copy);
  return node;
}

// The list grows only when count and capacity meet, so the 17th child raises the capacity from 16
// to 32. Pointer and capacity are updated together, and only once the allocation has succeeded. A
// failed call therefore leaves the count and the child's parent untouched.
bool VirtualNode::addChild(thread::ExecEnv* ee, VirtualNode* child) noexcept {
  if (childCount_ == childCapacity_) {
    const int32_t capacity = childCapacity_ == 0 ? kFirstChildCapacity : childCapacity_ * 2;
    const auto words = static_cast<uint64_t>(capacity);
    void* grown = children_ == nullptr
                      ? RuntimeAllocator::checkedInstance.allocateWords(words)
                      : RuntimeAllocator::checkedInstance.reallocateWords(children_, words);
    if (grown == nullptr) {
      StandardExceptions::throwOutOfMemoryError(ee);
      return false;
    }
    children_ = static_cast<VirtualNode**>(grown);
    childCapacity_ = capacity;
  }
  children_[childCount_++] = child;
  child->parent_ = this;
  return true;
}

// A linear scan that compares the stored hashes first, so strcmp runs only on likely matches. It
// still has to decide, since different names can share a hash.
VirtualNode* VirtualNode::findChild(const char* name) const noexcept {
  const int32_t hash = Path::hash(name);
  for (int32_t i = 0; i < childCount_; ++i) {
    VirtualNode* c = children_[i];
    if (c->nameHash_ == hash && std::strcmp(c->name_, name) == 0) return c;
  }
  return nullptr;
}

uint32_t VirtualNode::getAttributes() const noexcept {
  return file_ != nullptr ? file_->getAttributes() : ATTR_EXISTS | ATTR_DIRECTORY | ATTR_READABLE;
}

// A node without a file exists only to hold children and counts as a directory. With a file, the
// file's own attributes decide, even if the node has children.
bool VirtualNode::isDirectory() const noexcept {
  return file_ == nullptr || file_->isDirectory();
}

int64_t VirtualNode::getLastModified() const noexcept {
  return file_ != nullptr ? file_->getLastModified() : 0;
}

int64_t VirtualNode::getLength() const noexcept {
  return file_ != nullptr ? file_->getLength() : 0;
}

// A node without a file is unlisted. Directories that lookup() makes on the way to a deeper path
// thus stay out of listings until setFile() gives them a file.
bool VirtualNode::isListed() const noexcept {
  return file_ != nullptr && file_->isListed();
}

VirtualFile* VirtualNode::open(thread::ExecEnv* ee, uint32_t mode) noexcept {
  if (file_ == nullptr) {
    excepts::FormattedExceptions::raise(ee, "java.io.FileNotFoundException", "%s",
                                        "File is a directory.");
    return nullptr;
  }
  return file_->open(ee, mode);
}

// False has two meanings: the node is no directory, or add() failed with its exception pending. In
// the second case the names added so far remain in the list.
bool VirtualNode::list(thread::ExecEnv* ee, NameList& out) const noexcept {
  if (!isDirectory()) return false;
  for (int32_t i = 0; i < childCount_; ++i) {
    const VirtualNode* c = children_[i];
    if (!c->isListed() || out.contains(c->name_)) continue;
    if (!out.add(ee, c->name_)) return false;
  }
  return true;
}

void VirtualNode::describe(BStringBuffer& buffer) const noexcept {
  if (file_ == nullptr) {
    buffer.setLength(0);
    buffer.append("???");
  } else {
    file_->describe(buffer);
  }
}

// Recurses to the parent before appending, so the clearing at each level only ever hits an empty
// result. The climb ends at the first parent without a file, even if a higher ancestor has one.
// For nested nodes a, b and c with files on a and b, c yields "a:b:c"; without a file on b it
// yields just "c".
void VirtualNode::qualifiedName(BStringBuffer& buffer) const noexcept {
  buffer.setLength(0);
  if (parent_ != nullptr && parent_->file_ != nullptr) {
    parent_->qualifiedName(buffer);
    buffer.append(':');
  }
  buffer.append(name_);
}

// ---- PathLookupCache ----

int32_t PathLookupCache::bucketOf(const char* path) noexcept {
  // The mask clears the sign bit, as a negative hash would give a negative index. A hash of -1
  // becomes 2147483647 and lands in bucket 53.
  return (Path::hash(path) & 0x7FFFFFFF) % kBuckets;
}

// A null result means the path is unknown, while an entry whose node is null is a remembered miss.
// Callers must tell the two apart.
PathCacheEntry* PathLookupCache::get(const char* path) noexcept {
  os::CriticalSectionGuard guard(lock_);
  for (PathCacheEntry* e = buckets_[bucketOf(path)]; e != nullptr; e = e->next) {
    if (std::strcmp(e->key, path) == 0) {
      if (e->hits != kMaxHits) ++e->hits;
      return e;
    }
  }
  return nullptr;
}

// The caller must hold lock_. Walking by the address of the link, not by entry, lets the head of a
// chain be removed like any other entry. After a removal the link stays where it is, because it
// already leads to the successor.
void PathLookupCache::removeIf(bool (*test)(const PathCacheEntry*, int32_t),
                               int32_t value) noexcept {
  for (PathCacheEntry*& head : buckets_) {
    PathCacheEntry** link = &head;
    while (*link != nullptr) {
      PathCacheEntry* e = *link;
      if (test(e, value)) {
        *link = e->next;
        Path::freeCopy(e->key);
        RuntimeAllocator::checkedInstance.release(e);
        --count_;
      } else {
        link = &e->next;
      }
    }
  }
}

// Runs under the lock that put() holds. It removes every entry with the lowest count, not just
// one: hits of 0, 0 and 3 leave only the last, and if all counts are equal the cache is emptied.
void PathLookupCache::evict() noexcept {
  int32_t lowest = kMaxHits;
  for (PathCacheEntry* head : buckets_) {
    for (PathCacheEntry* e = head; e != nullptr; e = e->next) {
      if (e->hits < lowest) lowest = e->hits;
    }
  }
  removeIf([](const PathCacheEntry* e, int32_t hits) { return e->hits == hits; }, lowest);
}

void PathLookupCache::dropMisses() noexcept {
  os::CriticalSectionGuard guard(lock_);
  removeIf([](const PathCacheEntry* e, int32_t) { return e->node == nullptr; }, 0);
}

void PathLookupCache::clear() noexcept {
  os::CriticalSectionGuard guard(lock_);
  removeIf([](const PathCacheEntry*, int32_t) { return true; }, 0);
}

bool PathLookupCache::put(const char* path, VirtualNode* node) noexcept {
  os::CriticalSectionGuard guard(lock_);
  // Must come before the search below, since eviction may free the very entry that link would
  // point into. It also happens when the path turns out to be cached already.
  if (count_ >= capacity_) evict();
  PathCacheEntry** link = &buckets_[bucketOf(path)];
  for (; *link != nullptr; link = &(*link)->next) {
    if (std::strcmp((*link)->key, path) == 0) {
      (*link)->node = node;
      // An existing entry keeps its key and hit count; only the node changes, which also turns a
      // miss into a hit.
      return true;
    }
  }
  char* key = Path::copy(path);
  auto* e = static_cast<PathCacheEntry*>(
      RuntimeAllocator::checkedInstance.allocate(sizeof(PathCacheEntry)));
  // Nothing is linked yet, so whichever allocation succeeded can simply be given back.
  if (key == nullptr || e == nullptr) {
    Path::freeCopy(key);
    if (e != nullptr) RuntimeAllocator::checkedInstance.release(e);
    return false;
  }
  *e = PathCacheEntry{0, key, node, nullptr};
  *link = e;
  ++count_;
  return true;
}

// ---- VirtualTree ----

VirtualTree* VirtualTree::create(thread::ExecEnv* ee, bool doNotCache) noexcept {
  VirtualNode* root = VirtualNode::createRoot(ee);
  if (root == nullptr) return nullptr;
  // Stays null for an uncached tree; lookup() and release() test for that.
  PathLookupCache* cache = nullptr;
  if (!doNotCache) {
    cache = VFSHelpers::allocate<PathLookupCache>(ee);
    if (cache == nullptr) return nullptr;
  }
  return VFSHelpers::allocate<VirtualTree>(ee, root, cache);
}

namespace {

void releaseNode(VirtualNode* node) noexcept {
  // Children go first, because releaseStorage() frees the list that leads to them and resets its
  // count.
  for (int32_t i = 0; i < node->childCount(); ++i) releaseNode(node->child(i));
  node->releaseStorage();
  RuntimeAllocator::checkedInstance.release(node);
}

}  // namespace

void VirtualTree::release(VirtualTree* tree) noexcept {
  if (tree == nullptr) return;
  releaseNode(tree->root_);
  if (tree->cache_ != nullptr) {
    // Frees entries and keys without following their node pointers, which are already stale at
    // this point.
    tree->cache_->clear();
    RuntimeAllocator::checkedInstance.release(tree->cache_);
  }
  RuntimeAllocator::checkedInstance.release(tree);
}

void VirtualNode::releaseStorage() noexcept {
  if (children_ != nullptr) RuntimeAllocator::checkedInstance.release(children_);
  children_ = nullptr;
  childCount_ = childCapacity_ = 0;
  // The root's name is a constant.
  if (parent_ != nullptr) Path::freeCopy(const_cast<char*>(name_));
}

VirtualNode* VirtualTree::lookup(thread::ExecEnv* ee, const char* path, bool canonicalize,
                                 bool create) noexcept {
  if (cache_ != nullptr) {
    // The key is the path text as given, so each spelling has its own entry. A remembered miss
    // ends the search only if nothing may be created; otherwise the walk goes on to make the
    // nodes.
    if (PathCacheEntry* e = cache_->get(path)) {
      if (e->node != nullptr) return e->node;
      if (!create) return nullptr;
    }
  }
  if (Path::isEmpty(path)) return nullptr;
  PathWalker walker;
  PathWalker::init(&walker, path, canonicalize);
  VirtualNode* node = root_;
  bool added = false;
  while (node != nullptr && PathWalker::hasNext(&walker)) {
    const char* component = PathWalker::next(&walker);
    if (component == nullptr) {
      // The OS canonicalizer failed: not found.
      node = nullptr;
      break;
    }
    // An empty component stays at the current node.
    if (*component == '\0') continue;
    VirtualNode* child = node->findChild(component);
    if (child == nullptr && create) {
      child = VirtualNode::create(ee, component);
      if (child == nullptr || !node->addChild(ee, child)) {
        PathWalker::close(&walker);
        return nullptr;
      }
      added = true;
    } else if (child == nullptr) {
      // The miss is stored under the whole path, whichever component was lacking.
      if (cache_ != nullptr) cache_->put(path, nullptr);
      PathWalker::close(&walker);
      return nullptr;
    }
    node = child;
  }
  PathWalker::close(&walker);
  if (cache_ != nullptr) {
    // A new node may be the answer to an earlier miss of any spelling.
    if (added) cache_->dropMisses();
    // The node is null here only after a canonicalizer failure, which is not remembered as a miss.
    if (node != nullptr) cache_->put(path, node);
  }
  return node;
}

// ---- VirtualPaths ----

bool VirtualPaths::canonicalize(thread::ExecEnv* ee, const char* path,
                                BStringBuffer& out) noexcept {
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  os::OSErrorInfo error;
  bool ok = OSCanonicalizer::canonicalize(&c, path, &error);
  // Stepping ends either with the whole path canonicalized or stopped at a point from which the
  // tree has to supply the rest.
  while (ok && !OSCanonicalizer::atEnd(&c) && !OSCanonicalizer::isStopped(&c)) {
    ok = OSCanonicalizer::step(&c, &error);
  }
  if (!ok) {
    OSCanonicalizer::free(&c);
    VFSHelpers::throwFromOSError(ee, error);
    return false;
  }
  out.setLength(0);
  if (!OSCanonicalizer::isStopped(&c)) {
    out.append(c.path.chars(), static_cast<size_t>(c.path.getLen()));
    OSCanonicalizer::free(&c);
    return true;
  }
  out.append(OSCanonicalizer::prefix(&c));
  // The remainder is obtained from c, so c is freed only after its last use.
  char* rest = const_cast<char*>(OSCanonicalizer::remainder(&c));
  MountTable* mounts = MountTable::instance(ee);
  VirtualNode* node =
      mounts == nullptr ? nullptr : mounts->lookupNode(ee, out.chars(), /*canonicalize=*/false);
  // Without a node for the prefix, the remainder is kept as it was spelled.
  if (node == nullptr) {
    out.append('/');
    out.append(rest);
    OSCanonicalizer::free(&c);
    return true;
  }
  PathComponents pc;
  PathComponents::init(&pc, rest, true);
  while (PathComponents::hasNext(&pc)) {
    const char* component = PathComponents::next(&pc);
    // Skipped before the separator is written, so empty components leave no doubled '/'.
    if (*component == '\0') continue;
    out.append('/');
    VirtualNode* child = node->findChild(component);
    if (child != nullptr) {
      out.append(child->name());
      node = child;
      continue;
    }
    // The first component without a node ends the matching; it and all that follows are copied
    // unchanged. With prefix "/data", remainder "lib/x/y" and only lib in the tree, the result is
    // "/data/lib/x/y".
    out.append(component);
    if (PathComponents::hasNext(&pc)) {
      out.append('/');
      out.append(pc.current);
    }
    break;
  }
  PathComponents::restoreSeparator(&pc);
  OSCanonicalizer::free(&c);
  return true;
}

}  // namespace qkrn::filesys::vfs
