// The tests' output handler of the kernel: hands out symbol numbers from 100
// and segment numbers from 1 in call order and logs every call as one line
// of canonical text, so that a test compares the whole conversation of a
// write or a request with the expected one. Segments keep their appended
// bytes for the decoding checks. With `logCalls` off and no `onCall` the
// lines are not made (benchmarks: the kernel keeps records, not texts).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/jit/CompilerInterface.h"

namespace qjit::testing {

class RecordingOutputHandler final : public qkrn::common::jit::CompilerOutputHandler {
 public:
  using SymbolID = qkrn::common::jit::SymbolID;
  using SegmentID = qkrn::common::jit::SegmentID;

  std::vector<std::string> log;
  std::map<SegmentID, std::vector<uint8_t>> bytes;
  // Called with each line before it is logged: a test throws from it to
  // fail a request at a chosen call.
  std::function<void(const std::string& line)> onCall;
  bool logCalls = true;

  void appendSegment(SegmentID segment, const uint8_t* data, int32_t offset,
                     int32_t length) override {
    add([&] {
      return "appendSegment seg" + std::to_string(segment) + " " + std::to_string(offset) + " " +
             std::to_string(length);
    });
    bytes[segment].insert(bytes[segment].end(), data + offset, data + offset + length);
  }
  SymbolID createArrayTypeDescSymbol(SymbolID element, int32_t dimensions) override {
    return symbol([&] {
      return "createArrayTypeDescSymbol sym" + std::to_string(element) + " " +
             std::to_string(dimensions);
    });
  }
  SymbolID createBStringSymbol(std::string_view text) override {
    return symbol([&] { return "createBStringSymbol \"" + std::string(text) + "\""; });
  }
  SymbolID createGeneratedAbsentTypeDescSymbol() override {
    return symbol([&] { return std::string("createGeneratedAbsentTypeDescSymbol"); });
  }
  SymbolID createGeneratedSymbol() override {
    return symbol([&] { return std::string("createGeneratedSymbol"); });
  }
  SymbolID createStringSymbol(std::string_view text) override {
    return symbol([&] { return "createStringSymbol \"" + std::string(text) + "\""; });
  }
  void defineLabel(SymbolID symbol, SegmentID segment, int32_t offset) override {
    add([&] {
      return "defineLabel sym" + std::to_string(symbol) + " seg" + std::to_string(segment) + " " +
             std::to_string(offset);
    });
  }
  void defineNullChecksInfo(SegmentID code, SegmentID table) override {
    add([&] {
      return "defineNullChecksInfo seg" + std::to_string(code) + " seg" + std::to_string(table);
    });
  }
  void defineStackTraceInfo(SegmentID code, SegmentID table) override {
    add([&] {
      return "defineStackTraceInfo seg" + std::to_string(code) + " seg" + std::to_string(table);
    });
  }
  SegmentID generateCodeSegment(int32_t size, int32_t alignment) override {
    return segment("generateCodeSegment", size, alignment);
  }
  SegmentID generateDataSegment(int32_t size, int32_t alignment) override {
    return segment("generateDataSegment", size, alignment);
  }
  void generateFixup(SegmentID segment, int32_t offset, int32_t kind, SymbolID symbol) override {
    add([&] {
      return "generateFixup seg" + std::to_string(segment) + " " + std::to_string(offset) +
             " kind" + std::to_string(kind) + " sym" + std::to_string(symbol);
    });
  }
  SegmentID generateUninitializedDataSegment(int32_t size, int32_t alignment) override {
    return segment("generateUninitializedDataSegment", size, alignment);
  }
  SymbolID createBuiltInTDSymbol(int32_t td) override {
    return symbol([&] { return "createBuiltInTDSymbol " + std::to_string(td); });
  }
  SymbolID createFieldSymbol(uint64_t cls, int32_t i) override {
    return symbol(
        [&] { return "createFieldSymbol " + std::to_string(cls) + " " + std::to_string(i); });
  }
  SymbolID createGeneratedTypeDescSymbol() override {
    return symbol([&] { return std::string("createGeneratedTypeDescSymbol"); });
  }
  SymbolID createMethodSymbol(uint64_t cls, int32_t i) override {
    return symbol(
        [&] { return "createMethodSymbol " + std::to_string(cls) + " " + std::to_string(i); });
  }
  SymbolID createRTSymbol(int32_t proc) override {
    return symbol([&] { return "createRTSymbol " + std::to_string(proc); });
  }
  SymbolID createTypeDescSymbol(uint64_t type) override {
    return symbol([&] { return "createTypeDescSymbol " + std::to_string(type); });
  }
  bool isFarSymbol(SymbolID s) override {
    add([&] { return "isFarSymbol sym" + std::to_string(s); });
    return false;
  }

  // The log as one text, a line per call.
  std::string text() const {
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
  }

 private:
  // Logs the line `make` answers, made only when someone reads it.
  template <class Make>
  void add(const Make& make) {
    if (!logCalls && !onCall) return;
    std::string line = make();
    if (onCall) onCall(line);
    if (logCalls) log.push_back(std::move(line));
  }
  template <class Make>
  SymbolID symbol(const Make& make) {
    add([&] { return make() + " -> sym" + std::to_string(nextSymbol_); });
    return nextSymbol_++;
  }
  SegmentID segment(const char* call, int32_t size, int32_t alignment) {
    add([&] {
      return std::string(call) + " " + std::to_string(size) + " " + std::to_string(alignment) +
             " -> seg" + std::to_string(nextSegment_);
    });
    bytes[nextSegment_];
    return nextSegment_++;
  }

  SymbolID nextSymbol_ = 100;
  SegmentID nextSegment_ = 1;
};

}  // namespace qjit::testing
