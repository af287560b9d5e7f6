// Numbers the methods that the native baseline compiler refers to: from 0,
// in order of first request, starting again for each class. A numbered
// method carries its number as an attribute (`BaselineIndexAttr`) until the
// numbering is dropped, so asking again finds it without a search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/fe/IRItem.h"

namespace qjit::baseline {

// The attribute a numbered method carries: its number.
class BaselineIndexAttr final : public fe::IRAttr {
 public:
  int32_t index = 0;
  const char* recordKind() const override { return "BaselineIndexAttr"; }
};

class VZ_map {
 public:
  static constexpr size_t kInitialLength = 1000;

  // Once: the attribute registry, the core kind codes and the type factory,
  // then the attribute kind of the index records.
  static void init();
  static bool initialised() noexcept;
  static int8_t indexKind() noexcept;

  // Brackets one class: begin asserts that no class is open and makes a map
  // of kInitialLength entries; end drops the numbering and the map (the
  // count stays until the next begin).
  void begin();
  void end();
  bool active() const noexcept { return active_; }
  // Starts the numbering again within the open class.
  void beginClass() { clear(); }
  // Drops the numbering: no method keeps its number.
  void clear();
  // The method's number, given on its first request (the map doubles when
  // it is full).
  int32_t indexOf(fe::IREntity* object);
  fe::IREntity* objectAt(int32_t index) const;
  static int32_t identity(int32_t index) noexcept { return index; }
  int32_t count() const noexcept { return count_; }
  size_t capacity() const noexcept { return map_.size(); }

 private:
  void removeIndexes();

  std::vector<fe::IREntity*> map_;
  int32_t count_ = 0;
  bool active_ = false;
};

}  // namespace qjit::baseline
