// The heap tracer ("vex.gc.trace"): every collection validates each
// reference before marking follows it, and damage is reported to
// "vex.gc.trace.log" (where it lies: the invalid value, the object, the
// field or array element, the root path) before the process ends.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct GCLog;

struct HeapTracer {
  // Field offset of reportField for a damaged referent.
  static constexpr int32_t REFERENT = -1;

  // With "vex.gc.trace": the log is made (opened on first write).
  static void init() noexcept;
  // The object address when `object` is a valid object: 8-aligned; in a
  // block exactly the address of an object there (SMALL by cell arithmetic,
  // KEY and NORMAL by walking the objects), in a LARGE page the LARGE
  // object's, outside the heap a class object or a well-formed permanent
  // object; never FREE, MOVED or DEAD; marked, or with a descriptor.
  // Otherwise "Invalid pointer found: %zX\n\n" and 0.
  static uint64_t validate(uint64_t object) noexcept;

  static void reportInvalidPointer(uint64_t value) noexcept;
  // "at object\n\n" and the object's dump.
  static void reportObject(uint64_t header) noexcept;
  static void reportArrayElement(uint64_t header, uint32_t index) noexcept;
  // The field by its offset from the header (REFERENT for the referent).
  static void reportField(uint64_t header, int32_t offset) noexcept;
  // "reachable through root\n", the current root chain, "\n\n".
  static void reportRootPath() noexcept;
  static void reportRootSubgraph(uint64_t header) noexcept;

  // The dump of an object: its header line and "\n"; for an object in a
  // block also "\n at block\n\n", the block's dump and "\n\n". A descriptor
  // word that cannot be read is shown without the type name.
  static void writeObjectDump(int fd, uint64_t header) noexcept;
  // The log's descriptor (standard error without the log).
  static int fd() noexcept;
};

}  // namespace qkrn::memory::gc
