/*
 * Backs java.lang.System's native methods: environment access, clocks, identity hashes,
 * replacement of the standard streams, the initial properties and library file names. Java
 * references travel as uint64_t, with 0 as null, and errors are raised as exceptions on env,
 * followed by an early return. Text from the process environment goes through one path, from UTF-8
 * bytes to a temporary UTF-16 buffer to a new Java string. The three stream setters share one
 * helper that finds the static field and stores into it. The clocks and the hash are handed on to
 * other runtime classes.
 */
#include "runtime/natives/java/lang/SystemNatives.h"

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include "runtime/bootstrap/JavaCalls.h"

#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/ObjectNatives.h"
#include "runtime/os/OSTime.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaString;
using typedesc::ClassTypeDesc;

// Looks the static field up by both name and descriptor, so the signature a caller passes has to
// match the field's declared type exactly. When the lookup finds nothing, NoSuchFieldError is
// raised with the field's name and no store happens.
void setStream(thread::ExecEnv* env, uint64_t system, const char* name, const char* signature,
               uint64_t stream) noexcept {
  auto* slot =
      static_cast<uint64_t*>(classload::LibraryObjects::staticField(system, name, signature));
  if (slot == nullptr) {
    StandardExceptions::throwCode(env, ExceptionCode::NoSuchFieldError, name);
    return;
  }
  // Release ordering publishes the stream's contents along with the reference: a thread that reads
  // the new value with an acquire load also sees the writes made before this store.
  __atomic_store_n(slot, stream, __ATOMIC_RELEASE);
}

// Decodes UTF-8 into UTF-16 units (at most one unit per byte, plus one for
// a supplementary character's second half); a malformed or truncated
// sequence gives U+FFFD for its first byte. Answers the unit count.
int32_t decodeUtf8(const uint8_t* p, size_t n, uint16_t* out) noexcept {
  int32_t units = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    uint32_t cp = 0xfffd;
    size_t length = 1;
    if (b < 0x80) {
      cp = b;
    } else {
      const size_t need = b >= 0xf0 && b <= 0xf4  ? 4
                          : b >= 0xe0             ? 3
                          : b >= 0xc2 && b < 0xe0 ? 2
                                                  : 0;
      if (need != 0 && i + need <= n) {
        // Keeps the payload bits of the lead byte. For C3 A9, need is 2, the mask is 0x1f and v
        // starts as 3; the next byte's six bits 0x29 then give 0xe9.
        uint32_t v = b & (0xff >> (need + 1));
        bool ok = true;
        for (size_t k = 1; k < need && ok; ++k) {
          ok = (p[i + k] & 0xc0) == 0x80;
          v = (v << 6) | (p[i + k] & 0x3f);
        }
        // The smallest code point that needs this many bytes. E0 80 80 decodes to 0, below 0x800,
        // so this overlong form is refused. Surrogate values such as ED A0 80 (0xd800) are refused
        // too; length then stays 1 and decoding resumes at the very next byte.
        const uint32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
        if (ok && v >= least && v <= 0x10ffff && (v < 0xd800 || v > 0xdfff)) {
          cp = v;
          length = need;
        }
      }
    }
    // Code points above 0xffff become a surrogate pair. U+1F600 leaves 0xf600 after the
    // subtraction, giving 0xd83d and 0xde00.
    if (cp >= 0x10000) {
      out[units++] = static_cast<uint16_t>(0xd800 + ((cp - 0x10000) >> 10));
      out[units++] = static_cast<uint16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
    } else {
      out[units++] = static_cast<uint16_t>(cp);
    }
    i += length;
  }
  return units;
}

// A Java string of the UTF-8 bytes [text, text + n), decoded as decodeUtf8 does; 0 with
// OutOfMemoryError pending when it cannot be made.
uint64_t newStringFromUtf8(thread::ExecEnv* env, const char* text, size_t n) noexcept {
  const auto& allocator = memory::rtalloc::RuntimeAllocator::checkedInstance;
  // The decoder writes no more than n units, and the extra one keeps the request above zero for
  // empty text, such as the value of "A=".
  auto* units = static_cast<uint16_t*>(allocator.allocateChars(n + 1));
  if (units == nullptr) {
    StandardExceptions::throwOutOfMemoryError(env);
    return 0;
  }
  const int32_t count = decodeUtf8(reinterpret_cast<const uint8_t*>(text), n, units);
  const uint64_t result = JavaString::newString(env, units, count);
  // The buffer is released whether or not the string was made; a 0 from newString passes through
  // to the caller.
  allocator.release(units);
  return result;
}

}  // namespace

