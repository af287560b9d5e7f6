// Helpers of the file-system tests: a thread record whose pending exception
// the tests read, and a name list over a vector.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualTree.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::filesys::testing {

// A thread record that can hold real exception objects (the kernel makes
// the standard exceptions it raises): its allocation state set up over the
// test heap, with the exception classes ready.
struct FakeThread {
  FakeThread() { qvm::testing::ExceptionObjects::get(); }
  qvm::testing::ThreadRecord thread;
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }

  bool hasPending() { return excepts::StandardExceptions::pending(ee()) != 0; }
  // "<class>: <message>" of the pending exception, cleared; "" when none.
  std::string take() {
    if (!hasPending()) return "";
    const char* c = excepts::StandardExceptions::lastClassName;
    const char* m = excepts::StandardExceptions::lastMessage;
    std::string text = std::string(c != nullptr ? c : "?") + ": " + (m != nullptr ? m : "");
    excepts::StandardExceptions::clearPending(ee());
    return text;
  }
};

// A private tree, released at the end of the test.
struct OwnedTree {
  explicit OwnedTree(vfs::VirtualTree* t) : tree(t) {}
  ~OwnedTree() { vfs::VirtualTree::release(tree); }
  OwnedTree(const OwnedTree&) = delete;
  OwnedTree& operator=(const OwnedTree&) = delete;
  vfs::VirtualTree* operator->() const { return tree; }
  vfs::VirtualTree* tree;
};

class VectorNameList final : public vfs::NameList {
 public:
  std::vector<std::string> names;
  int32_t size() const noexcept override { return static_cast<int32_t>(names.size()); }
  bool contains(const char* name) const noexcept override {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  bool add(qkrn::thread::ExecEnv*, const char* name) noexcept override {
    names.emplace_back(name);
    return true;
  }
};

}  // namespace qkrn::filesys::testing
