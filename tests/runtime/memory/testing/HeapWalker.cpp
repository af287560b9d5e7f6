/*
 * Checks the paged heap's bookkeeping against itself and reports disagreements as text instead of
 * stopping at the first. The heaplets and free-object indexes are read before the pages, because
 * the page walk must know how far each heaplet has handed out cells and which indexes may own a
 * block. The page walk steps through the in-use blocks and records the free chunks and globally
 * owned blocks it meets. The later passes compare those sets with the lists, the indexes and the
 * counters. No lock is taken, so the heap must hold still during a walk.
 */
#include "tests/runtime/memory/testing/HeapWalker.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qvm::testing {

namespace {

using namespace qkrn::memory;
using jalloc::HeapBlock;
using jalloc::engines::normal::FreeChunk;
using jalloc::engines::normal::FreeObjIndex;
using jalloc::engines::normal::FreeSizeIndex;
using jalloc::engines::small::SmallEngine;
namespace tags = qkrn::jobject::tags;

constexpr uint64_t kPage = 16384;

uint32_t word32(uint64_t a) {
  return *reinterpret_cast<const uint32_t*>(a);
}
uint64_t word64(uint64_t a) {
  return *reinterpret_cast<const uint64_t*>(a);
}

// One Walker serves one walk: its sets fill up as the passes run, and run() moves the report out
// at the end.
class Walker {
 public:
  explicit Walker(const HeapWalkOptions& o) : options_(o) {}

  HeapWalkReport run() {
    collectHeaplets();
    collectIndexes();
    walkPages();
    checkLists();
    checkIndexesAgainstTiling();
    checkCounters();
    // A caller's own LARGE check replaces the engine's validation; largeAreas counts only when no
    // such check is given.
    if (options_.largeCheck) {
      const std::string e = options_.largeCheck(options_.threads);
      if (!e.empty()) error("LARGE: %s", e.c_str());
    } else if (options_.largeAreas) {
      std::vector<qkrn::thread::ExecEnv*> records;
      // options_.threads points at the memory manager data embedded in each ExecEnv, so
      // subtracting that field's offset gives the record the engine expects.
      for (void* t : options_.threads)
        records.push_back(reinterpret_cast<qkrn::thread::ExecEnv*>(
            static_cast<char*>(t) -
            qkrn::jobject::ExportedDeclarations::ExecEnv::memoryManagerData_OFFS));
      char message[300] = {};
      if (!jalloc::LargeEngine::validate(records.data(), static_cast<uint32_t>(records.size()),
                                         message, sizeof message))
        error("LARGE: %s", message);
    }
    return std::move(report_);
  }

