// The small natives of java.lang.Runtime, Shutdown, String, Float and
// Double, and java.lang.StrictMath over the strict routines (StrictMathRoutines.h).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct RuntimeNatives {
  static int32_t availableProcessors(thread::ExecEnv* env, uint64_t self) noexcept;
  // The memory policy's total less the bytes in use (never below 0).
  static int64_t freeMemory(thread::ExecEnv* env, uint64_t self) noexcept;
  static int64_t totalMemory(thread::ExecEnv* env, uint64_t self) noexcept;
  // The configured heap limit, else the largest heap reservation.
  static int64_t maxMemory(thread::ExecEnv* env, uint64_t self) noexcept;
  // A collection unless "vex.ignore.system.gc" is set.
  static void gc(thread::ExecEnv* env, uint64_t self) noexcept;
  // One finalization round on a Secondary finalizer thread, waited for.
  static void runFinalization0(thread::ExecEnv* env) noexcept;
  static void traceInstructions(thread::ExecEnv* env, uint64_t self, uint8_t on) noexcept;
  static void traceMethodCalls(thread::ExecEnv* env, uint64_t self, uint8_t on) noexcept;
};

struct ShutdownNatives {
  // Releases the resources that need Java code, then ends the process with
  // the status; does not return.
  [[noreturn]] static void halt0(thread::ExecEnv* env, int32_t status) noexcept;
  // The finalizers of every object still registered, on a Secondary
  // finalizer thread, waited for.
  static void runAllFinalizers(thread::ExecEnv* env) noexcept;
};

struct StringNatives {
  static uint64_t intern(thread::ExecEnv* env, uint64_t self) noexcept;
};

// The bits unchanged between the floating and the integer form.
// java.lang.Compiler: there is no compiler to steer from Java code. The void
// natives do nothing, the compile requests answer false, command null.
struct CompilerNatives {
  static void registerNatives(thread::ExecEnv* env) noexcept;
  static void initialize(thread::ExecEnv* env) noexcept;
  static uint8_t compileClass(thread::ExecEnv* env, uint64_t cls) noexcept;
  static uint8_t compileClasses(thread::ExecEnv* env, uint64_t name) noexcept;
  static uint64_t command(thread::ExecEnv* env, uint64_t any) noexcept;
  static void enable(thread::ExecEnv* env) noexcept;
  static void disable(thread::ExecEnv* env) noexcept;
};

struct FloatingBitsNatives {
  static int64_t doubleToRawLongBits(thread::ExecEnv* env, double value) noexcept;
  static double longBitsToDouble(thread::ExecEnv* env, int64_t bits) noexcept;
  static int32_t floatToRawIntBits(thread::ExecEnv* env, float value) noexcept;
  static float intBitsToFloat(thread::ExecEnv* env, int32_t bits) noexcept;
};

struct StrictMathNatives {
  static double sin(thread::ExecEnv* env, double a) noexcept;
  static double cos(thread::ExecEnv* env, double a) noexcept;
  static double tan(thread::ExecEnv* env, double a) noexcept;
  static double asin(thread::ExecEnv* env, double a) noexcept;
  static double acos(thread::ExecEnv* env, double a) noexcept;
  static double atan(thread::ExecEnv* env, double a) noexcept;
  static double exp(thread::ExecEnv* env, double a) noexcept;
  static double log(thread::ExecEnv* env, double a) noexcept;
  static double log10(thread::ExecEnv* env, double a) noexcept;
  static double sqrt(thread::ExecEnv* env, double a) noexcept;
  static double cbrt(thread::ExecEnv* env, double a) noexcept;
  static double IEEEremainder(thread::ExecEnv* env, double a, double b) noexcept;
  static double atan2(thread::ExecEnv* env, double y, double x) noexcept;
  static double pow(thread::ExecEnv* env, double a, double b) noexcept;
  static double sinh(thread::ExecEnv* env, double a) noexcept;
  static double cosh(thread::ExecEnv* env, double a) noexcept;
  static double tanh(thread::ExecEnv* env, double a) noexcept;
  static double hypot(thread::ExecEnv* env, double a, double b) noexcept;
  static double expm1(thread::ExecEnv* env, double a) noexcept;
  static double log1p(thread::ExecEnv* env, double a) noexcept;
};

}  // namespace qkrn::natives::lang
