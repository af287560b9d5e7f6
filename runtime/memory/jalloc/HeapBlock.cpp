// Block formatting, the collector's walks over SMALL, KEY and NORMAL blocks,
// the NORMAL sweep and the block dump.
#include "runtime/memory/jalloc/HeapBlock.h"

#include <unistd.h>

#include "runtime/common/AtomicOps.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::jalloc {

namespace {

namespace tags = jobject::tags;

// Objects are handled as raw addresses. The 32-bit word at an object's start, its TSWord, carries
// the size under SIZE_MASK and the MARKED, DEAD and FREE bits above it, which is all the walks
// below need.
heapword::u32& tsWordAt(uint64_t address) noexcept {
  return *reinterpret_cast<heapword::u32*>(address);
}

// Marked: mark cleared, answers true; unmarked: DEAD set (FREE cleared when
// asked), answers false. Only the TSWord's third byte changes.
bool clearMarkOrKill(uint64_t object, bool dropFree) noexcept {
  // Byte 2 of a little-endian word holds bits 16 to 23, hence the shifts by 16 on each tag.
  // Writing one byte leaves the size in the lower half alone, so a walk can still step past an
  // object after its state has changed.
  auto* third = reinterpret_cast<uint8_t*>(object) + 2;
  const uint8_t b = *third;
  if (b & (tags::MARKED >> 16)) {
    *third = static_cast<uint8_t>(b & ~(tags::MARKED >> 16));
    return true;
  }
  uint8_t next = static_cast<uint8_t>(b | (tags::DEAD >> 16));
  if (dropFree) next = static_cast<uint8_t>(next & ~(tags::FREE >> 16));
  *third = next;
  return false;
}

// Steps by a fixed size and ignores the size in the TSWord, so it fits blocks with one object per
// cell. A remainder shorter than a cell at the end is not visited. cellSize must not be 0, or the
// walk would never advance.
uint32_t walkCells(uint64_t from, uint64_t to, uint32_t cellSize) noexcept {
  uint32_t marked = 0;
  for (uint64_t cell = from; cell + cellSize <= to; cell += cellSize) {
    if (clearMarkOrKill(cell, false)) ++marked;
  }
  return marked;
}

// Steps by each object's own size; a size of 0 ends the walk.
uint32_t walkObjects(uint64_t from, uint64_t to) noexcept {
  uint32_t marked = 0;
  for (uint64_t obj = from; obj < to;) {
    const uint32_t size = tsWordAt(obj) & tags::SIZE_MASK;
    // This comes before the size test, so an object with size 0 still has its mark cleared or DEAD
    // set, and is counted if marked, before the walk ends.
    if (clearMarkOrKill(obj, false)) ++marked;
    if (size == 0) break;
    obj += size;
  }
  return marked;
}

}  // namespace

// ---- Formatting ------------------------------------------------------------

HeapBlock* HeapBlock::init(uint64_t page, uint32_t kindMagic, bool zeroed) noexcept {
  // cursor, freshStart, sizeClass and cellAreaLength are not touched here and keep whatever the
  // page held. initCells and initNormal must set them before the block is walked.
  auto* block = reinterpret_cast<HeapBlock*>(page);
  block->kind = kindMagic;
  block->flags = zeroed ? FLAG_ZEROED : 0;
  block->collectorWords[0] = block->collectorWords[1] = block->collectorWords[2] = 0;
  block->collectorCount = 0;
  block->farLink = 0;
  block->owner = 0;
  block->collectorPair[0] = block->collectorPair[1] = 0;
  block->age = 0;
  block->savedAge = 0;
  block->pinCount = 0;
  // The fields after the pin count are written only once a pinner could see
  // the count cleared.
  common::AtomicOps::fence();
  for (uint8_t& b : block->markingMap) b = 0xff;  // invalid
  block->isKeyBlock = 0;
  block->outgoingRefs = 0;
  block->padding[0] = block->padding[1] = 0;
  return block;
}

