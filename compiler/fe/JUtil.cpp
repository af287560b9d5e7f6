#include "compiler/fe/JUtil.h"

#include "compiler/fe/NameTable.h"
#include "compiler/fe/RequestArena.h"
#include "compiler/fe/TextBuffer.h"
#include "compiler/u/CompilerError.h"
#include "compiler/u/Hashtable.h"

namespace qjit::fe {

namespace {

struct Cache {
  u::HashtableData<Name, Name>* table = nullptr;
  uint32_t generation = 0;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

Name JUtil::descriptorOf(const Name& className) {
  // The first character is read: an empty name has none.
  u::Assert::check(!className.isEmpty(), "src/fe/JUtil", 60);
  if (className.at(0) == '[') return className;
  Cache& c = cache();
  RequestArena& arena = RequestArena::current();
  if (c.table == nullptr || c.generation != arena.generation()) {
    c.table = arena.make<u::HashtableData<Name, Name>>();
    c.generation = arena.generation();
  }
  Name cached = c.table->get(className);
  if (!cached.isNone()) return cached;
  TextBuffer buffer(className.length() + 2 < 56 ? 56 : className.length() + 2);
  buffer.appendChar('L');
  buffer.append(className);
  buffer.appendChar(';');
  Name descriptor = buffer.toInternedName();
  c.table->put(className, descriptor);
  return descriptor;
}

bool JUtil::isArrayDescriptor(const Name& text) {
  return !text.isEmpty() && text.at(0) == '[';
}
bool JUtil::isClassDescriptor(const Name& text) {
  return !text.isEmpty() && text.at(0) == 'L';
}

void JUtil::resetCache() {
  cache().table = nullptr;
}

}  // namespace qjit::fe
