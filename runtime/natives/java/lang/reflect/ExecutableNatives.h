// java.lang.reflect.Executable.getParameters0: the Parameter objects of a
// method or constructor from its class's MethodParameters data.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang::reflect {

struct ExecutableNatives {
  // A new Parameter[] (name, access flags, the executable, the index), or
  // null when the class keeps no parameter data for the member or it has no
  // parameters. A count that did not match the descriptor raises
  // IllegalArgumentException "Wrong number of parameters in MethodParameters
  // attribute", an invalid name constant "Wrong type at constant pool index".
  static uint64_t getParameters0(thread::ExecEnv* env, uint64_t executable) noexcept;
};

}  // namespace qkrn::natives::lang::reflect
