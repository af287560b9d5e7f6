// Small records that other modules of the compiler build on: one
// well-known method of the known-names table (`KnownNameEntry`), the
// definitions-only module `CommonDefs`, and the operation through which the
// bytecode front end refreshes its special names whenever a request
// rebuilds the name table (`FrontEndNamesOp`).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compiler/base/Name.h"
#include "compiler/base/NameTable.h"

namespace qjit::rts {

// A well-known method: its class (an index into the well-known classes),
// name and Java descriptor. In the descriptor "&" stands for the machine
// word, replaced when the descriptor is interned.
struct KnownNameEntry {
  uint8_t classNumber = 0;
  std::string_view methodName;
  std::string_view descriptor;

  constexpr KnownNameEntry() = default;
  constexpr KnownNameEntry(uint8_t classNumber, std::string_view methodName,
                           std::string_view descriptor)
      : classNumber(classNumber), methodName(methodName), descriptor(descriptor) {}

  // The descriptor with every "&" replaced by "J" on a 64-bit target and by
  // "I" otherwise.
  std::string machineDescriptor(bool wordIsLong) const;
  // True when the option "target_platform_cpu" reads "amd64".
  static bool targetWordIsLong();
};

// The definitions-only module: its one state is its once flag.
struct CommonDefs {
  static void init() noexcept;
  static bool initialised() noexcept;
};

// Interns the front end's four special names into the current name table
// and stores the canonical names in the front end's slots. The front end
// keeps one on the name table's keep list, so every request's table holds
// them.
class FrontEndNamesOp final : public fe::InitOp {
 public:
  static constexpr size_t COUNT = 4;

  FrontEndNamesOp(std::span<const std::string_view, COUNT> texts,
                  std::array<fe::Name, COUNT>& slots) noexcept
      : texts_(texts), slots_(slots) {}

  void run() override;

 private:
  std::span<const std::string_view, COUNT> texts_;
  std::array<fe::Name, COUNT>& slots_;
};

}  // namespace qjit::rts