 private:
  void error(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // A badly damaged heap can fail on nearly each cell, so the report stops growing at 200
    // errors. Longer messages are cut to the buffer.
    if (report_.errors.size() >= 200) return;
    char buffer[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    report_.errors.emplace_back(buffer);
  }

  // ---- Heaplets: which blocks they own and how far they handed cells out.
  void noteHeaplet(const jalloc::Heaplet& h, uint32_t granules, bool key) {
    // An exhausted heaplet owns no block, so its cursor must not be used to find one.
    if (h.isExhausted()) {
      if (h.low != 0 || h.high != 0) error("exhausted heaplet with bounds %u/%u", h.low, h.high);
      return;
    }
    // Blocks are page-aligned, so clearing the low 14 bits of the cursor leads to the block
    // header.
    const uint64_t block = h.cursor & ~(kPage - 1);
    auto* b = reinterpret_cast<HeapBlock*>(block);
    const uint32_t kind = key ? HeapBlock::KEY : HeapBlock::SMALL;
    if (b->kind != kind || b->sizeClass != granules) {
      error("heaplet of class %u (%s) on block %" PRIx64 " of kind %x class %u", granules,
            key ? "KEY" : "SMALL", block, b->kind, b->sizeClass);
      return;
    }
    if (h.high != ((b->cellAreaEnd()) & (kPage - 1)) || h.low > h.high)
      error("heaplet bounds %u/%u on block %" PRIx64, h.low, h.high, block);
    const uint64_t offset = h.cursor & (kPage - 1);
    // Handed-out cells end at the cursor with its low three bits dropped, but never before low.
    // With low 0x200 and a cursor offset of 0x1f8, the end is block + 0x200.
    uint64_t handedOut = h.cursor & ~uint64_t{7};
    if (offset < h.low) handedOut = block + h.low;
    if (!heapletEnd_.emplace(block, handedOut).second)
      error("block %" PRIx64 " owned by two heaplets", block);
  }

  void collectHeaplets() {
    const auto add = [this](jalloc::Heaplets* hs) {
      for (uint32_t i = 0; i < jalloc::Heaplets::CLASSES; ++i) {
        // Slot 0 serves class 3, whose cells are 24 bytes, the smallest cell size.
        noteHeaplet(hs->small[i], i + 3, false);
        noteHeaplet(hs->key[i], i + 3, true);
      }
    };
    for (void* t : options_.threads) add(&static_cast<jalloc::ThreadLocalMMData*>(t)->heaplets);
    add(SmallEngine::sharedHeaplets());
  }

  // ---- Free-object indexes: lists, currents and their maps.
  void collectIndexes() {
    indexes_.push_back(FreeObjIndex::shared());
    for (void* t : options_.threads) {
      auto* pool = &static_cast<jalloc::ThreadLocalMMData*>(t)->pool;
      // A disabled pool may keep its index, but an enabled one must have an index of its own.
      if (pool->enabled != (pool->hasOwnIndex() ? 1 : 0) && pool->enabled != 0)
        error("pool enabled %u with index %p", pool->enabled, static_cast<void*>(pool->index));
      if (pool->hasOwnIndex()) indexes_.push_back(pool->index);
    }
    for (FreeObjIndex* ix : indexes_) checkIndex(ix);
  }

  // Checks one index: each list against its map bit, the summary, the search bounds and the
  // current chunk. chunkRefs_ is shared by all indexes, so a chunk held by two of them shows up as
  // well.
  void checkIndex(FreeObjIndex* ix) {
    const FreeSizeIndex& s = ix->sizeIndex;
    uint64_t summary = 0;
    for (uint32_t n = 0; n < FreeSizeIndex::LISTS; ++n) {
      const bool nonempty = ix->heads[n] != nullptr;
      if (nonempty && n < 3) error("index %p: list %u below the smallest chunk", (void*)ix, n);
      if (s.test(n) != nonempty)
        error("index %p: map bit %u is %d, list %s", (void*)ix, n, s.test(n) ? 1 : 0,
              nonempty ? "nonempty" : "empty");
      // One summary bit covers 128 lists, so a chunk on list 300 sets bit 2.
      if (nonempty) summary |= uint64_t{1} << (n / 128);
      if (nonempty && n >= s.minFailed)
        error("index %p: list %u nonempty at or above minFailed %u", (void*)ix, n, s.minFailed);
      uint32_t length = 0;
      for (FreeChunk* c = ix->heads[n]; c != nullptr; c = c->next) {
        // The cap ends the walk of a list that loops back on itself.
        if (++length > 100000) {
          error("index %p: list %u does not end", (void*)ix, n);
          break;
        }
        // List n holds chunks of exactly n * 8 bytes: a 40-byte chunk belongs on list 5 and
        // nowhere else.
        if (c->size() != uint64_t{n} * 8 || !(c->header & FreeChunk::FREE))
          error("index %p: chunk %" PRIx64 " header %x on list %u", (void*)ix, c->address(),
                c->header, n);
        if (++chunkRefs_[c->address()] > 1)
          error("chunk %" PRIx64 " on more than one list", c->address());
      }
    }
    if (summary != s.summary)
      error("index %p: summary %" PRIx64 ", lists give %" PRIx64, (void*)ix, s.summary, summary);
    // The cached search result claims that the lists from lastRequest up to lastFound are empty
    // and that lastFound is not. A stale claim would make an allocation skip a usable chunk or
    // pick an empty list.
    if (s.lastRequest != FreeSizeIndex::RESET_BOUND) {
      if (s.lastRequest > s.lastFound || s.lastFound >= FreeSizeIndex::LISTS) {
        error("index %p: cache %u..%u", (void*)ix, s.lastRequest, s.lastFound);
      } else {
        for (uint32_t m = s.lastRequest; m < s.lastFound; ++m)
          if (ix->heads[m] != nullptr)
            error("index %p: cache %u..%u skips list %u", (void*)ix, s.lastRequest, s.lastFound, m);
        if (ix->heads[s.lastFound] == nullptr)
          error("index %p: cached list %u is empty", (void*)ix, s.lastFound);
      }
    }
    // The current chunk is held outside the lists, so it is counted in the same map and must not
    // turn up on a list too.
    if (FreeChunk* c = ix->current) {
      if (!(c->header & FreeChunk::FREE) || c->size() < 24)
        error("index %p: current chunk %" PRIx64 " header %x", (void*)ix, c->address(), c->header);
      if (++chunkRefs_[c->address()] > 1)
        error("current chunk %" PRIx64 " also listed or current elsewhere", c->address());
    }
  }

  // ---- Objects.
  bool arrayIsWellFormed(uint64_t obj, uint64_t size) {
    if (word64(obj + 8) !=
        reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD()))
      return false;
    const uint64_t bundle = word64(obj + 0x18);
    if ((bundle & 0xff) != 6) return false;
    // The bundle word packs the tag in its lowest byte and the dimensions in bits 24 to 31:
    // 0x01030006 has tag 6 and one dimension.
    const uint32_t dims = (bundle >> 24) & 0xff;
    const uint64_t elem = word64(obj + 0x28);
    if (dims == 0 || elem == 0) return false;
    const uint32_t log2 = jalloc::Allocator::elementLog2(
        reinterpret_cast<const qkrn::typedesc::TypeDesc*>(elem), dims);
    const uint64_t length = word64(obj + 0x20) & 0xffffffffu;
    // Elements are rounded up to 8 bytes after a 48-byte header. Five 4-byte elements take 20,
    // rounded to 24, so 72 bytes in all; a larger cell is accepted.
    const uint64_t need = (((length << log2) + 7) & ~uint64_t{7}) + 48;
    return need <= size;
  }

