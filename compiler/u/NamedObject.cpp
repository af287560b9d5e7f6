/*
 * Searches and extends a linked list of name cells, and drains an abstract object source into a
 * vector.
 */
#include "compiler/u/NamedObject.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"

namespace qjit::u {

NameListCell* NamedObject::find(const fe::Name& name) const {
  for (NameListCell* c = head_; c != nullptr; c = c->next) {
    if (c->name.equals(name)) return c;
  }
  return nullptr;
}

NameListCell* NamedObject::findText(fe::Text text) const {
  return find(fe::NameTable::mapBytes(text));
}

// The cell is linked, not copied: it must outlive its use in the list and must not be linked
// already, since its `next` is overwritten.
void NamedObject::addName(fe::Text text, NameListCell* cell) {
  cell->name = fe::NameTable::mapBytes(text);
  cell->next = head_;
  head_ = cell;
}

fe::IRObject* ObjectSource::next() {
  Assert::failAt("src/be_386/JavaDesc", 866);
}
bool ObjectSource::hasNext() {
  Assert::failAt("src/be_386/JavaDesc", 861);
}

std::vector<fe::IRObject*> ObjectSource::toArray() {
  std::vector<fe::IRObject*> out;
  while (hasNext()) out.push_back(next());
  out.shrink_to_fit();
  return out;
}

}  // namespace qjit::u
