/*
 * Builds one array per register family at compile time and answers lookups by name, by code and by
 * width from it. Slot i of an array holds the register of ordinal i, so a checked code can serve
 * as an index. Width conversions run from a Register::as... method, which checks the register's
 * kind, through Helpers to a getByCode method, which checks the range. The x87 registers stand
 * apart, with a list of their own.
 */
#include "assembler/md/Register.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::md {

namespace {

// The index pack expands to byOrdinal(0), byOrdinal(1) and so on. The register types have no
// default constructor, so the array can't be created first and filled later.
template <typename T, size_t... I>
constexpr std::array<T, sizeof...(I)> familyOf(std::index_sequence<I...>) {
  return {T::byOrdinal(static_cast<int>(I))...};
}

template <typename T, size_t N>
constexpr std::array<T, N> family() {
  return familyOf<T>(std::make_index_sequence<N>());
}

constexpr auto kGPRs = family<GPR, 16>();
constexpr auto kReg32s = family<Register32, 16>();
constexpr auto kReg16s = family<Register16, 16>();
// Twenty entries: the sixteen low bytes, then AH, CH, DH and BH at 16 to 19.
constexpr auto kReg8s = family<Register8, 20>();
constexpr auto kXMMs = family<XMM, 16>();

// Matches the exact upper-case name, so "rax" throws std::invalid_argument with "No constant
// GPR.rax".
template <typename T, size_t N>
T lookup(const std::array<T, N>& all, std::string_view name, const char* type) {
  for (T r : all) {
    if (r.name() == name) return r;
  }
  throw std::invalid_argument(std::string("No constant ") + type + "." + std::string(name));
}

void checkCode(int code) {
  if (code < 0 || code > 15) throw std::out_of_range("register code " + std::to_string(code));
}

}  // namespace

// High bytes are ruled out because their code names another register: AH has code 4, which as a
// DWORD would give ESP, not EAX.
Register Register::as(Width w) const {
  QKRN_ASSERT(!isXMM());
  QKRN_DEBUG_ASSERT(!isHigh());
  return Helpers::getByWidth(w, *this);
}

GPR Register::asGPR() const {
  QKRN_ASSERT(!isXMM());
  QKRN_DEBUG_ASSERT(!isHigh());
  return Helpers::getGPR(*this);
}

// Only codes 0 to 3 have a high byte; RSP, code 4, ends in std::out_of_range.
Register8 Register::asHighReg8() const {
  QKRN_ASSERT(!isXMM());
  QKRN_DEBUG_ASSERT(!isHigh());
  return Helpers::getHighReg8(*this);
}

Register16 Register::asReg16() const {
  QKRN_ASSERT(!isXMM());
  QKRN_DEBUG_ASSERT(!isHigh());
  return Helpers::getReg16(*this);
}

Register32 Register::asReg32() const {
  QKRN_ASSERT(!isXMM());
  QKRN_DEBUG_ASSERT(!isHigh());
  return Helpers::getReg32(*this);
}

Register8 Register::asReg8() const {
  QKRN_ASSERT(!isXMM());
  QKRN_DEBUG_ASSERT(!isHigh());
  return Helpers::getReg8(*this);
}

// Changes only the static type; the register stays the same.
XMM Register::asXMM() const {
  QKRN_ASSERT(isXMM());
  return XMM::byOrdinal(ordinal());
}

GPR Register::Helpers::getGPR(Register r) {
  return GPR::getByCode(r.code());
}
Register32 Register::Helpers::getReg32(Register r) {
  return Register32::getByCode(r.code());
}
Register16 Register::Helpers::getReg16(Register r) {
  return Register16::getByCode(r.code());
}
Register8 Register::Helpers::getReg8(Register r) {
  return Register8::getByCode(r.code());
}
Register8 Register::Helpers::getHighReg8(Register r) {
  return Register8::getHighByCode(r.code());
}

Register Register::Helpers::getByWidth(Width w, Register r) {
  if (w == Width::BYTE) return getReg8(r);
  if (w == Width::WORD) return getReg16(r);
  if (w == Width::DWORD) return getReg32(r);
  // Both widths name the full register; a width such as OWORD fails here.
  QKRN_ASSERT(w == Width::QWORD || w == Width::ADDRESS_WIDE);
  return getGPR(r);
}

std::span<const GPR> GPR::values() {
  return kGPRs;
}
GPR GPR::valueOf(std::string_view name) {
  return lookup(kGPRs, name, "GPR");
}
GPR GPR::getByCode(int code) {
  checkCode(code);
  return kGPRs[code];
}

std::span<const Register32> Register32::values() {
  return kReg32s;
}
Register32 Register32::valueOf(std::string_view name) {
  return lookup(kReg32s, name, "Register32");
}
Register32 Register32::getByCode(int code) {
  checkCode(code);
  return kReg32s[code];
}

std::span<const Register16> Register16::values() {
  return kReg16s;
}
Register16 Register16::valueOf(std::string_view name) {
  return lookup(kReg16s, name, "Register16");
}
Register16 Register16::getByCode(int code) {
  checkCode(code);
  return kReg16s[code];
}

std::span<const Register8> Register8::values() {
  return kReg8s;
}
Register8 Register8::valueOf(std::string_view name) {
  return lookup(kReg8s, name, "Register8");
}
Register8 Register8::getByCode(int code) {
  QKRN_DEBUG_ASSERT(code < 16);
  checkCode(code);
  return kReg8s[code];
}
Register8 Register8::getHighByCode(int code) {
  QKRN_DEBUG_ASSERT(code < 4);
  if (code < 0 || code > 3) throw std::out_of_range("high register code " + std::to_string(code));
  // Code 1 picks slot 17, CH, whose own code() is 5.
  return kReg8s[16 + code];
}

std::span<const XMM> XMM::values() {
  return kXMMs;
}
XMM XMM::valueOf(std::string_view name) {
  return lookup(kXMMs, name, "XMM");
}

// ST is left out because it equals ST0, so valueOf finds "ST0" but not "ST".
std::span<const FPURegister> FPURegister::values() {
  static constexpr FPURegister all[] = {ST0, ST1, ST2, ST3, ST4, ST5, ST6, ST7};
  return all;
}
FPURegister FPURegister::valueOf(std::string_view name) {
  for (FPURegister r : values()) {
    if (r.name() == name) return r;
  }
  throw std::invalid_argument("No constant FPURegister." + std::string(name));
}

}  // namespace qkrn::assembler::md