  // An object that is not dead or free; its size is `size`.
  void checkObject(uint64_t obj, uint64_t size, const char* where) {
    const uint32_t t = word32(obj);
    ++report_.stats.objects;
    if (t & tags::ARRAY) {
      if (!arrayIsWellFormed(obj, size))
        error("%s: malformed array at %" PRIx64 " tsword %x", where, obj, t);
      return;
    }
    const uint64_t td = word64(obj + 8);
    // The descriptor is tested before it is read below, since following a null, misaligned or
    // unknown one could crash the walk instead of reporting.
    if (td == 0 || (td & 7) != 0 || (options_.isKnownType && !options_.isKnownType(td))) {
      error("%s: object %" PRIx64 " tsword %x with descriptor %" PRIx64, where, obj, t, td);
      return;
    }
    // The instance size may be smaller than the cell, as with a 16-byte instance in a 24-byte
    // cell, but never larger.
    const uint32_t instance =
        reinterpret_cast<const qkrn::typedesc::ClassTypeDesc*>(td)->objTypeInfo & tags::SIZE_MASK;
    if (instance > size)
      error("%s: object %" PRIx64 " of %u bytes in %" PRIu64, where, obj, instance, size);
  }

  bool isDeadOrFree(uint32_t t) { return (t & (tags::DEAD | tags::FREE)) != 0; }

