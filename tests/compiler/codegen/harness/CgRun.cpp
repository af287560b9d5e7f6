// cg_run: compiles the static methods of one class with the production
// back-end context (the x86-64 call lowering calls each runtime entry
// through its symbol "stub:<entry>"), places code and data in one mapping near the harness's
// runtime entries, and calls methods with the arguments given, printing each
// result as the Java oracle does. No kernel, driver or other code generator
// takes part.
//
//   cg_run <classdir> <Class> <method> <args...>   one call
//   cg_run <classdir> <Class> --table <file>       one call per line
//   cg_run <classdir> <Class> --list               compiled and skipped methods
//   cg_run <classdir> <Class> --replace <m>=<r> ... one of the modes
//                                  compiles <m> as a replaceable method whose
//                                  calls go to <r> (same descriptor)
//   cg_run --selftest              the trampoline notices every preserved
//                                  register a callee changes
//   cg_run <classdir> <Class> --time <method> <args...>
//                                  calls the method five times; prints the
//                                  result and the median call time as
//                                  "<result> median <ns> ns"
//   cg_run <classdir> <Class> --poll <method> <args...>
//                                  calls the method with the poll page
//                                  protected; prints "poll after <n> us" when
//                                  a poll faults (status 0), status 3 if the
//                                  fault is not on the poll page
//   cg_run <classdir> <Class> --probe <method> <args...>
//                                  calls the method on a thread whose stack
//                                  (256 KB above one guard page) is smaller
//                                  than the method's frame; prints "probe
//                                  fault <n> bytes below the stack pointer"
//                                  (status 0) when the prologue's probe read
//                                  faults in the guard page, status 3 for any
//                                  other fault
//
// A result prints as "<method>(<args>) = <bits>" (int-like values as int;
// float and double as their Java bit patterns, NaNs as one value) or
// "<method>(<args>) throws <class>". Native methods are compiled as wrappers
// around the C functions "Java_<class>_<method>" linked into cg_run
// (Natives.c), which check the thread's state through cg_native_entered.
// Exit status: 0 after the calls, 2 on a
// harness failure (a clobbered register, an unbalanced lock, a call of a
// skipped method).
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/be_386/components/PlatformRuntimeTable.h"
#include "compiler/fe_jbc/CodeGenContext.h"
#include "compiler/u/OptionCatalogue.h"
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/excepts/MachineEntries.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/thread/ExecEnv.h"
#include "tests/compiler/codegen/CodegenTesting.h"

using namespace qjit::codegen_testing;  // NOLINT
using qkrn::assembler::Width;
using qkrn::assembler::bytes::FixupKind;
using qkrn::assembler::bytes::Segment;
using qkrn::assembler::md::AddrMode;

extern "C" {
struct CgCall {
  uint64_t code;
  uint64_t gpr[4];
  uint64_t xmm[4];
  uint64_t nstack;
  uint64_t* stack;
  uint64_t ee;
  uint64_t rax;
  uint64_t xmm0;
  uint64_t clobbered;
};
void cg_enter(CgCall* call);
void cg_clobber_preserved();
void cg_stub_VR_ThrowArithmeticException();
void cg_stub_VR_ThrowNullPointerException();
void cg_stub_VR_Throw();
void cg_stub_VR_BaselineCatch();
void cg_stub_VR_MonitorEnter();
void cg_stub_VR_MonitorExit();
void cg_stub_VR_UnlockOnThrow();
void cg_stub_VR_SaveContextToEE();
void cg_stub_VR_FatalError();
void cg_stub_VR_MetaGetStaticFieldAddr();
void cg_stub_VR_MetaGetMethodAddr();
void cg_stub_VR_ThrowArrayIndexOutOfBoundsException();
void cg_stub_VR_NEW_PRIMARRAY();
void cg_stub_VR_NEW_ARRAY_MD_REVERSE();
void cg_stub_VR_ThrowClassCastExceptionByObj();
void cg_stub_VR_NEW();
void cg_stub_VR_NEW_REFARRAY();
void cg_stub_VR_CheckArrayStore();
void cg_stub_VR_MightInterfaceCast();
void cg_stub_VR_iis0();
void cg_stub_VR_InterfaceCheckCast();
void cg_object_init();
void cg_stub_abstract();
void cg_rethrow_in_caller();
extern uint64_t cg_resume_sp;
extern uint64_t cg_resume_exception;
extern uint64_t cg_catch_frame;
extern uint64_t cg_rethrow_site;
}

namespace {

[[noreturn]] void harnessFailure(const std::string& text) {
  std::fprintf(stderr, "cg_run: %s\n", text.c_str());
  std::exit(2);
}

// ----------------------------------------------------------- fake runtime

// The throwable classes the harness knows, each with its superclass (index
// in the table, -1 for none). Type indices are positions + 1.
struct ThrowableClass {
  const char* name;
  int super;
};
const ThrowableClass kThrowables[] = {
    {"java/lang/Throwable", -1},
    {"java/lang/Exception", 0},
    {"java/lang/RuntimeException", 1},
    {"java/lang/ArithmeticException", 2},
    {"java/lang/NullPointerException", 2},
    {"java/lang/Error", 0},
    {"java/lang/ArrayIndexOutOfBoundsException", 2},
    {"java/lang/NegativeArraySizeException", 2},
    {"java/lang/ClassCastException", 2},
    {"java/lang/ArrayStoreException", 2},
    {"java/lang/LinkageError", 5},
    {"java/lang/ExceptionInInitializerError", 10},
    {"java/lang/NoClassDefFoundError", 10},
};
constexpr int kThrowableCount = 13;
constexpr int kArithmetic = 3, kNullPointer = 4, kArrayIndex = 6, kNegativeSize = 7, kClassCast = 8,
              kArrayStore = 9, kError = 5, kInitializerError = 11, kNoClassDef = 12;

// A heap object as generated code sees it: the reference is the header's
// address plus 0x11.
struct alignas(16) FakeObject {
  uint64_t header[2] = {};
  int64_t lockCount = 0;
  int classIndex = -1;
  uint64_t ref() const { return reinterpret_cast<uint64_t>(this) + 0x11; }
  static FakeObject* of(uint64_t ref) { return reinterpret_cast<FakeObject*>(ref - 0x11); }
};
FakeObject gExceptions[kThrowableCount];
FakeObject gClassObject;   // the lock of static synchronized methods
FakeObject gStringObject;  // the table's slots that hold no string
// String literals, one object per text shared by every class (the pool's
// strings are interned).
std::map<std::string, std::unique_ptr<FakeObject>> gStrings;

alignas(4096) uint8_t gTrapPage[4096];
alignas(64) uint8_t gExecEnv[(EXECENV_ALLOCATED_SIZE + 63) / 64 * 64];

template <class T>
T& eeWord(int32_t offset) {
  return *reinterpret_cast<T*>(gExecEnv + offset);
}

// The thread's local-reference index, which a native wrapper restores.
constexpr int32_t kLocalRefsIndex =
    EXECENV_localRefsPool +
    static_cast<int32_t>(offsetof(qkrn::jobject::LocalRefsPoolLayout, index));

// A placed method: its code range and catch entry.
struct Placed {
  std::string name;
  uint64_t start = 0;
  uint64_t end = 0;
  int64_t catchEntry = -1;
};
std::vector<Placed> gPlaced;

// The lock count of an object: the harness's own objects keep it in their
// header; instances of the program's classes (whose fields follow the
// header) in a table.
std::map<uint64_t, int64_t> gInstanceLocks;

int64_t& lockCountOf(uint64_t ref) {
  if (ref == gClassObject.ref()) return gClassObject.lockCount;
  if (ref == gStringObject.ref()) return gStringObject.lockCount;
  for (FakeObject& e : gExceptions) {
    if (e.ref() == ref) return e.lockCount;
  }
  return gInstanceLocks[ref];
}

// Type indices of catch types: a harness throwable's position + 1, a
// program class's position in the load order + kProgramTypeIndices.
constexpr int32_t kProgramTypeIndices = 1000;
int32_t typeIndexOf(const std::string& name);
// Whether an exception object is of the catch type.
bool catches(uint64_t exception, int32_t type);
// The class name of an exception object.
std::string exceptionClassName(uint64_t exception);

int classOfRef(uint64_t ref) {
  for (int i = 0; i < kThrowableCount; ++i) {
    if (gExceptions[i].ref() == ref) return i;
  }
  return -1;
}

bool isSubclass(int cls, int ancestor) {
  for (int c = cls; c >= 0; c = kThrowables[c].super) {
    if (c == ancestor) return true;
  }
  return false;
}

}  // namespace

extern "C" {

// Records the exception and the throw site; answers the catch entry of the
// method the site is in.
uint64_t cg_throw(int kind, uint64_t returnAddress, uint64_t exception) {
  uint64_t ref = kind == 1        ? gExceptions[kArithmetic].ref()
                 : kind == 2      ? gExceptions[kNullPointer].ref()
                 : kind == 3      ? gExceptions[kArrayIndex].ref()
                 : kind == 4      ? gExceptions[kNegativeSize].ref()
                 : kind == 5      ? gExceptions[kClassCast].ref()
                 : kind == 6      ? eeWord<uint64_t>(EXECENV_exceptionObj)
                 : kind == 7      ? gExceptions[kArrayStore].ref()
                 : exception != 0 ? exception
                                  : gExceptions[kNullPointer].ref();
  eeWord<uint64_t>(EXECENV_exceptionObj) = ref;
  eeWord<uint64_t>(EXECENV_exceptionIP) = returnAddress - 1;
  for (const Placed& p : gPlaced) {
    if (returnAddress - 1 >= p.start && returnAddress - 1 < p.end) {
      if (p.catchEntry < 0) harnessFailure("throw in " + p.name + ", which has no catch entry");
      return p.start + static_cast<uint64_t>(p.catchEntry);
    }
  }
  harnessFailure("throw from outside the compiled code");
}

// The baseline search: the first record covering the site whose catch type
// is the exception's class or a superclass of it (or catches everything).
uint64_t cg_baseline_catch(const uint8_t* table, uint64_t sp) {
  using Decl = qkrn::jobject::ExportedDeclarations::BaselineExceptionTable;
  using Entry = qkrn::jobject::ExportedDeclarations::BaselineExceptionTable_Entry;
  auto* segment =
      *reinterpret_cast<qkrn::jobject::CodeSegment* const*>(table + Decl::codeSegment_OFFS);
  uint32_t n = *reinterpret_cast<const uint32_t*>(table + Decl::length_OFFS);
  uint64_t exception = eeWord<uint64_t>(EXECENV_exceptionObj);
  int64_t site = static_cast<int64_t>(eeWord<uint64_t>(EXECENV_exceptionIP) - segment->start);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = table + Decl::entries_OFFS + Entry::SIZE * i;
    auto word = [&](int32_t off) { return *reinterpret_cast<const int32_t*>(e + off); };
    if (site < word(Entry::startOffset_OFFS) || site >= word(Entry::endOffset_OFFS)) continue;
    int32_t type = word(Entry::catchType_OFFS);
    if (type != Entry::CATCH_TYPE_ANY_VAL && !catches(exception, type)) continue;
    eeWord<uint64_t>(EXECENV_exceptionObj) = 0;
    cg_resume_sp = sp;
    cg_resume_exception = exception;
    return segment->start + static_cast<uint64_t>(word(Entry::handlerOffset_OFFS));
  }
  // No handler: the method's frame goes (its catch entry leaves through the
  // epilogue) and, when a compiled method called it, the exception is thrown
  // again at that call site. The frame's return address lies above the
  // caller's RBP and the code-segment word.
  auto* returnSlot = reinterpret_cast<uint64_t*>(cg_catch_frame + 16);
  for (const Placed& p : gPlaced) {
    if (*returnSlot - 1 >= p.start && *returnSlot - 1 < p.end) {
      cg_rethrow_site = *returnSlot;
      *returnSlot = reinterpret_cast<uint64_t>(&cg_rethrow_in_caller);
      break;
    }
  }
  return 0;
}

void cg_monitor_enter(uint64_t ref) {
  if (ref == 0) harnessFailure("monitor enter of null");
  ++lockCountOf(ref);
}

void cg_monitor_exit(uint64_t ref) {
  if (ref == 0 || --lockCountOf(ref) < 0) harnessFailure("unbalanced monitor exit");
}

