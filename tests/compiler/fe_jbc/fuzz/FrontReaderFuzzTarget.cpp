// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the class-file reader, and with it the front end's class
// declaration. The first input byte chooses the mode, the rest is the class
// file:
//   bit 0  declare the class and make its objects when the reader accepts it
//          (in a driver's request over the fake kernel);
//   bits 1-2  the reader's checks: 0 or 3 the default, 1 VerifyAll (no
//          check skipped), 2 VerifyNone (method modifiers unchecked);
//   bit 3  majors above 52 read under the 52 rules.
// A parse must answer true or false within 64 bytes of request memory per
// input byte plus 1 MiB; a rejected file must leave its reason (but for a
// constant-pool count of 1, which the caller names). A declared
// class may become an error class; an internal error of the declaration is
// a finding, but for the nesting limit. The custom mutator changes bytes,
// counts and lengths of the class file and keeps the mode byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/testing/DriverRequestFixture.h"
#include "tests/compiler/testing/RequestScope.h"

namespace {

using qjit::fe_jbc::JavaClassParser;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "front-end reader fuzzing: %s\n", what.c_str());
  std::abort();
}

void setModes(uint8_t mode) {
  const int checks = (mode >> 1) & 3;
  JavaClassParser::setOptions(checks != 2, checks != 1);
  JavaClassParser::setIgnoreClassFileVersion((mode & 8) != 0);
}

// Parses in the current request; true when accepted.
bool parse(const uint8_t* bytes, size_t length) {
  const size_t before = qjit::fe::RequestArena::current().bytesInUse();
  bool ok = JavaClassParser::parseClassFile(bytes, static_cast<int32_t>(length));
  const size_t used = qjit::fe::RequestArena::current().bytesInUse() - before;
  if (used > 64 * length + (1u << 20)) {
    finding("a parse of " + std::to_string(length) + " bytes used " + std::to_string(used) +
            " bytes of request memory");
  }
  // Only a constant-pool count of 1 fails without a text of its own (the
  // caller supplies one).
  if (!ok && JavaClassParser::lastError().isNone() &&
      JavaClassParser::current()->constantPoolCount != 1) {
    finding("a rejected file without a reason");
  }
  return ok;
}

void declare(const uint8_t* bytes, size_t length, uint8_t mode) {
  qjit::testing::DriverRequestFixture front;
  // The request's start sets the reader's checks from its options: the
  // input's modes hold from here on.
  front.open();
  setModes(mode);
  if (!parse(bytes, length)) return;
  qjit::u::ClassFileRecord* record = JavaClassParser::current();
  const std::string name = record->classNameAt(record->thisClass).str();
  front.addClass(name, std::vector<uint8_t>(bytes, bytes + length));
  try {
    front.get(name);
  } catch (const qjit::u::CompilerException& e) {
    // Supertype chains deeper than the front end's nesting limit end with
    // that internal error by design.
    if (std::strcmp(e.what(), "assert at src/fe_jbc/jbcFront:1390") != 0) {
      finding(std::string("declaring ") + name + ": " + e.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const uint8_t mode = data[0];
  setModes(mode);
  if ((mode & 1) != 0) {
    declare(data + 1, size - 1, mode);
  } else {
    qjit::testing::RequestScope request;
    parse(data + 1, size - 1);
  }
  setModes(0);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  std::mt19937 random(seed);
  if (maxSize < 2) return size;
  if (size < 2) {
    data[0] = static_cast<uint8_t>(random());
    return 1;
  }
  std::vector<uint8_t> file(data + 1, data + size);
  static const uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0xC0, 0xE0};
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes && !file.empty(); ++i) {
    size_t at = random() % file.size();
    switch (random() % 6) {
      case 0:
        file[at] = static_cast<uint8_t>(random());
        break;
      case 1:
        file[at] = kInteresting[random() % sizeof kInteresting];
        break;
      case 2:
        file.insert(file.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(random()));
        break;
      case 3:
        file.erase(file.begin() + static_cast<ptrdiff_t>(at));
        break;
      case 4:
        file.resize(at);
        break;
      default: {
        // A big-endian u2 or u4 count or length set to an extreme.
        const uint8_t fill = (random() & 1) ? 0xFF : 0x00;
        const size_t width = 2 + 2 * (random() & 1);
        for (size_t k = at; k < file.size() && k < at + width; ++k) file[k] = fill;
        break;
      }
    }
  }
  const size_t n = std::min(file.size(), maxSize - 1);
  std::memcpy(data + 1, file.data(), n);
  return n + 1;
}