  // A KEY cell holds two objects back to back: a 40-byte String and, in the rest of the cell, the
  // array with its characters.
  void checkKeyCell(uint64_t cell, uint32_t cellSize) {
    const uint32_t s = word32(cell);
    // Marking and death may change over the cell's life, so those bits are masked out; the
    // remaining tags and the size must match exactly.
    if ((s & ~(tags::MARKED | tags::DEAD)) != (tags::KEY_OBJECT | 40)) {
      error("KEY cell %" PRIx64 ": String tsword %x", cell, s);
      return;
    }
    const uint64_t array = cell + 40;
    const uint32_t a = word32(array);
    if ((a & tags::SIZE_MASK) != cellSize - 40) {
      error("KEY cell %" PRIx64 ": array tsword %x", cell, a);
      return;
    }
    // The cell counts as dead only when both halves are dead. If just one is, the checks for a
    // live pair still apply.
    if ((s & tags::DEAD) && (a & tags::DEAD)) {
      ++report_.stats.deadCells;
      return;
    }
    if (word64(cell + 0x18) != array + 0x11)
      error("KEY cell %" PRIx64 ": value %" PRIx64 " is not its array", cell, word64(cell + 0x18));
    const uint64_t bundle = word64(array + 0x18);
    const uint64_t length = word64(array + 0x20) & 0xffffffffu;
    // The 88 bytes are the String's 40 plus the array header's 48. A length of 5 gives 10 bytes of
    // characters, rounded to 16, so the cell must be 104 bytes, class 13. The String's own length
    // must agree with the array's.
    if ((bundle & 0xffffffffu) != 0x01030006u ||
        (((2 * length + 7) & ~uint64_t{7}) + 88) != cellSize || (word32(cell + 0x20) != length))
      error("KEY cell %" PRIx64 ": bundle %" PRIx64 " length %" PRIu64, cell, bundle, length);
    report_.stats.objects += 2;
  }

  // ---- Blocks.
  void checkCellBlock(HeapBlock* b) {
    const bool key = b->kind == HeapBlock::KEY;
    const uint64_t block = b->address();
    (key ? report_.stats.keyBlocks : report_.stats.smallBlocks)++;
    const uint32_t g = b->sizeClass;
    const uint32_t c = g * 8;
    // A class outside 3 to 32, that is cells of 24 to 256 bytes, ends the check here, because the
    // cell size is the step and the divisor of everything below.
    if (g < 3 || g > 32) {
      error("block %" PRIx64 ": class %u", block, g);
      return;
    }
    if (b->cellAreaLength != static_cast<int32_t>(HeapBlock::cellAreaLengthFor(c)) ||
        b->isKeyBlock != (key ? 1 : 0))
      error("block %" PRIx64 ": area %d key %u", block, b->cellAreaLength, b->isKeyBlock);
    const uint32_t low = rtalloc::PageTable::low(block);
    // The low five bits give the kind, 9 for KEY and 1 for SMALL. The bits above them must lie
    // between 4 and (area + 32) / 8.
    if ((low & 0x1f) != (key ? 9u : 1u) || (low >> 5) < 4 ||
        (low >> 5) > (static_cast<uint32_t>(b->cellAreaLength) + 32) / 8)
      error("block %" PRIx64 ": page-table low half %x", block, low);
    if (rtalloc::PageTable::sizeClassOf(block) != g)
      error("block %" PRIx64 ": page-table class %u, header %u", block,
            rtalloc::PageTable::sizeClassOf(block), g);
    const uint64_t first = b->cellArea();
    const uint64_t end = b->cellAreaEnd();
    uint64_t handedOut = b->freshStart;
    auto owned = heapletEnd_.find(block);
    if (owned != heapletEnd_.end()) {
      // While a heaplet owns a block, the block's own cursor and freshStart stand at the end and
      // say nothing about use. The end noted from the heaplet takes their place.
      if (b->cursor != end || b->freshStart != end || b->owner != 0)
        error("heaplet block %" PRIx64 ": cursor %" PRIx64 " fresh %" PRIx64 " owner %" PRIu64,
              block, b->cursor, b->freshStart, b->owner);
      handedOut = owned->second;
    }
    const auto onCell = [&](uint64_t a) { return a >= first && a <= end && (a - first) % c == 0; };
    if (!onCell(b->cursor) || !onCell(b->freshStart) || !onCell(handedOut) ||
        b->cursor > b->freshStart)
      error("block %" PRIx64 ": cursor %" PRIx64 " fresh %" PRIx64 " handed out to %" PRIx64, block,
            b->cursor, b->freshStart, handedOut);
    if (b->owner > 1) error("block %" PRIx64 ": owner %" PRIu64, block, b->owner);
    // Owner 1 means the block sits on a global list; checkLists later looks for it there.
    if (b->owner == 1) listedExpected_.insert(block);
    // Cells past the handed-out end have not been given to an object yet, so their contents are
    // not checked.
    for (uint64_t cell = first; cell + c <= handedOut && cell + c <= end; cell += c) {
      if (key) {
        checkKeyCell(cell, c);
        continue;
      }
      const uint32_t t = word32(cell);
      // A 16-byte instance takes the smallest cell, 24 bytes.
      const uint32_t size = t & tags::SIZE_MASK;
      if ((size != c && !(size == 16 && c == 24)) || (t & tags::LARGE)) {
        error("SMALL cell %" PRIx64 ": tsword %x in class %u", cell, t, g);
        continue;
      }
      if (isDeadOrFree(t)) {
        ++report_.stats.deadCells;
        continue;
      }
      checkObject(cell, c, "SMALL");
    }
  }