void cg_save_context(uint64_t thread) {
  if (thread != reinterpret_cast<uint64_t>(gExecEnv)) harnessFailure("context of another thread");
  if (eeWord<uint8_t>(EXECENV_gcSafetyState) != GC_SAFETY_UNSAFE) {
    harnessFailure("context saved after the thread was marked safe");
  }
}

void cg_fatal_error(const char* text) {
  harnessFailure(std::string("VR_FatalError: ") + text);
}

// The entry of a native body: the wrapper passed the thread record as the
// environment and the class object's reference as the class, holds the
// class's lock as often as the method is synchronized, marked the thread
// safe with the frame recorded, and called with RSP 16-byte aligned. The body
// then takes local references (the wrapper restores the index).
__attribute__((noinline)) void cg_native_entered(void* env, void* cls, int locked) {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16 != 0)
    harnessFailure("native code entered with RSP misaligned");
  if (env != static_cast<void*>(gExecEnv)) harnessFailure("native code got another environment");
  if (reinterpret_cast<uint64_t>(cls) != gClassObject.ref())
    harnessFailure("native code got another class");
  if (gClassObject.lockCount != locked)
    harnessFailure("native code entered with the lock count at " +
                   std::to_string(gClassObject.lockCount));
  if (eeWord<uint8_t>(EXECENV_gcSafetyState) != GC_SAFETY_SAFE)
    harnessFailure("native code entered while the thread is not GC-safe");
  if (eeWord<uint64_t>(EXECENV_rtCallList + RTCALL_frameAddr) == 0)
    harnessFailure("native code entered without the frame recorded");
  eeWord<uint32_t>(kLocalRefsIndex) += 7;
}

void cg_native_throw(void*, const char* name) {
  for (int i = 0; i < kThrowableCount; ++i) {
    if (std::strcmp(kThrowables[i].name, name) == 0) {
      eeWord<uint64_t>(EXECENV_exceptionObj) = gExceptions[i].ref();
      return;
    }
  }
  harnessFailure(std::string("native code throws an unknown ") + name);
}
uint64_t cg_meta_static_field(uint64_t link, uint64_t slot);
uint64_t cg_meta_method_addr(uint64_t link, uint64_t slot);
uint64_t cg_new_primarray(uint64_t shift, uint64_t cls, uint64_t length);
uint64_t cg_new_array_md(uint64_t element, uint64_t dimensions, uint64_t count,
                         const uint64_t* lengths);
uint64_t cg_new_object(uint64_t td);
uint64_t cg_interface_table(uint64_t ref, uint64_t ifaceTd);
uint64_t cg_implements(uint64_t ref, uint64_t ifaceTd);
uint64_t cg_cast_admits(uint64_t ref, uint64_t ifaceTd);
void cg_abstract_called();
uint64_t cg_array_admits(uint64_t array, uint64_t value);
uint64_t cg_init_class(uint64_t td);
void cg_call_static(uint64_t code, uint64_t ee);
void cg_stub_Q2J_INIT_CLASS();
}

namespace {

// ------------------------------------------------------ harness components

const std::map<std::string, void (*)()>& stubs() {
  static const std::map<std::string, void (*)()> m{
      {"VR_ThrowArithmeticException", &cg_stub_VR_ThrowArithmeticException},
      {"VR_ThrowNullPointerException", &cg_stub_VR_ThrowNullPointerException},
      {"VR_Throw", &cg_stub_VR_Throw},
      {"VR_BaselineCatch", &cg_stub_VR_BaselineCatch},
      {"VR_MonitorEnter", &cg_stub_VR_MonitorEnter},
      {"VR_MonitorExit", &cg_stub_VR_MonitorExit},
      {"VR_UnlockOnThrow", &cg_stub_VR_UnlockOnThrow},
      {"VR_SaveContextToEE", &cg_stub_VR_SaveContextToEE},
      {"VR_FatalError", &cg_stub_VR_FatalError},
      {"VR_MetaGetStaticFieldAddr", &cg_stub_VR_MetaGetStaticFieldAddr},
      {"VR_MetaGetMethodAddr", &cg_stub_VR_MetaGetMethodAddr},
      {"VR_ThrowArrayIndexOutOfBoundsException", &cg_stub_VR_ThrowArrayIndexOutOfBoundsException},
      {"VR_NEW_PRIMARRAY", &cg_stub_VR_NEW_PRIMARRAY},
      {"VR_NEW_ARRAY_MD_REVERSE", &cg_stub_VR_NEW_ARRAY_MD_REVERSE},
      {"VR_NEW", &cg_stub_VR_NEW},
      {"Q2J_INIT_CLASS", &cg_stub_Q2J_INIT_CLASS},
      {"VR_NEW_REFARRAY", &cg_stub_VR_NEW_REFARRAY},
      {"VR_CheckArrayStore", &cg_stub_VR_CheckArrayStore},
      {"VR_MightInterfaceCast", &cg_stub_VR_MightInterfaceCast},
      {"VR_iis0", &cg_stub_VR_iis0},
      {"VR_InterfaceCheckCast", &cg_stub_VR_InterfaceCheckCast},
      {"VR_ThrowClassCastExceptionByObj", &cg_stub_VR_ThrowClassCastExceptionByObj},
      {"ObjectInit", &cg_object_init},
  };
  return m;
}

// ------------------------------------------- calls and static fields
//
// With CG_RUN_LINKED set, the class is compiled with the back end's own call
// lowering and field emitter: invokestatic of a static method of the same
// class and getstatic/putstatic of its static fields resolve at compile
// time (other member references stay unresolved and their methods are not
// compiled). Static fields live in the harness's own storage, zero at the
// start; the class must have no static initialiser (none is run).

// Static field storage: near the code, so RIP-relative operands reach it.
alignas(16) uint64_t gStatics[8192];
std::map<std::string, size_t> gStaticSlots;

uint64_t staticFieldAddress(const std::string& name) {
  auto [it, fresh] = gStaticSlots.emplace(name, gStaticSlots.size());
  if (it->second >= std::size(gStatics)) harnessFailure("too many static fields");
  return reinterpret_cast<uint64_t>(&gStatics[it->second]);
}

// Link caches of the other classes the class names (known only by name):
// cells at +0x38 + 8 * slot, -1 until the static-field entry fills them; a
// field takes two words per access kind (the cell and its flag, 0).
constexpr size_t kLinkWords = 0x38 / 8 + 128;
alignas(16) int64_t gLinkCaches[1024][kLinkWords];
struct LinkCache {
  std::string className;
  std::map<int32_t, std::string> fieldOfSlot;   // the field's storage name
  std::map<int32_t, std::string> methodOfSlot;  // "<class>.<method>"
  int32_t nextSlot() const {
    return static_cast<int32_t>(2 * (fieldOfSlot.size() + methodOfSlot.size()));
  }
};
std::vector<LinkCache> gLinks;
// Classes whose static methods the class calls through a link cache (they
// are compiled and placed too), and the placed methods' addresses.
std::vector<std::string> gForeignClasses;
std::map<std::string, uint64_t> gMethodAddresses;

LinkCache& linkCacheOf(const std::string& className) {
  for (auto& c : gLinks) {
    if (c.className == className) return c;
  }
  if (gLinks.size() == std::size(gLinkCaches)) harnessFailure("too many link caches");
  size_t k = gLinks.size();
  for (size_t w = 0; w < kLinkWords; ++w) gLinkCaches[k][w] = w < 0x38 / 8 ? 0 : -1;
  gLinks.push_back({className, {}, {}});
  return gLinks.back();
}

uint64_t linkCacheAddress(const std::string& className) {
  LinkCache& c = linkCacheOf(className);
  return reinterpret_cast<uint64_t>(gLinkCaches[&c - gLinks.data()]);
}

// The environment of the real call lowering: runtime entries are the
// harness's stubs ("stub:<name>", placed at the stubs' addresses).
class LinkedEnvironment final : public CodeGenEnvironment {
 public:
  explicit LinkedEnvironment(TestEnvironment& base) : base_(base) {}
  qjit::u::TargetPlatform& targetPlatform() const override { return base_.targetPlatform(); }
  const CallTarget& runtimeData(int32_t number) const override { return base_.runtimeData(number); }
  CallingConvention runtimeEntryConvention(RuntimeEntry entry) const override {
    return base_.runtimeEntryConvention(entry);
  }
  int32_t builtInFieldOffset(int32_t field) const override {
    return base_.builtInFieldOffset(field);
  }
  // The class of a primitive array: a word of the harness per kind
  // ("arrayClass:<kind>").
  const CallTarget& primitiveArrayClass(TypeKind kind) const override {
    auto& target = arrayClasses_[kind];
    if (!target) target = std::make_unique<NamedTarget>("arrayClass:" + std::string(nameOf(kind)));
    return *target;
  }
  const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const override {
    std::string name(nameOf(entry));
    if (!stubs().count(name)) {
      qjit::u::ErrorUtil::notImplemented("runtime entry " + name + " in the harness");
    }
    auto& target = targets_[name];
    if (!target) target = std::make_unique<NamedTarget>("stub:" + name);
    return *target;
  }

 private:
  TestEnvironment& base_;
  mutable std::map<std::string, std::unique_ptr<NamedTarget>> targets_;
  mutable std::map<TypeKind, std::unique_ptr<NamedTarget>> arrayClasses_;
};

// A class as the class being run sees it: itself (its type descriptor) or
// a class known only by name (its link cache, "link:<name>").
class ClassView final : public CodeGenClass {
 public:
  ClassView(const std::string& name, bool linked)
      : name_(name), linked_(linked), typeDescriptor_("typeDescriptor"), link_("link:" + name) {}
  TypeKind typeKind() const override { return TypeKind::CLASS; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return linked_ ? nullptr : &typeDescriptor_; }
  const CallTarget* linkSymbol() const override { return linked_ ? &link_ : nullptr; }
  std::string name() const override { return name_; }
  bool linked() const { return linked_; }

 private:
  std::string name_;
  bool linked_;
  NamedTarget typeDescriptor_;
  NamedTarget link_;
};

// The next free cell (and flag word) of a class's link cache, registered for
// `member` in `members` (the cache's fields or methods).
int32_t newLinkSlot(const std::string& className,
                    std::map<int32_t, std::string> LinkCache::*members, const std::string& member) {
  LinkCache& c = linkCacheOf(className);
  int32_t slot = c.nextSlot();
  if (static_cast<size_t>(slot) + 1 >= kLinkWords - 0x38 / 8) harnessFailure("link cache full");
  (c.*members)[slot] = member;
  return slot;
}

// A static field: its kind and its storage ("static:<class>.<name>", which
// every class's view of the field shares); of a class known only by name,
// a link-cache cell per access kind.
class StaticFieldView final : public CodeGenField {
 public:
  StaticFieldView(const ClassView& owner, const std::string& name, TypeKind kind, bool isVolatile)
      : owner_(owner),
        name_(name),
        kind_(kind),
        volatile_(isVolatile),
        symbol_("static:" + owner.name() + "." + name) {}
  const CodeGenClass& declaringClass() const override { return owner_; }
  TypeKind kind() const override { return kind_; }
  bool isVolatile() const override { return volatile_; }
  const CallTarget* symbol() const override { return owner_.linked() ? nullptr : &symbol_; }
  bool isStatic() const override { return true; }
  std::string description() const override { return owner_.name() + "." + name_; }
  int32_t slot(int32_t kind) const override {
    if (!owner_.linked()) return CodeGenField::slot(kind);
    auto [it, fresh] = slots_.emplace(kind, 0);
    if (fresh) it->second = newLinkSlot(owner_.name(), &LinkCache::fieldOfSlot, description());
    return it->second;
  }

 private:
  const ClassView& owner_;
  std::string name_;
  TypeKind kind_;
  bool volatile_;
  NamedTarget symbol_;
  mutable std::map<int32_t, int32_t> slots_;
};

// A primitive type as the innermost element of an array class
// ("primitive:<kind>"), and an array class of such elements.
class PrimitiveClassView final : public CodeGenClass {
 public:
  explicit PrimitiveClassView(TypeKind kind)
      : kind_(kind), symbol_("primitive:" + std::string(nameOf(kind))) {}
  TypeKind typeKind() const override { return kind_; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return &symbol_; }
  std::string name() const override { return std::string(nameOf(kind_)); }

