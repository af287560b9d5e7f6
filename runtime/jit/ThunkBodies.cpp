// The C++ bodies the generated thunks call may not let a C++ exception out:
// one check for each, over the list the generator writes. A body whose
// declaration is not visible here stops the build.
#include <utility>

#include "runtime/bootstrap/StartEntry.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/classload/resolve/AbsentTypeEntries.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/MetaCall.h"
#include "runtime/excepts/ThrowEntries.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/jit/IndyEntries.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/sections/GCSafetyChecksFreeSection.h"
#include "runtime/memory/jalloc/AllocationEntryBodies.h"
#include "runtime/os/OSProcess.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/typechecks/TypeCheckEntries.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::compilerinterface {
namespace {

// Whether a function is declared noexcept: a call with arguments of its
// parameter types (scalars and pointers for thunk bodies) cannot throw. The
// call form also sees through a noreturn attribute that some compilers keep
// in the function's type.
template <auto F, class R, class... A>
constexpr bool isNoexceptFunction(R (*)(A...)) {
  return noexcept(F(std::declval<A>()...));
}

#define QVM_THUNK_BODY_LIST
#define QVM_THUNK_BODY(body)                          \
  static_assert(isNoexceptFunction<&::body>(&::body), \
                #body " is called through a thunk and must be noexcept");
#include "runtime/jit/RuntimeThunks.inc"
#undef QVM_THUNK_BODY
#undef QVM_THUNK_BODY_LIST

}  // namespace
}  // namespace qkrn::compilerinterface
