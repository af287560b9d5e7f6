// ClassObject::ensureCompiled: the hand-off from the class-object layer to
// the run-time compiler.
#include "runtime/jit/JitDriver.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::typedesc::classobj {

TypeDesc* ClassObject::ensureCompiled(thread::ExecEnv* ee, void* body) noexcept {
  if (TypeDesc* td = typeDescOf(body)) return td;
  // The driver compiles one class at a time and answers the descriptor a
  // concurrent compilation gave the class.
  return jit::JitDriver::compileClass(ee, body);
}

}  // namespace qkrn::typedesc::classobj