 private:
  TypeKind kind_;
  NamedTarget symbol_;
};

class ArrayClassView final : public CodeGenClass {
 public:
  ArrayClassView(const std::string& name, int32_t dimensions, TypeKind element)
      : name_(name), dimensions_(dimensions), element_(element) {}
  TypeKind typeKind() const override { return TypeKind::ARRAY; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return nullptr; }
  std::string name() const override { return name_; }
  int32_t dimensions() const override { return dimensions_; }
  const CodeGenClass* innermostElement() const override { return &element_; }

 private:
  std::string name_;
  int32_t dimensions_;
  PrimitiveClassView element_;
};

// What the prepass reads of a resolved method: a plain call.
class PlainCall final : public BackendMethod {
 public:
  CallKind callKind() const override { return CallKind::NORMAL; }
  int32_t intrinsicParameterCount() const override { return 0; }
};

// A method as a callee: its signature (receiver first for an instance
// method), and the symbol of its code ("code:<name>" for a static method of
// the class being run, "method:<class>.<name><descriptor>" for a method of a
// program class) or, with no symbol, its link-cache cells (one per invoke
// kind and pool index); a dispatched method's table offset.
class MethodView final : public CodeGenMethod {
 public:
  MethodView(const CodeGenClass& owner, const std::string& name, std::string_view descriptor,
             bool isStatic, const std::string& symbol, int32_t tableOffset = -1)
      : owner_(owner),
        signature_(CallingConvention::MANAGED, isStatic, descriptor),
        symbol_(symbol),
        name_(name),
        static_(isStatic),
        tableOffset_(tableOffset) {}
  CallingConvention callingConvention() const override { return CallingConvention::MANAGED; }
  TypeKind parameterKind(int32_t i) const override { return signature_.parameterKind(i); }
  int32_t parameterCount() const override { return signature_.parameterCount(); }
  TypeKind resultKind() const override { return signature_.resultKind(); }
  CallKind callKind() const override { return CallKind::NORMAL; }
  bool isStatic() const override { return static_; }
  bool isConstructor() const override { return name_ == "<init>"; }
  bool isVariadic() const override { return false; }
  int32_t localCount() const override { return 0; }
  int32_t maxStack() const override { return 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  Symbol* codeSegmentSymbol() const override { return nullptr; }
  const CodeGenClass* declaringClass() const override { return &owner_; }
  const CallTarget* symbol() const override { return linked() ? nullptr : &symbol_; }
  bool hasTableSlot() const override { return tableOffset_ >= 0; }
  int32_t tableOffset() const override { return tableOffset_; }
  std::string name() const override { return name_; }
  std::string qualifiedName() const override { return owner_.name() + "." + name_; }
  int32_t slot(int32_t kind, int32_t index) const override {
    if (!linked()) return CodeGenMethod::slot(kind, index);
    auto [it, fresh] = slots_.emplace(std::make_pair(kind, index), 0);
    if (fresh) it->second = newLinkSlot(owner_.name(), &LinkCache::methodOfSlot, qualifiedName());
    return it->second;
  }

 private:
  bool linked() const { return symbol_.symbol.name.empty(); }
  const CodeGenClass& owner_;
  SignatureParser signature_;
  NamedTarget symbol_;
  std::string name_;
  bool static_;
  int32_t tableOffset_;
  mutable std::map<std::pair<int32_t, int32_t>, int32_t> slots_;
};

// ------------------------------------------------------------- objects
//
// In linked mode the classes a program names that the class directory
// holds (java/lang/Object is built in) are resolved at compile time, and
// all their methods are compiled and placed. Each class gets a type
// descriptor in the kernel's layout: the initialised word (+0x50, set), the
// level (+0xb4), the display of levels 1-6 (+0xb8, words above the level
// 0), the overflow display of levels from 7 (+0xe8) and the virtual table
// from +0x130. An instance is a 16-byte header whose second word is the
// descriptor, then the fields (inherited ones first, each at its natural
// alignment; field offsets count from the header's end). Interface calls
// find their table through VR_MightInterfaceCast: one table per class and
// interface, the interface's methods in declaration order.

std::string gClassDir;
// Every compiled method's code by "<class>.<name><descriptor>".
std::map<std::string, uint64_t> gMethodCode;

struct WorldClass;

class WorldClassView final : public CodeGenClass {
 public:
  explicit WorldClassView(const WorldClass& cls) : cls_(cls), symbol_("") {}
  void setName(const std::string& name) { symbol_.symbol.name = "td:" + name; }
  TypeKind typeKind() const override;
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return &symbol_; }
  std::string name() const override;
  bool isAbstract() const override;
  int32_t depth() const override;
  bool needsInitialisation() const override;

 private:
  const WorldClass& cls_;
  NamedTarget symbol_;
};

struct WorldClass {
  std::string name;
  qjit::testing::ClassFile cf;  // empty for java/lang/Object
  WorldClass* super = nullptr;
  std::vector<WorldClass*> interfaces;  // direct superinterfaces
  bool isInterface = false;
  bool isAbstract = false;
  int32_t depth = 0;
  struct Field {
    std::string name;
    TypeKind kind;
    int32_t offset;
    bool isVolatile;
  };
  std::vector<Field> fields;  // own instance fields
  int32_t instanceBytes = 0;  // the fields' bytes, inherited ones included
  // The virtual table: each slot's "<name><descriptor>" and the class whose
  // method fills it (none: abstract).
  std::vector<std::pair<std::string, const WorldClass*>> vtable;
  // An interface's methods, in declaration order.
  std::vector<std::string> itable;
  uint8_t* descriptor = nullptr;
  WorldClassView view{*this};
  // The harness throwable the class stands for (-1: none).
  int throwable = -1;
  // The first harness throwable among the class and its superclasses.
  int throwableAncestor() const {
    for (const WorldClass* c = this; c != nullptr; c = c->super) {
      if (c->throwable >= 0) return c->throwable;
    }
    return -1;
  }
  // Initialisation: the class has a static initialiser; its state.
  bool hasInitialiser = false;
  enum class State { NEW, RUNNING, DONE, FAILED } state = State::NEW;
  bool hasDefaultMethods() const {
    for (size_t k = 0; k < cf.methods.size(); ++k) {
      const auto& m = cf.methods[k];
      if ((m.access & 0x0008) == 0 && m.name[0] != '<' && cf.methodCodes[k]) return true;
    }
    return false;
  }
  // The class or a superclass has a static initialiser.
  bool needsInitialisation() const {
    for (const WorldClass* c = this; c != nullptr; c = c->super) {
      if (c->hasInitialiser) return true;
    }
    return false;
  }

  bool declares(const std::string& key, bool wantStatic) const {
    for (const auto& m : cf.methods) {
      if (m.name + m.descriptor == key && ((m.access & 0x0008) != 0) == wantStatic) return true;
    }
    return false;
  }
  bool hasBody(const std::string& key) const {
    for (size_t k = 0; k < cf.methods.size(); ++k) {
      const auto& m = cf.methods[k];
      if (m.name + m.descriptor == key) return cf.methodCodes[k].has_value();
    }
    return false;
  }
  int32_t vtableSlot(const std::string& key) const {
    for (size_t i = 0; i < vtable.size(); ++i) {
      if (vtable[i].first == key) return static_cast<int32_t>(i);
    }
    return -1;
  }
  bool implements(const WorldClass* iface) const {
    if (this == iface) return true;
    for (const WorldClass* i : interfaces) {
      if (i->implements(iface)) return true;
    }
    return super != nullptr && super->implements(iface);
  }
};

TypeKind WorldClassView::typeKind() const {
  return cls_.isInterface ? TypeKind::INTERFACE : TypeKind::CLASS;
}
std::string WorldClassView::name() const {
  return cls_.name;
}
bool WorldClassView::isAbstract() const {
  return cls_.isAbstract;
}
int32_t WorldClassView::depth() const {
  return cls_.depth;
}
bool WorldClassView::needsInitialisation() const {
  return cls_.needsInitialisation();
}

std::map<std::string, std::unique_ptr<WorldClass>> gWorld;
std::vector<WorldClass*> gWorldOrder;  // in load order
std::map<uint64_t, WorldClass*> gWorldByDescriptor;

// Every interface the class reaches, superinterfaces after their
// subinterfaces, each once.
void allInterfaces(const WorldClass* c, std::vector<const WorldClass*>& out) {
  for (const WorldClass* i : c->interfaces) {
    if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    allInterfaces(i, out);
  }
}

// The class of that name, loaded with its supertypes on first use; none
// when the class directory does not hold it.
WorldClass* worldClass(const std::string& name) {
  auto found = gWorld.find(name);
  if (found != gWorld.end()) return found->second.get();
  auto cls = std::make_unique<WorldClass>();
  cls->name = name;
  cls->view.setName(name);
  int throwable = -1;
  for (int i = 0; i < kThrowableCount; ++i) {
    if (name == kThrowables[i].name) throwable = i;
  }
  if (throwable >= 0) {
    // A throwable class of the harness: the superclass of the program's
    // exception classes, with no code but its constructors' empty stub.
    const int super = kThrowables[throwable].super;
    cls->super = worldClass(super < 0 ? "java/lang/Object" : kThrowables[super].name);
    cls->throwable = throwable;
  } else if (name != "java/lang/Object") {
    const std::string path = gClassDir + "/" + name + ".class";
    if (access(path.c_str(), R_OK) != 0) return nullptr;
    cls->cf = qjit::testing::readClassFileAt(path);
    cls->isInterface = (cls->cf.access & 0x0200) != 0;
    cls->isAbstract = (cls->cf.access & 0x0400) != 0;
    cls->super = worldClass(cls->cf.superName);
    if (cls->super == nullptr) harnessFailure(name + ": superclass " + cls->cf.superName);
    for (const std::string& i : cls->cf.interfaces) {
      WorldClass* iface = worldClass(i);
      if (iface == nullptr) harnessFailure(name + ": interface " + i);
      cls->interfaces.push_back(iface);
    }
  }
  WorldClass& c = *cls;
  for (const auto& m : c.cf.methods) c.hasInitialiser = c.hasInitialiser || m.name == "<clinit>";
  const WorldClass* super = c.super;
  if (super != nullptr && !c.isInterface) {
    c.depth = super->depth + 1;
    c.instanceBytes = super->instanceBytes;
    c.vtable = super->vtable;
  }
  for (const auto& f : c.cf.fields) {
    if ((f.access & 0x0008) != 0 || c.isInterface) continue;
    const TypeKind kind = ClassFilePool::typeOfDescriptor(static_cast<uint8_t>(f.descriptor[0]));
    const int32_t size = 1 << sizeShift(kind, qjit::u::Architecture::AMD64);
    c.instanceBytes = (c.instanceBytes + size - 1) / size * size;
    c.fields.push_back({f.name, kind, c.instanceBytes, (f.access & 0x0040) != 0});
    c.instanceBytes += size;
  }
  for (const auto& m : c.cf.methods) {
    if ((m.access & 0x0008) != 0 || m.name[0] == '<') continue;
    const std::string key = m.name + m.descriptor;
    if (c.isInterface) {
      c.itable.push_back(key);
      continue;
    }
    if ((m.access & 0x0002) != 0) continue;  // private: called directly
    const WorldClass* filler = (m.access & 0x0400) != 0 ? nullptr : &c;
    const int32_t slot = c.vtableSlot(key);
    if (slot >= 0) {
      c.vtable[static_cast<size_t>(slot)].second = filler;
    } else {
      c.vtable.emplace_back(key, filler);
    }
  }
  if (!c.isInterface) {
    // Interface methods the class does not have yet: a default method's
    // body, or an abstract slot a subclass fills.
    std::vector<const WorldClass*> ifaces;
    allInterfaces(&c, ifaces);
    for (const WorldClass* i : ifaces) {
      for (const std::string& key : i->itable) {
        const int32_t slot = c.vtableSlot(key);
        const WorldClass* body = i->hasBody(key) ? i : nullptr;
        if (slot < 0) {
          c.vtable.emplace_back(key, body);
        } else if (c.vtable[static_cast<size_t>(slot)].second == nullptr && body != nullptr) {
          c.vtable[static_cast<size_t>(slot)].second = body;
        }
      }
    }
  }
  WorldClass* result = cls.get();
  gWorld.emplace(name, std::move(cls));
  gWorldOrder.push_back(result);
  return result;
}

// The class that declares a static field named through `c`: the class, its
// superinterfaces, then its superclass (as field resolution searches).
const WorldClass* staticFieldOwner(const WorldClass* c, const std::string& name) {
  if (c == nullptr) return nullptr;
  for (const auto& f : c->cf.fields) {
    if (f.name == name && (f.access & 0x0008) != 0) return c;
  }
  for (const WorldClass* i : c->interfaces) {
    if (const WorldClass* o = staticFieldOwner(i, name)) return o;
  }
  return staticFieldOwner(c->super, name);
}

// The class that declares a static method named through `c`.
const WorldClass* staticMethodOwner(const WorldClass* c, const std::string& key) {
  for (; c != nullptr; c = c->super) {
    if (c->declares(key, true)) return c;
  }
  return nullptr;
}

// The code of a table slot's method, or the abstract-call stub.
uint64_t slotCode(const WorldClass& c, size_t slot) {
  const auto& [key, filler] = c.vtable[slot];
  if (filler == nullptr) return reinterpret_cast<uint64_t>(&cg_stub_abstract);
  auto code = gMethodCode.find(filler->name + "." + key);
  if (code == gMethodCode.end()) harnessFailure("no code for " + filler->name + "." + key);
  return code->second;
}

// An instance field of a world class.
class WorldFieldView final : public CodeGenField {
 public:
  WorldFieldView(const WorldClass& owner, const WorldClass::Field& field)
      : owner_(owner), field_(field) {}
  const CodeGenClass& declaringClass() const override { return owner_.view; }
  TypeKind kind() const override { return field_.kind; }
  bool isVolatile() const override { return field_.isVolatile; }
  int32_t offset() const override { return field_.offset; }
  std::string description() const override { return owner_.name + "." + field_.name; }

