// An output handler that hands out symbol and segment numbers in order and
// logs every call as one line of canonical text, so that a test compares the
// whole conversation of a write with the expected one. Segments keep their
// appended bytes for the decoding checks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/be_386/formMem.h"

namespace qjit::testing {

class RecordingOutputHandler final : public be::CompilerOutputHandler {
 public:
  std::vector<std::string> log;
  std::map<be::SegmentID, std::vector<uint8_t>> bytes;

  void appendSegment(be::SegmentID segment, const uint8_t* data, int32_t offset,
                     int32_t length) override {
    add("appendSegment seg" + std::to_string(segment) + " " + std::to_string(offset) + " " +
        std::to_string(length));
    bytes[segment].insert(bytes[segment].end(), data + offset, data + offset + length);
  }
  be::SymbolID createArrayTypeDescSymbol(be::SymbolID element, int32_t dimensions) override {
    return symbol("createArrayTypeDescSymbol sym" + std::to_string(element) + " " +
                  std::to_string(dimensions));
  }
  be::SymbolID createBStringSymbol(std::string_view text) override {
    return symbol("createBStringSymbol \"" + std::string(text) + "\"");
  }
  be::SymbolID createGeneratedAbsentTypeDescSymbol() override {
    return symbol("createGeneratedAbsentTypeDescSymbol");
  }
  be::SymbolID createGeneratedSymbol() override { return symbol("createGeneratedSymbol"); }
  be::SymbolID createStringSymbol(std::string_view text) override {
    return symbol("createStringSymbol \"" + std::string(text) + "\"");
  }
  void defineLabel(be::SymbolID symbol, be::SegmentID segment, int32_t offset) override {
    add("defineLabel sym" + std::to_string(symbol) + " seg" + std::to_string(segment) + " " +
        std::to_string(offset));
  }
  void defineNullChecksInfo(be::SegmentID code, be::SegmentID table) override {
    add("defineNullChecksInfo seg" + std::to_string(code) + " seg" + std::to_string(table));
  }
  void defineStackTraceInfo(be::SegmentID code, be::SegmentID table) override {
    add("defineStackTraceInfo seg" + std::to_string(code) + " seg" + std::to_string(table));
  }
  be::SegmentID generateCodeSegment(int32_t size, int32_t alignment) override {
    return segment("generateCodeSegment", size, alignment);
  }
  be::SegmentID generateDataSegment(int32_t size, int32_t alignment) override {
    return segment("generateDataSegment", size, alignment);
  }
  void generateFixup(be::SegmentID segment, int32_t offset, int32_t kind,
                     be::SymbolID symbol) override {
    add("generateFixup seg" + std::to_string(segment) + " " + std::to_string(offset) + " kind" +
        std::to_string(kind) + " sym" + std::to_string(symbol));
  }
  be::SegmentID generateUninitializedDataSegment(int32_t size, int32_t alignment) override {
    return segment("generateUninitializedDataSegment", size, alignment);
  }
  // The kernel's symbol queries the in-memory writer does not use.
  be::SymbolID createBuiltInTDSymbol(int32_t td) override {
    return symbol("createBuiltInTDSymbol " + std::to_string(td));
  }
  be::SymbolID createFieldSymbol(uint64_t cls, int32_t i) override {
    return symbol("createFieldSymbol " + std::to_string(cls) + " " + std::to_string(i));
  }
  be::SymbolID createGeneratedTypeDescSymbol() override {
    return symbol("createGeneratedTypeDescSymbol");
  }
  be::SymbolID createMethodSymbol(uint64_t cls, int32_t i) override {
    return symbol("createMethodSymbol " + std::to_string(cls) + " " + std::to_string(i));
  }
  be::SymbolID createRTSymbol(int32_t proc) override {
    return symbol("createRTSymbol " + std::to_string(proc));
  }
  be::SymbolID createTypeDescSymbol(uint64_t type) override {
    return symbol("createTypeDescSymbol " + std::to_string(type));
  }
  bool isFarSymbol(be::SymbolID s) override {
    add("isFarSymbol sym" + std::to_string(s));
    return false;
  }

  // The log as one text, a line per call.
  std::string text() const {
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
  }

 private:
  void add(std::string line) { log.push_back(std::move(line)); }
  be::SymbolID symbol(std::string line) {
    add(line + " -> sym" + std::to_string(nextSymbol_));
    return nextSymbol_++;
  }
  be::SegmentID segment(const char* call, int32_t size, int32_t alignment) {
    add(std::string(call) + " " + std::to_string(size) + " " + std::to_string(alignment) +
        " -> seg" + std::to_string(nextSegment_));
    bytes[nextSegment_];
    return nextSegment_++;
  }

  be::SymbolID nextSymbol_ = 100;
  be::SegmentID nextSegment_ = 1;
};

}  // namespace qjit::testing