  void checkNormalBlock(HeapBlock* b) {
    ++report_.stats.normalBlocks;
    const uint64_t block = b->address();
    if (b->cellAreaLength != 16240 || b->sizeClass != 0 || b->isKeyBlock != 0)
      error("NORMAL block %" PRIx64 ": area %d class %u", block, b->cellAreaLength, b->sizeClass);
    if ((*rtalloc::PageTable::entryOf(block) & 0xffe0001fu) != 1)
      error("NORMAL block %" PRIx64 ": page-table entry %x", block,
            *rtalloc::PageTable::entryOf(block));
    bool ownerKnown = false;
    // Only the shared index and those of options_.threads are known, so a thread whose pool has
    // its own index must be among the options or its blocks are reported.
    for (FreeObjIndex* ix : indexes_) ownerKnown |= b->owner == reinterpret_cast<uint64_t>(ix);
    if (!ownerKnown)
      error("NORMAL block %" PRIx64 ": owner %" PRIx64 " is no index", block, b->owner);
    uint64_t at = b->cellArea();
    const uint64_t end = b->cellAreaEnd();
    // Each header's size leads to the next header, and the sizes must fill the area exactly.
    // Rejecting sizes below 24 also keeps a zero size from looping forever; after a bad header the
    // next position is unknown, so the walk of this block stops.
    while (at < end) {
      const uint32_t t = word32(at);
      const uint64_t size = t & tags::SIZE_MASK;
      if (size < 24 || at + size > end || (t & tags::LARGE)) {
        error("NORMAL block %" PRIx64 ": header %x at +%" PRIu64 " breaks the tiling", block, t,
              at - block);
        return;
      }
      // Only FREE chunks are recorded for the comparison with the indexes. DEAD objects still fill
      // their space but belong on no list.
      if (t & tags::FREE) {
        ++report_.stats.freeChunks;
        report_.stats.freeChunkBytes += size;
        tiledChunks_.insert(at);
      } else if (t & tags::DEAD) {
        ++report_.stats.deadCells;
      } else {
        checkObject(at, size, "NORMAL");
      }
      at += size;
    }
  }

