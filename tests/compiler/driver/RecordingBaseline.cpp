// A native baseline compiler for tests: records every call with its
// arguments as text and answers what the test set. Built twice: whole, and
// without baseline_compile_method (an incomplete library).
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
std::string gLog;
int32_t gInitAnswer = 0;
int32_t gResult = 0;

void record(const std::string& line) {
  gLog += line;
  gLog += '\n';
}
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT const char* recording_baseline_log() {
  return gLog.c_str();
}
EXPORT void recording_baseline_set(int32_t initAnswer, int32_t result) {
  gInitAnswer = initAnswer;
  gResult = result;
  gLog.clear();
}

EXPORT int32_t baseline_init0(int32_t a, int32_t b, int32_t version) {
  record("init0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(version));
  return gInitAnswer;
}
EXPORT int32_t baseline_gen_replacement_wrapper(int32_t method) {
  record("replacement " + std::to_string(method));
  return gResult;
}
EXPORT int32_t baseline_gen_native_wrapper(int32_t method) {
  record("native " + std::to_string(method));
  return gResult;
}

#ifndef RECORDING_BASELINE_INCOMPLETE
struct Entry {
  int16_t startPc, endPc, handlerPc, catchType;
};

EXPORT int32_t baseline_compile_method(int32_t method, int16_t maxStack, int16_t maxLocals,
                                       const uint8_t* code, int32_t codeLength,
                                       const Entry* entries, int32_t entryCount) {
  std::string line = "compile " + std::to_string(method) + " stack " + std::to_string(maxStack) +
                     " locals " + std::to_string(maxLocals) + " code";
  for (int32_t i = 0; i < codeLength; ++i) line += " " + std::to_string(code[i]);
  line += " entries " + std::to_string(entryCount);
  for (int32_t i = 0; i < entryCount; ++i) {
    line += " [" + std::to_string(entries[i].startPc) + " " + std::to_string(entries[i].endPc) +
            " " + std::to_string(entries[i].handlerPc) + " " +
            std::to_string(entries[i].catchType) + "]";
  }
  record(line);
  // The answer's upper bytes are not part of the result code.
  return gResult | 0x7700;
}
#endif
