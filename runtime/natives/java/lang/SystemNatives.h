// The natives of java.lang.System other than arraycopy: the clocks, the
// identity hash, the standard-stream setters, the system properties and the
// library-name mapping.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct SystemNatives {
  static int64_t currentTimeMillis(thread::ExecEnv* env) noexcept;
  static int64_t nanoTime(thread::ExecEnv* env) noexcept;
  // 0 for null, else Object.hashCode's identity hash.
  static int32_t identityHashCode(thread::ExecEnv* env, uint64_t object) noexcept;
  // Store the stream in System.in, out or err (final fields, written here
  // without a check); `system` is the class java.lang.System.
  static void setIn0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept;
  static void setOut0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept;
  static void setErr0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept;
  // Puts every property of the runtime's property table that has a value
  // into `props` through its setProperty(String, String) and answers it.
  static uint64_t initProperties(thread::ExecEnv* env, uint64_t props) noexcept;
  // "lib" + name + ".so"; NullPointerException for null,
  // IllegalArgumentException "name too long" above 240 characters.
  static uint64_t mapLibraryName(thread::ExecEnv* env, uint64_t name) noexcept;

  // The value of an environment variable (its bytes read as UTF-8, a
  // malformed sequence as U+FFFD), or null; NullPointerException for null.
  static uint64_t getenv0(thread::ExecEnv* env, uint64_t name) noexcept;
  // The whole environment as names and values in turn (each entry split at its first '=',
  // entries without one left out), decoded as getenv0 decodes.
  static uint64_t environ0(thread::ExecEnv* env) noexcept;
  static constexpr int32_t kMaxLibraryName = 240;
};

}  // namespace qkrn::natives::lang
