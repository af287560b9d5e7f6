// The tree of virtual files: named nodes, each a directory, a file (a
// NodeFile), or both. Paths are matched after the part that exists on the
// real disk has been canonicalized, so a virtual file is found under every
// spelling of its directory; a cache answers repeated lookups, misses
// included. Nodes and names live until the process ends.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::filesys::vfs {

class VirtualFile;

// Attribute bits of the virtual file system (the real file system sets the
// ones it knows; node files set their own).
inline constexpr uint32_t ATTR_EXISTS = 0x01;
inline constexpr uint32_t ATTR_DIRECTORY = 0x02;
inline constexpr uint32_t ATTR_WRITABLE = 0x04;
inline constexpr uint32_t ATTR_READABLE = 0x08;
inline constexpr uint32_t ATTR_HIDDEN = 0x10;
inline constexpr uint32_t ATTR_UNLISTED = 0x20;
inline constexpr uint32_t ATTR_EXECUTABLE = 0x40;
inline constexpr uint32_t ATTR_REGULAR = 0x80;

// The list a directory listing adds names to (a java.util.List of String in
// the class library's natives, a vector in tests).
class NameList {
 public:
  virtual int32_t size() const noexcept = 0;
  virtual bool contains(const char* name) const noexcept = 0;
  // False with an exception pending when the name could not be added.
  virtual bool add(thread::ExecEnv* ee, const char* name) noexcept = 0;

 protected:
  ~NameList() = default;
};

// The content and attributes a node carries.
class NodeFile {
 public:
  virtual uint32_t getAttributes() const noexcept = 0;
  virtual bool isFlushable() const noexcept = 0;
  // A new open file, or null with FileNotFoundException pending.
  virtual VirtualFile* open(thread::ExecEnv* ee, uint32_t mode) noexcept = 0;
  // Writes the contents to the real path; false with IOException pending.
  virtual bool flushToDisk(thread::ExecEnv* ee, const char* path) noexcept = 0;
  virtual int64_t getLastModified() const noexcept = 0;
  virtual bool isDirectory() const noexcept { return (getAttributes() & ATTR_DIRECTORY) != 0; }
  virtual void describe(util::BStringBuffer& buffer) const noexcept = 0;
  virtual int64_t getLength() const noexcept = 0;
  bool isListed() const noexcept { return (getAttributes() & ATTR_UNLISTED) == 0; }

 protected:
  ~NodeFile() = default;
};

class VirtualNode {
 public:
  // A node named "<root>".
  static VirtualNode* createRoot(thread::ExecEnv* ee) noexcept;
  // A node with a private copy of the name; null with OutOfMemoryError
  // pending.
  static VirtualNode* create(thread::ExecEnv* ee, const char* name) noexcept;

  // Appends the child (no duplicate check) and makes this node its parent;
  // false with OutOfMemoryError pending when the list cannot grow.
  bool addChild(thread::ExecEnv* ee, VirtualNode* child) noexcept;
  // The first child, in insertion order, of that name.
  VirtualNode* findChild(const char* name) const noexcept;
  bool hasFile() const noexcept { return file_ != nullptr; }
  bool hasChildren() const noexcept { return childCount_ > 0; }
  // The node file's attributes, or EXISTS | DIRECTORY | READABLE.
  uint32_t getAttributes() const noexcept;
  bool isDirectory() const noexcept;
  int64_t getLastModified() const noexcept;
  int64_t getLength() const noexcept;
  bool isListed() const noexcept;
  // FileNotFoundException "File is a directory." without a node file.
  VirtualFile* open(thread::ExecEnv* ee, uint32_t mode) noexcept;
  // Adds the listed children's names that out does not hold yet; false when
  // this node is no directory.
  bool list(thread::ExecEnv* ee, NameList& out) const noexcept;
  void describe(util::BStringBuffer& buffer) const noexcept;
  // The names of the ancestors that carry files, joined with ':', then this
  // node's name.
  void qualifiedName(util::BStringBuffer& buffer) const noexcept;
  void setFile(NodeFile* file) noexcept { file_ = file; }
  NodeFile* file() const noexcept { return file_; }
  const char* name() const noexcept { return name_; }
  VirtualNode* parent() const noexcept { return parent_; }
  int32_t childCount() const noexcept { return childCount_; }
  VirtualNode* child(int32_t i) const noexcept { return children_[i]; }
  // Frees the children list and the name copy (when the tree is released).
  void releaseStorage() noexcept;

  VirtualNode(int32_t hash, const char* name) noexcept : nameHash_(hash), name_(name) {}

 private:
  int32_t nameHash_;
  const char* name_;
  VirtualNode* parent_ = nullptr;
  NodeFile* file_ = nullptr;
  VirtualNode** children_ = nullptr;
  int32_t childCount_ = 0;
  int32_t childCapacity_ = 0;
};

struct PathCacheEntry {
  int32_t hits;
  char* key;
  VirtualNode* node;  // null for a cached miss
  PathCacheEntry* next;
};

class PathLookupCache {
 public:
  static constexpr int32_t kCapacity = 800;
  static constexpr int32_t kBuckets = 1021;

  // The entry of the path text (its hit count raised), or null.
  PathCacheEntry* get(const char* path) noexcept;
  // Stores the node (null: a miss) for the path, evicting the least-hit
  // entries first when full; false when no memory was left for the entry.
  bool put(const char* path, VirtualNode* node) noexcept;
  // Forgets every cached miss (a node was added, so a miss may be stale).
  void dropMisses() noexcept;
  // Forgets every entry.
  void clear() noexcept;
  int32_t count() const noexcept { return count_; }

 private:
  static int32_t bucketOf(const char* path) noexcept;
  void evict() noexcept;
  void removeIf(bool (*test)(const PathCacheEntry*, int32_t), int32_t value) noexcept;

  os::CriticalSection lock_;
  int32_t capacity_ = kCapacity;
  int32_t count_ = 0;
  PathCacheEntry* buckets_[kBuckets] = {};
};

class VirtualTree {
 public:
  // A tree with a root node; its cache unless doNotCache. Null with
  // OutOfMemoryError pending.
  static VirtualTree* create(thread::ExecEnv* ee, bool doNotCache) noexcept;
  // Frees a tree that is no longer used (its nodes, names and cache; not
  // the node files). The process's own tree is never released.
  static void release(VirtualTree* tree) noexcept;

  // The node of the path, or null. With create, missing nodes are made on
  // the way.
  VirtualNode* lookup(thread::ExecEnv* ee, const char* path, bool canonicalize,
                      bool create) noexcept;
  VirtualNode* find(thread::ExecEnv* ee, const char* path) noexcept {
    return lookup(ee, path, true, false);
  }
  VirtualNode* findOrCreate(thread::ExecEnv* ee, const char* path) noexcept {
    return lookup(ee, path, true, true);
  }
  VirtualNode* root() const noexcept { return root_; }
  PathLookupCache* cache() const noexcept { return cache_; }

  VirtualTree(VirtualNode* root, PathLookupCache* cache) noexcept : root_(root), cache_(cache) {}

 private:
  VirtualNode* root_;
  PathLookupCache* cache_;
};

struct VirtualPaths {
  // The canonical form of a path that may run into the tree: the existing
  // prefix canonicalized on disk, the rest spelled as the tree's nodes
  // spell it. False with IOException pending when the OS canonicalizer
  // fails.
  static bool canonicalize(thread::ExecEnv* ee, const char* path,
                           util::BStringBuffer& out) noexcept;
};

}  // namespace qkrn::filesys::vfs
