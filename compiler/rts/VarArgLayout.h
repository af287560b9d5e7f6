// The layout of the platform's variable-argument list record, read once from
// the kernel's declared values by record and constant name, so that the
// compiler carries none of the numbers itself. A missing constant is absent,
// never an error: if the record lacks any of its five constants, all five
// are absent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "assembler/md/Immediate.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::assembler {
class Emitter;
}

namespace qjit::rts {

class VarArgLayout {
 public:
  using DeclaredValue = qkrn::jobject::ExportedDeclarations::DeclaredValue;

  // Reads the compiler's copy of the declared values.
  VarArgLayout();
  // Reads the given table.
  explicit VarArgLayout(std::span<const DeclaredValue> values);

  int32_t frameReserve() const { return frameReserve_; }
  // "execEnv_OFFS": no record declares it, so it is absent.
  std::optional<int32_t> execEnvOffset() const { return execEnvOffset_; }
  std::optional<int32_t> structSize() const { return structSize_; }
  std::optional<int32_t> gpOffset() const { return gpOffset_; }
  std::optional<int32_t> fpOffset() const { return fpOffset_; }
  std::optional<int32_t> overflowAreaOffset() const { return overflowAreaOffset_; }
  std::optional<int32_t> regSaveAreaOffset() const { return regSaveAreaOffset_; }

  // The immediate of the 64-bit value -1; the emitter is not consulted.
  static constexpr qkrn::assembler::md::Number minusOne(
      const qkrn::assembler::Emitter* /*emitter*/) {
    return qkrn::assembler::md::Number(int64_t{-1});
  }

  // Where the constants are looked up.
  static constexpr const char* kExecEnvRecord = "ExecEnv";
  static constexpr const char* kLayoutRecord = "VarArgListLayout";

 private:
  std::optional<int32_t> execEnvOffset_;
  std::optional<int32_t> structSize_;
  std::optional<int32_t> gpOffset_;
  std::optional<int32_t> fpOffset_;
  std::optional<int32_t> overflowAreaOffset_;
  std::optional<int32_t> regSaveAreaOffset_;
  int32_t frameReserve_ = 0;
};

}  // namespace qjit::rts