 private:
  const WorldClass& owner_;
  const WorldClass::Field& field_;
};

// Interface tables by class and interface.
std::map<std::pair<const WorldClass*, const WorldClass*>, std::vector<uint64_t>> gInterfaceTables;
// The descriptors' interface directories (a harness word of the
// descriptor, below the virtual table).
std::vector<std::vector<uint64_t>> gInterfaceDirectories;
constexpr int32_t kInterfaceDirectoryDisp = 0x120;
// The overflow displays of classes deeper than level 6.
std::vector<std::vector<uint64_t>> gOverflowDisplays;

// The table of the class for the interface: the interface's methods in
// declaration order, each the code of the class's slot for it.
const std::vector<uint64_t>& interfaceTable(const WorldClass& c, const WorldClass& iface) {
  auto& table = gInterfaceTables[{&c, &iface}];
  if (table.empty()) {
    if (!c.implements(&iface)) harnessFailure(c.name + " does not implement " + iface.name);
    for (const std::string& key : iface.itable) {
      const int32_t slot = c.vtableSlot(key);
      if (slot < 0) harnessFailure(c.name + " has no slot for " + key);
      table.push_back(slotCode(c, static_cast<size_t>(slot)));
    }
    table.push_back(0);  // never empty once made
  }
  return table;
}

// Lays out the type descriptors of the world's classes (the methods' code
// is placed): level, display, overflow display, virtual table.
void fillDescriptors() {
  for (WorldClass* c : gWorldOrder) {
    uint8_t* td = c->descriptor;
    td[0x50] = c->needsInitialisation() ? 0 : 1;
    const int32_t level = c->depth;
    std::memcpy(td + 0xb4, &level, 4);
    std::vector<const WorldClass*> chain;  // level 0 first
    for (const WorldClass* a = c; a != nullptr; a = a->super) chain.insert(chain.begin(), a);
    if (c->isInterface) chain.clear();
    for (size_t l = 1; l < chain.size() && l <= 6; ++l) {
      auto address = reinterpret_cast<uint64_t>(chain[l]->descriptor);
      std::memcpy(td + 0xb8 + 8 * (l - 1), &address, 8);
    }
    if (chain.size() > 7) {
      auto& overflow = gOverflowDisplays.emplace_back(chain.size() - 7, 0);
      for (size_t l = 7; l < chain.size(); ++l) {
        overflow[l - 7] = reinterpret_cast<uint64_t>(chain[l]->descriptor);
      }
      auto address = reinterpret_cast<uint64_t>(overflow.data());
      std::memcpy(td + 0xe8, &address, 8);
    }
    for (size_t slot = 0; slot < c->vtable.size(); ++slot) {
      uint64_t code = slotCode(*c, slot);
      std::memcpy(td + 0x130 + 8 * slot, &code, 8);
    }
    // The interface directory VR_MightInterfaceCast reads: a pair (interface
    // descriptor, table) per interface the class implements, then 0.
    std::vector<const WorldClass*> ifaces;
    if (!c->isInterface) {
      for (const WorldClass* a = c; a != nullptr; a = a->super) allInterfaces(a, ifaces);
    }
    auto& directory = gInterfaceDirectories.emplace_back(2 * ifaces.size() + 2, 0);
    for (size_t k = 0; k < ifaces.size(); ++k) {
      directory[2 * k] = reinterpret_cast<uint64_t>(ifaces[k]->descriptor);
      directory[2 * k + 1] = reinterpret_cast<uint64_t>(interfaceTable(*c, *ifaces[k]).data());
    }
    auto address = reinterpret_cast<uint64_t>(directory.data());
    std::memcpy(td + kInterfaceDirectoryDisp, &address, 8);
  }
}

// Instances live until the harness ends.
std::vector<std::unique_ptr<uint64_t[]>> gInstances;
const WorldClass& classOfInstance(uint64_t ref) {
  uint64_t td;
  std::memcpy(&td, reinterpret_cast<const void*>(ref - 9), 8);
  auto c = gWorldByDescriptor.find(td);
  if (c == gWorldByDescriptor.end()) harnessFailure("an object of no class of the program");
  return *c->second;
}

int32_t typeIndexOf(const std::string& name) {
  for (int i = 0; i < kThrowableCount; ++i) {
    if (name == kThrowables[i].name) return i + 1;
  }
  for (size_t k = 0; k < gWorldOrder.size(); ++k) {
    if (gWorldOrder[k]->name == name) return kProgramTypeIndices + static_cast<int32_t>(k);
  }
  return -1;
}

// The program class of an instance, none for the harness's own objects.
const WorldClass* programClassOf(uint64_t ref) {
  if (classOfRef(ref) >= 0) return nullptr;
  uint64_t td;
  std::memcpy(&td, reinterpret_cast<const void*>(ref - 9), 8);
  auto c = gWorldByDescriptor.find(td);
  return c == gWorldByDescriptor.end() ? nullptr : c->second;
}

bool catches(uint64_t exception, int32_t type) {
  const WorldClass* program = programClassOf(exception);
  if (type >= kProgramTypeIndices) {
    const size_t k = static_cast<size_t>(type - kProgramTypeIndices);
    for (const WorldClass* c = program; c != nullptr && k < gWorldOrder.size(); c = c->super) {
      if (c == gWorldOrder[k]) return true;
    }
    return false;
  }
  const int cls = program != nullptr ? program->throwableAncestor() : classOfRef(exception);
  return cls >= 0 && isSubclass(cls, type - 1);
}

std::string exceptionClassName(uint64_t exception) {
  if (const WorldClass* program = programClassOf(exception)) return program->name;
  const int cls = classOfRef(exception);
  if (cls < 0) harnessFailure("unknown exception object");
  return kThrowables[cls].name;
}

const WorldClass& classOfDescriptor(uint64_t td) {
  auto c = gWorldByDescriptor.find(td);
  if (c == gWorldByDescriptor.end()) harnessFailure("no class has that descriptor");
  return *c->second;
}

class ResolvedReference final : public ConstantPoolReference {
 public:
  int32_t state_ = MethodRefState::RESOLVED;
  int32_t state() const override { return state_; }
  BackendMethod* targetMethod() const override {
    return method_ ? const_cast<PlainCall*>(&plain_) : nullptr;
  }
  const CodeGenField* field() const override { return field_.get(); }
  const CodeGenMethod* method() const override { return method_.get(); }
  const CodeGenClass* referencedClass() const override { return owner_; }
  // A program class's descriptor symbol, named by the class (a catch type).
  Symbol* classDescriptor() const override {
    return descriptor_ ? descriptor_.get() : ConstantPoolReference::classDescriptor();
  }
  std::unique_ptr<NamedSymbol> descriptor_;
  std::unique_ptr<CodeGenField> field_;
  std::unique_ptr<CodeGenMethod> method_;
  std::unique_ptr<CodeGenClass> class_;
  const CodeGenClass* owner_ = nullptr;

 private:
  PlainCall plain_;
};

// The class file's pool, resolving the class's own static methods and
// static fields; any other member reference is left unresolved (none).
class LinkedPool final : public ClassFilePool {
 public:
  explicit LinkedPool(const qjit::testing::ClassFile& cf)
      : ClassFilePool(cf), cf_(cf), owner_(cf.name, false) {}
  ConstantPoolReference* methodRef(int32_t i, qjit::fe_jbc::InvokeKind kind) override {
    if (kind != qjit::fe_jbc::InvokeKind::STATIC) return instanceMethodRef(i, kind);
    auto& r = refs_[i];
    if (!r && !own(i)) {
      // Another class's static method: called through the link cache (a
      // class outside the class directory stays unresolved).
      std::string owner = className(at(i).index1);
      if (access((gClassDir + "/" + owner + ".class").c_str(), R_OK) != 0) return nullptr;
      // The class that declares it (named perhaps through a subclass).
      const WorldClass* declaring =
          staticMethodOwner(worldClass(owner), memberName(i) + memberDescriptor(i));
      if (declaring == nullptr) return nullptr;
      owner = declaring->name;
      if (owner == cf_.name) return ownStaticMethod(i);
      const ClassView& cls = foreignClass(owner);
      if (std::find(gForeignClasses.begin(), gForeignClasses.end(), owner) ==
          gForeignClasses.end()) {
        gForeignClasses.push_back(owner);
      }
      r = std::make_unique<ResolvedReference>();
      r->state_ = MethodRefState::LINKED_AT_RUN_TIME;
      r->method_ = std::make_unique<MethodView>(cls, memberName(i), memberDescriptor(i), true, "");
      r->owner_ = &cls;
    }
    if (!r) return ownStaticMethod(i);
    return r.get();
  }
  ConstantPoolReference* ownStaticMethod(int32_t i) {
    auto& r = refs_[i];
    r = std::make_unique<ResolvedReference>();
    r->method_ = std::make_unique<MethodView>(owner_, memberName(i), memberDescriptor(i), true,
                                              "code:" + memberName(i));
    r->owner_ = &owner_;
    return r.get();
  }
  // Array classes of a primitive element and the program's classes
  // resolve; other classes keep the test pool's answer.
  ConstantPoolReference* classRef(int32_t i) override {
    const std::string name = className(i);
    const size_t dims = name.find_first_not_of('[');
    if (dims == 0) {
      WorldClass* cls = worldClass(name);
      if (cls == nullptr) return ClassFilePool::classRef(i);
      auto& r = arrays_[name];
      if (!r) {
        r = std::make_unique<ResolvedReference>();
        r->owner_ = &cls->view;
        r->descriptor_ = std::make_unique<NamedSymbol>(name);
      }
      return r.get();
    }
    if (dims == std::string::npos || name.size() != dims + 1 || name[dims] == 'L') {
      return ClassFilePool::classRef(i);
    }
    auto& r = arrays_[name];
    if (!r) {
      r = std::make_unique<ResolvedReference>();
      r->class_ = std::make_unique<ArrayClassView>(
          name, static_cast<int32_t>(dims), typeOfDescriptor(static_cast<uint8_t>(name[dims])));
      r->owner_ = r->class_.get();
    }
    return r.get();
  }
  // From the class file's own text (the harness has no name table).
  TypeKind fieldType(int32_t i) override {
    return typeOfDescriptor(static_cast<uint8_t>(memberDescriptor(i).at(0)));
  }
  ConstantPoolReference* fieldRef(int32_t i, qjit::fe_jbc::FieldAccessKind kind) override {
    if (!qjit::fe_jbc::isStatic(kind)) return instanceFieldRef(i);
    auto& r = refs_[i];
    if (!r && !own(i)) {
      // Another class's static field: linked at run time, in the class
      // that declares it.
      std::string owner = className(at(i).index1);
      if (const WorldClass* declaring = staticFieldOwner(worldClass(owner), memberName(i))) {
        owner = declaring->name;
      }
      const ClassView& cls = foreignClass(owner);
      r = std::make_unique<ResolvedReference>();
      r->state_ = MethodRefState::LINKED_AT_RUN_TIME;
      r->field_ = std::make_unique<StaticFieldView>(cls, memberName(i), fieldType(i), false);
      r->owner_ = &cls;
    }
    if (!r) {
      std::string name = memberName(i);
      bool isVolatile = false;
      for (const auto& f : cf_.fields) {
        if (f.name == name) isVolatile = (f.access & 0x0040) != 0;
      }
      r = std::make_unique<ResolvedReference>();
      r->field_ = std::make_unique<StaticFieldView>(owner_, name, fieldType(i), isVolatile);
      r->owner_ = &owner_;
    }
    return r.get();
  }

