/*
 * Decides whether a method is a recognized math method: in known classes 22 and 23 the name abs is
 * enough, whatever the descriptor, while the numbered rows are tried for class 22 alone.
 */
#include "compiler/fe/KnownMathMethods.h"

#include <string_view>

#include "compiler/fe/JClass.h"
#include "compiler/known/KnownNames.h"

namespace qjit::fe {

bool KnownMathMethods::classify(JMethod* method) {
  using known::KnownNames;
  JClass* c = method->ownerClass();
  bool math = KnownNames::isKnownClass(c, 22);
  bool strict = KnownNames::isKnownClass(c, 23);
  if ((math || strict) && method->nameString().equals(std::string_view("abs"))) return true;
  if (!math) return false;
  // Rows 12 to 26 but 14 (tan).
  for (int32_t k = 12; k <= 26; ++k) {
    if (k != 14 && KnownNames::isKnownMethod(method, k)) return true;
  }
  return false;
}

}  // namespace qjit::fe
