// The C++ bodies the generated thunks call may not let a C++ exception out:
// one check for each, over the list the generator writes. A body whose
// declaration is not visible here stops the build.
#include <type_traits>

#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/ThrowEntries.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/sections/GCSafetyChecksFreeSection.h"
#include "runtime/memory/jalloc/AllocationEntryBodies.h"
#include "runtime/os/OSProcess.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/typechecks/TypeCheckEntries.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/MetaCall.h"

namespace qkrn::compilerinterface {
namespace {

template <class F>
struct NoexceptFunction : std::false_type {};
template <class R, class... A>
struct NoexceptFunction<R(A...) noexcept> : std::true_type {};

#define QVM_THUNK_BODY_LIST
#define QVM_THUNK_BODY(body)                               \
  static_assert(NoexceptFunction<decltype(::body)>::value, \
                #body " is called through a thunk and must be noexcept");
#include "runtime/compilerinterface/RuntimeThunks.inc"
#undef QVM_THUNK_BODY
#undef QVM_THUNK_BODY_LIST

}  // namespace
}  // namespace qkrn::compilerinterface
