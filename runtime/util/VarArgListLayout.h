// The platform's variadic argument list (System V AMD64), as the kernel's
// argument-list printers receive it. va_list is this record; the layout is
// declared so that code which builds or walks an argument list by hand
// agrees with the C compiler.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qkrn::util {

struct VarArgListLayout {
  std::uint32_t gpOffs;  // byte offset of the next general-register value in regSaveArea
  std::uint32_t fpOffs;  // byte offset of the next vector-register value in regSaveArea
  void* overflowArea;    // next argument passed in memory
  void* regSaveArea;     // the six general registers, then the eight vector registers
};

static_assert(std::is_standard_layout_v<VarArgListLayout>);
static_assert(sizeof(VarArgListLayout) == 24);
static_assert(alignof(VarArgListLayout) == 8);
static_assert(offsetof(VarArgListLayout, gpOffs) == 0);
static_assert(offsetof(VarArgListLayout, fpOffs) == 4);
static_assert(offsetof(VarArgListLayout, overflowArea) == 8);
static_assert(offsetof(VarArgListLayout, regSaveArea) == 16);
static_assert(sizeof(va_list) == sizeof(VarArgListLayout[1]));
static_assert(alignof(va_list) == alignof(VarArgListLayout));

}  // namespace qkrn::util
