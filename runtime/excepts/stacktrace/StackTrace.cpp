/*
 * Records the current thread's Java frames in a long[] and turns recorded frames into
 * StackTraceElement objects. A capture drives a CallStackWalker, drops the leading frames that
 * belong to making the trace and collects the rest in a FrameBuffer. To name a frame,
 * resolveCallSite asks the component's line tables first and falls back on the class's method
 * table; both routes end in newElement. For the calling thread, ofThread joins a capture with
 * Backtrace, which supplies the elements. The unknown-trace marker and the layout of
 * StackTraceElement are found on first use, kept for the process and published with
 * acquire/release atomics.
 */
#include "runtime/excepts/stacktrace/StackTrace.h"

#include "runtime/classload/LibraryObjects.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/excepts/stacktrace/FrameBuffer.h"
#include "runtime/excepts/stacktrace/LineTables.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::excepts::stacktrace {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::CoreClass;
using typedesc::CoreTypeDescs;
using typedesc::Members;
using typedesc::TypeDesc;

// The native bit of the JVM's method access flags; resolveCallSite tests it to choose line -2 over
// -1.
constexpr uint32_t NATIVE_MODIFIER = 0x100;

// The marker's slot, registered as a root when the marker is made.
constinit uint64_t markerSlot = 0;

// java.lang.StackTraceElement and the offsets of its four fields, found on
// first use.
struct ElementClass {
  ClassTypeDesc* td;
  // newElement writes the three text fields as 64-bit references and lineNumber as a 32-bit int,
  // so a change of field width has to be made there too.
  int32_t declaringClass;
  int32_t methodName;
  int32_t fileName;
  int32_t lineNumber;
};
// Valid only once elementClassReady reads true; elementClassOf is the way to reach it.
constinit ElementClass elementClass{};
constinit bool elementClassReady = false;

// The modifier is read through a ClassOrInterfTypeDesc cast, so the kind has to be tested first;
// null and other kinds of type answer false.
bool isRuntimeClass(const TypeDesc* td) noexcept {
  return td != nullptr && td->isClassOrInterface() &&
         reinterpret_cast<const ClassOrInterfTypeDesc*>(td)->hasModifier(typedesc::mods::RUNTIME);
}

// A class (not an interface) that is java.lang.Throwable or a subclass.
bool isThrowableClass(const TypeDesc* td) noexcept {
  if (td == nullptr || !td->isClass()) return false;
  // While the core class is not available the answer is false, which makes a capture keep the
  // frame rather than drop it.
  const ClassTypeDesc* throwable = CoreTypeDescs::getClass(CoreClass::Throwable);
  if (throwable == nullptr) return false;
  return reinterpret_cast<const ClassTypeDesc*>(td)->hasSuperclass(throwable);
}

// The layout is gathered in a local and copied to elementClass before the release store of the
// flag. A thread whose acquire load sees true therefore sees all five fields filled in.
const ElementClass* elementClassOf(thread::ExecEnv* ee) noexcept {
  if (__atomic_load_n(&elementClassReady, __ATOMIC_ACQUIRE)) return &elementClass;
  ClassTypeDesc* c = classload::LibraryObjects::bootClass(ee, "java.lang.StackTraceElement");
  if (c == nullptr) return nullptr;
  ElementClass found{
      c, classload::LibraryObjects::instanceFieldOffset(c, "declaringClass", "Ljava/lang/String;"),
      classload::LibraryObjects::instanceFieldOffset(c, "methodName", "Ljava/lang/String;"),
      classload::LibraryObjects::instanceFieldOffset(c, "fileName", "Ljava/lang/String;"),
      classload::LibraryObjects::instanceFieldOffset(c, "lineNumber", "I")};
  // A negative offset is the lookup's answer for a field it did not find; using it would write
  // outside the field.
  if (found.declaringClass < 0 || found.methodName < 0 || found.fileName < 0 ||
      found.lineNumber < 0) {
    QKRN_RUNTIME_ERROR("java.lang.StackTraceElement lacks the fields the kernel fills");
  }
  elementClass = found;
  __atomic_store_n(&elementClassReady, true, __ATOMIC_RELEASE);
  return &elementClass;
}

