/*
 * Keeps the attributes of an item as a singly linked list searched by kind, and hands out kind
 * numbers from one process-wide counter. init leaves the counter at 127, which newKind refuses, so
 * resetKinds has to run before the first newKind.
 */
#include "compiler/base/CompilerError.h"
#include "compiler/fe/IRItem.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/u/AttrAPI";

struct AttrState {
  bool initialised = false;
  int8_t next = 127;
};

AttrState& state() {
  static AttrState s;
  return s;
}

}  // namespace

bool AttrFilter::test(const IRAttr*) {
  u::Assert::failAt(kModule, 39);
}

void AttrAPI::init() {
  AttrState& s = state();
  if (s.initialised) return;
  s.initialised = true;
  s.next = 127;
}

void AttrAPI::resetKinds() {
  state().next = 25;
}

int8_t AttrAPI::newKind() {
  AttrState& s = state();
  u::Assert::checkCode(s.next != 127, 6431, kModule, 84);
  // After resetKinds the first kind is 26 and the last is 127; the check then fails before the
  // int8_t can overflow.
  return ++s.next;
}

int8_t AttrAPI::counter() {
  return state().next;
}

IRAttr* AttrAPI::find(const IRItem& item, int8_t kind) {
  for (IRAttr* a = item.attrs; a != nullptr; a = a->next) {
    if (a->kind == kind) return a;
  }
  return nullptr;
}

void AttrAPI::add(IRItem& item, IRAttr* attr, int8_t kind) {
  attr->kind = kind;
  IRAttr* last = nullptr;
  IRAttr* cell = item.attrs;
  while (cell != nullptr && cell->kind != kind) {
    last = cell;
    cell = cell->next;
  }
  // The walk stops early only at a cell of the same kind, so a duplicate fails here, with the kind
  // itself as the error code.
  u::Assert::checkCode(cell == nullptr, kind, kModule, 119);
  if (last == nullptr) {
    item.attrs = attr;
  } else {
    last->next = attr;
  }
}

void AttrAPI::remove(IRItem& item, int8_t kind) {
  IRAttr* head = item.attrs;
  if (head == nullptr) return;
  if (head->kind == kind) {
    item.attrs = head->next;
    return;
  }
  for (IRAttr* trail = head; trail->next != nullptr; trail = trail->next) {
    if (trail->next->kind == kind) {
      trail->next = trail->next->next;
      return;
    }
  }
}

void AttrAPI::removeWhere(IRItem& item, AttrFilter& filter) {
  IRAttr* kept = nullptr;
  // kept is the last cell that stayed. It does not move on a removal, so neighbouring matches are
  // all unlinked from the same place.
  for (IRAttr* cell = item.attrs; cell != nullptr; cell = cell->next) {
    if (filter.test(cell)) {
      if (kept == nullptr) {
        item.attrs = cell->next;
      } else {
        kept->next = cell->next;
      }
    } else {
      kept = cell;
    }
  }
}

void IRNode::assignFrom(const IRNode& source) {
  AttrAPI::shareList(*this, source);
  mode = source.mode;
  sub = source.sub;
  flags = source.flags;
  type = source.type;
  obj = source.obj;
  l = source.l;
  r = source.r;
  val = source.val;
  pos = source.pos;
}

}  // namespace qjit::fe