// Returns a flat String array with names at even indexes and their values at the following odd
// ones. Entries without '=' are skipped in both walks, so the count fits the filling.
uint64_t SystemNatives::environ0(thread::ExecEnv* env) noexcept {
  namespace decl = jobject::ExportedDeclarations;
  int32_t count = 0;
  for (char** entry = ::environ; *entry != nullptr; ++entry) {
    if (std::strchr(*entry, '=') != nullptr) ++count;
  }
  const uint64_t array = memory::jalloc::Allocator::newArrayOf(
      env, typedesc::CoreTypeDescs::get(typedesc::CoreClass::String)->asTypeDesc(), 2 * count);
  if (array == 0) return 0;
  int32_t at = 0;
  // The bound on at keeps the writes inside the array even if the environment has gained entries
  // since the counting walk.
  for (char** entry = ::environ; *entry != nullptr && at < 2 * count; ++entry) {
    // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    const uint64_t name = newStringFromUtf8(env, *entry, static_cast<size_t>(equals - *entry));
    if (name == 0) return 0;
    // The array is re-read after each allocation, which may have collected.
    reinterpret_cast<uint64_t*>(jobject::Ref(array).bodyAs<char>() +
                                decl::JavaArray::ARRAY_BODY_OFFS_VAL)[at++] = name;
    const uint64_t value = newStringFromUtf8(env, equals + 1, std::strlen(equals + 1));
    if (value == 0) return 0;
    reinterpret_cast<uint64_t*>(jobject::Ref(array).bodyAs<char>() +
                                decl::JavaArray::ARRAY_BODY_OFFS_VAL)[at++] = value;
  }
  return array;
}

// A result of 0 with no exception pending means the variable is not set; one set to nothing yields
// an empty string instead.
uint64_t SystemNatives::getenv0(thread::ExecEnv* env, uint64_t name) noexcept {
  if (name == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  util::BStringBuffer key;
  key.appendJavaString(name);
  const char* value = std::getenv(key.chars());
  // The value points into the environment, not into key, so key can be freed here, ahead of the
  // null test, covering both outcomes.
  key.free();
  if (value == nullptr) return 0;
  return newStringFromUtf8(env, value, std::strlen(value));
}

int64_t SystemNatives::currentTimeMillis(thread::ExecEnv*) noexcept {
  return os::OSTime::currentTimeMillis_gc_aware();
}

int64_t SystemNatives::nanoTime(thread::ExecEnv*) noexcept {
  return os::OSTime::nanoTime_gc_aware();
}

// Null hashes to 0, as Java specifies; other objects get the number ObjectNatives::hashCode gives.
int32_t SystemNatives::identityHashCode(thread::ExecEnv* env, uint64_t object) noexcept {
  return object == 0 ? 0 : ObjectNatives::hashCode(env, object);
}

void SystemNatives::setIn0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept {
  setStream(env, system, "in", "Ljava/io/InputStream;", stream);
}

void SystemNatives::setOut0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept {
  setStream(env, system, "out", "Ljava/io/PrintStream;", stream);
}

void SystemNatives::setErr0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept {
  setStream(env, system, "err", "Ljava/io/PrintStream;", stream);
}

// Fills the given object and hands the same reference back; 0 means it was null or the copying
// failed.
uint64_t SystemNatives::initProperties(thread::ExecEnv* env, uint64_t props) noexcept {
  if (props == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  // The property table's one copy into Java: the operating-system
  // properties, then every entry, decoded from the platform encoding, each
  // through the object's own put.
  if (!vmopts::VMOptions::initSystemProperties(env, props, &bootstrap::JavaCalls::putProperty)) {
    return 0;
  }
  return props;
}

// Turns "foo" into "libfoo.so".
uint64_t SystemNatives::mapLibraryName(thread::ExecEnv* env, uint64_t name) noexcept {
  if (name == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  // This has to come before the copy into the fixed stack array. A name of exactly kMaxLibraryName
  // characters passes and fills the array to its last element.
  if (JavaString::count(name) > kMaxLibraryName) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException, "name too long");
    return 0;
  }
  // At most 240 characters between "lib" and ".so": the text fits the frame.
  uint16_t chars[3 + kMaxLibraryName + 3];
  const int32_t n = JavaString::count(name);
  const uint16_t* from = JavaString::chars(name);
  chars[0] = 'l';
  chars[1] = 'i';
  chars[2] = 'b';
  for (int32_t i = 0; i < n; ++i) chars[3 + i] = from[i];
  chars[3 + n] = '.';
  chars[4 + n] = 's';
  chars[5 + n] = 'o';
  // The explicit length, the name plus six added characters, is what ends the text, as no
  // terminator is written.
  const uint64_t result = JavaString::newString(env, chars, n + 6);
  return result;
}

}  // namespace qkrn::natives::lang
