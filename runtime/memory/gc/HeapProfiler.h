// The heap profiler ("vex.gc.profile"): a profiled collection measures, root
// by root in enumeration order, the live bytes that became reachable through
// each root and not through an earlier one, and writes each root that keeps
// at least "vex.gc.profile.root.threshold" bytes alive to
// "vex.gc.profile.log" ("<root path> -> %zu bytes"), optionally with the
// object graph below it to "vex.gc.profile.graphvis" levels (one type label
// a line, indented by two blanks a level).
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct HeapProfiler {
  // With "vex.gc.profile": the log is made and the thrashing check is
  // switched off.
  static void init() noexcept;
  // At the start of a collection: whether it is profiled; resets the
  // measurement and the written-anything flag.
  static bool decide() noexcept;
  // Runs the closure and answers the live bytes marked since the previous
  // measurement.
  static uint64_t measure() noexcept;
  // A root with the bytes it keeps alive.
  static void recordRoot(uint64_t object, uint64_t bytes) noexcept;
  // At the end of a collection: the usage for the next decision and the
  // closing line of a profile that wrote anything.
  static void finishCollection() noexcept;
  // The graph below `object`: the writing pass (mode 0, to fd) marks each
  // written object with GRAPHVIS_BIT and stops at marked ones; the clearing
  // pass (mode 1) clears exactly those bits again. Depth from
  // "vex.gc.profile.graphvis"; an explicit stack, no recursion.
  static void writeGraph(uint64_t object, uint32_t mode, int fd, uint32_t indent) noexcept;
  // Indent blanks, the object's label ("%s" class name; an array's element
  // type name, one ']' per dimension and its length) and "\n".
  static void printTypeLabel(int fd, uint32_t indent, uint64_t object) noexcept;

  static constinit inline uint64_t usageAfterLastGC = 0;
};

}  // namespace qkrn::memory::gc
