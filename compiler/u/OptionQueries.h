// The option and equation queries of the compiler's modules.
//
// Seam: until the compiler driver brings its option store, the store is an
// installed OptionSource (tests install a map). Without one, every option
// reads as off and every equation as undeclared (none).
#pragma once

#include <string_view>

#include "compiler/fe/Name.h"

namespace qjit::u {

class OptionSource {
 public:
  virtual bool getOption(std::string_view name) = 0;
  // The equation's value, or none when it was never declared.
  virtual fe::Name getEquation(std::string_view name) = 0;

 protected:
  ~OptionSource() = default;
};

struct OptionQueries {
  static void install(OptionSource* source) noexcept;
  static bool getOption(std::string_view name);
  static fe::Name getEquation(std::string_view name);
};

// Phase timing of the compiler. Seam: a no-op until the driver's timing
// module arrives; callers bracket their phases already.
struct PhaseTimer {
  enum Phase { pcOfind = 27 };
  static void enter(Phase) noexcept {}
  static void leave(Phase) noexcept {}
};

}  // namespace qjit::u
