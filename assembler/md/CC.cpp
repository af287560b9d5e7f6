/*
 * Provides lookup over the condition tables: negation by code, listing in ordinal order, and
 * search by name, which throws std::invalid_argument for an unknown name.
 */
#include "assembler/md/CC.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::md {

namespace {

template <size_t... I>
constexpr std::array<CC, CC::COUNT> conditions(std::index_sequence<I...>) {
  return {CC::fromOrdinal(static_cast<int>(I))...};
}

constexpr std::array<CC, CC::COUNT> kConditions = conditions(std::make_index_sequence<CC::COUNT>());

constexpr std::array<FPUCC, FPUCC::COUNT> kFpuConditions = {
    FPUCC::B, FPUCC::NB, FPUCC::E, FPUCC::NE, FPUCC::BE, FPUCC::NBE, FPUCC::U, FPUCC::NU};

}  // namespace

CC CC::opposite() const {
  // Paired x86 conditions differ only in the lowest bit. Z has code 4, so 5 is wanted, and the
  // scan reaches NE before its alias NZ because primaries come first.
  int wanted = code() ^ 1;
  for (CC c : kConditions) {
    if (c.code() == wanted) return c;
  }
  // Unreachable: the sixteen primaries cover every code.
  QKRN_ASSERT_MSG(false, "Unable to calculate opposite CC for %s", name().data());
  return *this;
}

std::span<const CC> CC::values() {
  return kConditions;
}

// Aliases are found as themselves: "Z" gives Z, not E.
CC CC::valueOf(std::string_view name) {
  for (CC c : kConditions) {
    if (c.name() == name) return c;
  }
  throw std::invalid_argument("No constant CC." + std::string(name));
}

std::span<const FPUCC> FPUCC::values() {
  return kFpuConditions;
}

FPUCC FPUCC::valueOf(std::string_view name) {
  for (FPUCC c : kFpuConditions) {
    if (c.name() == name) return c;
  }
  throw std::invalid_argument("No constant FPUCC." + std::string(name));
}

}  // namespace qkrn::assembler::md
