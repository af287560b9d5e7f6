// Three generators of the class-descriptor writer: a method's parameter types,
// a method's parameter information and an absent class's member tags.
#pragma once

#include "compiler/u/DescGenerator.h"

namespace qjit::u {

// For each declared parameter of the method (a virtual method's receiver is
// not one), the type reference of its standard type.
class ParamTypesGenerator final : public MethodDescGenerator {
 public:
  void generate(DescEmitter& out) override;
};

// The method's MethodParameters entries, which it must have
// ("assert at src/be_386/JavaDesc:1238"): with exactly one entry per declared
// parameter, per entry a byte-string reference to its name (0 without one)
// and its access flags (16 bits) as a 32-bit value; otherwise the pair
// {0, -1}.
class MethodParametersGenerator final : public MethodDescGenerator {
 public:
  void generate(DescEmitter& out) override;
};

// Adds the absent class's member count to the running total and writes one
// tag byte per member.
class AbsentMemberTagsGenerator final : public DescGenerator {
 public:
  fe::JClass* cls = nullptr;
  void generate(DescEmitter& out) override;
};

}  // namespace qjit::u