 private:
  // An instance method of a program class: invokespecial calls the method
  // the class or its nearest superclass declares directly; invokevirtual
  // dispatches through the virtual table; invokeinterface through the
  // interface table of the interface that declares the method.
  ConstantPoolReference* instanceMethodRef(int32_t i, qjit::fe_jbc::InvokeKind kind) {
    auto& r = refs_[i];
    if (r) return r.get();
    WorldClass* cls = worldClass(className(at(i).index1));
    if (cls == nullptr) return nullptr;
    const std::string name = memberName(i);
    const std::string descriptor = memberDescriptor(i);
    const std::string key = name + descriptor;
    const WorldClass* owner = nullptr;
    int32_t offset = -1;
    if (kind == qjit::fe_jbc::InvokeKind::INTERFACE) {
      std::vector<const WorldClass*> ifaces{cls};
      allInterfaces(cls, ifaces);
      for (const WorldClass* c : ifaces) {
        auto at = std::find(c->itable.begin(), c->itable.end(), key);
        if (at == c->itable.end()) continue;
        owner = c;
        offset = static_cast<int32_t>(8 * (at - c->itable.begin()));
        break;
      }
    } else if (kind == qjit::fe_jbc::InvokeKind::VIRTUAL) {
      const int32_t slot = cls->vtableSlot(key);
      if (slot >= 0) {
        owner = cls;
        offset = 0x130 + 8 * slot;
      }
    } else {
      for (const WorldClass* c = cls; c != nullptr && owner == nullptr; c = c->super) {
        if (c->declares(key, false) || (c->cf.name.empty() && name == "<init>")) owner = c;
      }
      // A default method named through a subinterface (I.super.m()).
      std::vector<const WorldClass*> ifaces;
      allInterfaces(cls, ifaces);
      for (const WorldClass* i : ifaces) {
        if (owner == nullptr && i->hasBody(key)) owner = i;
      }
    }
    if (owner == nullptr) return nullptr;
    r = std::make_unique<ResolvedReference>();
    // Its code (java.lang.Object's constructor is a harness stub).
    const std::string symbol = owner->cf.name.empty() && name == "<init>"
                                   ? "stub:ObjectInit"
                                   : "method:" + owner->name + "." + key;
    r->method_ = std::make_unique<MethodView>(owner->view, name, descriptor, false, symbol, offset);
    r->owner_ = &owner->view;
    return r.get();
  }
  ConstantPoolReference* instanceFieldRef(int32_t i) {
    auto& r = refs_[i];
    if (r) return r.get();
    const std::string name = memberName(i);
    for (const WorldClass* c = worldClass(className(at(i).index1)); c != nullptr; c = c->super) {
      for (const auto& f : c->fields) {
        if (f.name != name) continue;
        r = std::make_unique<ResolvedReference>();
        r->field_ = std::make_unique<WorldFieldView>(*c, f);
        r->owner_ = &c->view;
        return r.get();
      }
    }
    return nullptr;
  }
  bool own(int32_t i) { return className(at(i).index1) == cf_.name; }
  // A member reference's NameAndType: the copy keeps the descriptor in
  // index1 and the name in index2.
  std::string memberName(int32_t i) { return at(at(nameAndTypeIndex(i)).index2).utf8; }
  std::string memberDescriptor(int32_t i) { return at(descriptorIndex(nameAndTypeIndex(i))).utf8; }
  const qjit::testing::ClassFile& cf_;
  const ClassView& foreignClass(const std::string& name) {
    auto& cls = foreign_[name];
    if (!cls) cls = std::make_unique<ClassView>(name, true);
    return *cls;
  }
  ClassView owner_;
  std::map<std::string, std::unique_ptr<ClassView>> foreign_;
  std::map<std::string, std::unique_ptr<ResolvedReference>> arrays_;
  std::map<int32_t, std::unique_ptr<ResolvedReference>> refs_;
};

}  // namespace

// Class initialisation: superclasses first, then the superinterfaces that
// declare default methods, then the class's own static initialiser, run on
// the harness's thread. An exception from it leaves the class failed: an
// Error passes as it is, any other exception as ExceptionInInitializerError;
// a later use of a failed class throws NoClassDefFoundError. Answers whether
// the class is initialised (else an exception is pending).
bool initialise(WorldClass& c) {
  using State = WorldClass::State;
  if (c.state == State::DONE || c.state == State::RUNNING) return true;
  if (c.state == State::FAILED) {
    eeWord<uint64_t>(EXECENV_exceptionObj) = gExceptions[kNoClassDef].ref();
    return false;
  }
  c.state = State::RUNNING;
  bool ok = c.super == nullptr || c.isInterface || initialise(*c.super);
  if (!c.isInterface) {
    std::vector<const WorldClass*> ifaces;
    allInterfaces(&c, ifaces);
    for (const WorldClass* i : ifaces) {
      if (ok && i->hasDefaultMethods()) ok = initialise(*const_cast<WorldClass*>(i));
    }
  }
  if (ok && c.hasInitialiser) {
    auto code = gMethodCode.find(c.name + ".<clinit>()V");
    if (code == gMethodCode.end()) harnessFailure("no code for " + c.name + ".<clinit>");
    cg_call_static(code->second, reinterpret_cast<uint64_t>(gExecEnv));
    uint64_t pending = eeWord<uint64_t>(EXECENV_exceptionObj);
    if (pending != 0) {
      const int cls = classOfRef(pending);
      if (cls < 0 || !isSubclass(cls, kError)) {
        eeWord<uint64_t>(EXECENV_exceptionObj) = gExceptions[kInitializerError].ref();
      }
      ok = false;
    }
  }
  c.state = ok ? State::DONE : State::FAILED;
  if (ok && c.descriptor != nullptr) c.descriptor[0x50] = 1;
  return ok;
}

bool initialiseByName(const std::string& name) {
  WorldClass* c = worldClass(name);
  return c == nullptr || initialise(*c);
}

// Q2J_INIT_CLASS(type descriptor): 1 when initialised, 0 with the
// exception pending.
uint64_t cg_init_class(uint64_t td) {
  auto c = gWorldByDescriptor.find(td);
  if (c == gWorldByDescriptor.end()) harnessFailure("Q2J_INIT_CLASS of no class of the program");
  return initialise(*c->second) ? 1 : 0;
}

// VR_MetaGetStaticFieldAddr(link cache, slot): fills the cell with the
// address of the field's storage. A cell is resolved once: a second call
// for it is a fault of the code (it must read the cell).
uint64_t cg_meta_static_field(uint64_t link, uint64_t slot) {
  for (auto& c : gLinks) {
    if (reinterpret_cast<uint64_t>(gLinkCaches[&c - gLinks.data()]) != link) continue;
    auto field = c.fieldOfSlot.find(static_cast<int32_t>(slot));
    if (field == c.fieldOfSlot.end()) harnessFailure("no field at slot " + std::to_string(slot));
    int64_t& cell = gLinkCaches[&c - gLinks.data()][0x38 / 8 + slot];
    if (cell != -1) harnessFailure("cell of " + field->second + " resolved twice");
    if (!initialiseByName(c.className)) return 0;
    cell = static_cast<int64_t>(staticFieldAddress(field->second));
    return static_cast<uint64_t>(cell);
  }
  harnessFailure("VR_MetaGetStaticFieldAddr of an unknown link cache");
}

// Primitive arrays (linked mode): a header whose second word is the array
// class, the length at [ref + 0x0f], the elements from [ref + 0x1f]; the
// reference is the header's address plus 0x11, as for the fake objects.
// They live until the harness ends. A negative length answers 0: the stub
// then throws NegativeArraySizeException.
std::vector<std::unique_ptr<uint64_t[]>> gArrays;

uint64_t cg_new_primarray(uint64_t shift, uint64_t cls, uint64_t length) {
  const auto n = static_cast<int32_t>(length);
  if (n < 0) return 0;
  if (shift > 3) harnessFailure("element shift " + std::to_string(shift));
  const size_t bytes = 0x30 + (static_cast<size_t>(n) << shift);
  gArrays.push_back(std::make_unique<uint64_t[]>((bytes + 7) / 8));
  uint8_t* base = reinterpret_cast<uint8_t*>(gArrays.back().get());
  std::memcpy(base + 8, &cls, 8);
  std::memcpy(base + 0x20, &n, 4);
  return reinterpret_cast<uint64_t>(base) + 0x11;
}

// The descriptor words of the primitive element classes (linked mode):
// "primitive:<kind>", one word each, in the kinds' order below.
constexpr TypeKind kPrimitiveKinds[] = {TypeKind::BOOLEAN, TypeKind::BYTE,  TypeKind::CHAR,
                                        TypeKind::SHORT,   TypeKind::INT,   TypeKind::FLOAT,
                                        TypeKind::LONG,    TypeKind::DOUBLE};
alignas(16) uint64_t gPrimitiveClasses[std::size(kPrimitiveKinds)];

// Arrays of arrays, `count` lengths given (innermost first at `lengths`,
// 64-bit slots, the low 32 bits read), `dimensions` in all: the given
// levels are made, below them the elements are null.
uint64_t cg_new_array_md(uint64_t element, uint64_t dimensions, uint64_t count,
                         const uint64_t* lengths) {
  int shift = -1;
  for (size_t k = 0; k < std::size(kPrimitiveKinds); ++k) {
    if (element == reinterpret_cast<uint64_t>(&gPrimitiveClasses[k])) {
      shift = sizeShift(kPrimitiveKinds[k], qjit::u::Architecture::AMD64);
    }
  }
  if (shift < 0) harnessFailure("multi-array of a class the harness does not make");
  if (count < 1 || count > dimensions) harnessFailure("multi-array length count");
  for (uint64_t k = 0; k < count; ++k) {
    if (static_cast<int32_t>(lengths[k]) < 0) return 0;
  }
  auto make = [&](auto& self, uint64_t level) -> uint64_t {
    const uint64_t length = lengths[count - 1 - level];
    const bool innermost = level + 1 == dimensions;
    const uint64_t array = cg_new_primarray(innermost ? shift : 3, innermost ? element : 0, length);
    if (level + 1 < count) {
      for (int32_t i = 0; i < static_cast<int32_t>(length); ++i) {
        const uint64_t sub = self(self, level + 1);
        std::memcpy(reinterpret_cast<uint8_t*>(array) + 0x1f + 8 * i, &sub, 8);
      }
    }
    return array;
  };
  return make(make, 0);
}

// VR_MetaGetMethodAddr(link cache, slot): fills the cell with the address
// of the placed method, once.
uint64_t cg_meta_method_addr(uint64_t link, uint64_t slot) {
  for (auto& c : gLinks) {
    if (reinterpret_cast<uint64_t>(gLinkCaches[&c - gLinks.data()]) != link) continue;
    auto method = c.methodOfSlot.find(static_cast<int32_t>(slot));
    if (method == c.methodOfSlot.end()) harnessFailure("no method at slot " + std::to_string(slot));
    int64_t& cell = gLinkCaches[&c - gLinks.data()][0x38 / 8 + slot];
    if (cell != -1) harnessFailure("cell of " + method->second + " resolved twice");
    if (!initialiseByName(c.className)) return 0;
    auto address = gMethodAddresses.find(method->second);
    if (address == gMethodAddresses.end()) harnessFailure("no code for " + method->second);
    cell = static_cast<int64_t>(address->second);
    return address->second;
  }
  harnessFailure("VR_MetaGetMethodAddr of an unknown link cache");
}

