// The natives of sun.misc.Unsafe: raw memory, field access by offset
// (UnsafeOffsets), atomic updates, parking, class definition and allocation
// without constructors. Reference stores pass the reference-store barrier.
// None of them blocks except park, which waits GC-safe.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::sun::misc {

struct UnsafeNatives {
  using Env = thread::ExecEnv;

  // ---- Raw memory at an absolute address ----
  static int8_t getByteAt(Env*, uint64_t, int64_t address) noexcept;
  static int16_t getShortAt(Env*, uint64_t, int64_t address) noexcept;
  static uint16_t getCharAt(Env*, uint64_t, int64_t address) noexcept;
  static int32_t getIntAt(Env*, uint64_t, int64_t address) noexcept;
  static int64_t getLongAt(Env*, uint64_t, int64_t address) noexcept;
  static float getFloatAt(Env*, uint64_t, int64_t address) noexcept;
  static double getDoubleAt(Env*, uint64_t, int64_t address) noexcept;
  static void putByteAt(Env*, uint64_t, int64_t address, int8_t value) noexcept;
  static void putShortAt(Env*, uint64_t, int64_t address, int16_t value) noexcept;
  static void putCharAt(Env*, uint64_t, int64_t address, uint16_t value) noexcept;
  static void putIntAt(Env*, uint64_t, int64_t address, int32_t value) noexcept;
  static void putLongAt(Env*, uint64_t, int64_t address, int64_t value) noexcept;
  static void putFloatAt(Env*, uint64_t, int64_t address, float value) noexcept;
  static void putDoubleAt(Env*, uint64_t, int64_t address, double value) noexcept;

  // Negative sizes raise IllegalArgumentException; a failed allocation
  // OutOfMemoryError. 0 bytes allocate nothing and answer 0.
  static int64_t allocateMemory(Env* env, uint64_t, int64_t bytes) noexcept;
  static int64_t reallocateMemory(Env* env, uint64_t, int64_t address, int64_t bytes) noexcept;
  static void freeMemory(Env* env, uint64_t, int64_t address) noexcept;
  static void setMemory(Env* env, uint64_t, uint64_t o, int64_t offset, int64_t bytes,
                        int8_t value) noexcept;
  // The destination, when an object, must be a one-dimensional primitive
  // array; overlapping ranges are copied as by memmove.
  static void copyMemory(Env* env, uint64_t, uint64_t srcBase, int64_t srcOffset, uint64_t destBase,
                         int64_t destOffset, int64_t bytes) noexcept;

