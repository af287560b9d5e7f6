// What class definition needs of the class-file parser, in the narrowest
// form: the parser is created over the bytes, makes the class object (which
// then holds the parser as its class-file data), completes the parse
// (checks against the loaded supertypes), binds the named entries of an
// anonymous class and, when no class object holds it, is released.
// LoadingRecords installs the parser's operations; tests install a fake.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

struct ClassFileParsing {
  // A parser over the class file (`internalName` with '/' separators, or
  // null to take the file's own name), or null with the error pending.
  // `trusted`: defined by the null loader from an entry under java.home.
  void* (*create)(thread::ExecEnv* ee, const char* internalName, const uint8_t* bytes,
                  int32_t length, uint64_t loader, bool relaxedChecks, bool needsVerification,
                  bool trusted) noexcept = nullptr;
  // The new class object (a reference) with its loader and protection
  // domain, holding the parser as its class-file data, or 0 with the error
  // pending.
  uint64_t (*createClassObject)(thread::ExecEnv* ee, void* parser, uint64_t loader,
                                uint64_t protectionDomain) noexcept = nullptr;
  // Supertype access, overrides and inherited-method constraints; false
  // with the error pending.
  bool (*completeParse)(thread::ExecEnv* ee, void* parser) noexcept = nullptr;
  // Named entries of an anonymous class, bound to its host class (a
  // reference); false with the error pending.
  bool (*bindNamedEntries)(thread::ExecEnv* ee, void* parser,
                           uint64_t hostClass) noexcept = nullptr;
  // Frees a parser no class object holds.
  void (*release)(void* parser) noexcept = nullptr;

  static constinit inline ClassFileParsing* current = nullptr;
};

}  // namespace qkrn::classload