// VR_NEW(type descriptor): a zeroed instance of the class.
uint64_t cg_new_object(uint64_t td) {
  const WorldClass& c = classOfDescriptor(td);
  if (c.isAbstract || c.isInterface) harnessFailure("new of abstract " + c.name);
  const size_t words = 2 + (static_cast<size_t>(c.instanceBytes) + 7) / 8;
  gInstances.push_back(std::make_unique<uint64_t[]>(words));
  uint64_t* header = gInstances.back().get();
  header[1] = td;
  return reinterpret_cast<uint64_t>(header) + 0x11;
}

// VR_MightInterfaceCast(object, interface): the table of the object's
// class for the interface, made on first use.
uint64_t cg_interface_table(uint64_t ref, uint64_t ifaceTd) {
  return reinterpret_cast<uint64_t>(
      interfaceTable(classOfInstance(ref), classOfDescriptor(ifaceTd)).data());
}

// VR_iis0(object, interface).
uint64_t cg_implements(uint64_t ref, uint64_t ifaceTd) {
  return classOfInstance(ref).implements(&classOfDescriptor(ifaceTd)) ? 1 : 0;
}

// VR_InterfaceCheckCast(object, interface): null passes too.
uint64_t cg_cast_admits(uint64_t ref, uint64_t ifaceTd) {
  return ref == 0 ? 1 : cg_implements(ref, ifaceTd);
}

// VR_CheckArrayStore: null, or an instance of a program class that is (or
// implements) the element class of an array of the program's classes.
uint64_t cg_array_admits(uint64_t array, uint64_t value) {
  if (value == 0) return 1;
  uint64_t element;
  std::memcpy(&element, reinterpret_cast<const void*>(array - 9), 8);
  const WorldClass& target = classOfDescriptor(element);
  if (target.name == "java/lang/Object") return 1;
  for (const WorldClass* c = &classOfInstance(value); c != nullptr; c = c->super) {
    if (c == &target || c->implements(&target)) return 1;
  }
  return 0;
}

void cg_abstract_called() {
  harnessFailure("a call reached an abstract method's table entry");
}

namespace {

bool linkedMode() {
  const char* v = std::getenv("CG_RUN_LINKED");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

class HarnessStrings final : public StringLiterals {
 public:
  const CallTarget& table() const override { return target; }
  int32_t entryOf(int32_t cpIndex) const override { return cpIndex; }
  NamedTarget target{"stringLiterals"};
};

// A symbol's identity within one method's compilation (several data
// segments of a method may share a name).
std::string identity(const Symbol* s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "@%p", static_cast<const void*>(s));
  return buf;
}

// One installed segment: bytes and the fixups left for placement.
struct Piece {
  std::string symbol;
  std::string id;
  std::vector<uint8_t> bytes;
  struct Fix {
    FixupKind kind;
    std::string target;  // the symbol's name: symbols die with their compilation
    std::string id;      // its identity within the method
    int32_t offset;
    int64_t addend;
  };
  std::vector<Fix> fixups;
  int32_t alignment = 16;
};

Piece pieceOf(Segment& s) {
  s.resolveFixups(false);
  Piece p;
  p.symbol = s.getSymbol() != nullptr ? s.getSymbol()->toString() : "";
  p.id = identity(s.getSymbol());
  p.bytes.assign(s.bytes().begin(), s.bytes().end());
  for (auto* f : s.getFixups())
    p.fixups.push_back({f->kind(), f->target()->toString(), identity(f->target()),
                        f->sourceOffset(), f->getAddend()});
  return p;
}

struct CompiledMethod {
  std::string fullName;  // "<class>.<name><descriptor>"
  std::unique_ptr<TestMethod> method;
  Piece code;
  int32_t catchEntry = -1;
  std::vector<Piece> data;
};

class HarnessOutput final : public qjit::fe_jbc::MethodOutput {
 public:
  void installCode(const CodeGenMethod&, Segment& code, bool hasCatchEntry,
                   int32_t catchEntryOffset) override {
    current->code = pieceOf(code);
    current->catchEntry = hasCatchEntry ? catchEntryOffset : -1;
  }
  void installDataObject(Segment& data) override { current->data.push_back(pieceOf(data)); }
  std::string describe(const CodeGenMethod& m) override { return m.qualifiedName(); }
  CompiledMethod* current = nullptr;
};

// ------------------------------------------------------------- placement

class Area {
 public:
  explicit Area(size_t size) : size_(size) {
    // Within 2 GB of the runtime entries: rel32 calls reach them.
    auto near = reinterpret_cast<uintptr_t>(&cg_enter) & ~uintptr_t(0xFFFFF);
    for (uintptr_t delta = 0x1000000; delta < 0x40000000 && base_ == nullptr; delta += 0x1000000) {
      for (uintptr_t at : {near + delta, near - delta}) {
        void* p = mmap(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != MAP_FAILED) {
          base_ = static_cast<uint8_t*>(p);
          break;
        }
      }
    }
    if (base_ == nullptr) harnessFailure("no mapping near the runtime entries");
  }
  ~Area() { munmap(base_, size_); }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  uint8_t* take(size_t n, size_t alignment) {
    used_ = (used_ + alignment - 1) / alignment * alignment;
    if (used_ + n > size_) harnessFailure("mapping full");
    uint8_t* p = base_ + used_;
    used_ += n;
    return p;
  }
  void seal() {
    if (mprotect(base_, size_, PROT_READ | PROT_EXEC) != 0) harnessFailure("mprotect");
  }

 private:
  uint8_t* base_ = nullptr;
  size_t size_;
  size_t used_ = 0;
};

// The one mapping of every class's code, data and type descriptors: within
// 2 GB of each other, so RIP-relative operands between classes reach.
Area& sharedArea() {
  static Area area(256 << 20);
  return area;
}

// The type descriptors, writable (initialisation sets their word), near the
// code too.
Area& descriptorArea() {
  static Area area(16 << 20);
  return area;
}

// Native methods are linked on their first call, as in the kernel: each
// descriptor's link slot starts at a thunk of the back end's form
//     mov r10d, <native index>; lea r11, [rip + descriptor]; call VR_LinkNative1; ret
// and the kernel's VR_LinkNative1 asks VR_LinkNative2, here the harness's
// linker below (the JNI short name through dlsym), which stores the C
// function into the slot. A native linked twice is a failure: later calls
// must go straight to the C function.
struct NativeLink {
  std::string name;
  void* body;
  uint8_t* descriptor;
  uint64_t* slot;
  int links;
};
std::vector<NativeLink> gNativeLinks;

void* linkNative(qkrn::thread::ExecEnv* env, void* td, int32_t index) noexcept {
  if (env != static_cast<void*>(gExecEnv)) harnessFailure("native linking with another thread");
  if (index < 0 || static_cast<size_t>(index) >= gNativeLinks.size())
    harnessFailure("native linking of an unknown index " + std::to_string(index));
  NativeLink& link = gNativeLinks[static_cast<size_t>(index)];
  if (td != static_cast<void*>(link.descriptor))
    harnessFailure("native " + link.name + " linked with another descriptor");
  if (++link.links > 1)
    harnessFailure("native " + link.name + " linked twice: a later call did not skip linking");
  *link.slot = reinterpret_cast<uint64_t>(link.body);
  return link.body;
}

// The link slots, written by the linker after the code is sealed.
Area& linkSlotArea() {
  static Area area(1 << 20);
  return area;
}

std::string javaName(const std::string& internal) {
  std::string s = internal;
  for (char& c : s) {
    if (c == '/') c = '.';
  }
  return s;
}

struct Harness {
  qjit::testing::ClassFile cf;
  std::unique_ptr<ClassFilePool> pool;
  TestEnvironment environment;
  LinkedEnvironment linkedEnvironment{environment};
  HarnessStrings strings;
  std::map<std::string, CompiledMethod> methods;
  std::map<std::string, std::string> skipped;
  Area* area = nullptr;
  std::map<std::string, uint64_t> addresses;               // placed symbols
  std::unique_ptr<qkrn::jobject::CodeSegment[]> segments;  // one per method
  uint64_t runtimeData[32][2] = {};
  uint64_t classObjectSlot = 0;
  std::map<std::string, std::string> replacements;  // a replaceable method: its replacement

  void compile(const std::string& path) {
    cf = qjit::testing::readClassFileAt(path);
    const bool linked = linkedMode();
    if (linked) {
      pool = std::make_unique<LinkedPool>(cf);
    } else {
      pool = std::make_unique<ClassFilePool>(cf);
    }
    environment.platform.modelReady = false;
    HarnessOutput output;
    ComponentSetFactory factory([&](qjit::fe_jbc::ClassContext& c) {
      c.registerComponent<CodeEmitter>(
          "CodeEmitter", std::make_unique<Amd64CodeEmitter>(environment, &c.emitter()));
      c.registerComponent<ThreadRegisterProvider>(
          "ThreadRegisterProvider",
          std::make_unique<Amd64ThreadRegisterProvider>(environment, qjit::u::Architecture::AMD64));
      c.registerComponent<EpilogueEmitter>(
          "EpilogueEmitter", std::make_unique<Amd64EpilogueEmitter>(
                                 environment, qjit::u::Architecture::AMD64,
                                 qjit::u::TargetOS::LINUX, 5120, VarArgNumbers{24, 0, 4, 8, 16}));
      if (linked) {
        c.registerComponent<CallLowering>("CallLowering",
                                          std::make_unique<Amd64CallLowering>(linkedEnvironment));
        c.registerComponent<RuntimeCheckEmitter>(
            "RuntimeCheckEmitter", std::make_unique<Amd64RuntimeCheckEmitter>(linkedEnvironment));
        c.registerComponent<MetaAccessEmitter>(
            "MetaAccessEmitter", std::make_unique<Amd64MetaAccessEmitter>(environment));
      } else {
        c.registerComponent<CallLowering>("CallLowering",
                                          std::make_unique<Amd64CallLowering>(environment));
        c.registerComponent<MetaAccessEmitter>(
            "MetaAccessEmitter", std::make_unique<Amd64MetaAccessEmitter>(environment));
        c.registerComponent<RuntimeCheckEmitter>(
            "RuntimeCheckEmitter", std::make_unique<RefusingRuntimeCheckEmitter>(environment));
      }
      auto op = std::make_unique<Amd64OperationEmitter>(environment);
      op->setConstantPool(pool.get(), &strings);
      c.registerComponent<OperationEmitter>("OperationEmitter", std::move(op));
      c.registerComponent<BytecodeCodeVisitor>(
          "BytecodeCodeVisitor",
          std::make_unique<BytecodeCodeVisitor>(environment, qjit::u::Architecture::AMD64));
      c.registerComponent<MethodCodeGenerator>(
          "MethodCodeGenerator",
          std::make_unique<Amd64MethodCodeGenerator>(environment, qjit::u::Architecture::AMD64));
    });
    qjit::fe_jbc::CodeGenContext backend(environment, output, factory);
    // Every static method with code, and every static native method (its
    // class descriptor's link slot is a symbol of its own); in linked mode
    // also every instance method with code (named with its descriptor).
    std::map<std::string, std::unique_ptr<TestMethod>> described;
    std::map<std::string, std::string> fullNames;
    for (size_t k = 0; k < cf.methods.size(); ++k) {
      const auto& member = cf.methods[k];
      bool native = (member.access & 0x0100) != 0;
      const bool isStatic = (member.access & 0x0008) != 0;
      if (!isStatic && !(linked && cf.methodCodes[k])) continue;
      if (!cf.methodCodes[k] && !native) continue;
      const std::string key = isStatic ? member.name : member.name + member.descriptor;
      auto m = classFileMethod(cf, k, pool.get());
      m->codeSymbol.name = "code:" + key;
      m->typeDescriptor.symbol.name = "native:" + member.name;
      described[key] = std::move(m);
      fullNames[key] = cf.name + "." + member.name + member.descriptor;
    }
    for (const auto& [name, target] : replacements) {
      auto m = described.find(name);
      auto r = described.find(target);
      if (m == described.end() || r == described.end())
        harnessFailure("--replace " + name + "=" + target + ": no such static methods");
      m->second->replaceable = true;
      m->second->replacement = r->second.get();
    }
    for (auto& [name, m] : described) {
      CompiledMethod cm;
      cm.fullName = fullNames[name];
      cm.method = std::move(m);
      output.current = &cm;
      try {
        backend.compileMethod(*cm.method);
      } catch (const std::exception& e) {
        skipped[name] = e.what();
        continue;
      }
      methods[name] = std::move(cm);
    }
  }