// The code of method i, past the stub that a virtual method's odd entry
// address names.
uint64_t methodCode(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  // A virtual method's odd entry address names a stub with a signed 32-bit displacement at code +
  // 2, counted from the byte after it, code + 6. With code 0x1001 and displacement 0x200 the body
  // is at 0x1001 + 6 + 0x200 = 0x1207. Callers compare the result with a code segment, which needs
  // the body's address and not the stub's.
  uint64_t code = td->methodCodeAddress(i);
  if (code != 0 && (code & 1) != 0 && Members::getMethodVirtNum(td, i) != 0) {
    int32_t displacement;
    // Copied bytewise because code + 2 is odd here, so the four bytes are not aligned for an
    // int32_t.
    __builtin_memcpy(&displacement, reinterpret_cast<const void*>(code + 2), 4);
    code = code + 6 + static_cast<uint64_t>(static_cast<int64_t>(displacement));
  }
  return code;
}

// The range is half open: with start 0x1000 and length 0x40, 0x103F is inside and 0x1040 is not.
// Subtracting after the first test avoids forming start + length, which could wrap.
bool inSegment(const jobject::CodeSegment* segment, uint64_t address) noexcept {
  return address >= segment->start && address - segment->start < segment->length;
}

// Sets *failed on failure but does not clear it, so the caller has to start it at false.
uint64_t newText(thread::ExecEnv* ee, const char* text, bool* failed) noexcept {
  const uint64_t s = jobject::JavaString::newStringUTF(ee, text);
  if (s == 0) *failed = true;
  return s;
}

}  // namespace

