// The global index of code segments, ordered by address: a skip list whose
// base level is the `next` chain of the segments themselves, starting at a
// sentinel segment (all fields 0). Segments are never removed.
//
// `find` takes no lock and is safe in a signal handler: every link is written
// after the record it points to is complete, each store followed by a full
// fence on a multiprocessor, so a reader sees the list before or after an
// insertion, never a torn one. Insertions are serialised by their caller
// (class registration holds its lock).
//
// Before `init` (core initialisation) segments join the base chain only; the
// index nodes that speed up the search come from never-freed heap memory,
// which exists from then on.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::excepts {

using jobject::CodeSegment;

struct CodeSegmentIndex {
  struct IndexNode {
    CodeSegment* segment;
    IndexNode* down;  // the node one level lower; 0 at level 1
    IndexNode* right;
  };
  // Shares its first three words with IndexNode: searches treat it as one.
  struct HeadIndexNode {
    CodeSegment* segment;  // the sentinel
    IndexNode* down;       // the previous head, or 0
    IndexNode* right;
    uint32_t level;
  };

  // Seeds the level generator and lets insertions build index nodes.
  static void init() noexcept;
  // The segment containing `address`, or null.
  static CodeSegment* find(uint64_t address) noexcept;
  static CodeSegment* findSegment(uint64_t address) noexcept { return find(address); }
  // Enters a complete segment. Caller serialised; two segments with one
  // start, or one record entered twice, are fatal.
  static void insert(CodeSegment* segment) noexcept;
  // The same, taking index nodes from the GC-aware allocator.
  static void insert_gc_aware(CodeSegment* segment) noexcept;

  // The next level from the generator (0: no index nodes).
  static uint32_t randomLevel() noexcept;
  // By start; the same record is 0; two records with one start are fatal.
  static int compare(const CodeSegment* a, const CodeSegment* b) noexcept;
  // The current number of index levels (1 for a fresh index).
  static uint32_t levels() noexcept;
  // The first segment of the base chain (after the sentinel), or null.
  static CodeSegment* first() noexcept;
};

}  // namespace qkrn::excepts
