// The natives of java.lang.reflect.Array: arrays made from a component
// class, their length, and element access with Java's widening rules.
// Checks come in this order: a null array (NullPointerException), an object
// that is not an array ("argument is not array"), for the typed forms an
// array that is not a one-dimensional primitive array ("argument is not
// primitive array"); then the conversion ("type mismatch") and the index,
// so that nothing changes before every check has passed. A getter checks
// the index before it widens, a setter after.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang::reflect {

struct ArrayNatives {
  using Env = thread::ExecEnv;
  static constexpr uint32_t MAX_DIMENSION = 255;
  // NullPointerException for null; IllegalArgumentException for void and
  // beyond 255 dimensions; an array component adds one dimension to its
  // type; a negative length fails in the allocator.
  static uint64_t newArray(Env* env, uint64_t componentType, int32_t length) noexcept;
  // Every given length allocated (the lengths array pinned meanwhile); no
  // lengths, void or more than 255 dimensions: IllegalArgumentException.
  static uint64_t multiNewArray(Env* env, uint64_t componentType, uint64_t dimensions) noexcept;
  static int32_t getLength(Env* env, uint64_t array) noexcept;
  // A primitive element in a new wrapper object, a reference as it is.
  static uint64_t get(Env* env, uint64_t array, int32_t index) noexcept;
  static uint8_t getBoolean(Env* env, uint64_t array, int32_t index) noexcept;
  static int8_t getByte(Env* env, uint64_t array, int32_t index) noexcept;
  static uint16_t getChar(Env* env, uint64_t array, int32_t index) noexcept;
  static int16_t getShort(Env* env, uint64_t array, int32_t index) noexcept;
  static int32_t getInt(Env* env, uint64_t array, int32_t index) noexcept;
  static int64_t getLong(Env* env, uint64_t array, int32_t index) noexcept;
  static float getFloat(Env* env, uint64_t array, int32_t index) noexcept;
  static double getDouble(Env* env, uint64_t array, int32_t index) noexcept;
  // A reference passes the array-store check; a wrapper is unboxed and
  // widened to the element type.
  static void set(Env* env, uint64_t array, int32_t index, uint64_t value) noexcept;
  static void setBoolean(Env* env, uint64_t array, int32_t index, uint8_t value) noexcept;
  static void setByte(Env* env, uint64_t array, int32_t index, int8_t value) noexcept;
  static void setChar(Env* env, uint64_t array, int32_t index, uint16_t value) noexcept;
  static void setShort(Env* env, uint64_t array, int32_t index, int16_t value) noexcept;
  static void setInt(Env* env, uint64_t array, int32_t index, int32_t value) noexcept;
  static void setLong(Env* env, uint64_t array, int32_t index, int64_t value) noexcept;
  static void setFloat(Env* env, uint64_t array, int32_t index, float value) noexcept;
  static void setDouble(Env* env, uint64_t array, int32_t index, double value) noexcept;
};

}  // namespace qkrn::natives::lang::reflect
