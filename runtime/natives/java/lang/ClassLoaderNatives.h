// The natives of java.lang.ClassLoader that our class library declares:
// definition from a byte array, lookup of loaded and bootstrap classes, and
// resolution. Class names are copied into kernel buffers; definition and
// loading belong to the class-loading road.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ClassLoaderNatives {
  // Defines b[off, off + len) for this loader; the name may use '/' or '.'
  // (null: the class file's own name). The source is not recorded.
  static uint64_t defineClass1(thread::ExecEnv* env, uint64_t self, uint64_t name, uint64_t bytes,
                               int32_t offset, int32_t length, uint64_t domain,
                               uint64_t source) noexcept;
  // NullPointerException for null; else the class gets its code.
  static void resolveClass0(thread::ExecEnv* env, uint64_t self, uint64_t cls) noexcept;
  // The class the loader has recorded under the name, or null.
  static uint64_t findLoadedClass0(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;
  // The boot loader's class of that name ('/' read as '.'), or null when it
  // has none; other loading failures pass through.
  static uint64_t findBootstrapClass(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;
};

}  // namespace qkrn::natives::lang