  void checkPoolPage(uint64_t page) {
    ++report_.stats.poolPages;
    auto* p = reinterpret_cast<PoolPage*>(page);
    if (p->link.flags != PoolPage::FLAGS)
      error("pool page %" PRIx64 ": flags %x", page, p->link.flags);
    auto* pool = reinterpret_cast<FixedPool*>(p->pool);
    // The pool structure lies at the start of its own first page, so its address must be
    // page-aligned.
    if (pool == nullptr || (p->pool & (kPage - 1)) != 0) {
      error("pool page %" PRIx64 ": pool %" PRIx64, page, p->pool);
      return;
    }
    const uint32_t cellSize = pool->cellSizeBytes;
    // The first page also carries the pool itself, so its header is larger and its capacity is
    // computed from that size.
    const uint32_t header = page == p->pool ? FixedPool::FIRST_HEADER_SIZE : PoolPage::HEADER_SIZE;
    if (cellSize == 0 || p->firstCell != page + ((header + 7) & ~7u) ||
        p->capacity != static_cast<int32_t>(PoolPage::capacityFor(header, cellSize))) {
      error("pool page %" PRIx64 ": cell %u first %" PRIx64 " capacity %d", page, cellSize,
            p->firstCell, p->capacity);
      return;
    }
    const uint64_t bumpLimit =
        p->firstCell + uint64_t{cellSize} * static_cast<uint32_t>(p->capacity);
    if (p->bump < p->firstCell || p->bump > bumpLimit || (p->bump - p->firstCell) % cellSize != 0) {
      error("pool page %" PRIx64 ": bump %" PRIx64, page, p->bump);
      return;
    }
    uint64_t free = 0;
    // Free cells are linked through their first word. Each must lie on a cell boundary below the
    // bump pointer, and the count limit stops a looping list.
    for (uint64_t c = p->freeList; c != 0; c = word64(c)) {
      if (c < p->firstCell || c >= p->bump || (c - p->firstCell) % cellSize != 0 || ++free > 4096) {
        error("pool page %" PRIx64 ": free cell %" PRIx64, page, c);
        return;
      }
    }
    // Cells passed by the bump pointer are either used or free: with 32-byte cells, a bump 320
    // bytes in and 3 free cells, used must be 7.
    if ((p->bump - p->firstCell) / cellSize - free != p->used)
      error("pool page %" PRIx64 ": used %u, bump and free list say %" PRIu64, page, p->used,
            (p->bump - p->firstCell) / cellSize - free);
  }

  // Visits the committed pages of each chunk and picks the check by the block's kind. The chunks
  // form a ring, so the loop ends on coming back to the head.
  void walkPages() {
    rtalloc::PageChunk* head = rtalloc::ChunkArea::firstChunk();
    if (head == nullptr) return;
    rtalloc::PageChunk* chunk = head;
    do {
      for (uint32_t i = 0; i < chunk->pageCount; ++i) {
        // This test comes before anything reads the page, whose memory need not be there while it
        // is uncommitted.
        if (!chunk->isCommitted(i)) continue;
        const uint64_t page = chunk->pageAddress(i);
        if (chunk->isFree(i)) {
          ++report_.stats.freePages;
          if (rtalloc::PageTable::low(page) != 0)
            error("free page %" PRIx64 ": page-table entry %x", page,
                  *rtalloc::PageTable::entryOf(page));
          continue;
        }
        ++inUsePages_;
        auto* b = reinterpret_cast<HeapBlock*>(page);
        switch (b->kind) {
          case HeapBlock::SMALL:
          case HeapBlock::KEY:
            checkCellBlock(b);
            break;
          case HeapBlock::NORMAL:
            checkNormalBlock(b);
            break;
          case HeapBlock::EXPLICIT:
            checkPoolPage(page);
            break;
          case HeapBlock::WEAK_GREF:
            ++report_.stats.otherPages;
            break;
          default:
            error("page %" PRIx64 ": kind %x", page, b->kind);
        }
      }
      chunk = chunk->next;
    } while (chunk != head && chunk != nullptr);
  }

