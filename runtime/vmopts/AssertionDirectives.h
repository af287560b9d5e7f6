// The Java assertion directives given as options (-ea, -da, -esa, -dsa and
// their long forms); the class library's assertion-status natives read them.
#pragma once

namespace qkrn::vmopts {

struct AssertionDirective {
  char* name;  // a class, or a package in dotted form ("" the unnamed one)
  bool isPackage;
  bool enabled;
  AssertionDirective* next;
};

struct AssertionDirectives {
  static bool isDirective(const char* option) noexcept;
  // Last -ea/-da without a name, last -esa/-dsa.
  static bool defaultStatus() noexcept;
  static bool systemStatus() noexcept;
  // Named directives, longest name first; among equal lengths the newest.
  static const AssertionDirective* head() noexcept;
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::vmopts
