#include "compiler/fe/KnownMathMethods.h"

#include <string_view>

#include "compiler/fe/JClass.h"
#include "compiler/fe/KnownNamesByNameStub.h"

namespace qjit::fe {

namespace {

struct KnownRow {
  std::string_view name;
  std::string_view descriptor;
};

// Well-known method rows 12 to 26 of java/lang/Math, without 14 (tan).
constexpr KnownRow kMathRows[] = {{"sin", "(D)D"},   {"cos", "(D)D"},           {"asin", "(D)D"},
                                  {"acos", "(D)D"},  {"atan", "(D)D"},          {"exp", "(D)D"},
                                  {"log", "(D)D"},   {"sqrt", "(D)D"},          {"ceil", "(D)D"},
                                  {"floor", "(D)D"}, {"rint", "(D)D"},          {"atan2", "(DD)D"},
                                  {"pow", "(DD)D"},  {"IEEEremainder", "(DD)D"}};

}  // namespace

bool KnownMathMethods::classify(JMethod* method) {
  JClass* c = method->ownerClass();
  bool math = KnownNamesByNameStub::isKnownClass(c, 22);
  bool strict = KnownNamesByNameStub::isKnownClass(c, 23);
  if ((math || strict) && method->nameString().equals(std::string_view("abs"))) return true;
  if (!math) return false;
  for (const KnownRow& row : kMathRows) {
    if (method->nameString().equals(row.name) && method->descriptor().equals(row.descriptor)) {
      return true;
    }
  }
  return false;
}

}  // namespace qjit::fe
