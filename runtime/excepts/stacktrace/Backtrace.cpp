/*
 * Reads and writes the word pairs of a backtrace array and turns one frame into a stack trace
 * element. A request first passes through depth, which classifies the object and bounds the index;
 * getElement then treats the frame as physical or inlined and checks its words against the
 * registered code segments before StackTrace resolves them. Frames that fail the check become a
 * fixed unknown element instead of an error. The word accessors check neither type nor range, so
 * depth or isLongArray has to come first.
 */
#include "runtime/excepts/stacktrace/Backtrace.h"

#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::excepts::stacktrace {

namespace {

// The marker contains no frames to count, so a fixed depth is reported; getElement answers each of
// these indices with the unknown element.
constexpr int32_t MARKER_DEPTH = 4;

jobject::JavaArray* arrayOf(uint64_t object) noexcept {
  return static_cast<jobject::JavaArray*>(
      static_cast<void*>(jobject::JavaObj::fromReference(object)));
}

uint64_t* words(uint64_t backtrace) noexcept {
  return reinterpret_cast<uint64_t*>(arrayOf(backtrace)->firstElement());
}

}  // namespace

bool Backtrace::isLongArray(uint64_t object) noexcept {
  if (object == 0) return false;
  const void* body = jobject::JavaObj::fromReference(object);
  // The array check must precede arrayOf, because dimensions and elemTypeCode are meaningful only
  // in an array object.
  if (!jobject::JavaObj::isArray(body)) return false;
  const jobject::JavaArray* a = arrayOf(object);
  return a->dimensions == 1 && a->elemTypeCode == typedesc::ETC_LONG;
}

int32_t Backtrace::depth(thread::ExecEnv* ee, uint64_t backtrace) noexcept {
  if (backtrace == 0) return 0;
  if (StackTrace::isUnknownTraceMarker(backtrace)) return MARKER_DEPTH;
  if (!isLongArray(backtrace)) {
    StandardExceptions::throwCode(ee, ExceptionCode::ClassCastException);
    return -1;
  }
  // Two words make a frame, so an odd trailing word is ignored: length 7 gives depth 3.
  return static_cast<int32_t>(arrayOf(backtrace)->length / 2);
}

uint64_t Backtrace::getElement(thread::ExecEnv* ee, uint64_t backtrace, int32_t index) noexcept {
  const int32_t n = depth(ee, backtrace);
  // A negative depth means that the ClassCastException is already pending, so nothing more may be
  // thrown. A null backtrace has depth 0 and fails the range check below for any index.
  if (n < 0) return 0;
  if (index < 0 || index >= n) {
    StandardExceptions::throwCode(ee, ExceptionCode::IndexOutOfBoundsException);
    return 0;
  }
  // This has to come before the first word access, since the marker passes depth without having
  // been checked as a long[].
  if (StackTrace::isUnknownTraceMarker(backtrace)) return unknownElement(ee);
  auto* type = reinterpret_cast<typedesc::TypeDesc*>(typeWord(backtrace, index));
  const uint64_t second = secondWord(backtrace, index);
  // Any second word but 1 claims to be a call site, and isPhysicalPair must confirm it before the
  // type word is used as a descriptor.
  if (second != 1) {
    if (!isPhysicalPair(backtrace, index)) return unknownElement(ee);
    return StackTrace::resolveCallSite(ee, index, type, second, -1);
  }
  // Finds the outer limits of the run of inlined entries around the index. With second words S0,
  // 1, 1, S3 and index 2, start becomes 1 and physical 3, so S3 is resolved with inline position 2
  // - 1 = 1.
  int32_t start = index;
  while (start > 0 && secondWord(backtrace, start - 1) == 1) --start;
  int32_t physical = index + 1;
  while (physical < n && secondWord(backtrace, physical) == 1) ++physical;
  // An inlined entry stands only before the physical entry of its run, and
  // names its class only as that frame's own (no tier of ours inlines, so
  // nothing else tells a class descriptor from a forged word).
  if (physical >= n || !isPhysicalPair(backtrace, physical) ||
      typeWord(backtrace, physical) != typeWord(backtrace, index)) {
    return unknownElement(ee);
  }
  const uint64_t site = secondWord(backtrace, physical);
  return StackTrace::resolveCallSite(ee, index, type, site, index - start);
}

bool Backtrace::isPhysicalPair(uint64_t backtrace, int32_t index) noexcept {
  const uint64_t site = secondWord(backtrace, index);
  // 0 is no address and 1 is the mark of an inlined entry, so neither is looked up in the index.
  if (site <= 1) return false;
  const jobject::CodeSegment* segment = CodeSegmentIndex::find(site);
  // A segment whose type is 0 is refused explicitly; otherwise a type word of 0 would match it and
  // reach the resolver as a null descriptor.
  return segment != nullptr && segment->type != 0 && segment->type == typeWord(backtrace, index);
}

uint64_t Backtrace::unknownElement(thread::ExecEnv* ee) noexcept {
  const uint64_t method = jobject::JavaString::newStringUTF(ee, "<unknown>");
  if (method == 0) return 0;
  return StackTrace::newElement(ee, "Unknown", method, 0, -1);
}

uint64_t Backtrace::newBacktrace(thread::ExecEnv* ee, int32_t frames) noexcept {
  return memory::jalloc::Allocator::newArray(
      ee,
      reinterpret_cast<const typedesc::TypeDesc*>(
          typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_LONG)),
      2 * frames);
}

// The caller keeps the index below the frame count given to newBacktrace, as no bound is checked
// here.
void Backtrace::setFrame(uint64_t backtrace, int32_t index, uint64_t type,
                         uint64_t second) noexcept {
  words(backtrace)[2 * index] = type;
  words(backtrace)[2 * index + 1] = second;
}

uint64_t Backtrace::typeWord(uint64_t backtrace, int32_t index) noexcept {
  return words(backtrace)[2 * index];
}

uint64_t Backtrace::secondWord(uint64_t backtrace, int32_t index) noexcept {
  return words(backtrace)[2 * index + 1];
}

}  // namespace qkrn::excepts::stacktrace
