// The interface between the kernel and the run-time compiler, shared by both
// libraries: the compiler arguments record and the built-in fields whose
// offsets the compiler needs.
//
// The kernel makes one CompilerArguments object on its heap and hands it to
// every compilation; the compiler reads its fields directly at the declared
// offsets (ExportedDeclarations::CompilerArguments), so the readers below
// are all either library needs and are the same code in both. Only the
// kernel constructs the record (CompilerArguments::create, kernel only).
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

// The kernel's name of runtime-procedure catalogue number n, null when n is
// reserved or outside 0 to 212; the compiler compares it with its own
// catalogue once per process.
namespace qkrn::thread {
struct ExecEnv;
}

extern "C" const char* qkrn_rtsProcName(int32_t n);

namespace qkrn::common::jit {

// Stack a compilation keeps free below its deepest level of class nesting
// (the compiler ends a compilation that would leave less with an internal
// error); the kernel starts a compilation only with this much and a margin
// for the frames above that level, and raises StackOverflowError otherwise.
inline constexpr uint64_t COMPILER_STACK_RESERVE = uint64_t{1} << 20;
inline constexpr uint64_t COMPILER_STACK_MARGIN = uint64_t{256} << 10;

// Bytes of the current thread's stack below `frame` as the system describes
// the stack (the stack grows down); unlimited when it cannot be learnt. Both
// libraries measure the compiler's reserve with it.
inline uint64_t systemStackLeftBelow(uintptr_t frame) noexcept {
  static thread_local uintptr_t bottom = [] {
    pthread_attr_t attr;
    uintptr_t low = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* address = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &address, &size) == 0) {
        low = reinterpret_cast<uintptr_t>(address);
      }
      pthread_attr_destroy(&attr);
    }
    return low;
  }();
  if (bottom == 0 || frame <= bottom) return UINT64_MAX;
  return frame - bottom;
}

// The fields of the method-handle machinery whose offsets the compiler asks
// for, in ordinal order.
enum class BuiltInField : int32_t {
  METHOD_HANDLE_FORM = 0,
  LAMBDA_FORM_VMENTRY = 1,
  MEMBER_NAME_ENTRY_POINT = 2,
};

struct BuiltInFields {
  static constexpr int32_t COUNT = 3;
  static constexpr BuiltInField kValues[COUNT] = {BuiltInField::METHOD_HANDLE_FORM,
                                                  BuiltInField::LAMBDA_FORM_VMENTRY,
                                                  BuiltInField::MEMBER_NAME_ENTRY_POINT};
  static constexpr const char* kNames[COUNT] = {"METHOD_HANDLE_FORM", "LAMBDA_FORM_VMENTRY",
                                                "MEMBER_NAME_ENTRY_POINT"};

  static constexpr const BuiltInField* values() noexcept { return kValues; }
  static constexpr int32_t ordinal(BuiltInField f) noexcept { return static_cast<int32_t>(f); }
  static constexpr const char* name(BuiltInField f) noexcept { return kNames[ordinal(f)]; }
  // The constant of that name; false when there is none.
  static bool valueOf(const char* name, BuiltInField* out) noexcept {
    for (int32_t i = 0; i < COUNT; ++i) {
      if (name != nullptr && std::strcmp(name, kNames[i]) == 0) {
        *out = kValues[i];
        return true;
      }
    }
    return false;
  }
};

// The compiler arguments record, read through its reference (object address
// + 1). Reference fields answer references; booleans are single bytes.
struct CompilerArguments {
  using Layout = jobject::ExportedDeclarations::CompilerArguments;

  static constexpr int32_t SIZE = Layout::SIZE;
  static constexpr int32_t RTS_PROC_VERSION = Layout::RTS_PROC_VERSION_VAL;

