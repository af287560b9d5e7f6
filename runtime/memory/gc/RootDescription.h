// Root descriptions: in a recording collection, root enumeration says what
// it is marking through a stack of descriptions that live in the frames of
// the enumerating routines (a group such as "system roots", a type, a field,
// a thread, a root slot, an object). The heap tracer prints the current
// chain when it finds damage ("reachable through root"); the path printer
// prints each description once, indented by its depth, so a second report
// under the same descriptions adds only the new, deeper lines.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct RootDescription {
  static constexpr uint32_t GROUP = 1;   // a = name text
  static constexpr uint32_t TYPE = 2;    // a = type descriptor
  static constexpr uint32_t FIELD = 3;   // a = type descriptor, b = field index, c = slot
  static constexpr uint32_t THREAD = 4;  // a = thread record
  static constexpr uint32_t SLOT = 5;    // a = slot address
  static constexpr uint32_t OBJECT = 6;  // a = object address

  RootDescription* previous;
  uint8_t printed;
  uint32_t depth;
  uint32_t kind;
  uint64_t a, b, c;

  static void push(RootDescription* d) noexcept;
  static void pop(RootDescription* d) noexcept;
  static RootDescription* current() noexcept { return top; }

  // One description as its kind prints it; other kinds print nothing.
  static void print(const RootDescription* d, int fd) noexcept;
  // The path down to d, each description not printed yet on a line of its
  // own after 2 x depth blanks; answers 2 x d.depth.
  static uint32_t printPath(RootDescription* d, int fd) noexcept;
  // The current path ("<unknown root>" and 2 with none) and its width + 2.
  static uint32_t printCurrent(int fd) noexcept;
  // d's chain joined by " -> ", printed marks ignored.
  static void printChain(const RootDescription* d, int fd) noexcept;
  // The current chain, or "<unknown root>", and "\n".
  static void printCurrentLine(int fd) noexcept;

  static constinit inline RootDescription* top = nullptr;
};

// A description pushed for the scope, only while the collection records.
class DescribedScope {
 public:
  DescribedScope(uint32_t kind, uint64_t a, uint64_t b = 0, uint64_t c = 0) noexcept;
  ~DescribedScope();
  DescribedScope(const DescribedScope&) = delete;
  DescribedScope& operator=(const DescribedScope&) = delete;

 private:
  RootDescription d_;
  bool pushed_;
};

}  // namespace qkrn::memory::gc