  // Walks the global block lists and compares them with the blocks of owner 1 found by the page
  // walk, in both directions. It therefore has to run after walkPages.
  void checkLists() {
    std::set<uint64_t> seen;
    for (int key = 0; key < 2; ++key) {
      for (uint32_t g = 0; g <= SmallEngine::MAX_GRANULES; ++g) {
        rtalloc::BlockList* list = SmallEngine::globalList(g, key != 0);
        uint64_t count = 0, last = 0;
        for (uint64_t b = list->first; b != 0; b = rtalloc::BlockList::nextBlock(b)) {
          if (++count > 1000000) break;
          auto* block = reinterpret_cast<HeapBlock*>(b);
          if (block->kind != (key ? HeapBlock::KEY : HeapBlock::SMALL) || block->sizeClass != g ||
              block->owner != 1)
            error("list %s %u: block %" PRIx64 " kind %x class %u owner %" PRIu64,
                  key ? "KEY" : "SMALL", g, b, block->kind, block->sizeClass, block->owner);
          if (!seen.insert(b).second) error("block %" PRIx64 " twice on the global lists", b);
          last = b;
        }
        // The stored count and last pointer are kept apart from the links, so both are compared
        // with what following the links gave.
        if (count != list->count || last != list->last)
          error("list %s %u: count %" PRIu64 " last %" PRIx64 ", walked %" PRIu64 " to %" PRIx64,
                key ? "KEY" : "SMALL", g, list->count, list->last, count, last);
        report_.stats.listedBlocks += count;
      }
    }
    for (uint64_t b : listedExpected_)
      if (!seen.count(b)) error("block %" PRIx64 " has owner 1 but is on no list", b);
    for (uint64_t b : seen)
      if (!listedExpected_.count(b))
        error("listed block %" PRIx64 " is not an in-use block with owner 1", b);
  }

  void checkIndexesAgainstTiling() {
    for (const auto& [chunk, refs] : chunkRefs_)
      if (!tiledChunks_.count(chunk))
        error("chunk %" PRIx64 " on a list is not a free chunk of a block", chunk);
    for (uint64_t chunk : tiledChunks_) {
      auto it = chunkRefs_.find(chunk);
      // A free chunk that no index holds is lost to allocation. Options may allow such orphans,
      // but a listed chunk that is missing from the tiling is an error either way.
      if (it == chunkRefs_.end() && !options_.orphanChunksAllowed)
        error("free chunk %" PRIx64 " is on no list and no index's current", chunk);
    }
  }

  void checkCounters() {
    if (rtalloc::ChunkArea::freePageCount() != report_.stats.freePages)
      error("free page count %u, bitmaps say %" PRIu64, rtalloc::ChunkArea::freePageCount(),
            report_.stats.freePages);
    // LARGE memory in use counts in both, beside the in-use pages.
    if (rtalloc::ChunkArea::inUseBytes() < inUsePages_ * kPage)
      error("in-use bytes %" PRIu64 " below the %" PRIu64 " of in-use pages",
            rtalloc::ChunkArea::inUseBytes(), inUsePages_ * kPage);
    // Two separately kept totals must be equal to the byte, unlike the lower bound above, which
    // leaves room for LARGE memory.
    if (MemoryManager::busyBytes != rtalloc::ChunkArea::inUseBytes())
      error("busy bytes %" PRIu64 ", in-use bytes %" PRIu64, MemoryManager::busyBytes,
            rtalloc::ChunkArea::inUseBytes());
  }

  const HeapWalkOptions& options_;
  HeapWalkReport report_;
  // Block address to the end of the cells its heaplet has handed out; a second entry for a block
  // means two heaplets claim it.
  std::unordered_map<uint64_t, uint64_t> heapletEnd_;
  std::vector<FreeObjIndex*> indexes_;
  // Chunk address to the number of lists and current pointers that hold it, which should be 1.
  std::unordered_map<uint64_t, uint32_t> chunkRefs_;
  // Free chunks found by stepping through NORMAL blocks, to set against chunkRefs_.
  std::unordered_set<uint64_t> tiledChunks_;
  std::set<uint64_t> listedExpected_;
  uint64_t inUsePages_ = 0;
};

}  // namespace

// Gives the first 20 errors, one to a line, and a line of dots if there are more; a walk without
// errors gives an empty string.
std::string HeapWalkReport::summary() const {
  std::string s;
  for (size_t i = 0; i < errors.size() && i < 20; ++i) s += errors[i] + "\n";
  if (errors.size() > 20) s += "...\n";
  return s;
}

HeapWalkReport walkHeap(const HeapWalkOptions& options) {
  // The Walker keeps a reference to the options, which outlive it because it is gone by the end of
  // this statement.
  return Walker(options).run();
}

}  // namespace qvm::testing
