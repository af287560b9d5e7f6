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
    case 7:
      return "java/util/Vector";
    case 8:
      return "java/util/Hashtable";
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
  int32_t cls;
  const char* name;
  const char* descriptor;
};

// Well-known methods 1 to 4 (the known method set): Object.equals,
// Vector.elementAt, Vector.size and Hashtable.get.
constexpr KnownMethodRow kSetRows[] = {{0, "equals", "(Ljava/lang/Object;)Z"},
                                       {7, "elementAt", "(I)Ljava/lang/Object;"},
                                       {7, "size", "()I"},
                                       {8, "get", "(Ljava/lang/Object;)Ljava/lang/Object;"}};

// Well-known methods 12 to 26, all of java/lang/Math (class 22).
constexpr KnownMethodRow kMathRows[] = {
    {22, "sin", "(D)D"},    {22, "cos", "(D)D"},   {22, "tan", "(D)D"},
    {22, "asin", "(D)D"},   {22, "acos", "(D)D"},  {22, "atan", "(D)D"},
    {22, "exp", "(D)D"},    {22, "log", "(D)D"},   {22, "sqrt", "(D)D"},
    {22, "ceil", "(D)D"},   {22, "floor", "(D)D"}, {22, "rint", "(D)D"},
    {22, "atan2", "(DD)D"}, {22, "pow", "(DD)D"},  {22, "IEEEremainder", "(DD)D"}};

const KnownMethodRow* rowOf(int32_t k) {
  if (k >= 1 && k <= 4) return &kSetRows[k - 1];
  if (k >= 12 && k <= 26) return &kMathRows[k - 12];
  return nullptr;
}

}  // namespace

bool KnownNamesByNameStub::isKnownMethodOf(const JMethod* method, int32_t k) {
  const KnownMethodRow* row = rowOf(k);
  if (row == nullptr) return false;
  return isKnownClass(method->ownerClass(), row->cls) &&
         method->nameString().equals(std::string_view(row->name)) &&
         method->descriptor().equals(std::string_view(row->descriptor));
}

void KnownNamesByNameStub::install() {
  pcK::setKnownNamesHook(&gClass0Test);
}

}  // namespace qjit::fe
