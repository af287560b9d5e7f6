// What class definition needs of the class-file parser, in the narrowest
// form: the parser is created over the bytes, makes the class object,
// completes the parse (loading supertypes through ClassLoading), binds the
// named entries of an anonymous class and is released. The parser installs
// its operations here; tests install a fake.
#pragma once

#include <cstdint>

namespace qkrn::classload {

struct ClassFileParsing {
  // A parser over the class file (`internalName` with '/' separators, or
  // null to take the file's own name), or null with the error pending.
  // `trusted`: defined by the null loader from an entry under java.home.
  void* (*create)(void* ee, const char* internalName, const uint8_t* bytes, int32_t length,
                  uint64_t loader, bool relaxedChecks, bool needsVerification,
                  bool trusted) noexcept = nullptr;
  // The new class object (a reference) with its loader and protection
  // domain, or 0 with the error pending.
  uint64_t (*createClassObject)(void* ee, void* parser, uint64_t loader,
                                uint64_t protectionDomain) noexcept = nullptr;
  // Class attributes and final checks; false with the error pending.
  bool (*completeParse)(void* ee, void* parser) noexcept = nullptr;
  // Named entries of an anonymous class; false with the error pending.
  bool (*bindNamedEntries)(void* ee, void* parser) noexcept = nullptr;
  void (*release)(void* parser) noexcept = nullptr;

  static constinit inline ClassFileParsing* current = nullptr;
};

}  // namespace qkrn::classload
