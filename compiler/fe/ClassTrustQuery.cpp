/*
 * Holds one process-wide query pointer; without a query or a name the answer is false.
 */
#include "compiler/fe/ClassTrustQuery.h"

namespace qjit::fe {

namespace {
ClassTrustQuery* gQuery = nullptr;
}

void ClassTrustQuery::install(ClassTrustQuery* query) {
  gQuery = query;
}

bool ClassTrustQuery::isTrusted(const IRSimpleName* name) {
  return gQuery != nullptr && name != nullptr && gQuery->isTrustedClass(name);
}

}  // namespace qjit::fe
