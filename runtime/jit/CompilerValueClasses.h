// Small values of the compiler interface's kernel side: the entry the
// byte-string table of compiled output keeps per distinct string, and the
// byte strings that the type queries compare names against.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::common::jit {

// A string object and the number of the symbol created for it.
struct ByteStringEntry {
  uint64_t string;
  int32_t number;

  ByteStringEntry(uint64_t s, int32_t n) noexcept : string(s), number(n) {}
};

// "<clinit>", "()V" and "java/lang/Object" as QStrings, made once when the
// type queries start (they are roots from then on).
struct TypeInfoProviderConstants {
  // False with the exception pending when a string cannot be made.
  static bool init(thread::ExecEnv* ee) noexcept;
  static uint64_t clinitName() noexcept;
  static uint64_t voidSignature() noexcept;
  static uint64_t javaLangObject() noexcept;
};

}  // namespace qkrn::common::jit