  static int32_t getRtsProcVersion(uint64_t args) noexcept {
    return read<int32_t>(args, Layout::rtsProcVersion_OFFS);
  }
  static uint64_t getJreVersion(uint64_t args) noexcept {
    return read<uint64_t>(args, Layout::jreVersion_OFFS);
  }
  static uint64_t getTempDirectory(uint64_t args) noexcept {
    return read<uint64_t>(args, Layout::tempDirectory_OFFS);
  }
  static uint64_t getCompilerOptions(uint64_t args) noexcept {
    return read<uint64_t>(args, Layout::compilerOptions_OFFS);
  }
  static uint64_t getBuiltInComponentName(uint64_t args) noexcept {
    return read<uint64_t>(args, Layout::builtInComponentName_OFFS);
  }
  static uint64_t getCompilerInterfaceClass(uint64_t args) noexcept {
    return read<uint64_t>(args, Layout::compilerInterfaceClass_OFFS);
  }
  // The offsets of the built-in fields: a reference to an int[] indexed by
  // the fields' ordinals, -1 where a field's class is not known.
  static uint64_t getBuiltInFieldOffsets(uint64_t args) noexcept {
    return read<uint64_t>(args, Layout::builtInFieldOffsets_OFFS);
  }
  static bool isFastJit(uint64_t args) noexcept { return flag(args, Layout::fastJit_OFFS); }
  static bool isJitToMem(uint64_t args) noexcept { return flag(args, Layout::jitToMem_OFFS); }
  static bool isVerifyAll(uint64_t args) noexcept { return flag(args, Layout::verifyAll_OFFS); }
  static bool isProfileCFG(uint64_t args) noexcept { return flag(args, Layout::profileCFG_OFFS); }
  static bool isProfileStartup(uint64_t args) noexcept {
    return flag(args, Layout::profileStartup_OFFS);
  }

  // ---- Kernel only ----

  // A new record holding every argument (references as given); 0 with the
  // exception pending when it cannot be allocated.
  static uint64_t create(thread::ExecEnv* ee, int32_t rtsProcVersion, uint64_t jreVersion,
                         uint64_t tempDirectory, uint64_t compilerOptions,
                         uint64_t builtInComponentName, bool fastJit, bool jitToMem, bool verifyAll,
                         bool profileCFG, bool profileStartup, uint64_t compilerInterfaceClass,
                         uint64_t builtInFieldOffsets) noexcept;
  // The kernel's record: version 422, no temporary directory, the two texts
  // as byte strings, "rt-component", fast and in-memory compilation,
  // verification when the setting is 1, and the built-in field offsets
  // (one per ordinal, -1 for a field not known; none given: all -1). The
  // offsets always get their array, filled or not.
  static uint64_t createForKernel(thread::ExecEnv* ee, const char* jreVersion,
                                  const char* compilerOptions, int32_t verifySetting,
                                  bool profileCFG, bool profileStartup,
                                  uint64_t compilerInterfaceClass,
                                  const int32_t* builtInFieldOffsets = nullptr) noexcept;
  // The offset recorded for f: NullPointerException when the record has no
  // offsets or none for f (the unboxing of an absent entry); -1 with the
  // exception pending then.
  static int32_t getBuiltInFieldOffset(thread::ExecEnv* ee, uint64_t args, BuiltInField f) noexcept;

 private:
  template <typename T>
  static T read(uint64_t args, int32_t offset) noexcept {
    T value;
    std::memcpy(&value, jobject::Ref(args).at<const void>(static_cast<uint64_t>(offset)),
                sizeof value);
    return value;
  }
  static bool flag(uint64_t args, int32_t offset) noexcept { return read<uint8_t>(args, offset); }
};

// ---- The compiler's entry and the kernel's two callback objects ----------

// Values that cross between the libraries. A class object and every kernel
// text or byte array travel as references; a compiled type is the raw
// address of a type descriptor. 0 stands for none throughout.
using ClassRef = uint64_t;
using CompiledType = uint64_t;
using QStringRef = uint64_t;
using ByteArrayRef = uint64_t;
using SymbolID = int32_t;
using SegmentID = int32_t;

// The kernel's fixup kinds, the third argument of generateFixup.
enum class KernelFixupKind : int32_t {
  kOffset32 = 0,    // the word plus (target minus the word's address)
  kRelative32 = 1,  // 32-bit relative, through a thunk when out of reach
  kAbsolute64 = 2,  // absolute 64-bit address
  kAbsolute64Thunk = 3,
  kRva32 = 4,        // 32-bit offset from the component base
  kTypeIndex16 = 5,  // 16-bit types-table index
  kStringRef64 = 6,  // 64-bit reference of a string-literal object
  kBString32 = 7,    // 32-bit value of a byte-string symbol
};

// Reads the kernel's byte strings and byte arrays in place (the layouts are
// the kernel's; the compiler copies what it keeps).
struct KernelBytes {
  // A byte string: i32 offset, byte[] value, i32 count after the lock word.
  static constexpr uint32_t kStringOffset = 4, kStringValue = 8, kStringCount = 16;
  static constexpr uint32_t kArrayLength = jobject::ExportedDeclarations::JavaArray::length_OFFS;
  static constexpr uint32_t kArrayBody =
      jobject::ExportedDeclarations::JavaArray::ARRAY_BODY_OFFS_VAL;

