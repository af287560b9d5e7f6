// Sizes and alignments of types, fields and data objects as the back end lays
// them out; constant values and a class's string-literal slot table written
// into segments; labels of constant text blocks (equal texts in one module
// share one label). `Calc` classifies constant values (kind and byte size)
// for the consistency check of `opDef.emitConstant`.
//
// Value kinds: 1 none, 2 signed integer, 3 unsigned integer, 4 floating,
// 5 address, 6 array, 7 record, 8 literal integer.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/base/Name.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JMember.h"

namespace qjit::fe {
class NumValue;
}

namespace qjit::be {

struct Calc {
  static void init();
  static void prepare() {}
  static int32_t valueKind(const fe::NumValue& value);
  static int32_t valueSize(const fe::NumValue& value);
  static int64_t valueLong(const fe::NumValue& value);
  // The standard type of a kind and size.
  static fe::IRType* stdType(int32_t kind, int32_t size);
  // A number of the standard signed type of that size holding v.
  static fe::NumValue* intValue(int32_t v, int32_t size);
  // A number of the float (4) or double (8) type holding x.
  static fe::NumValue* realValue(int32_t size, double x);
};

struct opDef {
  static void init();
  static void prepare();
  static void reset();
  // The module's constant counter (0 after prepare).
  static int32_t constantCount();

  // The label of a constant block holding the text and a zero character:
  // 8-bit characters unless wide, then 16-bit ones.
  static fe::IRObject* constantLabel(std::u16string_view text, bool wide);
  // The same for a modified-UTF-8 name.
  static fe::IRObject* constantLabel(const fe::Name& text, bool wide);
  static void emitConstant(const fe::NumValue& value);
  static void emitLiteralSlots(fe::JClassObj* classObject);

  static int32_t formSize(const fe::IRType* type, int32_t storage);
  static int32_t typeSize(const fe::IRType* type, int32_t storage);
  static int32_t typeAlign(const fe::IRType* type);
  static int32_t fieldSize(fe::JVarMember* field);
  static int32_t fieldAlign(fe::JVarMember* field);
  static int32_t objectSize(fe::IRObject* object, bool needSegment);
  static int32_t objectAlign(fe::IRObject* object, int32_t limit);
  static int32_t valueKind(const fe::IRType* type);

  // A static field's initial value (its constant), or none; and the
  // alignment that value is written with.
  static fe::NumValue* fieldInitValue(fe::JVarMember* field);
  static int32_t fieldInitType(fe::JVarMember* field);
};

}  // namespace qjit::be
