// An object that answers to a list of names (the registry of implementations
// and the object formats), the most recently added first; and an abstract
// source of IR objects that can be collected into an array.
#pragma once

#include <vector>

#include "compiler/base/Name.h"

namespace qjit::fe {
class IRObject;
}

namespace qjit::u {

struct NameListCell {
  fe::Name name;
  NameListCell* next = nullptr;
};

class NamedObject {
 public:
  virtual ~NamedObject() = default;
  NameListCell* find(const fe::Name& name) const;
  NameListCell* findText(fe::Text text) const;
  // Fills the caller's cell with the name made from the text (case folded)
  // and puts it at the head of the list.
  void addName(fe::Text text, NameListCell* cell);

 private:
  NameListCell* head_ = nullptr;
};

class ObjectSource {
 public:
  virtual fe::IRObject* next();
  virtual bool hasNext();
  // Every object of the source, in order, in an array of exactly that size.
  std::vector<fe::IRObject*> toArray();

 protected:
  ~ObjectSource() = default;
};

}  // namespace qjit::u
