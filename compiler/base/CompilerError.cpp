/*
 * Builds the text of each failure and throws it: the Assert helpers raise InternalError and the
 * Traps helpers raise Trap, so a handler can tell them apart by type or catch both as
 * CompilerException.
 */
#include "compiler/base/CompilerError.h"

namespace qjit::u {

void Assert::failAt(const char* module, int line) {
  throw InternalError("assert at " + std::string(module) + ":" + std::to_string(line));
}

void Assert::failWithCode(int64_t code, const char* module, int line) {
  throw InternalError("assert #" + std::to_string(code) + " at " + std::string(module) + ":" +
                      std::to_string(line));
}

void Assert::failBare() {
  throw InternalError("assert");
}

void Traps::caseTrap() {
  throw Trap("Q2C_CASE_TRAP");
}

void Traps::guardTrap() {
  throw Trap("Q2C_GUARD_TRAP");
}

void Traps::indexOutOfBounds(int64_t index, int64_t length) {
  // Index 5 with length 3 gives "array index out of bounds: 5 (length 3)".
  throw Trap("array index out of bounds: " + std::to_string(index) + " (length " +
             std::to_string(length) + ")");
}

void Traps::classCast(const char* what) {
  throw Trap(std::string("class cast: ") + what);
}

void Traps::raise(const std::string& message) {
  throw Trap(message);
}

}  // namespace qjit::u
