/*
 * Builds the arguments record that the kernel hands to the run-time compiler, and looks up single
 * built-in field offsets in it. createForKernel turns C strings and a plain offset table into heap
 * objects, then passes their references to create, which allocates the record and fills it field
 * by field. Both stop at the first failed allocation and answer 0. The record's type descriptor is
 * built on first use and shared by every later record. getBuiltInFieldOffset reads back the int
 * array that createForKernel laid down.
 */
#include <cstring>

#include "runtime/classload/QString.h"
#include "runtime/common/KernelClassDesc.h"
#include "runtime/common/OnceFlag.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/CompilerInterface.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::common::jit {

namespace {

using excepts::StandardExceptions;
using Layout = CompilerArguments::Layout;

constinit KernelClassDesc argumentsTD = {};
constinit common::OnceFlag descriptorBuilt;

typedesc::ClassTypeDesc* descriptor() noexcept {
  descriptorBuilt.run([] {
    // Its texts, the interface class and the offsets array stay while the
    // record does.
    using L = jobject::ExportedDeclarations::CompilerArguments;
    // The braced offsets are those of the six fields that create stores as 64-bit references; the
    // version number and the five flags are not references and stay out. A reference field added
    // to the record belongs in this list too.
    argumentsTD.build("common.jit.CompilerArguments", CompilerArguments::SIZE, 1,
                      {L::jreVersion_OFFS, L::tempDirectory_OFFS, L::compilerOptions_OFFS,
                       L::builtInComponentName_OFFS, L::compilerInterfaceClass_OFFS,
                       L::builtInFieldOffsets_OFFS});
    return true;
  });
  return argumentsTD.td();
}

// The width written is sizeof(T), so T must match the declared field exactly; a wider type would
// overwrite the neighbouring field.
template <typename T>
void store(uint64_t args, int32_t offset, T value) noexcept {
  std::memcpy(jobject::Ref(args).at<void>(static_cast<uint64_t>(offset)), &value, sizeof value);
}

// int[] bodies, as declared.
constexpr uint32_t kArrayLength = jobject::ExportedDeclarations::JavaArray::length_OFFS;
constexpr uint32_t kArrayBody = jobject::ExportedDeclarations::JavaArray::ARRAY_BODY_OFFS_VAL;

}  // namespace

uint64_t CompilerArguments::create(thread::ExecEnv* ee, int32_t rtsProcVersion, uint64_t jreVersion,
                                   uint64_t tempDirectory, uint64_t compilerOptions,
                                   uint64_t builtInComponentName, bool fastJit, bool jitToMem,
                                   bool verifyAll, bool profileCFG, bool profileStartup,
                                   uint64_t compilerInterfaceClass,
                                   uint64_t builtInFieldOffsets) noexcept {
  const uint64_t args = memory::jalloc::Allocator::newInstance(ee, descriptor());
  if (args == 0) return 0;
  store(args, Layout::rtsProcVersion_OFFS, rtsProcVersion);
  store(args, Layout::jreVersion_OFFS, jreVersion);
  store(args, Layout::tempDirectory_OFFS, tempDirectory);
  store(args, Layout::compilerOptions_OFFS, compilerOptions);
  store(args, Layout::builtInComponentName_OFFS, builtInComponentName);
  store(args, Layout::compilerInterfaceClass_OFFS, compilerInterfaceClass);
  store(args, Layout::builtInFieldOffsets_OFFS, builtInFieldOffsets);
  // The explicit uint8_t keeps each flag at the single byte that the reader flag() loads.
  store<uint8_t>(args, Layout::fastJit_OFFS, fastJit);
  store<uint8_t>(args, Layout::jitToMem_OFFS, jitToMem);
  store<uint8_t>(args, Layout::verifyAll_OFFS, verifyAll);
  store<uint8_t>(args, Layout::profileCFG_OFFS, profileCFG);
  store<uint8_t>(args, Layout::profileStartup_OFFS, profileStartup);
  return args;
}

uint64_t CompilerArguments::createForKernel(thread::ExecEnv* ee, const char* jreVersion,
                                            const char* compilerOptions, int32_t verifySetting,
                                            bool profileCFG, bool profileStartup,
                                            uint64_t compilerInterfaceClass,
                                            const int32_t* builtInFieldOffsets) noexcept {
  auto text = [ee](const char* s) {
    // A null text gives 0, the same value as a failed allocation, so the callers below test the C
    // pointer as well before they give up.
    return s == nullptr ? uint64_t{0}
                        : QString::fromBytes(ee, s, static_cast<int32_t>(std::strlen(s)));
  };
  const uint64_t jre = text(jreVersion);
  if (jreVersion != nullptr && jre == 0) return 0;
  const uint64_t options = text(compilerOptions);
  if (compilerOptions != nullptr && options == 0) return 0;
  const uint64_t component = text("rt-component");
  if (component == 0) return 0;
  const uint64_t offsets = memory::jalloc::Allocator::newArray(
      ee,
      reinterpret_cast<const typedesc::TypeDesc*>(
          typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_INT)),
      BuiltInFields::COUNT);
  if (offsets == 0) return 0;
  // Every element is written, even with no table given: an element left at 0 would pass for a real
  // offset, since only negative values count as absent. Element 2 lies at kArrayBody + 8.
  for (int32_t i = 0; i < BuiltInFields::COUNT; ++i) {
    const int32_t offset = builtInFieldOffsets != nullptr ? builtInFieldOffsets[i] : -1;
    std::memcpy(jobject::Ref(offsets).at<void>(kArrayBody + 4 * static_cast<uint64_t>(i)), &offset,
                sizeof offset);
  }
  // By position, 0 is the absent temporary directory and the two true values are fastJit and
  // jitToMem. A verifySetting other than 1, such as 2 or -1, leaves verifyAll false.
  return create(ee, RTS_PROC_VERSION, jre, 0, options, component, true, true, verifySetting == 1,
                profileCFG, profileStartup, compilerInterfaceClass, offsets);
}

int32_t CompilerArguments::getBuiltInFieldOffset(thread::ExecEnv* ee, uint64_t args,
                                                 BuiltInField f) noexcept {
  const uint64_t offsets = getBuiltInFieldOffsets(args);
  // Starting at -1 lets a missing array, an ordinal out of range and a recorded -1 all end in the
  // same exception below.
  int32_t offset = -1;
  if (offsets != 0) {
    int32_t length;
    // A reference is the object address plus 1, hence the subtraction before the length's offset
    // is added.
    std::memcpy(&length, reinterpret_cast<const void*>(offsets - 1 + kArrayLength), sizeof length);
    const int32_t i = BuiltInFields::ordinal(f);
    if (i >= 0 && i < length) {
      std::memcpy(&offset,
                  jobject::Ref(offsets).at<const void>(kArrayBody + 4 * static_cast<uint64_t>(i)),
                  sizeof offset);
    }
  }
  // Offset 0 is accepted as recorded; only negative values raise the exception.
  if (offset < 0) {
    // No offset recorded: the unboxing of an absent entry.
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::NullPointerException);
    return -1;
  }
  return offset;
}

}  // namespace qkrn::common::jit
