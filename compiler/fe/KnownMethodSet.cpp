#include "compiler/fe/KnownMethodSet.h"

#include "compiler/fe/KnownNamesByNameStub.h"

namespace qjit::fe {

bool KnownMethodSet::contains(const JMethod* method) {
  for (int16_t k : kMethods) {
    if (KnownNamesByNameStub::isKnownMethodOf(method, k)) return true;
  }
  return false;
}

}  // namespace qjit::fe
