// The bytecode verifier's entry for one class of a request.
//
// Temporary seam: accepts every class and declares no options until the
// bytecode verifiers land.
#pragma once

namespace qjit::fe {
class JClass;
}

namespace qjit::verifier {

struct bcVerifier {
  // Declares the verifier's options in the request's option store.
  static void declareOptions();
  // Verifies the class's methods; a class that fails becomes an error class.
  static void verifyClass(fe::JClass* cls);
};

}  // namespace qjit::verifier
