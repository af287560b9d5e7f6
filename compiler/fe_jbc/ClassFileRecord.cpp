/*
 * Reads and updates constant-pool slots by index, with two policies for a bad one: tag queries
 * answer 0, while the resolution cache goes through a checked slot access that traps.
 */
#include "compiler/fe_jbc/ClassFileRecord.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"

namespace qjit::u {

ClassFileRecord* ClassFileRecord::create() {
  return fe::RequestArena::current().make<ClassFileRecord>();
}

// The declared count can exceed the entries read, so the smaller is the limit: with 10 declared
// and 4 read, index 5 fails against 4. Index 0 passes here, unlike in `tagAt`.
ConstantPoolEntry& ClassFileRecord::slot(int32_t index) {
  int64_t size = static_cast<int64_t>(constantPool.size());
  if (index < 0 || index >= size || index >= constantPoolCount)
    Traps::indexOutOfBounds(index, size < constantPoolCount ? size : constantPoolCount);
  return constantPool[static_cast<size_t>(index)];
}

int32_t ClassFileRecord::tagAt(int32_t index) {
  if (index <= 0 || index >= constantPoolCount || static_cast<size_t>(index) >= constantPool.size())
    return 0;
  return constantPool[static_cast<size_t>(index)].tag();
}

fe::Name ClassFileRecord::classNameAt(int32_t index) {
  if (tagAt(index) != kClassTag) Traps::guardTrap();
  // The tag match also proves the index in range, since `tagAt` answers 0 outside the pool, so
  // direct indexing is enough.
  int32_t nameIndex = constantPool[static_cast<size_t>(index)].index2();
  if (tagAt(nameIndex) != kUtf8Tag) Traps::guardTrap();
  return constantPool[static_cast<size_t>(nameIndex)].text();
}

fe::IRType* ClassFileRecord::resolvedAt(int32_t index) {
  return slot(index).resolvedClass;
}

void ClassFileRecord::setResolved(int32_t index, fe::IRType* resolved) {
  slot(index).resolvedClass = resolved;
}

}  // namespace qjit::u
