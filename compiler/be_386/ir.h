// Small pieces the back-end modules, the output writers and the driver share:
// the formatter of generated names, the inline-frame list of a code position
// and the comparison of its entries, the range record of the exception and
// null-check tables, the type-descriptor block size and the timing-support
// starter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "compiler/base/ErrorUtil.h"
#include "compiler/base/TextPos.h"
#include "compiler/base/TimingCounter.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"

namespace qjit::fe {
class JClass;
}

namespace qjit::be {

// The inline frames of one code position: entry 0 is the innermost method,
// then the chain of methods it was inlined from, each with the position of
// its call. An absent list counts as empty.
class IrObjectList {
 public:
  struct Entry {
    fe::IRObject* object = nullptr;
    u::SourcePos pos;
  };
  std::vector<Entry> entries;

  static int32_t count(const IrObjectList* list);
  static fe::IRObject* objectAt(const IrObjectList* list, int32_t i);
  static fe::JClass* classAt(const IrObjectList* list, int32_t i);
  static u::SourcePos posAt(const IrObjectList* list, int32_t i);
};

struct ir {
  static void init();
  // The environment's null source position, taken at initialisation.
  static u::SourcePos nullPosition();
  // A generated name: the name table's formatter over the format.
  static fe::Name makeName(std::string_view format, std::initializer_list<u::FormatArg> args);
  // Called at the start of every class; nothing is kept between classes.
  static void resetBeforeModule() {}
  // Mode 0: same class and same method marker; 1: same object; 2: same
  // object and, past the innermost entry, the same call position.
  static bool sameFrameEntry(const IrObjectList* a, const IrObjectList* b, int32_t i, int32_t mode);
  // The void type for well-known method 52 of its class, none otherwise.
  static fe::IRType* knownMethodMarker(fe::IRObject* object);
};

// The range record of the exception and null-check tables.
struct TcfRange {
  static constexpr int32_t kOpen = 0x7FFFFFFF;
  TcfRange(int32_t a, int32_t b, int32_t c, int32_t d) : first(a), second(b), third(c), fourth(d) {}
  int32_t first;
  int32_t second;
  int32_t third;
  int32_t fourth;
  int32_t fifth = kOpen;
};

// The byte size of a type-descriptor block of n entries.
struct DescBlockSize {
  static constexpr int32_t of(int32_t n) { return 48 + 16 * n; }
};

// Starts the timing support's counters once and clears one counter record.
struct CounterResetStart {
  static void init();
  static bool initialised();
  static void clear(u::TimingCounter& record);
};

}  // namespace qjit::be
