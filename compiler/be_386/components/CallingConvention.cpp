/*
 * Maps value kinds to sizes, finds register pairs by name, and answers the target platform's
 * questions from the front end's request state. The platform methods hold no state of their own:
 * each call asks the request's flags or option store again.
 */
#include "compiler/be_386/components/CallingConvention.h"

#include <stdexcept>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/fe/pcO.h"

namespace qjit::be386 {

// The result is the base-2 logarithm of the size in bytes, so INT gives 2 and 1 << 2 is 4 bytes.
// Reference kinds follow the target's pointer size, and VOID has no size and ends in the error
// below.
int32_t sizeShift(TypeKind k, u::Architecture cpu) {
  switch (k) {
    case TypeKind::BOOLEAN:
    case TypeKind::BYTE:
      return 0;
    case TypeKind::CHAR:
    case TypeKind::SHORT:
      return 1;
    case TypeKind::INT:
    case TypeKind::FLOAT:
      return 2;
    case TypeKind::LONG:
    case TypeKind::DOUBLE:
      return 3;
    case TypeKind::CLASS:
    case TypeKind::ARRAY:
    case TypeKind::INTERFACE:
      return u::Architectures::pointerShift(cpu);
    case TypeKind::VOID:
      break;
  }
  u::ErrorUtil::shouldNotReachHere();
}

// The match is exact and case-sensitive; an unknown name throws instead of giving a default pair.
RegisterPair RegisterPair::valueOf(std::string_view name) {
  for (const RegisterPair& p : values()) {
    if (p.name() == name) return p;
  }
  throw std::invalid_argument("No enum constant " + std::string(name));
}

bool CompilerTargetPlatform::outputToMemory() {
  return fe::pcO::isJitToMem();
}
fe::Name CompilerTargetPlatform::readIntOption(const u::IntOption& option) {
  return u::CompilerEnv::equation(option.name());
}
bool CompilerTargetPlatform::readBoolOption(const u::BoolOption& option) {
  return u::CompilerEnv::option(option.name());
}
bool CompilerTargetPlatform::objectModelReady() {
  return fe::pcO::isModelFlagSet();
}

}  // namespace qjit::be386