namespace {

// Shared formatting of SMALL and KEY blocks, which differ in the kind word, isKeyBlock and the
// page-table tag. granules counts 8-byte units and must be at least 1, because the area length
// divides by the cell size and the page-table entry stores granules - 1.
HeapBlock* initCells(uint64_t page, uint32_t kind, uint32_t granules, bool zeroed) noexcept {
  HeapBlock* block = HeapBlock::init(page, kind, zeroed);
  block->isKeyBlock = kind == HeapBlock::KEY ? 1 : 0;
  block->sizeClass = granules;
  // cursor equal to freshStart means that no survivors wait to be examined, and both at the area's
  // start means that no cell has been handed out yet.
  block->cursor = block->freshStart = block->cellArea();
  // The length is cut to whole cells. With 3 granules a cell has 24 bytes, 16,240 / 24 gives 676
  // cells, and the length is 16,224; the last 16 bytes stay unused. The page-table entry then has
  // 2 in its upper half.
  block->cellAreaLength = static_cast<int32_t>(HeapBlock::cellAreaLengthFor(granules * 8));
  *rtalloc::PageTable::entryOf(page) =
      (kind == HeapBlock::KEY ? 0x89u : 0x81u) | ((granules - 1) << 16);
  return block;
}

// A free page of the heap counted as busy, bit 0 set when its memory is
// known zero; 0 when the heap has no free page.
uint64_t takePage() noexcept {
  if (rtalloc::ChunkArea::freePageCount() == 0) return 0;
  const uint64_t word = rtalloc::ChunkArea::takeBlockPage();
  // The whole 16 KB page is counted at this point, so the formatting functions do no accounting of
  // their own.
  MemoryManager::addBusy(static_cast<int64_t>(HeapBlock::PAGE));
  return word;
}

HeapBlock* newCellBlock(uint32_t granules, bool key) noexcept {
  const uint64_t word = takePage();
  if (word == 0) return nullptr;
  // Pages are 16 KB aligned, which leaves bit 0 free to carry the zeroed answer. It must be
  // stripped before the word is used as an address, and it ends up as FLAG_ZEROED in the header.
  const uint64_t page = word & ~uint64_t{1};
  return key ? HeapBlock::initKey(page, granules, word & 1)
             : HeapBlock::initSmall(page, granules, word & 1);
}

}  // namespace

HeapBlock* HeapBlock::initSmall(uint64_t page, uint32_t granules, bool zeroed) noexcept {
  return initCells(page, SMALL, granules, zeroed);
}

HeapBlock* HeapBlock::initKey(uint64_t page, uint32_t granules, bool zeroed) noexcept {
  return initCells(page, KEY, granules, zeroed);
}

// No object header is written into the cell area here. The NORMAL walks step by the sizes they
// find there, so the first chunk's word has to be in place before one of them runs.
HeapBlock* HeapBlock::initNormal(uint64_t page, bool zeroed, uint64_t owner) noexcept {
  HeapBlock* block = init(page, NORMAL, zeroed);
  block->sizeClass = 0;
  block->cursor = 0;
  block->freshStart = 0;
  block->cellAreaLength = static_cast<int32_t>(CELL_AREA_MAX);
  // Must follow init, which clears the owner.
  block->owner = owner;
  *rtalloc::PageTable::entryOf(page) = 0x81;
  return block;
}

HeapBlock* HeapBlock::newSmallBlock(uint32_t granules) noexcept {
  return newCellBlock(granules, false);
}

HeapBlock* HeapBlock::newKeyBlock(uint32_t granules) noexcept {
  return newCellBlock(granules, true);
}

HeapBlock* HeapBlock::newNormalBlock(uint64_t owner) noexcept {
  const uint64_t word = takePage();
  if (word == 0) return nullptr;
  return initNormal(word & ~uint64_t{1}, (word & 1) != 0, owner);
}

// ---- Objects and cells -----------------------------------------------------

HeapBlock::Range HeapBlock::objectRange(const HeapBlock* block) noexcept {
  // initNormal leaves freshStart at 0, so the range used for the other kinds would come out empty
  // for a NORMAL block.
  if (block->kind == NORMAL) return {block->cellArea(), block->cellAreaEnd()};
  return {block->cellArea(), block->freshStart};
}

HeapBlock::CellIterator HeapBlock::cellIterator(const HeapBlock* block) noexcept {
  return {block->cellArea(), block->freshStart, block->sizeClass * 8};
}

// Reads the iterator's cell size but not its position, so a partly used iterator serves as well.
// With 24-byte cells, an address 50 bytes into the area gives 50 / 24 = 2, so the cell starts at
// offset 48. The address must not lie before the cell area, because the subtraction is unsigned.
uint64_t HeapBlock::cellStart(const CellIterator& it, uint64_t address) noexcept {
  const uint64_t first = HeapBlock::of(address)->cellArea();
  return first + (address - first) / it.cellSize * it.cellSize;
}

