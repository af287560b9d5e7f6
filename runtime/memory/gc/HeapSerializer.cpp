/*
 * Records the object graph of one collection as tagged 64-bit words. decide settles at the start
 * whether to record, the report calls append to one buffer that spills into the log file when
 * full, and finish writes the rest and ends the process. Buffer, fill count and file pointer are
 * plain statics without a lock, so reports must not run concurrently.
 */
#include "runtime/memory/gc/HeapSerializer.h"

#include <new>

#include "runtime/bootstrap/Term.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/os/LogFile.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::gc {

namespace {

constinit util::LogFile* heapFile = nullptr;
constinit uint64_t buffer[HeapSerializer::BUFFER_WORDS] = {};
constinit uint32_t used = 0;

void flush() noexcept {
  if (used == 0 || heapFile == nullptr) return;
  const int32_t fd = util::LogFile::getFd(heapFile);
  os::OSFile::write(fd, buffer, used * 8, nullptr);
  used = 0;
}

void append(uint64_t word) noexcept {
  if (used == HeapSerializer::BUFFER_WORDS) flush();
  buffer[used++] = word;
}

void markSerialized(uint64_t header) noexcept {
  *reinterpret_cast<uint32_t*>(header) |= jobject::tags::SERIALIZED;
}

}  // namespace

void HeapSerializer::init() noexcept {
  if (!GCSettings::current.serialize || heapFile != nullptr) return;
  const rtalloc::RuntimeAllocator* plain = rtalloc::RuntimeAllocator::plainMallocTable();
  void* memory = plain->allocate(sizeof(util::LogFile));
  // On failure heapFile stays null, decide answers false, and the next decide tries again.
  if (memory == nullptr) return;
  heapFile = new (memory) util::LogFile();
  util::LogFile::init(heapFile, "vex.gc.heap", false, plain);
}

bool HeapSerializer::decide() noexcept {
  if (!GCSettings::current.serialize) return false;
  init();
  // True implies that the file exists, which flush needs to empty the buffer. Until recordUsage
  // has run the usage is 0, so a nonzero threshold rules out serializing.
  return heapFile != nullptr && usageAfterLastGC >= GCSettings::current.serializeThreshold;
}

void HeapSerializer::reportRoot(uint64_t object) noexcept {
  if (object == 0) return;
  // With the low three bits cleared the sum carries the kind exactly: header 0x1000 is written as
  // 0x1003.
  const uint64_t header = jobject::headerAddressOfEither(object) & ~uint64_t{7};
  append(header + 3);
  markSerialized(header);
}

void HeapSerializer::reportEdge(uint64_t targetHeader) noexcept {
  append(targetHeader);
  if (targetHeader != 0) markSerialized(targetHeader);
}

void HeapSerializer::reportFinished(uint64_t header) noexcept {
  append(header + 1);
}

void HeapSerializer::finish() noexcept {
  flush();
  if (heapFile != nullptr) os::OSFile::sync(util::LogFile::getFd(heapFile), true, nullptr);
  os::OSConsole::fprintf(1, "Heap is serialized, terminating.\n");
  bootstrap::Term::exitOnError();
}

void HeapSerializer::recordUsage() noexcept {
  usageAfterLastGC = MemoryManager::usedTotal();
}

}  // namespace qkrn::memory::gc