  uint64_t symbolAddress(const std::string& name, const std::string& id, const std::string& scope,
                         const Piece& from) {
    auto local = addresses.find(scope + id);
    if (local != addresses.end()) return local->second;
    auto found = addresses.find(name);
    if (found != addresses.end()) return found->second;
    if (name.rfind("static:", 0) == 0) return staticFieldAddress(name.substr(7));
    if (name.rfind("td:", 0) == 0) {
      auto c = gWorld.find(name.substr(3));
      if (c == gWorld.end() || c->second->descriptor == nullptr)
        harnessFailure("no descriptor for " + name);
      return reinterpret_cast<uint64_t>(c->second->descriptor);
    }
    if (name.rfind("method:", 0) == 0) {
      auto code = gMethodCode.find(name.substr(7));
      if (code == gMethodCode.end()) harnessFailure("no code for " + name + " in " + from.symbol);
      return code->second;
    }
    if (name.rfind("link:", 0) == 0) return linkCacheAddress(name.substr(5));
    if (name.rfind("arrayClass:", 0) == 0) return staticFieldAddress(name);
    if (name.rfind("primitive:", 0) == 0) {
      for (size_t k = 0; k < std::size(kPrimitiveKinds); ++k) {
        if (name.substr(10) == nameOf(kPrimitiveKinds[k])) {
          return reinterpret_cast<uint64_t>(&gPrimitiveClasses[k]);
        }
      }
    }
    if (name.rfind("stub:", 0) == 0) {
      auto stub = stubs().find(name.substr(5));
      if (stub == stubs().end())
        harnessFailure("no harness entry for " + name + " in " + from.symbol);
      return reinterpret_cast<uint64_t>(stub->second);
    }
    if (name.rfind("runtimeData", 0) == 0) {
      int n = std::stoi(name.substr(11));
      return reinterpret_cast<uint64_t>(runtimeData[n]);
    }
    harnessFailure("unplaced symbol " + name + " in " + from.symbol);
  }

  // Takes the places of the class's code and data in the shared area (the
  // runtime data, class-object slot and string table too) and records every
  // method's code address; `writeAll` then copies them in.
  void allocate() {
    area = &sharedArea();
    // Runtime data: the sign-flip masks and the multiprocessor word.
    runtimeData[CodeGenEnvironment::kFloatSignFlip][0] = 0x80000000u;
    runtimeData[CodeGenEnvironment::kDoubleSignFlip][0] = 0x8000000000000000u;
    runtimeData[CodeGenEnvironment::kMultiCpuEnv][0] = 1;
    runtimeData[CodeGenEnvironment::kGcPointsTrapAddress][0] =
        reinterpret_cast<uint64_t>(gTrapPage);
    // The runtime data, the class object's slot and the string table live in
    // the mapping too, so RIP-relative operands reach them.
    auto* data = reinterpret_cast<uint64_t*>(area->take(sizeof runtimeData, 16));
    std::memcpy(data, runtimeData, sizeof runtimeData);
    for (int n = 0; n < 32; ++n)
      addresses["runtimeData" + std::to_string(n)] = reinterpret_cast<uint64_t>(data + 2 * n);
    auto* slot = reinterpret_cast<uint64_t*>(area->take(16, 16));
    slot[0] = gClassObject.ref();
    addresses["classObject"] = reinterpret_cast<uint64_t>(slot);
    size_t poolSize = cf.pool.size();
    auto* strings = reinterpret_cast<uint64_t*>(area->take(8 * poolSize, 16));
    constexpr uint8_t kStringTag = 8;
    for (size_t i = 0; i < poolSize; ++i) {
      strings[i] = gStringObject.ref();
      if (cf.pool[i].tag != kStringTag) continue;
      auto& literal = gStrings[cf.pool[static_cast<size_t>(cf.pool[i].index1)].utf8];
      if (!literal) literal = std::make_unique<FakeObject>();
      strings[i] = literal->ref();
    }
    addresses["stringLiterals"] = reinterpret_cast<uint64_t>(strings);

    // The class descriptor of each native method: the link slot the wrapper
    // reads, holding the linking thunk until the first call links the C
    // function.
    std::string jniClass = cf.name;
    std::replace(jniClass.begin(), jniClass.end(), '/', '_');
    for (auto& [name, m] : methods) {
      if (!m.method->isNative()) continue;
      std::string symbol = "Java_" + jniClass + "_" + name;
      void* body = dlsym(RTLD_DEFAULT, symbol.c_str());
      if (body == nullptr) harnessFailure("no C function " + symbol);
      int32_t offset = m.method->nativeLinkOffset();
      auto* descriptor = linkSlotArea().take(static_cast<size_t>(offset) + 8, 16);
      uint8_t* thunk = area->take(19, 16);
      const auto index = static_cast<uint32_t>(gNativeLinks.size());
      auto rel = [&](const void* target, const uint8_t* end) {
        int64_t d = reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(end);
        if (d != static_cast<int32_t>(d)) harnessFailure("linking thunk out of reach");
        return static_cast<int32_t>(d);
      };
      const int32_t toDescriptor = rel(descriptor, thunk + 13);
      const int32_t toLinker = rel(reinterpret_cast<const void*>(&VR_LinkNative1), thunk + 18);
      uint8_t code[19] = {0x41, 0xBA, 0, 0,    0, 0, 0x4C, 0x8D, 0x1D, 0,
                          0,    0,    0, 0xE8, 0, 0, 0,    0,    0xC3};
      std::memcpy(code + 2, &index, 4);
      std::memcpy(code + 9, &toDescriptor, 4);
      std::memcpy(code + 14, &toLinker, 4);
      std::memcpy(thunk, code, sizeof code);
      auto* slot = reinterpret_cast<uint64_t*>(descriptor + offset);
      *slot = reinterpret_cast<uint64_t>(thunk);
      gNativeLinks.push_back({name, body, descriptor, slot, 0});
      addresses["native:" + name] = reinterpret_cast<uint64_t>(descriptor);
    }

    size_t next = 0;
    segments = std::make_unique<qkrn::jobject::CodeSegment[]>(methods.size());
    for (auto& [name, m] : methods) {
      uint8_t* code = area->take(m.code.bytes.size(), 16);
      addresses[m.code.symbol] = reinterpret_cast<uint64_t>(code);
      qkrn::jobject::CodeSegment& seg = segments[next++];
      seg.start = reinterpret_cast<uint64_t>(code);
      seg.length = static_cast<uint32_t>(m.code.bytes.size());
      addresses["segment:" + m.code.symbol] = reinterpret_cast<uint64_t>(&seg);
      gPlaced.push_back({name, seg.start, seg.start + seg.length, m.catchEntry});
      addresses[m.code.symbol + m.code.id] = reinterpret_cast<uint64_t>(code);
      for (Piece& d : m.data) {
        uint8_t* at = area->take(d.bytes.size(), 16);
        addresses[m.code.symbol + d.id] = reinterpret_cast<uint64_t>(at);
      }
    }
    for (auto& [name, m] : methods) {
      gMethodCode[m.fullName] = addresses.at(m.code.symbol);
    }
  }

  void writeAll() {
    for (auto& [name, m] : methods) {
      write(m.code, m.code.symbol);
      for (Piece& d : m.data) write(d, m.code.symbol);
    }
  }

  // Copies the piece to its address and resolves its fixups by kind.
  void write(Piece& p, const std::string& codeSymbol) {
    auto* at = reinterpret_cast<uint8_t*>(addresses.at(codeSymbol + p.id));
    std::memcpy(at, p.bytes.data(), p.bytes.size());
    for (const Piece::Fix& f : p.fixups) {
      uint8_t* field = at + f.offset;
      const std::string& target = f.target;
      if (f.kind == FixupKind::TDINDEX32) {
        int32_t index = typeIndexOf(target);
        if (index < 0) harnessFailure("no type index for " + target);
        std::memcpy(field, &index, 4);
      } else if (f.kind == FixupKind::ADDR64) {
        // The catch table's first word: the method's code-segment record.
        bool segmentWord = p.symbol == "catchTable" && f.offset == 0 && target == codeSymbol;
        uint64_t v = (segmentWord ? addresses.at("segment:" + codeSymbol)
                                  : symbolAddress(target, f.id, codeSymbol, p)) +
                     static_cast<uint64_t>(f.addend);
        std::memcpy(field, &v, 8);
      } else if (f.kind == FixupKind::OFFS32 || f.kind == FixupKind::CODE_OFFS32) {
        int64_t v = static_cast<int64_t>(symbolAddress(target, f.id, codeSymbol, p)) + f.addend -
                    static_cast<int64_t>(reinterpret_cast<uint64_t>(field));
        if (v != static_cast<int32_t>(v)) harnessFailure("displacement out of range to " + target);
        int32_t d = static_cast<int32_t>(v);
        std::memcpy(field, &d, 4);
      } else {
        harnessFailure("fixup kind " + std::string(f.kind.name()) + " in " + p.symbol);
      }
    }
  }

  // Calls the method with the argument texts; answers the printed result.
  std::string call(const std::string& name, const std::vector<std::string>& args) {
    std::string shown = name + "(";  // NOLINT
    for (size_t i = 0; i < args.size(); ++i) shown += (i ? "," : "") + args[i];
    shown += ")";
    auto found = methods.find(name);
    if (found == methods.end()) {
      auto s = skipped.find(name);
      harnessFailure(shown + ": " +
                     (s == skipped.end() ? "no such static method" : "skipped: " + s->second));
    }
    TestMethod& m = *found->second.method;
    if (static_cast<int32_t>(args.size()) != m.parameterCount())
      harnessFailure(shown + ": argument count");
    ArgumentLayout layout(m, false, false, qjit::u::TargetOS::LINUX, nullptr, false);
    CgCall c{};
    std::vector<uint64_t> stack(static_cast<size_t>(layout.stackArgumentBytes() / 8) + 1, 0);
    for (int32_t i = 0; i < m.parameterCount(); ++i) {
      uint64_t v = value(m.parameterKind(i), args[static_cast<size_t>(i)]);
      const ArgumentPlace& place = layout.place(i);
      if (auto* g = std::get_if<GprArgLocation>(&place)) {
        const auto& regs = layout.argumentGprs();
        size_t r = 0;
        while (r < regs.size() && regs[r] != g->reg()) ++r;
        if (r >= 4) harnessFailure("argument register outside RCX, RDX, R8, R9");
        c.gpr[r] = v;
      } else if (auto* x = std::get_if<XmmArgLocation>(&place)) {
        int r = x->reg().ordinal();
        if (r >= 4) harnessFailure("argument register outside XMM0-3");
        c.xmm[r] = v;
      } else {
        stack.at(static_cast<size_t>(std::get<StackArgLocation>(place).offset() / 8)) = v;
      }
    }
    c.code = addresses.at(found->second.code.symbol);
    c.nstack = static_cast<uint64_t>(layout.stackArgumentBytes() / 8);
    c.stack = stack.data();
    c.ee = reinterpret_cast<uint64_t>(gExecEnv);
    eeWord<uint8_t>(EXECENV_gcSafetyState) = GC_SAFETY_UNSAFE;
    constexpr uint32_t kRefsIndex = 0x51;
    eeWord<uint32_t>(kLocalRefsIndex) = kRefsIndex;
    cg_enter(&c);
    if (eeWord<uint8_t>(EXECENV_gcSafetyState) != GC_SAFETY_UNSAFE)
      harnessFailure(shown + ": returned with the thread GC-safe");
    if (eeWord<uint32_t>(kLocalRefsIndex) != kRefsIndex)
      harnessFailure(shown + ": the local-reference index was not restored");
    if (eeWord<uint64_t>(EXECENV_rtCallList + RTCALL_frameAddr) != 0)
      harnessFailure(shown + ": returned with a frame recorded for native code");
    if (c.clobbered != 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%#llx", static_cast<unsigned long long>(c.clobbered));
      harnessFailure(shown + ": preserved registers changed, mask " + buf);
    }
    if (gClassObject.lockCount != 0)
      harnessFailure(shown + ": lock count left at " + std::to_string(gClassObject.lockCount));
    for (const auto& [ref, count] : gInstanceLocks) {
      if (count != 0)
        harnessFailure(shown + ": an object's lock count left at " + std::to_string(count));
    }
    uint64_t pending = eeWord<uint64_t>(EXECENV_exceptionObj);
    if (pending != 0) {
      eeWord<uint64_t>(EXECENV_exceptionObj) = 0;
      return shown + " throws " + javaName(exceptionClassName(pending));
    }
    return shown + " = " + result(m.resultKind(), c);
  }

