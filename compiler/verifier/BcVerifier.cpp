#include "compiler/verifier/BcVerifier.h"

namespace qjit::verifier {

void bcVerifier::declareOptions() {}

void bcVerifier::verifyClass(fe::JClass*) {}

}  // namespace qjit::verifier