uint64_t HeapBlock::cellOf(uint64_t address, uint64_t areaStart, uint32_t cellSize) noexcept {
  uint64_t cell = areaStart + (address - areaStart) / cellSize * cellSize;
  // Within the cell, step over the objects that end at or before the address.
  for (;;) {
    const uint32_t size = tsWordAt(cell) & tags::SIZE_MASK;
    // Example with 64-byte cells and an address at offset 100: the division gives the cell at 64.
    // A 24-byte object there ends at 88, so the loop steps on; the next one ends at 112, and 88 is
    // the answer. A size of 0 stops the search at the position reached.
    if (size == 0 || cell + size > address) return cell;
    cell += size;
  }
}

// ---- The collector's walks -------------------------------------------------

uint32_t HeapBlock::walkSmallObjects(HeapBlock* block) noexcept {
  return walkCells(block->cellArea(), block->freshStart, block->sizeClass * 8);
}

uint32_t HeapBlock::walkKeyObjects(HeapBlock* block) noexcept {
  // A KEY cell can hold several objects, so this walk follows object sizes where the SMALL one
  // steps by cells.
  return walkObjects(block->cellArea(), block->freshStart);
}

// While a heaplet holds the block, Heaplet::install has moved cursor and freshStart to the area's
// end, so the range is empty. Heaplet::retire restores a non-empty one when survivors are still
// unexamined.
uint32_t HeapBlock::deadMarkUnswept(HeapBlock* block) noexcept {
  if (block->kind == KEY) return walkObjects(block->cursor, block->freshStart);
  return walkCells(block->cursor, block->freshStart, block->sizeClass * 8);
}

// Answers a byte count, not a yes or no, and leaves the marks as they are. address must be the
// start of a cell or object, since the stepping begins there.
uint64_t HeapBlock::isInUse(uint64_t address, const HeapBlock* block) noexcept {
  uint64_t bytes = 0;
  const bool cells = block->kind == SMALL;
  const uint32_t cellSize = block->sizeClass * 8;
  for (uint64_t obj = address; obj < block->freshStart;) {
    const uint32_t word = tsWordAt(obj);
    // For a SMALL block each marked cell counts with its full cell size, whatever its TSWord says;
    // a KEY block counts object sizes.
    const uint32_t size = cells ? cellSize : (word & tags::SIZE_MASK);
    if (size == 0) break;
    if (word & tags::MARKED) bytes += size;
    obj += size;
  }
  return bytes;
}

NormalSweepResult* HeapBlock::sweepNormal(NormalSweepResult* out, HeapBlock* block) noexcept {
  out->chain = 0;
  out->largest = 0;
  out->total = 0;
  const uint64_t end = block->cellAreaEnd();
  uint64_t run = 0;  // start of the current run of unmarked objects, 0 when none
  // Turns [run, at) into one free chunk: size and FREE in the first word, the link to the previous
  // chunk 16 bytes in. Example: unmarked 32 and 48, marked 24, unmarked 40 give chunks of 80 and
  // 40. The chain then starts at the 40-byte chunk, largest is 80 and total is 120.
  const auto closeRun = [&](uint64_t at) noexcept {
    const uint64_t size = at - run;
    // A whole word: the old TSWord's upper half must not survive.
    *reinterpret_cast<heapword::u64*>(run) = size | tags::FREE;
    *reinterpret_cast<heapword::u64*>(run + 16) = out->chain;
    out->chain = run;
    out->total += size;
    if (size > out->largest) out->largest = size;
    run = 0;
  };
  uint64_t obj = block->cellArea();
  while (obj < end) {
    const uint32_t word = tsWordAt(obj);
    const uint32_t size = word & tags::SIZE_MASK;
    if (size == 0) break;  // a broken header ends the walk; the rest stays as it is
    // Free chunks from an earlier sweep carry no mark, so they join the run of dead objects next
    // to them and neighbouring free space is merged.
    if (word & tags::MARKED) {
      if (run != 0) closeRun(obj);
      tsWordAt(obj) = word & ~tags::MARKED;
    } else if (run == 0) {
      run = obj;
    }
    obj += size;
  }
  // The link occupies bytes 16 to 23 of a chunk, so the last run needs at least 24 bytes. A
  // shorter one keeps its headers and is not counted in total.
  if (run != 0 && obj - run >= 24) closeRun(obj);
  return out;
}

uint32_t HeapBlock::walkNormalObjects(HeapBlock* block) noexcept {
  uint32_t marked = 0;
  const uint64_t end = block->cellAreaEnd();
  for (uint64_t obj = block->cellArea(); obj < end;) {
    const uint32_t size = tsWordAt(obj) & tags::SIZE_MASK;
    // Free chunks are unmarked too, so they turn from FREE to DEAD. Their sizes stay, which keeps
    // the block walkable, and no chain is built here.
    if (clearMarkOrKill(obj, true)) ++marked;
    if (size == 0) break;
    obj += size;
  }
  return marked;
}