  static std::span<const uint8_t> array(ByteArrayRef a) noexcept {
    if (a == 0) return {};
    int32_t length;
    std::memcpy(&length, reinterpret_cast<const void*>(a - 1 + kArrayLength), sizeof length);
    if (length <= 0) return {};
    return {reinterpret_cast<const uint8_t*>(a - 1 + kArrayBody), static_cast<size_t>(length)};
  }
  static std::string_view string(QStringRef s) noexcept {
    if (s == 0) return {};
    int32_t offset, count;
    uint64_t value;
    std::memcpy(&offset, jobject::Ref(s).at<const void>(kStringOffset), sizeof offset);
    std::memcpy(&value, jobject::Ref(s).at<const void>(kStringValue), sizeof value);
    std::memcpy(&count, jobject::Ref(s).at<const void>(kStringCount), sizeof count);
    std::span<const uint8_t> bytes = array(value);
    if (offset < 0 || count <= 0 || static_cast<size_t>(offset) + count > bytes.size()) return {};
    return {reinterpret_cast<const char*>(bytes.data()) + offset, static_cast<size_t>(count)};
  }
};

// A Java exception that a kernel callback left pending on the compiling
// thread, turned into a C++ exception at the callback's return. The kernel
// keeps the exception object itself; the compiler only needs its kind: an
// out-of-memory error and a thread death leave the compiler unchanged, every
// other exception becomes the cause of the compiler's failure.
class JavaExceptionPending {
 public:
  enum class Kind : int32_t { OUT_OF_MEMORY = 0, THREAD_DEATH = 1, OTHER = 2 };
  explicit JavaExceptionPending(Kind kind) noexcept : kind_(kind) {}
  virtual ~JavaExceptionPending() = default;
  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept {
    switch (kind_) {
      case Kind::OUT_OF_MEMORY:
        return "java.lang.OutOfMemoryError";
      case Kind::THREAD_DEATH:
        return "java.lang.ThreadDeath";
      default:
        return "java.lang.Throwable";
    }
  }

 private:
  Kind kind_;
};

// The compiler's own failure of a request: the message the kernel reports
// and, for a failed compilation, the failure that stopped it (may be empty).
class CompileEntryError {
 public:
  explicit CompileEntryError(std::string message, std::exception_ptr cause = nullptr)
      : message_(std::move(message)), cause_(std::move(cause)) {}
  virtual ~CompileEntryError() = default;
  const std::string& message() const noexcept { return message_; }
  const std::exception_ptr& cause() const noexcept { return cause_; }

 private:
  std::string message_;
  std::exception_ptr cause_;
};

// The kernel's answers about classes. Operations that take a ClassRef answer
// for classes with and without a type descriptor; those that take a
// CompiledType read a type descriptor. Failures arrive as
// JavaExceptionPending or std::bad_alloc.
class TypeInfoProvider {
 public:
  virtual CompiledType asCompiled(ClassRef cls) = 0;
  virtual int32_t getAccessFlags(CompiledType type) = 0;
  virtual int32_t getArrayDimensions(CompiledType type) = 0;
  virtual CompiledType getArrayElementType(CompiledType type) = 0;
  virtual ClassRef getClassObject(CompiledType type) = 0;
  virtual QStringRef getComponentName(CompiledType type) = 0;
  virtual int32_t getFieldModifiers(CompiledType type, int32_t i) = 0;
  virtual QStringRef getFieldName(CompiledType type, int32_t i) = 0;
  virtual int32_t getFieldOffset(CompiledType type, int32_t i) = 0;
  virtual QStringRef getFieldSig(CompiledType type, int32_t i) = 0;
  virtual CompiledType getFieldType(CompiledType type, int32_t i) = 0;
  virtual int32_t getFieldsNum(CompiledType type) = 0;
  virtual CompiledType getHostClass(CompiledType type) = 0;
  virtual CompiledType getHostClassOf(ClassRef cls) = 0;
  virtual int32_t getInheritanceLevel(CompiledType type) = 0;
  virtual int32_t getInterfacesNum(CompiledType type) = 0;
  virtual int32_t getMethodModifiers(CompiledType type, int32_t i) = 0;
  virtual QStringRef getMethodName(CompiledType type, int32_t i) = 0;
  virtual QStringRef getMethodParamSig(CompiledType type, int32_t i, int32_t j) = 0;
  virtual CompiledType getMethodParamType(CompiledType type, int32_t i, int32_t j) = 0;
  virtual QStringRef getMethodReturnSig(CompiledType type, int32_t i) = 0;
  virtual CompiledType getMethodReturnType(CompiledType type, int32_t i) = 0;
  virtual QStringRef getMethodSig(CompiledType type, int32_t i) = 0;
  virtual int32_t getMethodVirtualNum(CompiledType type, int32_t i) = 0;
  virtual int32_t getMethodsNum(CompiledType type) = 0;
  virtual int32_t getModifiers(CompiledType type) = 0;
  virtual int32_t getObjectSize(CompiledType type) = 0;
  virtual CompiledType getSuperInterface(CompiledType type, int32_t i) = 0;
  virtual CompiledType getSuperclass(CompiledType type) = 0;
  virtual int32_t getTypeKind(CompiledType type) = 0;
  virtual int32_t getVMTCapacity(CompiledType type) = 0;
  virtual int32_t getVerificationErrorCode(CompiledType type) = 0;
  virtual QStringRef getVerificationErrorMessage(CompiledType type) = 0;
  virtual ByteArrayRef getBytecode(ClassRef cls) = 0;
  virtual int32_t getBytecodeChecksum(ClassRef cls) = 0;
  virtual int32_t getClassloaderID(ClassRef cls) = 0;
  virtual int32_t getID(ClassRef cls) = 0;
  // The class the name denotes for the class's defining loader, or none.
  virtual ClassRef getImport(ClassRef cls, std::string_view name) = 0;
  virtual QStringRef getName(ClassRef cls) = 0;
  virtual bool isCompiled(ClassRef cls) = 0;
  virtual bool needVerify(ClassRef cls) = 0;
  // Whether the class was defined by the boot loader from the runtime's own
  // boot class path (the dialect's annotations apply only there).
  virtual bool isTrustedClass(ClassRef cls) = 0;
  // The setting "vex.ignore.class.file.version": class files of later
  // versions are read under the rules of the last known version.
  virtual bool ignoreClassFileVersion() = 0;

