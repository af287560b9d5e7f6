// java.lang.reflect.Array.newArray: a new array of a component class.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ArrayNatives {
  static constexpr uint32_t MAX_DIMENSION = 255;
  // NullPointerException for null; IllegalArgumentException for void and
  // beyond 255 dimensions; an array component adds one dimension to its
  // type; a negative length fails in the allocator.
  static uint64_t newArray(thread::ExecEnv* env, uint64_t componentType, int32_t length) noexcept;
};

}  // namespace qkrn::natives::lang
