// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the name, descriptor and modified-UTF-8 checks on any
// bytes, for class files of versions 45, 48, 49 and 52. A check answers or
// raises ClassFormatError; nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "runtime/classload/classfile/DescriptorChecks.h"
#include "runtime/excepts/StandardExceptions.h"
#include "tests/runtime/excepts/testing/ExceptionHeap.h"

namespace {

using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::ClassFileParser;
using qkrn::classload::classfile::ClassFileReader;
using qkrn::classload::classfile::ClassFormatMessages;
using qkrn::classload::classfile::DescriptorChecks;
using qkrn::excepts::StandardExceptions;

// A record over the test heap: the checks raise real exception objects,
// which stay without a collector (a large reserve holds a long run's).
qkrn::thread::ExecEnv* threadRecord() {
  qvm::testing::exceptionHeapRecord(uint64_t{4} << 30);
  static qvm::testing::ThreadRecord record;
  return record.ee();
}

// A parser of an empty class java/lang/Object of the given major version.
ClassFileParser* parserOf(uint32_t major) {
  const uint8_t file[] = {0xCA, 0xFE, 0xBA, 0xBE, 0,   0,   0,   static_cast<uint8_t>(major),
                          0,    3,    1,    0,    16,  'j', 'a', 'v',
                          'a',  '/',  'l',  'a',  'n', 'g', '/', 'O',
                          'b',  'j',  'e',  'c',  't', 7,   0,   1,
                          0,    0x21, 0,    2,    0,   0,   0,   0,
                          0,    0,    0,    0,    0,   0};
  ClassFileParser* p =
      ClassFileParser::create(threadRecord(), nullptr, 0, file, sizeof file, 0, false, true);
  if (p == nullptr) std::abort();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ClassFileParser* parsers[] = {parserOf(45), parserOf(48), parserOf(49), parserOf(52)};
  const ByteText text{data, static_cast<uint32_t>(size)};
  ClassFileReader::isValidUtf8(data, data + size);
  for (ClassFileParser* p : parsers) {
    try {
      DescriptorChecks::isValidClassName(*p, text);
      DescriptorChecks::isValidFieldName(*p, text);
      DescriptorChecks::isValidMethodName(*p, text);
      DescriptorChecks::checkFieldSignature(*p, ByteText::of("f"), text);
      DescriptorChecks::checkMethodSignature(*p, ByteText::of("m"), text, (size & 1) != 0);
    } catch (const ClassFormatMessages::Abort&) {
      if (std::strcmp(StandardExceptions::lastClassName, "java.lang.ClassFormatError") != 0) {
        std::abort();
      }
      StandardExceptions::clearPending(threadRecord());
    }
  }
  return 0;
}