 protected:
  ~TypeInfoProvider() = default;
};

// The kernel's receiver of compiled code and metadata.
class CompilerOutputHandler {
 public:
  // Texts and bytes the compiler hands over are its own memory, valid for
  // the call only.
  virtual void appendSegment(SegmentID segment, const uint8_t* data, int32_t offset,
                             int32_t length) = 0;
  virtual SymbolID createArrayTypeDescSymbol(SymbolID element, int32_t dimensions) = 0;
  virtual SymbolID createBStringSymbol(std::string_view text) = 0;
  virtual SymbolID createBuiltInTDSymbol(int32_t builtInTypeDesc) = 0;
  virtual SymbolID createFieldSymbol(CompiledType cls, int32_t fieldIndex) = 0;
  virtual SymbolID createGeneratedAbsentTypeDescSymbol() = 0;
  virtual SymbolID createGeneratedSymbol() = 0;
  virtual SymbolID createGeneratedTypeDescSymbol() = 0;
  virtual SymbolID createMethodSymbol(CompiledType cls, int32_t methodIndex) = 0;
  virtual SymbolID createRTSymbol(int32_t rtsProc) = 0;
  virtual SymbolID createStringSymbol(std::string_view text) = 0;
  virtual SymbolID createTypeDescSymbol(CompiledType type) = 0;
  virtual void defineLabel(SymbolID symbol, SegmentID segment, int32_t offset) = 0;
  virtual void defineNullChecksInfo(SegmentID code, SegmentID table) = 0;
  virtual void defineStackTraceInfo(SegmentID code, SegmentID table) = 0;
  virtual SegmentID generateCodeSegment(int32_t size, int32_t alignment) = 0;
  virtual SegmentID generateDataSegment(int32_t size, int32_t alignment) = 0;
  virtual void generateFixup(SegmentID segment, int32_t offset, int32_t fixupKind,
                             SymbolID symbol) = 0;
  virtual SegmentID generateUninitializedDataSegment(int32_t size, int32_t alignment) = 0;
  virtual bool isFarSymbol(SymbolID symbol) = 0;

 protected:
  ~CompilerOutputHandler() = default;
};

// The compiler object the kernel makes for each request (and deletes after
// it). compile answers normally when the class was compiled and written;
// otherwise it throws CompileEntryError, JavaExceptionPending (out of memory
// or thread death, unchanged) or std::bad_alloc.
class JITCompiler {
 public:
  static constexpr int32_t INTERFACE_VERSION = 103;

  virtual ~JITCompiler() = default;
  virtual void compile(int32_t version, uint64_t arguments, ClassRef type,
                       CompilerOutputHandler& output, TypeInfoProvider& typeInfo,
                       QStringRef outputName) = 0;
};

}  // namespace qkrn::common::jit

// The factory through which the kernel makes the compiler object (the
// compiler library's one entry).
extern "C" qkrn::common::jit::JITCompiler* JIT_RT_intfModule_Compiler_new();
