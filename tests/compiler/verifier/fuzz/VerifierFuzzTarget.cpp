// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the stack-map verifier over a class file the reader accepts.
// The first input byte chooses the class-file version the verifier applies
// (bits 0-1: 49, 50, 51 or 52, whatever the file says), the rest is the
// class file. The class model knows the class itself and java/lang/Object,
// Throwable, String and Class; every other name is not a class. Every input
// must end in a verdict: an internal assertion or any compiler failure other
// than a verification outcome is a finding. The custom mutator changes bytes
// of the class file in place (single bytes, interesting values, u2 and u4
// extremes) and keeps the mode byte, so most mutants still parse.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/VerifyError.h"
#include "tests/compiler/testing/RequestScope.h"
#include "tests/compiler/verifier/ClassPathModel.h"

namespace {

using qjit::fe_jbc::JavaClassParser;
using namespace qjit::verifier;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "verifier fuzzing: %s\n", what.c_str());
  std::abort();
}

// The header of a class with no members: magic, version 52, pool, flags,
// this, super, no interfaces, fields, methods or attributes.
std::vector<uint8_t> header(const std::string& name, const std::string& super) {
  std::vector<uint8_t> b = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52};
  auto u2 = [&](size_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  };
  auto utf8 = [&](const std::string& s) {
    b.push_back(1);
    u2(s.size());
    b.insert(b.end(), s.begin(), s.end());
  };
  u2(super.empty() ? 3 : 5);
  utf8(name);
  b.push_back(7);
  u2(1);
  if (!super.empty()) {
    utf8(super);
    b.push_back(7);
    u2(3);
  }
  u2(0x21);
  u2(2);
  u2(super.empty() ? 0 : 4);
  for (int i = 0; i < 4; ++i) u2(0);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  static const uint16_t kVersions[] = {49, 50, 51, 52};
  const uint16_t version = kVersions[data[0] & 3];
  qjit::testing::RequestScope request;
  if (!JavaClassParser::parseClassFile(data + 1, static_cast<int32_t>(size - 1))) return 0;
  qjit::u::ClassFileRecord& cf = *JavaClassParser::current();
  cf.majorVersion = version;
  testing::ClassPathModel model({});
  model.define(header("java/lang/Object", ""));
  model.define(header("java/lang/Throwable", "java/lang/Object"));
  model.define(header("java/lang/String", "java/lang/Object"));
  model.define(header("java/lang/Class", "java/lang/Object"));
  ClassId self = model.define(std::span<const uint8_t>(data + 1, size - 1));
  if (self == kNoClass) return 0;
  VerifyError::init();
  VerifyError::reset();
  VerifyError::setFailoverAllowed(version == 50);
  try {
    (void)SplitVerifier::verifyClass(cf, model, self);
  } catch (const qjit::u::CompilerException& e) {
    finding(std::string("verifying: ") + e.what());
  }
  VerifyError::clearOutcome();
  VerifyError::setFailoverAllowed(false);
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
  static const uint8_t kInteresting[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF, 0xFE,
                                         0x07, 0x08, 0x09, 0xA7, 0xB1, 0xBB, 0xB7};
  const int changes = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < changes; ++i) {
    size_t at = 1 + random() % (size - 1);
    switch (random() % 4) {
      case 0:
        data[at] = static_cast<uint8_t>(random());
        break;
      case 1:
        data[at] = kInteresting[random() % sizeof kInteresting];
        break;
      case 2:
        data[at] = static_cast<uint8_t>(data[at] + ((random() & 1) ? 1 : -1));
        break;
      default: {
        const uint8_t fill = (random() & 1) ? 0xFF : 0x00;
        const size_t width = 2 + 2 * (random() & 1);
        for (size_t k = at; k < size && k < at + width; ++k) data[k] = fill;
        break;
      }
    }
  }
  return size;
}