  static uint64_t value(TypeKind kind, const std::string& text) {
    switch (kind) {
      case TypeKind::FLOAT: {
        float f = std::strtof(text.c_str(), nullptr);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
      }
      case TypeKind::DOUBLE: {
        double d = std::strtod(text.c_str(), nullptr);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return bits;
      }
      case TypeKind::LONG:
        return static_cast<uint64_t>(std::stoll(text));
      default:
        return static_cast<uint32_t>(static_cast<int32_t>(std::stoll(text)));
    }
  }

  static std::string result(TypeKind kind, const CgCall& c) {
    switch (kind) {
      case TypeKind::VOID:
        return "void";
      case TypeKind::LONG:
        return std::to_string(static_cast<int64_t>(c.rax));
      case TypeKind::FLOAT: {
        uint32_t bits = static_cast<uint32_t>(c.xmm0);
        float f;
        std::memcpy(&f, &bits, 4);
        if (std::isnan(f)) bits = 0x7fc00000u;
        return std::to_string(static_cast<int32_t>(bits));
      }
      case TypeKind::DOUBLE: {
        uint64_t bits = c.xmm0;
        double d;
        std::memcpy(&d, &bits, 8);
        if (std::isnan(d)) bits = 0x7ff8000000000000u;
        return std::to_string(static_cast<int64_t>(bits));
      }
      default:
        return std::to_string(static_cast<int32_t>(c.rax));
    }
  }
};

int64_t nowMicros() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t gPollStart = 0;

// The poll's read of the protected page: report and end the process (the
// compiled loop never returns).
void onPollFault(int, siginfo_t* info, void*) {
  auto* at = static_cast<uint8_t*>(info->si_addr);
  if (at < gTrapPage || at >= gTrapPage + sizeof gTrapPage) {
    const char text[] = "cg_run: fault outside the poll page\n";
    (void)!write(2, text, sizeof text - 1);
    _exit(3);
  }
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "poll after %lld us\n",
                        static_cast<long long>(nowMicros() - gPollStart));
  (void)!write(1, buf, static_cast<size_t>(n));
  _exit(0);
}

// The thread stack of --probe: one guard page, then the stack.
constexpr size_t kProbeStack = 256 * 1024;
uint8_t* gProbeGuard = nullptr;

void probeFailure(const char* text) {
  (void)!write(2, text, std::strlen(text));
  _exit(3);
}

// The fault of --probe must be the prologue's probe read: an instruction of
// the compiled method that compares RSP with the word at [RSP + disp32]
// (48 3B A4 24 disp32), whose address is the faulting one, inside the guard
// page below the thread's stack.
void onProbeFault(int, siginfo_t* info, void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  auto rip = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  auto rsp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
  auto at = reinterpret_cast<uint64_t>(info->si_addr);
  bool inCode = false;
  for (const Placed& p : gPlaced) inCode = inCode || (rip >= p.start && rip < p.end);
  if (!inCode) probeFailure("cg_run: fault outside the compiled code\n");
  const auto* insn = reinterpret_cast<const uint8_t*>(rip);
  if (insn[0] != 0x48 || insn[1] != 0x3B || insn[2] != 0xA4 || insn[3] != 0x24) {
    probeFailure("cg_run: the faulting instruction is not the probe's compare\n");
  }
  int32_t disp;
  std::memcpy(&disp, insn + 4, 4);
  if (at != rsp + static_cast<uint64_t>(static_cast<int64_t>(disp))) {
    probeFailure("cg_run: the fault is not at the probe's address\n");
  }
  auto guard = reinterpret_cast<uint64_t>(gProbeGuard);
  if (at < guard || at >= guard + 4096)
    probeFailure("cg_run: the fault is not in the guard page\n");
  char buf[80];
  int n = std::snprintf(buf, sizeof buf, "probe fault %lld bytes below the stack pointer\n",
                        static_cast<long long>(-disp));
  (void)!write(1, buf, static_cast<size_t>(n));
  _exit(0);
}

std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--selftest") {
    CgCall c{};
    c.code = reinterpret_cast<uint64_t>(&cg_clobber_preserved);
    c.ee = reinterpret_cast<uint64_t>(gExecEnv);
    cg_enter(&c);
    std::printf("clobbered %#llx\n", static_cast<unsigned long long>(c.clobbered));
    return c.clobbered == 0xFFFF ? 0 : 2;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: cg_run <classdir> <Class> [--far-data] [--enrichment-checks] "
                 "[--replace <m>=<r>]... <method> "
                 "<args...> | --table <file> | --list\n");
    return 2;
  }
  // The kernel's linking entry finds the thread as the current one.
  qkrn::thread::ExecEnv::setCurrent(reinterpret_cast<qkrn::thread::ExecEnv*>(gExecEnv));
  qkrn::classload::nativelibs::NativeMethodsLinking::setLinkOverrideForTests(&linkNative);
  eeWord<uint64_t>(EXECENV_gcPointTrapAddress) = reinterpret_cast<uint64_t>(gTrapPage);
  eeWord<uint64_t>(EXECENV_gcPointTrapAddressFast) = reinterpret_cast<uint64_t>(gTrapPage);
  for (int i = 0; i < kThrowableCount; ++i) gExceptions[i].classIndex = i;
  std::string cls = argv[2];
  for (char& c : cls) {
    if (c == '.') c = '/';
  }
  gClassDir = argv[1];
  Harness h;
  // --far-data, --enrichment-checks and --replace <m>=<r> options before
  // the mode.
  for (bool more = true; more && argc >= 4;) {
    std::string option = argv[3];
    more = option == "--far-data" || option == "--enrichment-checks";
    if (!more) break;
    if (option == "--far-data") {
      h.environment.farRuntimeData = true;
    } else {
      // Every reference the code takes in is checked: null or odd passes, any
      // other word ends in VR_FatalError.
      qjit::u::BoolOption& checks =
          qjit::u::BoolOption::of(qjit::u::BoolOption::GenerateEnrichmentChecks);
      checks.setValue(true);
      checks.markRead();
    }
    for (int i = 3; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    argc -= 1;
  }
  while (argc >= 5 && std::string(argv[3]) == "--replace") {
    std::string pair = argv[4];
    size_t eq = pair.find('=');
    if (eq == std::string::npos) harnessFailure("--replace needs <method>=<replacement>");
    h.replacements[pair.substr(0, eq)] = pair.substr(eq + 1);
    for (int i = 3; i + 2 < argc; ++i) argv[i] = argv[i + 2];
    argc -= 2;
  }
  if (argc < 4) harnessFailure("no mode after the options");
  try {
    h.compile(std::string(argv[1]) + "/" + cls + ".class");
  } catch (const std::exception& e) {
    harnessFailure(std::string("cannot read the class: ") + e.what());
  }
  std::string mode = argv[3];
  if (mode == "--list") {
    for (const auto& [name, m] : h.methods) std::printf("compiled %s\n", name.c_str());
    for (const auto& [name, why] : h.skipped)
      std::printf("skipped %s: %s\n", name.c_str(), why.c_str());
    return 0;
  }
  // The classes whose static methods the class calls through its link
  // caches and the program's classes it names (linked mode), with the
  // classes those name in turn: every one compiled, then all placed
  // together.
  std::vector<std::unique_ptr<Harness>> others;
  std::set<std::string> compiled{cls};
  for (bool more = true; more;) {
    more = false;
    std::vector<std::string> names = gForeignClasses;
    for (const WorldClass* c : gWorldOrder) {
      if (!c->cf.name.empty()) names.push_back(c->name);  // not the built-in classes
    }
    for (const std::string& name : names) {
      if (!compiled.insert(name).second) continue;
      more = true;
      auto other = std::make_unique<Harness>();
      try {
        other->compile(std::string(argv[1]) + "/" + name + ".class");
      } catch (const std::exception& e) {
        harnessFailure("cannot read the class " + name + ": " + e.what());
      }
      others.push_back(std::move(other));
    }
  }
  h.allocate();
  for (auto& other : others) other->allocate();
  for (Harness* each : [&] {
         std::vector<Harness*> all{&h};
         for (auto& other : others) all.push_back(other.get());
         return all;
       }()) {
    for (const auto& [method, m] : each->methods) {
      gMethodAddresses[each->cf.name + "." + method] = each->addresses.at(m.code.symbol);
    }
  }
  for (WorldClass* c : gWorldOrder) {
    c->descriptor = descriptorArea().take(0x130 + 8 * (c->vtable.size() + 1), 16);
    gWorldByDescriptor[reinterpret_cast<uint64_t>(c->descriptor)] = c;
  }
  fillDescriptors();
  h.writeAll();
  for (auto& other : others) other->writeAll();
  sharedArea().seal();
  if (mode == "--table") {
    if (argc < 5) harnessFailure("--table needs a file");
    std::ifstream in(argv[4]);
    if (!in) harnessFailure(std::string("cannot read ") + argv[4]);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> words = split(line);
      if (words.empty() || words[0][0] == '#') continue;
      std::vector<std::string> args(words.begin() + 1, words.end());
      std::printf("%s\n", h.call(words[0], args).c_str());
    }
    return 0;
  }
  if (mode == "--time") {
    if (argc < 5) harnessFailure("--time needs a method");
    std::vector<std::string> args(argv + 5, argv + argc);
    std::vector<int64_t> times;
    std::string shown;
    for (int i = 0; i < 5; ++i) {
      timespec a{}, b{};
      clock_gettime(CLOCK_MONOTONIC, &a);
      shown = h.call(argv[4], args);
      clock_gettime(CLOCK_MONOTONIC, &b);
      times.push_back((b.tv_sec - a.tv_sec) * 1000000000 + (b.tv_nsec - a.tv_nsec));
    }
    std::sort(times.begin(), times.end());
    std::printf("%s median %lld ns\n", shown.c_str(), static_cast<long long>(times[2]));
    return 0;
  }
  if (mode == "--poll") {
    if (argc < 5) harnessFailure("--poll needs a method");
    struct sigaction sa {};
    sa.sa_sigaction = &onPollFault;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &sa, nullptr);
    std::vector<std::string> args(argv + 5, argv + argc);
    if (mprotect(gTrapPage, sizeof gTrapPage, PROT_NONE) != 0) harnessFailure("mprotect");
    gPollStart = nowMicros();
    std::printf("%s\n", h.call(argv[4], args).c_str());
    harnessFailure("the method returned without polling");
  }
  if (mode == "--probe") {
    if (argc < 5) harnessFailure("--probe needs a method");
    auto* region = static_cast<uint8_t*>(mmap(nullptr, 4096 + kProbeStack, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0));
    if (region == MAP_FAILED || mprotect(region, 4096, PROT_NONE) != 0) harnessFailure("mmap");
    gProbeGuard = region;
    // The handler runs on its own stack: the thread's may be nearly used up.
    static uint8_t altStack[64 * 1024];
    struct ProbeCall {
      Harness* harness;
      std::string method;
      std::vector<std::string> args;
    } call{&h, argv[4], std::vector<std::string>(argv + 5, argv + argc)};
    auto body = [](void* p) -> void* {
      stack_t alt{};
      alt.ss_sp = altStack;
      alt.ss_size = sizeof altStack;
      sigaltstack(&alt, nullptr);
      struct sigaction sa {};
      sa.sa_sigaction = &onProbeFault;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigaction(SIGSEGV, &sa, nullptr);
      auto* c = static_cast<ProbeCall*>(p);
      std::printf("%s\n", c->harness->call(c->method, c->args).c_str());
      harnessFailure("the method returned on a stack smaller than its frame");
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, region + 4096, kProbeStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, body, &call) != 0) harnessFailure("pthread_create");
    pthread_join(thread, nullptr);
    harnessFailure("the probe thread ended");
  }
  std::vector<std::string> args(argv + 4, argv + argc);
  std::printf("%s\n", h.call(mode, args).c_str());
  return 0;
}