// ---- Marking maps ----------------------------------------------------------

namespace {

// Whether a block has a map is recorded in the low half of its page-table entry, not in the
// block's header.
bool hasMap(HeapBlock* block) noexcept {
  return (rtalloc::PageTable::low(block->address()) & rtalloc::PageTable::TAG_INCREMENTAL_MAP) != 0;
}

void clearMapBit(HeapBlock* block) noexcept {
  const uint64_t b = block->address();
  rtalloc::PageTable::setLow(b, static_cast<uint16_t>(rtalloc::PageTable::low(b) &
                                                      ~rtalloc::PageTable::TAG_INCREMENTAL_MAP));
}

}  // namespace

// Without the incremental collector's hooks no map can be checked, kept or
// reset, so a set bit is simply cleared: the map is treated as stale.
void HeapBlock::validateMarkingMap(HeapBlock* block, uint32_t liveCount) noexcept {
  if (!hasMap(block)) return;
  MarkingMapHooks* h = MarkingMapHooks::current;
  // A failed count check clears the bit without calling freeMap; dropInvalidMarkingMap is the one
  // that frees.
  if (h == nullptr || !h->validateCount(block, liveCount)) clearMapBit(block);
}

void HeapBlock::dropInvalidMarkingMap(HeapBlock* block) noexcept {
  if (!hasMap(block)) return;
  MarkingMapHooks* h = MarkingMapHooks::current;
  if (h != nullptr && h->isRecordValid(block)) return;
  // The hook runs while the page-table bit is still set; the bit goes afterwards. resetMarkingMap
  // keeps the same order.
  if (h != nullptr) h->freeMap(block);
  clearMapBit(block);
}

void HeapBlock::resetMarkingMap(HeapBlock* block) noexcept {
  if (!hasMap(block)) return;
  if (MarkingMapHooks* h = MarkingMapHooks::current) h->resetMap(block);
  clearMapBit(block);
}

// ---- Dumps -----------------------------------------------------------------

const char* HeapBlock::kindName(uint32_t kindWord) noexcept {
  switch (kindWord) {
    case SMALL:
      return "SMALL";
    case KEY:
      return "KEY";
    case NORMAL:
      return "NORMAL";
    case DUMMY:
      return "DUMMY";
    case BUFFERED:
      return "BUFFERED";
    case WEAK_GREF:
      return "WEAK_GREF";
    case EXPLICIT:
      return "EXPLICIT";
    default:
      return nullptr;
  }
}

// Walks by object sizes for all kinds, SMALL included. In a block held by a heaplet, freshStart is
// at the area's end, so the walk can reach cells not handed out yet; a zero size word there ends
// the dump with the SIZE line.
void HeapBlock::appendDump(util::BStringBuffer* out, HeapBlock* block) noexcept {
  MemoryManager::printBlockLine(block, out);
  if (block->kind == SMALL || block->kind == KEY) {
    out->appendFormat("Unit(%d) fmem=%zX wmem=%zX ", static_cast<int>(block->sizeClass),
                      block->cursor, block->freshStart);
  }
  out->appendFormat("bsum=%4X bsize=%4X age=%d\n", rtalloc::PageTable::usedUnits(block->address()),
                    static_cast<uint32_t>(block->cellAreaLength), static_cast<int>(block->age));
  const Range r = objectRange(block);
  for (uint64_t obj = r.first; obj < r.end;) {
    const uint32_t size = tsWordAt(obj) & tags::SIZE_MASK;
    if (size == 0) {
      out->append("SIZE = 0\n");
      break;
    }
    jobject::HeapObj::appendDump(out, reinterpret_cast<jobject::HeapObj*>(obj));
    out->append('\n');
    obj += size;
  }
}

void HeapBlock::dump(HeapBlock* block, int fd) noexcept {
  // The plain table: dumps are written by the collector too, which must not
  // use the checked one.
  util::BStringBuffer text(&memory::rtalloc::RuntimeAllocator::plainInstance);
  appendDump(&text, block);
  const char* p = text.chars();
  auto n = static_cast<size_t>(text.getLen());
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error or
  // a result of 0 drops the rest of the text, and the buffer is still freed below.
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) break;
    p += w;
    n -= static_cast<size_t>(w);
  }
  text.free();
}

}  // namespace qkrn::memory::jalloc
