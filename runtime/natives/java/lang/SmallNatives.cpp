/*
 * Carries calls from Java code into the runtime's services: processor count, heap figures,
 * collection, finalizers, shutdown, string interning, raw floating-point bits and strict
 * mathematics. The methods here are static and keep no state of their own; apart from the bit
 * conversions, the free-memory subtraction and the fixed answers for java.lang.Compiler, the work
 * happens in the called modules. References arrive and leave as uint64_t, and Java booleans as
 * uint8_t with 0 for false. The ExecEnv is passed on only where the callee takes one, so many
 * methods leave it unnamed.
 */
#include "runtime/natives/java/lang/SmallNatives.h"

#include <cstring>

#include "runtime/bootstrap/Term.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/natives/java/lang/StrictMathRoutines.h"
#include "runtime/os/OSInfo.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::lang {

namespace {

// The reason code of a collection that Java code asked for.
constexpr uint32_t kExplicitCollection = 1;

// Copying the bytes is the defined way to reread a value as another type; a pointer cast would
// break the aliasing rules. bitsOf<int64_t>(1.0) gives 0x3FF0000000000000.
template <typename To, typename From>
To bitsOf(From value) noexcept {
  // Without equal sizes the memcpy below would read past value or leave part of it behind.
  static_assert(sizeof(To) == sizeof(From));
  To out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

}  // namespace

int32_t RuntimeNatives::availableProcessors(thread::ExecEnv*, uint64_t) noexcept {
  // Has to precede the read of the processor count, because nothing here guarantees that an
  // earlier caller has set up OSInfo.
  os::OSInfo::ensureInitialized();
  return os::OSInfo::onlineProcessors();
}

int64_t RuntimeNatives::totalMemory(thread::ExecEnv*, uint64_t) noexcept {
  return static_cast<int64_t>(memory::gc::policies::MemoryPolicy::totalMemory());
}

// The two figures are read one after the other, not as one snapshot, so used may have overtaken
// total by the time of the comparison. With total 64 and used 70 the unsigned difference would
// wrap to a huge number; the test answers 0 instead. With 64 and 20 the result is 44.
int64_t RuntimeNatives::freeMemory(thread::ExecEnv*, uint64_t) noexcept {
  const uint64_t total = memory::gc::policies::MemoryPolicy::totalMemory();
  const uint64_t used = memory::MemoryManager::used();
  return used >= total ? 0 : static_cast<int64_t>(total - used);
}

int64_t RuntimeNatives::maxMemory(thread::ExecEnv*, uint64_t) noexcept {
  return static_cast<int64_t>(memory::MemoryManager::heapLimitOrMax());
}

void RuntimeNatives::gc(thread::ExecEnv*, uint64_t) noexcept {
  // Tested before any collection work, so with the setting on a call from Java returns at once.
  if (memory::gc::GCSettings::current.ignoreSystemGC) return;
  memory::gc::GCInvocation::explicitCall_gc_aware(kExplicitCollection);
}

void RuntimeNatives::runFinalization0(thread::ExecEnv*) noexcept {
  memory::gc::Finalization::runFinalization();
}

void RuntimeNatives::traceInstructions(thread::ExecEnv*, uint64_t, uint8_t) noexcept {}

void RuntimeNatives::traceMethodCalls(thread::ExecEnv*, uint64_t, uint8_t) noexcept {}

// The release comes first because halt ends the process and nothing after it runs. The method is
// declared noreturn, so halt must not come back: returning from such a function is undefined
// behaviour.
void ShutdownNatives::halt0(thread::ExecEnv* env, int32_t status) noexcept {
  bootstrap::Term::releaseResources(env);
  bootstrap::Term::halt(env, status, false);
}

void ShutdownNatives::runAllFinalizers(thread::ExecEnv*) noexcept {
  memory::gc::Finalization::runAllFinalizers();
}

uint64_t StringNatives::intern(thread::ExecEnv* env, uint64_t self) noexcept {
  return jobject::strings::StringPool::intern(env, self);
}

// The bits pass through unchanged, so a NaN keeps its payload and -0.0 stays distinct from 0.0;
// merging all NaNs into one pattern would have to happen in the caller.
int64_t FloatingBitsNatives::doubleToRawLongBits(thread::ExecEnv*, double value) noexcept {
  return bitsOf<int64_t>(value);
}

double FloatingBitsNatives::longBitsToDouble(thread::ExecEnv*, int64_t bits) noexcept {
  return bitsOf<double>(bits);
}

int32_t FloatingBitsNatives::floatToRawIntBits(thread::ExecEnv*, float value) noexcept {
  return bitsOf<int32_t>(value);
}

float FloatingBitsNatives::intBitsToFloat(thread::ExecEnv*, int32_t bits) noexcept {
  return bitsOf<float>(bits);
}

// clang-format off
double StrictMathNatives::sin(thread::ExecEnv*, double a) noexcept { return strictmath::sin(a); }
double StrictMathNatives::cos(thread::ExecEnv*, double a) noexcept { return strictmath::cos(a); }
double StrictMathNatives::tan(thread::ExecEnv*, double a) noexcept { return strictmath::tan(a); }
double StrictMathNatives::asin(thread::ExecEnv*, double a) noexcept { return strictmath::asin(a); }
double StrictMathNatives::acos(thread::ExecEnv*, double a) noexcept { return strictmath::acos(a); }
double StrictMathNatives::atan(thread::ExecEnv*, double a) noexcept { return strictmath::atan(a); }
double StrictMathNatives::exp(thread::ExecEnv*, double a) noexcept { return strictmath::exp(a); }
double StrictMathNatives::log(thread::ExecEnv*, double a) noexcept { return strictmath::log(a); }
double StrictMathNatives::log10(thread::ExecEnv*, double a) noexcept { return strictmath::log10(a); }
double StrictMathNatives::sqrt(thread::ExecEnv*, double a) noexcept { return strictmath::sqrt(a); }
double StrictMathNatives::cbrt(thread::ExecEnv*, double a) noexcept { return strictmath::cbrt(a); }
double StrictMathNatives::sinh(thread::ExecEnv*, double a) noexcept { return strictmath::sinh(a); }
double StrictMathNatives::cosh(thread::ExecEnv*, double a) noexcept { return strictmath::cosh(a); }
double StrictMathNatives::tanh(thread::ExecEnv*, double a) noexcept { return strictmath::tanh(a); }
double StrictMathNatives::expm1(thread::ExecEnv*, double a) noexcept { return strictmath::expm1(a); }
double StrictMathNatives::log1p(thread::ExecEnv*, double a) noexcept { return strictmath::log1p(a); }
// The ordinate comes first, as in java.lang.StrictMath; swapping the two would still compile and
// give the angle from the other axis.
double StrictMathNatives::atan2(thread::ExecEnv*, double y, double x) noexcept {
  return strictmath::atan2(y, x);
}
double StrictMathNatives::pow(thread::ExecEnv*, double a, double b) noexcept {
  return strictmath::pow(a, b);
}
double StrictMathNatives::hypot(thread::ExecEnv*, double a, double b) noexcept {
  return strictmath::hypot(a, b);
}
double StrictMathNatives::IEEEremainder(thread::ExecEnv*, double a, double b) noexcept {
  return strictmath::IEEEremainder(a, b);
}
// clang-format on

void CompilerNatives::registerNatives(thread::ExecEnv*) noexcept {}

void CompilerNatives::initialize(thread::ExecEnv*) noexcept {}

uint8_t CompilerNatives::compileClass(thread::ExecEnv*, uint64_t) noexcept {
  return 0;
}

uint8_t CompilerNatives::compileClasses(thread::ExecEnv*, uint64_t) noexcept {
  return 0;
}

// The 0 is a null reference here, whereas in the two compile requests above it is the boolean
// false.
uint64_t CompilerNatives::command(thread::ExecEnv*, uint64_t) noexcept {
  return 0;
}

void CompilerNatives::enable(thread::ExecEnv*) noexcept {}

void CompilerNatives::disable(thread::ExecEnv*) noexcept {}

}  // namespace qkrn::natives::lang
