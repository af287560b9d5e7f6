// Generators of the class-descriptor writer: a method's parameter types, a
// method's parameter information, an absent class's member tags and the
// classes a class refers to.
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

// The classes the compiled class refers to: the counts of its reference
// entries of kinds 0x40 and 0x100, their type references (an entry of both
// kinds in both groups), then the other entries, those whose methods need an
// activation stub first, and a reference to no type at the end. Only present
// classes are listed: a placeholder, special or absent class (state bits
// 18, 19, 24) or one whose loading failed (bit 16) is left out.
class DescClassRefsGen final : public DescGenerator {
 public:
  static constexpr uint32_t kFirstKind = 0x40;
  static constexpr uint32_t kSecondKind = 0x100;

  fe::JClass* cls = nullptr;
  void generate(DescEmitter& out) override;
  static bool isListed(fe::JClass* ref);
};

}  // namespace qjit::u
