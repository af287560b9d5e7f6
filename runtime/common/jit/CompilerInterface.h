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

#include <cstdint>
#include <cstring>

#include "runtime/jobject/ExportedDeclarations.h"

// The kernel's name of runtime-procedure catalogue number n, null when n is
// reserved or outside 0 to 212; the compiler compares it with its own
// catalogue once per process.
extern "C" const char* qkrn_rtsProcName(int32_t n);

namespace qkrn::common::jit {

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
  // The map as stored: a reference or an encoded interface value.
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
  static uint64_t create(void* ee, int32_t rtsProcVersion, uint64_t jreVersion,
                         uint64_t tempDirectory, uint64_t compilerOptions,
                         uint64_t builtInComponentName, bool fastJit, bool jitToMem, bool verifyAll,
                         bool profileCFG, bool profileStartup, uint64_t compilerInterfaceClass,
                         uint64_t builtInFieldOffsets) noexcept;
  // The kernel's record: version 422, no temporary directory, the two texts
  // as byte strings, "rt-component", fast and in-memory compilation,
  // verification when the setting is 1. The built-in field map comes with
  // the class library (null until then).
  static uint64_t createForKernel(void* ee, const char* jreVersion, const char* compilerOptions,
                                  int32_t verifySetting, bool profileCFG, bool profileStartup,
                                  uint64_t compilerInterfaceClass) noexcept;
  // The offset the map holds for f: NullPointerException for a null map or
  // an absent key, ClassCastException for a value that is not an Integer;
  // -1 with the exception pending then.
  static int32_t getBuiltInFieldOffset(void* ee, uint64_t args, BuiltInField f) noexcept;

 private:
  template <typename T>
  static T read(uint64_t args, int32_t offset) noexcept {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(args - 1 + static_cast<uint64_t>(offset)),
                sizeof value);
    return value;
  }
  static bool flag(uint64_t args, int32_t offset) noexcept { return read<uint8_t>(args, offset); }
};

// How the kernel asks a java.util.Map for a built-in field's Integer: bound
// by the class library (interface call Map.get with the enum constant);
// answers the value's reference, 0 for an absent key.
struct BuiltInFieldMapAccess {
  uint64_t (*get)(void* ee, uint64_t map, BuiltInField key) noexcept = nullptr;
  static constinit inline BuiltInFieldMapAccess* current = nullptr;
};

}  // namespace qkrn::common::jit
