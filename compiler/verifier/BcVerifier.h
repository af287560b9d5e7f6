// The bytecode verifier's driver: decides, for every class the compiler reads
// from a class file, whether and how its bytecode is verified before its
// members are built, and leaves the outcome on the class.
//
// A class is verified once per request, after its superclass and interfaces;
// a supertype's failure becomes the class's own. Class files of version 50
// and later go to the stack-map verifier. Older class files, and version-50
// classes the stack-map verifier refuses in a way that allows the fall-back,
// are accepted unverified until the type-inference verifier exists. Which
// classes are verified at all is the kernel's answer (the class's loader and
// -Xverify); the option "noverify" turns verification off for a request and
// "NotFailOverToOldVerifier" keeps the stack-map verifier's outcome of a
// version-50 class.
#pragma once

#include <cstdint>
#include <optional>

#include "compiler/verifier/VerifyError.h"

namespace qjit::fe {
class JClass;
}

namespace qjit::verifier {

struct bcVerifier {
  static constexpr std::string_view kNoVerifyOption = "noverify";
  static constexpr std::string_view kNoFailoverOption = "NotFailOverToOldVerifier";

  // Declares the verifier's options, both off, in the request's option store.
  static void declareOptions();
  // Verifies the class once and leaves the outcome on it (state bit 17 with
  // the error's throw as its stub body); deferred class pairs go to the class.
  static void verifyClass(fe::JClass* cls);
  // Verifies the supertype; false when the class took over its failure.
  static bool verifySupers(fe::JClass* cls, fe::JClass* supertype);
};

}  // namespace qjit::verifier
