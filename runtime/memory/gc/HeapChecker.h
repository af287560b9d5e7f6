// The heap checker ("vex.gc.heap.check"): block and object invariants before
// marking and LARGE objects after the sweep. A failure writes its message,
// the object's header and its block to "block.dump.log" and ends the process
// with the message as a fatal runtime error.
//
// Before marking (every gathered block and every LARGE entry of the
// heap-range table): "bsum not reset" (a block's live counter is not back
// at its start), "zero-size object" (NORMAL), "wrong-sized small object"
// (SMALL; a 16-byte instance in the 24-byte cells is the allocator's own
// rule), "unswept block" and "obj with GRAPHVIS_BIT" (any object in a
// block), "unswept LARGE" and "LARGE obj with GRAPHVIS_BIT". After the
// sweep: "corrupted LARGE" for a surviving LARGE object whose header or
// descriptor fails `HeapObj.checkTypeDesc`.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct HeapChecker {
  static void init() noexcept;
  static void checkBeforeMarking() noexcept;
  static void checkAfterSweep() noexcept;
  // Reports `message` for the object at `header` and ends the process, the
  // fatal error naming `file` and `line`.
  [[noreturn]] static void fail(const char* file, int line, const char* message,
                                uint64_t header) noexcept;
};

}  // namespace qkrn::memory::gc
