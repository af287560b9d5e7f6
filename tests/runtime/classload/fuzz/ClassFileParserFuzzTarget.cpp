// Fuzz target (libFuzzer's entry points; FuzzReplayMain replays files
// through it): the class-file parser with format checks on and off.
// The first input byte chooses the mode; the rest is the class file. A
// parse answers a parser or leaves one of the parser's errors pending;
// anything else (a crash, an out-of-bounds read, a leak) is a finding.
// The custom mutator applies the structure-aware mutations of the seeded
// test.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/excepts/StandardExceptions.h"
#include "tests/runtime/classload/ClassFileMutator.h"
#include "tests/runtime/excepts/testing/ExceptionHeap.h"

namespace {

using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::ClassFileParser;
using qkrn::classload::classfile::SupertypeLoading;
using qkrn::excepts::StandardExceptions;

// Two loaded classes: an interface for names that end in 'I' or start with
// "java/io/", a class for every other name.
char interfaceClass, plainClass;

SupertypeLoading& hooks() {
  static SupertypeLoading h = [] {
    SupertypeLoading s;
    s.loadSuperType = [](qkrn::thread::ExecEnv*, uint64_t, ByteText,
                         ByteText name) noexcept -> void* {
      const bool isInterface = (name.length > 0 && name.data[name.length - 1] == 'I') ||
                               (name.length > 8 && std::memcmp(name.data, "java/io/", 8) == 0);
      return isInterface ? &interfaceClass : &plainClass;
    };
    s.isInterface = [](void* c) noexcept { return c == &interfaceClass; };
    s.isFinal = [](void*) noexcept { return false; };
    s.nameOf = [](void* c) noexcept { return c == &interfaceClass ? "q.I" : "q.C"; };
    return s;
  }();
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A record over the test heap: the parser raises real exception objects,
  // which stay without a collector (a large reserve holds a long run's).
  qvm::testing::exceptionHeapRecord(uint64_t{4} << 30);
  static qvm::testing::ThreadRecord record;
  unsigned char* ee = record.bytes;
  SupertypeLoading::current = &hooks();
  if (size == 0) return 0;
  ClassFileParser* p =
      ClassFileParser::create(reinterpret_cast<qkrn::thread::ExecEnv*>(ee), nullptr, 0, data + 1,
                              static_cast<uint32_t>(size - 1), 0, false, (data[0] & 1) != 0);
  if (p == nullptr) {
    if (StandardExceptions::pending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee)) == 0)
      std::abort();  // a failure must be pending
    StandardExceptions::clearPending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
    return 0;
  }
  for (uint32_t i = 0; i < p->methodCount(); ++i) {
    if (p->findMethod(p->methods()[i].name, p->methods()[i].descriptor) == nullptr) std::abort();
  }
  ClassFileParser::destroy(p);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  std::mt19937 rng(seed);
  if (maxSize == 0) return 0;
  if (size == 0) {
    data[0] = static_cast<uint8_t>(rng());
    return 1;
  }
  // The mode byte stays; the class file after it is mutated.
  const std::vector<uint8_t> file(data + 1, data + size);
  const std::vector<uint8_t> mutated = classfile_testing::mutate(file, rng);
  const size_t n = std::min(mutated.size(), maxSize - 1);
  if (n > 0) std::memcpy(data + 1, mutated.data(), n);
  return 1 + n;
}