  // ---- Access relative to an object (null: an absolute address) ----
  static uint8_t getBoolean(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static int8_t getByte(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static int16_t getShort(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static uint16_t getChar(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static int32_t getInt(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static int64_t getLong(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static float getFloat(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static double getDouble(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static uint64_t getObject(Env*, uint64_t, uint64_t o, int64_t offset) noexcept;
  static void putBoolean(Env*, uint64_t, uint64_t o, int64_t offset, uint8_t value) noexcept;
  static void putByte(Env*, uint64_t, uint64_t o, int64_t offset, int8_t value) noexcept;
  static void putShort(Env*, uint64_t, uint64_t o, int64_t offset, int16_t value) noexcept;
  static void putChar(Env*, uint64_t, uint64_t o, int64_t offset, uint16_t value) noexcept;
  static void putInt(Env*, uint64_t, uint64_t o, int64_t offset, int32_t value) noexcept;
  static void putLong(Env*, uint64_t, uint64_t o, int64_t offset, int64_t value) noexcept;
  static void putFloat(Env*, uint64_t, uint64_t o, int64_t offset, float value) noexcept;
  static void putDouble(Env*, uint64_t, uint64_t o, int64_t offset, double value) noexcept;
  static void putObject(Env*, uint64_t, uint64_t o, int64_t offset, uint64_t value) noexcept;
  // The volatile stores end with a full fence on a multiprocessor.
  static void putBooleanVolatile(Env*, uint64_t, uint64_t o, int64_t offset, uint8_t v) noexcept;
  static void putByteVolatile(Env*, uint64_t, uint64_t o, int64_t offset, int8_t v) noexcept;
  static void putShortVolatile(Env*, uint64_t, uint64_t o, int64_t offset, int16_t v) noexcept;
  static void putCharVolatile(Env*, uint64_t, uint64_t o, int64_t offset, uint16_t v) noexcept;
  static void putIntVolatile(Env*, uint64_t, uint64_t o, int64_t offset, int32_t v) noexcept;
  static void putLongVolatile(Env*, uint64_t, uint64_t o, int64_t offset, int64_t v) noexcept;
  static void putFloatVolatile(Env*, uint64_t, uint64_t o, int64_t offset, float v) noexcept;
  static void putDoubleVolatile(Env*, uint64_t, uint64_t o, int64_t offset, double v) noexcept;
  static void putObjectVolatile(Env*, uint64_t, uint64_t o, int64_t offset, uint64_t v) noexcept;

  static uint8_t compareAndSwapInt(Env*, uint64_t, uint64_t o, int64_t offset, int32_t expected,
                                   int32_t value) noexcept;
  static uint8_t compareAndSwapLong(Env*, uint64_t, uint64_t o, int64_t offset, int64_t expected,
                                    int64_t value) noexcept;
  // Compares by the object designated, whichever encoding the slot holds.
  static uint8_t compareAndSwapObject(Env*, uint64_t, uint64_t o, int64_t offset, uint64_t expected,
                                      uint64_t value) noexcept;

  // The reference helpers: a slot of an instance at its offset without the
  // interface bit, an array element at the full offset; an encoded value
  // read is decoded.
  static uint64_t getReference(uint64_t o, int64_t offset) noexcept;
  static void putReference(uint64_t o, int64_t offset, uint64_t value, bool isVolatile) noexcept;

  // ---- Fields, classes and objects ----
  // The encoded offset of a Field (UnsafeOffsets); 0 with the exception
  // pending when its classes cannot be compiled.
  static int64_t fieldOffset(Env* env, uint64_t field) noexcept;
  static int64_t objectFieldOffset(Env* env, uint64_t, uint64_t field) noexcept;
  static int64_t staticFieldOffset(Env* env, uint64_t, uint64_t field) noexcept;
  // The statics block of the field's class as a reference; null for none.
  static uint64_t staticFieldBase(Env* env, uint64_t, uint64_t field) noexcept;
  static int32_t arrayBaseOffset(Env*, uint64_t, uint64_t cls) noexcept;
  static int32_t arrayIndexScale(Env* env, uint64_t, uint64_t cls) noexcept;
  static int32_t addressSize(Env*, uint64_t) noexcept;
  static int32_t pageSize(Env*, uint64_t) noexcept;
  static uint8_t shouldBeInitialized(Env* env, uint64_t, uint64_t cls) noexcept;
  static void ensureClassInitialized(Env* env, uint64_t, uint64_t cls) noexcept;
  static uint64_t allocateInstance(Env* env, uint64_t, uint64_t cls) noexcept;
  static uint64_t defineClass(Env* env, uint64_t, uint64_t name, uint64_t bytes, int32_t offset,
                              int32_t length, uint64_t loader, uint64_t domain) noexcept;
  static void throwException(Env* env, uint64_t, uint64_t throwable) noexcept;
  static void monitorEnter(Env* env, uint64_t, uint64_t o) noexcept;
  static void monitorExit(Env* env, uint64_t, uint64_t o) noexcept;
  static void fullFence(Env*, uint64_t) noexcept;
  static int32_t getLoadAverage(Env* env, uint64_t, uint64_t loadavg, int32_t nelems) noexcept;

  // ---- Parking ----
  // Takes the permit (resetting the park event with it) or waits, GC-safe,
  // until an unpark, an interrupt or the time.
  static void park(Env* env, uint64_t, uint8_t absolute, int64_t time) noexcept;
  // Gives `thread` (a Thread, null ignored) its permit and wakes it.
  static void unpark0(Env* env, uint64_t, uint64_t thread) noexcept;

  // Defines the class of the bytes in the loader of `hostClass`, with its
  // host's access and registered with no loader; null with the error
  // pending.
  static uint64_t defineAnonymousClass0(Env* env, uint64_t self, uint64_t hostClass,
                                        uint64_t data) noexcept;
};

}  // namespace qkrn::natives::sun::misc
