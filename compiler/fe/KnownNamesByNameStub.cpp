#include "compiler/fe/KnownNamesByNameStub.h"

#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"

#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"

namespace qjit::fe {

namespace {

class IsKnownClass0Test final : public ClassTest {
 public:
  bool test(const IREntity* item) override { return KnownNamesByNameStub::isKnownClass(item, 0); }
};

IsKnownClass0Test gClass0Test;

int32_t numberOf(const IREntity* item) {
  if (const auto* type = dynamic_cast<const IRType*>(item)) return type->number;
  if (const auto* object = dynamic_cast<const IRObject*>(item)) return object->ownerNumber;
  return -1;
}

}  // namespace

const char* KnownNamesByNameStub::className(int32_t k) {
  switch (k) {
    case 0:
      return "java/lang/Object";
    case 1:
      return "java/io/Serializable";
    case 2:
      return "java/lang/Cloneable";
    case 3:
      return "java/lang/String";
    case 22:
      return "java/lang/Math";
    case 23:
      return "java/lang/StrictMath";
    case 28:
      return "java/lang/invoke/MethodHandle";
    default:
      return nullptr;
  }
}

bool KnownNamesByNameStub::isKnownClass(const IREntity* item, int32_t k) {
  int32_t n = numberOf(item);
  const char* name = className(k);
  if (n < 0 || name == nullptr || n >= pcK::objectCount()) return false;
  return pcK::classNameByNumber(n).equals(std::string_view(name));
}

namespace {

struct KnownMethodRow {
  const char* name;
  const char* descriptor;
};

// Well-known methods 12 to 26, all of java/lang/Math (class 22).
constexpr KnownMethodRow kMethodRows[] = {
    {"sin", "(D)D"},    {"cos", "(D)D"},  {"tan", "(D)D"},           {"asin", "(D)D"},
    {"acos", "(D)D"},   {"atan", "(D)D"}, {"exp", "(D)D"},           {"log", "(D)D"},
    {"sqrt", "(D)D"},   {"ceil", "(D)D"}, {"floor", "(D)D"},         {"rint", "(D)D"},
    {"atan2", "(DD)D"}, {"pow", "(DD)D"}, {"IEEEremainder", "(DD)D"}};

}  // namespace

bool KnownNamesByNameStub::isKnownMethodOf(const JMethod* method, int32_t k) {
  if (k < 12 || k > 26) return false;
  const KnownMethodRow& row = kMethodRows[k - 12];
  return isKnownClass(method->ownerClass(), 22) &&
         method->nameString().equals(std::string_view(row.name)) &&
         method->descriptor().equals(std::string_view(row.descriptor));
}

void KnownNamesByNameStub::install() {
  pcK::setKnownNamesHook(&gClass0Test);
}

}  // namespace qjit::fe