// The marker is recognised by identity, so all callers must get the same object. Threads that race
// here may each allocate one, but the compare-and-exchange lets a single one into the slot.
uint64_t StackTrace::unknownTraceMarker(thread::ExecEnv* ee) noexcept {
  const uint64_t known = __atomic_load_n(&markerSlot, __ATOMIC_ACQUIRE);
  if (known != 0) return known;
  ClassTypeDesc* object = CoreTypeDescs::getClass(CoreClass::Object);
  const uint64_t made = memory::jalloc::Allocator::newInstance(ee, object);
  // Nothing has been stored yet, so a later call tries the allocation again.
  if (made == 0) return 0;
  uint64_t expected = 0;
  if (__atomic_compare_exchange_n(&markerSlot, &expected, made, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    // Only the thread that filled the slot gets here, so the slot is registered once.
    jobject::strings::DirectGlobalReferenceManager::add(&markerSlot);
    return made;
  }
  // The failed exchange has loaded the winner's object into expected; the one made here is
  // dropped.
  return expected;
}

bool StackTrace::isUnknownTraceMarker(uint64_t backtrace) noexcept {
  // The test for 0 matters before the marker exists: the slot is still 0 then and would match an
  // absent backtrace.
  return backtrace != 0 && backtrace == __atomic_load_n(&markerSlot, __ATOMIC_ACQUIRE);
}

namespace {

// Whether the method whose code holds the call site is named `name` (the
// static initialiser is "<clinit>"): false for an inlined entry and a call
// site outside every registered segment.
bool frameMethodIs(const CallStackEntry& entry, const char* name) noexcept {
  // An inlined entry records 1 in place of an address, so there is no code to look up.
  if (entry.callSite <= 1) return false;
  const jobject::CodeSegment* segment = CodeSegmentIndex::find(entry.callSite);
  if (segment == nullptr) return false;
  const auto* owner = reinterpret_cast<const ClassOrInterfTypeDesc*>(segment->type);
  // The static initialiser's code is held apart from the method table, so it is compared before
  // the table is searched.
  if (inSegment(segment, owner->initAndErrorData.clinit)) {
    return __builtin_strcmp(name, "<clinit>") == 0;
  }
  const auto* cd = reinterpret_cast<const bincomps::ComponentDescriptor*>(owner->compDesc);
  const uint32_t methods = Members::methodNum(owner);
  for (uint32_t i = 0; i < methods; ++i) {
    const uint64_t code = methodCode(owner, i);
    // The first method whose body starts inside the segment decides the answer, whether or not its
    // name matches. Methods without code are passed over.
    if (code == 0 || !inSegment(segment, code)) continue;
    return typedesc::StringRef::equals(cd, Members::methodName(owner, i), name);
  }
  return false;
}

// Whether the object is an instance of the class `td` (a class, not an
// interface).
bool isInstanceOf(uint64_t object, const TypeDesc* td) noexcept {
  if (object == 0 || td == nullptr || !td->isClass()) return false;
  // The class comes from the object's own header, so this tests what the throwable really is, not
  // a declared type.
  const auto* own =
      reinterpret_cast<const ClassTypeDesc*>(jobject::JavaObj::headerOfReference(object)->typeDesc);
  return own != nullptr && own->hasSuperclass(reinterpret_cast<const ClassTypeDesc*>(td));
}

}  // namespace

// With throwable 0 neither the fillInStackTrace frames nor the constructor frames are skipped.
uint64_t StackTrace::capture(thread::ExecEnv* ee, bool unfiltered) noexcept {
  return capture(ee, unfiltered, 0);
}

uint64_t StackTrace::capture(thread::ExecEnv* ee, bool unfiltered, uint64_t throwable) noexcept {
  // This setting wins over `unfiltered`; the option tested on the next line does not.
  if (ExceptionSettings::noStackTrace) return unknownTraceMarker(ee);
  if (!unfiltered && !ExceptionSettings::stackTraceOption) return unknownTraceMarker(ee);
  int32_t options = 0;
  if (!unfiltered) {
    options = StackTraceSettings::showRuntimeFrames
                  ? CallStackWalker::SKIP_REFLECTIVE
                  : CallStackWalker::SKIP_REFLECTIVE | CallStackWalker::SKIP_RUNTIME;
  }
  CallStackWalker walker;
  CallStackWalker::init(ee, options, &walker);
  FrameBuffer buffer;
  buffer.init();
  // Three skipping phases run in a fixed order, and each ends for good at the first frame it does
  // not match. That same frame is then tried against the next phase. For a MyEx made in main, the
  // frames fillInStackTrace, Throwable.<init>, MyEx.<init>, main leave main as the first one
  // recorded. A constructor further out is kept, since its phase is over.
  bool leadingRuntime = true;
  // As java: the leading fillInStackTrace frames of a Throwable, then the
  // leading constructor frames of the classes the throwable is an instance
  // of (its own constructor's and its superclasses' chain).
  bool leadingFill = throwable != 0;
  bool leadingInit = throwable != 0;
  int64_t examined = 0;
  CallStackEntry entry;
  bool ok = true;
  // The limit is tested before the walker moves on, and skipped frames count too: with a limit of
  // 1024 and 4 leading frames skipped, at most 1020 are recorded.
  while (examined < StackTraceSettings::maxDepth && walker.next(&entry)) {
    ++examined;
    if (leadingRuntime) {
      if (isRuntimeClass(entry.type)) continue;
      leadingRuntime = false;
    }
    if (leadingFill) {
      if (isThrowableClass(entry.type) && frameMethodIs(entry, "fillInStackTrace")) continue;
      leadingFill = false;
    }
    if (leadingInit) {
      if (isInstanceOf(throwable, entry.type) && frameMethodIs(entry, "<init>")) continue;
      leadingInit = false;
    }
    if (!buffer.add(ee, reinterpret_cast<uint64_t>(entry.type), entry.callSite)) {
      ok = false;
      break;
    }
  }
  // A failed add gives 0 instead of a shortened trace. The buffer is freed on both paths, after
  // the array has been made from it.
  const uint64_t result = ok ? buffer.toLongArray(ee) : 0;
  buffer.free();
  return result;
}

// The method and file names arrive as finished string references, while the class name is still C
// text and is turned into a string here. It is made before the element, so a failure leaves no
// half-filled object.
uint64_t StackTrace::newElement(thread::ExecEnv* ee, const char* className, uint64_t methodName,
                                uint64_t fileName, int32_t line) noexcept {
  const ElementClass* c = elementClassOf(ee);
  if (c == nullptr) return 0;
  bool failed = false;
  const uint64_t name = newText(ee, className, &failed);
  if (failed) return 0;
  const uint64_t element = memory::jalloc::Allocator::newInstance(ee, c->td);
  if (element == 0) return 0;
  using classload::LibraryObjects;
  *classload::LibraryObjects::field<uint64_t>(element, c->declaringClass) = name;
  *classload::LibraryObjects::field<uint64_t>(element, c->methodName) = methodName;
  *classload::LibraryObjects::field<uint64_t>(element, c->fileName) = fileName;
  *classload::LibraryObjects::field<int32_t>(element, c->lineNumber) = line;
  return element;
}

uint64_t StackTrace::fromStackTraceTable(thread::ExecEnv* ee, const jobject::CodeSegment* segment,
                                         uint64_t callSite, int32_t inlineIndex, TypeDesc* type,
                                         bool* failed) noexcept {
  // Returning 0 with *failed untouched means "no answer here" and sends resolveCallSite on to the
  // method table; 0 with *failed set means that an exception is pending and it must stop.
  if (segment == nullptr || inlineIndex >= 0) return 0;
  const auto* owner = reinterpret_cast<const ClassOrInterfTypeDesc*>(segment->type);
  // The MethodInfo's names are resolved against the component of the class that owns the code,
  // which is also the one whose line table is searched.
  const auto* cd = reinterpret_cast<const bincomps::ComponentDescriptor*>(owner->compDesc);
  // A call site is the byte before its return address, inside the call (a
  // faulting instruction's own address): its line is the call's own.
  const LineLookup found = lookUpLine(cd, callSite);
  if (found.info == nullptr) return 0;
  const uint64_t name = jobject::JavaString::newStringFromBytes(ee, found.info->methodName, cd);
  if (name == 0) {
    *failed = true;
    return 0;
  }
  uint64_t file = 0;
  // A record without a source file still gives an element, with a null file name.
  if (found.info->sourceFile != 0) {
    file = jobject::JavaString::newStringFromBytes(ee, found.info->sourceFile, cd);
    if (file == 0) {
      *failed = true;
      return 0;
    }
  }
  const int32_t line = found.site == nullptr ? -1 : static_cast<int32_t>(found.site->lineNo);
  // The class name comes from the recorded type, whereas the method name and the line come from
  // the segment's tables.
  const char* className = reinterpret_cast<typedesc::ElemTypeDesc*>(type)->nameText();
  const uint64_t element = newElement(ee, className, name, file, line);
  if (element == 0) *failed = true;
  return element;
}

// The sources are tried from the most to the least detailed: line tables, then the static
// initialiser, then the method table. Inlined frames and call sites without a segment get
// "<unknown>" before the last two, which need a segment to search.
uint64_t StackTrace::resolveCallSite(thread::ExecEnv* ee, int32_t, TypeDesc* type,
                                     uint64_t callSite, int32_t inlineIndex) noexcept {
  const char* className = reinterpret_cast<typedesc::ElemTypeDesc*>(type)->nameText();
  bool failed = false;
  {
    const uint64_t fromTable = fromStackTraceTable(ee, CodeSegmentIndex::find(callSite), callSite,
                                                   inlineIndex, type, &failed);
    if (failed) return 0;
    if (fromTable != 0) return fromTable;
  }
  // A method without a line record (a native method, a replacement wrapper,
  // a class file with neither LineNumberTable nor SourceFile) is named from
  // its class's method table: no file, line -1 (-2 for a native method).
  if (inlineIndex >= 0) {
    // Without line tables an inlined frame names no method.
    const uint64_t unknown = newText(ee, "<unknown>", &failed);
    return failed ? 0 : newElement(ee, className, unknown, 0, -1);
  }
  jobject::CodeSegment* segment = CodeSegmentIndex::find(callSite);
  const auto* owner = segment == nullptr
                          ? reinterpret_cast<const ClassOrInterfTypeDesc*>(type)
                          : reinterpret_cast<const ClassOrInterfTypeDesc*>(segment->type);
  if (segment == nullptr) {
    // A call site outside every registered segment (a frame of hand-written
    // runtime code that only an unfiltered capture shows): no method to name.
    const uint64_t unknown = newText(ee, "<unknown>", &failed);
    return failed ? 0 : newElement(ee, className, unknown, 0, -1);
  }
  // For a class marked VERIFY_ERROR the clinit field is not taken as the static initialiser's
  // code, and the method table is searched instead.
  if (inSegment(segment, owner->initAndErrorData.clinit) &&
      !owner->hasModifier(typedesc::mods::VERIFY_ERROR)) {
    const uint64_t clinit = newText(ee, "<clinit>", &failed);
    return failed ? 0 : newElement(ee, className, clinit, 0, -1);
  }
  const uint32_t methods = Members::methodNum(owner);
  for (uint32_t i = 0; i < methods; ++i) {
    const uint64_t code = methodCode(owner, i);
    if (code == 0 || !inSegment(segment, code)) continue;
    const uint64_t name = jobject::JavaString::newStringFromBytes(
        ee, Members::methodName(owner, i),
        reinterpret_cast<const bincomps::ComponentDescriptor*>(owner->compDesc));
    if (name == 0) return 0;
    // StackTraceElement itself reads line -2 as a native method.
    const bool isNative = (Members::methodModifiers(owner, i) & NATIVE_MODIFIER) != 0;
    return newElement(ee, className, name, 0, isNative ? -2 : -1);
  }
  // Reached when the address lies in a registered segment but no method of the owning class has
  // its code there, which means that the segment and the class's tables disagree.
  QKRN_RUNTIME_ERROR(
      "com/corvantis/vex/runtime/excepts/stacktrace/StackTrace: Unable to find method for call "
      "site %p (code segment %p) in class %s)",
      reinterpret_cast<void*>(callSite), reinterpret_cast<void*>(segment->start),
      owner->nameText());
}

uint64_t StackTrace::ofThread(thread::ExecEnv* ee, thread::ExecEnv* thread,
                              int32_t maximum) noexcept {
  // A capture can walk just the calling thread, so another thread's record is turned away before
  // any work is done.
  if (thread != ee || maximum == 0) return 0;
  const uint64_t backtrace = capture(ee, false);
  if (backtrace == 0) return 0;
  const int32_t depth = Backtrace::depth(ee, backtrace);
  if (depth <= 0) return 0;
  // With a depth of 12, a maximum of 5 gives 5 elements, while 20 and -1 both give 12.
  const int32_t n = maximum > 0 && maximum < depth ? maximum : depth;
  const ElementClass* c = elementClassOf(ee);
  if (c == nullptr) return 0;
  const uint64_t array =
      memory::jalloc::Allocator::newArray(ee, reinterpret_cast<TypeDesc*>(c->td), n);
  if (array == 0) return 0;
  auto* slots = reinterpret_cast<uint64_t*>(
      static_cast<jobject::JavaArray*>(static_cast<void*>(jobject::JavaObj::fromReference(array)))
          ->firstElement());
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t element = Backtrace::getElement(ee, backtrace, i);
    // One element that cannot be made fails the whole call; the partly filled array is not handed
    // out.
    if (element == 0) return 0;
    slots[i] = element;
  }
  return array;
}

}  // namespace qkrn::excepts::stacktrace
