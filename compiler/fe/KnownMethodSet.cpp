#include "compiler/fe/KnownMethodSet.h"

#include "compiler/fe/JMember.h"
#include "compiler/known/KnownNames.h"

namespace qjit::fe {

bool KnownMethodSet::contains(const JMethod* method) {
  // The registry's test reads the method's lazily reset bit word.
  auto* m = const_cast<JMethod*>(method);
  for (int16_t k : kMethods) {
    if (known::KnownNames::isKnownMethod(m, k)) return true;
  }
  return false;
}

}  // namespace qjit::fe
