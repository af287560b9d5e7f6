/*
 * Raises a fatal runtime error; the macro must not return, since notOnThisPlatform is
 * [[noreturn]].
 */
#include "runtime/jobject/LongInterface.h"

#include "runtime/errorhandling/Assert.h"

namespace qkrn::jobject {

void LongInterface::notOnThisPlatform() noexcept {
  QKRN_RUNTIME_ERROR("LongInterface should not be used on amd64");
}

}  // namespace qkrn::jobject
