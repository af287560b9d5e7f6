// ClassObject::ensureCompiled: the hand-off from the class-object layer to
// the run-time compiler.
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::typedesc::classobj {

namespace {

// Held while the compiler runs, so that one compilation runs at a time; a
// compilation that needs another class's descriptor enters it again.
constinit os::CriticalSection compileLock;

}  // namespace

TypeDesc* ClassObject::ensureCompiled(void* ee, void* body) noexcept {
  if (TypeDesc* td = typeDescOf(body)) return td;
  memory::gc::sections::runGCSafe([] { compileLock.enter(); });
  // Another thread may have compiled the class while this one waited.
  TypeDesc* td = typeDescOf(body);
  if (td == nullptr) {
    if (jit::JitDriver::compileClass != nullptr) {
      td = jit::JitDriver::compileClass(ee, body);
    } else {
      // No compiler: the class cannot be given code, as if it were missing.
      excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoClassDefFoundError,
                                             nameOf(body));
    }
  }
  compileLock.leave();
  return td;
}

}  // namespace qkrn::typedesc::classobj
