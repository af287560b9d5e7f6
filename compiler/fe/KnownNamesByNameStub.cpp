#include "compiler/fe/KnownNamesByNameStub.h"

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

void KnownNamesByNameStub::install() {
  pcK::setKnownNamesHook(&gClass0Test);
}

}  // namespace qjit::fe
