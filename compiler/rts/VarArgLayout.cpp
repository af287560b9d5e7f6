/*
 * Finds the offsets and size of the variable-argument record by name in a table of declared
 * values, and computes the stack frame reserve. Compile-time assertions tie the declared constants
 * to the kernel's struct, so a change to only one of them stops the build.
 */
#include "compiler/rts/VarArgLayout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "runtime/util/VarArgListLayout.h"

namespace qjit::rts {

namespace {

namespace decl = qkrn::jobject::ExportedDeclarations;

// The declared record and the kernel's struct state one layout.
using qkrn::util::VarArgListLayout;
QVM_DECL_ASSERT_LAYOUT(VarArgListLayout)
static_assert(decl::VarArgListLayout::struct_SIZE_VAL == sizeof(qkrn::util::VarArgListLayout));
static_assert(decl::VarArgListLayout::gpOffs_OFFS_VAL ==
              offsetof(qkrn::util::VarArgListLayout, gpOffs));
static_assert(decl::VarArgListLayout::fpOffs_OFFS_VAL ==
              offsetof(qkrn::util::VarArgListLayout, fpOffs));
static_assert(decl::VarArgListLayout::overflowArea_OFFS_VAL ==
              offsetof(qkrn::util::VarArgListLayout, overflowArea));
static_assert(decl::VarArgListLayout::regSaveArea_OFFS_VAL ==
              offsetof(qkrn::util::VarArgListLayout, regSaveArea));

// Scans in table order and returns the first entry whose record and name both match by content;
// the value is narrowed to 32 bits.
std::optional<int32_t> find(std::span<const decl::DeclaredValue> values, const char* record,
                            const char* name) {
  for (const decl::DeclaredValue& v : values) {
    if (std::strcmp(v.record, record) == 0 && std::strcmp(v.name, name) == 0) {
      return static_cast<int32_t>(v.value);
    }
  }
  return std::nullopt;
}

}  // namespace

VarArgLayout::VarArgLayout() : VarArgLayout(std::span<const DeclaredValue>(decl::kValues)) {}

VarArgLayout::VarArgLayout(std::span<const DeclaredValue> values) {
  execEnvOffset_ = find(values, kExecEnvRecord, "execEnv_OFFS");
  std::array<std::optional<int32_t>, 5> layout{};
  // The order here must match the numbered assignments below, since each result is identified only
  // by its position.
  const char* names[] = {"struct_SIZE_VAL", "gpOffs_OFFS_VAL", "fpOffs_OFFS_VAL",
                         "overflowArea_OFFS_VAL", "regSaveArea_OFFS_VAL"};
  bool complete = true;
  for (size_t i = 0; i < layout.size(); ++i) {
    layout[i] = find(values, kLayoutRecord, names[i]);
    complete = complete && layout[i].has_value();
  }
  // Members are set only after all five lookups succeed, so callers never see a partial layout.
  if (complete) {
    structSize_ = layout[0];
    gpOffset_ = layout[1];
    fpOffset_ = layout[2];
    overflowAreaOffset_ = layout[3];
    regSaveAreaOffset_ = layout[4];
  }
  // Room for the register save area and the record, kept 2 KB apart.
  int32_t reserve = std::max(3072, 2048);
  // Comes to 3072 + 2048 = 5120 bytes, whatever the table contains.
  frameReserve_ = std::max(reserve + 2048, 2048);
}

}  // namespace qjit::rts
