/*
 * Keeps a two-way numbering of IR entities for the open class. An attribute on the entity gives
 * its number, and `map_` gives the entity for a number; `count_` is both the amount given out and
 * the next number. The module's `init` must run before `indexOf`, and `begin` and `end` bracket
 * the numbering of a class.
 */
#include "compiler/baseline/VZ_map.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/InitChain.h"
#include "compiler/fe/pcK.h"
#include "compiler/rts/CoreKindIds.h"

namespace qjit::baseline {

namespace {

// Filled in by the chain when it runs; until then 0 is no real kind, hence the check in `indexOf`.
int8_t gIndexKind = 0;

constinit const fe::InitStep kSteps[] = {
    {"AttrAPI", &fe::AttrAPI::init},
    {"CoreKindIds", &rts::CoreKindIds::init},
    {"pcK", &fe::pcK::init},
};
constinit fe::InitChain gChain("VZ_map", kSteps, &gIndexKind);

}  // namespace

void VZ_map::init() {
  gChain.run();
}

bool VZ_map::initialised() noexcept {
  return gChain.done();
}

int8_t VZ_map::indexKind() noexcept {
  return gIndexKind;
}

void VZ_map::begin() {
  u::Assert::check(!active_, "src/baseline/VZ_map", 92);
  count_ = 0;
  map_.assign(kInitialLength, nullptr);
  active_ = true;
}

void VZ_map::end() {
  // Must come before the map is emptied, because the attributes are found by walking it.
  removeIndexes();
  map_.clear();
  active_ = false;
}

void VZ_map::clear() {
  removeIndexes();
  count_ = 0;
}

void VZ_map::removeIndexes() {
  const int8_t kind = indexKind();
  // The second bound matters after `end`, when `count_` may still be 5 while the map has length 0.
  for (int32_t i = 0; i < count_ && static_cast<size_t>(i) < map_.size(); ++i)
    fe::AttrAPI::remove(*map_[static_cast<size_t>(i)], kind);
}

int32_t VZ_map::indexOf(fe::IREntity* object) {
  if (!initialised()) throw u::InternalError("VZ_map: the module is not started");
  const int8_t kind = indexKind();
  // The downcast relies on this kind being used for `BaselineIndexAttr` records only.
  if (fe::IRAttr* attr = fe::AttrAPI::find(*object, kind))
    return static_cast<BaselineIndexAttr*>(attr)->index;
  // With 1000 entries in use the map grows to 2000 before slot 1000 is written. An empty map takes
  // the initial length, as doubling zero would give zero.
  if (static_cast<size_t>(count_) == map_.size())
    map_.resize(map_.empty() ? kInitialLength : 2 * map_.size());
  auto* attr = fe::RequestArena::current().make<BaselineIndexAttr>();
  attr->index = count_;
  fe::AttrAPI::add(*object, attr, kind);
  map_[static_cast<size_t>(count_)] = object;
  return count_++;
}

fe::IREntity* VZ_map::objectAt(int32_t index) const {
  // After end the map is gone while the count stays.
  const int32_t length = map_.empty() ? 0 : count_;
  if (index < 0 || index >= length) u::Traps::indexOutOfBounds(index, length);
  return map_[static_cast<size_t>(index)];
}

}  // namespace qjit::baseline
