// The tests' kernel-side placement of a compiler's output: segments are laid
// out in one reserved region, labels become addresses, and at the end of a
// request the fixups are applied as the kernel's output handler applies them
// (absolute, component-relative, relative and byte-string words), so that
// the object layer's readers decode the placed descriptors and reflection
// records in place. Outputs of several requests share the region and one
// component descriptor: a type descriptor placed by an earlier request is
// the target of a later request's symbol for that class.
//
// Symbols the kernel would answer from its own tables (built-in and
// compiled-library descriptors, runtime procedures, members of classes this
// handler never placed) point at zeroed blocks: nothing here runs code.
// Every breach of the output contract (an unknown ID, a write outside a
// segment, an unknown kind, an unresolved label) ends the program with a
// message naming it.
#pragma once

#include <sys/mman.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::testing {

class PlacingOutputHandler final : public qkrn::common::jit::CompilerOutputHandler {
 public:
  using SymbolID = qkrn::common::jit::SymbolID;
  using SegmentID = qkrn::common::jit::SegmentID;

  // The runtime procedures that name the request's own tables.
  static constexpr int32_t kLocalTypesTable = 195;
  static constexpr int32_t kComponentDescriptor = 37;

  struct Segment {
    uint64_t address = 0;
    int32_t size = 0;
    int32_t filled = 0;
    bool code = false;
  };
  struct Symbol {
    uint64_t address = 0;  // 0 until labelled
    std::string what;      // how it was made, for messages and printing
    bool typeDescriptor = false;
    bool generated = false;
    uint32_t byteString = 0;  // the member-name reference of a byte string
    SymbolID element = 0;     // of an array type: its element type's symbol
    int32_t dimensions = 0;   // and its dimensions
  };
  struct Fixup {
    SegmentID segment;
    int32_t offset;
    int32_t kind;
    SymbolID symbol;
  };

  // Names a compiled type of the current request (for its symbols).
  std::function<std::string(uint64_t type)> typeName;

  PlacingOutputHandler() {
    region_ = static_cast<uint8_t*>(mmap(nullptr, kRegionSize, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (region_ == MAP_FAILED) fail("cannot reserve the placing region");
    // No offset from the base is 0.
    top_ = 16;
    component_ = reinterpret_cast<qkrn::bincomps::ComponentDescriptor*>(
        allocate(sizeof(qkrn::bincomps::ComponentDescriptor), 8));
    component_->baseAddress = reinterpret_cast<uint64_t>(region_);
    pool_ = allocate(kPoolSize, 8);
    component_->byteStringChars = reinterpret_cast<uint64_t>(pool_);
    longNames_ = reinterpret_cast<uint32_t*>(allocate(kLongNames * 8, 8));
    component_->globalByteStringsInfo = reinterpret_cast<uint64_t>(longNames_);
  }
  ~PlacingOutputHandler() { munmap(region_, kRegionSize); }
  PlacingOutputHandler(const PlacingOutputHandler&) = delete;
  PlacingOutputHandler& operator=(const PlacingOutputHandler&) = delete;

  const qkrn::bincomps::ComponentDescriptor* component() const { return component_; }

  // ---- The request's boundaries ----
  // Starts a request: its own segment and symbol numbers, as the kernel
  // gives each compilation fresh tables.
  void begin() {
    segments_.clear();
    symbols_.clear();
    fixups_.clear();
    types_.clear();
    symbols_.push_back(Symbol{});  // symbol 0 is never handed out
    segments_.push_back(Segment{});
  }
  // Applies the request's fixups and fills the local types table.
  void finish() {
    for (size_t i = 1; i < symbols_.size(); ++i) {
      if (symbols_[i].address == 0)
        fail("symbol %zu (%s) was never labelled", i, symbols_[i].what.c_str());
    }
    // The local types table: one 8-byte descriptor address per index.
    auto* table = reinterpret_cast<uint64_t*>(allocate(8 * (types_.size() + 1), 8));
    for (size_t i = 0; i < types_.size(); ++i) table[i + 1] = symbols_[types_[i]].address;
    localTypes_ = table;
    for (const Fixup& f : fixups_) apply(f);
  }
  // The types of the finished request's table, by index.
  const std::vector<SymbolID>& typeIndexes() const { return types_; }
  const Symbol& symbol(SymbolID id) const { return symbols_.at(static_cast<size_t>(id)); }
  const std::vector<Symbol>& symbols() const { return symbols_; }
  const std::vector<Segment>& segments() const { return segments_; }
  // The code segment holding an address, or null.
  const Segment* codeAt(uint64_t address) const {
    for (const Segment& s : segments_) {
      if (s.code && address >= s.address && address < s.address + uint64_t(s.size)) return &s;
    }
    return nullptr;
  }
  // The text of each placed string-literal slot, by its address.
  std::map<uint64_t, std::string> stringLiterals;
  // The placed type descriptors of earlier requests, by class name.
  std::map<std::string, uint64_t> placedTypes;

  // ---- The compiler's operations ----
  void appendSegment(SegmentID segment, const uint8_t* data, int32_t offset,
                     int32_t length) override {
    Segment& s = segmentOf(segment);
    if (offset < 0 || length < 0 || s.filled + int64_t{length} > s.size) {
      fail("appendSegment: %d bytes past segment %d's %d", length, segment, s.size);
    }
    std::memcpy(reinterpret_cast<uint8_t*>(s.address) + s.filled, data + offset,
                static_cast<size_t>(length));
    s.filled += length;
  }
  SymbolID createArrayTypeDescSymbol(SymbolID element, int32_t dimensions) override {
    checkSymbol(element);
    const SymbolID id =
        block("array " + symbols_[size_t(element)].what + " " + std::to_string(dimensions), true);
    symbols_.back().element = element;
    symbols_.back().dimensions = dimensions;
    return id;
  }
  SymbolID createBStringSymbol(std::string_view text) override {
    SymbolID id = block("bstring " + std::string(text), false);
    symbols_.back().byteString = byteString(text);
    return id;
  }
  SymbolID createBuiltInTDSymbol(int32_t td) override {
    return block("builtin " + std::to_string(td), true);
  }
  SymbolID createFieldSymbol(uint64_t cls, int32_t i) override {
    return block("field " + nameOf(cls) + " " + std::to_string(i), false);
  }
  SymbolID createGeneratedAbsentTypeDescSymbol() override {
    return generated("absent type descriptor", true);
  }
  SymbolID createGeneratedSymbol() override { return generated("generated", false); }
  SymbolID createGeneratedTypeDescSymbol() override { return generated("type descriptor", true); }
  SymbolID createMethodSymbol(uint64_t cls, int32_t i) override {
    return block("method " + nameOf(cls) + " " + std::to_string(i), false);
  }
  SymbolID createRTSymbol(int32_t proc) override {
    SymbolID id = block("rts " + std::to_string(proc), false);
    if (proc == kComponentDescriptor) {
      symbols_.back().address = reinterpret_cast<uint64_t>(component_);
    } else if (proc == kLocalTypesTable) {
      localTypesSymbol_ = id;
    }
    return id;
  }
  SymbolID createStringSymbol(std::string_view text) override {
    return block("string " + std::string(text), false);
  }
  SymbolID createTypeDescSymbol(uint64_t type) override {
    std::string name = nameOf(type);
    SymbolID id = block("type " + name, true);
    auto placed = placedTypes.find(name);
    if (placed != placedTypes.end()) symbols_.back().address = placed->second;
    return id;
  }
  void defineLabel(SymbolID symbol, SegmentID segment, int32_t offset) override {
    checkSymbol(symbol);
    Segment& s = segmentOf(segment);
    if (offset < 0 || offset > s.size)
      fail("defineLabel: offset %d outside segment %d", offset, segment);
    Symbol& sym = symbols_[size_t(symbol)];
    if (!sym.generated)
      fail("defineLabel: symbol %d (%s) is not generated", symbol, sym.what.c_str());
    if (sym.address != 0) fail("defineLabel: symbol %d labelled twice", symbol);
    sym.address = s.address + uint64_t(offset);
  }
  void defineNullChecksInfo(SegmentID code, SegmentID table) override {
    segmentOf(code);
    segmentOf(table);
  }
  void defineStackTraceInfo(SegmentID code, SegmentID table) override {
    segmentOf(code);
    segmentOf(table);
  }
  SegmentID generateCodeSegment(int32_t size, int32_t alignment) override {
    return segment(size, alignment, true);
  }
  SegmentID generateDataSegment(int32_t size, int32_t alignment) override {
    return segment(size, alignment, false);
  }
  SegmentID generateUninitializedDataSegment(int32_t size, int32_t alignment) override {
    SegmentID id = segment(size, alignment, false);
    segments_.back().filled = size;
    return id;
  }
  void generateFixup(SegmentID segment, int32_t offset, int32_t kind, SymbolID symbol) override {
    Segment& s = segmentOf(segment);
    checkSymbol(symbol);
    int32_t width = kind == 2 || kind == 3 || kind == 6 ? 8 : kind == 5 ? 2 : 4;
    if (kind < 0 || kind > 7) fail("generateFixup: unknown kind %d", kind);
    if (offset < 0 || offset + width > s.size) {
      fail("generateFixup: %d-byte word at %d outside segment %d", width, offset, segment);
    }
    if (kind == 5) typeIndex(symbol);
    fixups_.push_back(Fixup{segment, offset, kind, symbol});
  }
  bool isFarSymbol(SymbolID symbol) override {
    checkSymbol(symbol);
    return false;
  }

  [[noreturn]] static void fail(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    va_list args;
    va_start(args, format);
    std::fputs("placing: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(3);
  }

 private:
  static constexpr size_t kRegionSize = size_t{1} << 30;
  static constexpr size_t kPoolSize = size_t{4} << 20;
  static constexpr size_t kLongNames = 4096;

  uint8_t* allocate(size_t size, size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) fail("bad alignment %zu", alignment);
    top_ = (top_ + alignment - 1) & ~(alignment - 1);
    if (top_ + size > kRegionSize) fail("the placing region is full");
    uint8_t* at = region_ + top_;
    top_ += size;
    return at;
  }
  SegmentID segment(int32_t size, int32_t alignment, bool code) {
    if (size < 0 || alignment <= 0) fail("segment of size %d alignment %d", size, alignment);
    Segment s;
    s.address = reinterpret_cast<uint64_t>(allocate(size_t(size), size_t(alignment)));
    s.size = size;
    s.code = code;
    segments_.push_back(s);
    return static_cast<SegmentID>(segments_.size() - 1);
  }
  Segment& segmentOf(SegmentID id) {
    if (id <= 0 || size_t(id) >= segments_.size()) fail("unknown segment %d", id);
    return segments_[size_t(id)];
  }
  void checkSymbol(SymbolID id) {
    if (id <= 0 || size_t(id) >= symbols_.size()) fail("unknown symbol %d", id);
  }
  SymbolID generated(std::string what, bool type) {
    Symbol s;
    s.what = std::move(what);
    s.typeDescriptor = type;
    s.generated = true;
    symbols_.push_back(s);
    return static_cast<SymbolID>(symbols_.size() - 1);
  }
  // A symbol of the kernel's: a zeroed block of its own.
  SymbolID block(std::string what, bool type) {
    Symbol s;
    s.what = std::move(what);
    s.typeDescriptor = type;
    s.address = reinterpret_cast<uint64_t>(allocate(512, 16));
    symbols_.push_back(s);
    return static_cast<SymbolID>(symbols_.size() - 1);
  }
  std::string nameOf(uint64_t type) { return typeName ? typeName(type) : std::to_string(type); }
  uint32_t byteString(std::string_view text) {
    if (poolTop_ + text.size() > kPoolSize) fail("byte-string pool full");
    std::memcpy(pool_ + poolTop_, text.data(), text.size());
    uint32_t offset = static_cast<uint32_t>(poolTop_);
    poolTop_ += text.size();
    if (text.empty()) return 0;
    if (text.size() < 128 && offset < (1u << 24)) {
      return offset | static_cast<uint32_t>(text.size()) << 24;
    }
    if (longTop_ == kLongNames) fail("long-name table full");
    longNames_[2 * longTop_] = offset;
    longNames_[2 * longTop_ + 1] = static_cast<uint32_t>(text.size());
    return 0x80000000u | static_cast<uint32_t>(longTop_++);
  }
  uint16_t typeIndex(SymbolID symbol) {
    for (size_t i = 0; i < types_.size(); ++i) {
      if (types_[i] == symbol) return static_cast<uint16_t>(i + 1);
    }
    types_.push_back(symbol);
    return static_cast<uint16_t>(types_.size());
  }
  void apply(const Fixup& f) {
    const Segment& s = segments_[size_t(f.segment)];
    uint8_t* p = reinterpret_cast<uint8_t*>(s.address) + f.offset;
    const Symbol& sym = symbols_[size_t(f.symbol)];
    uint64_t target =
        f.symbol == localTypesSymbol_ ? reinterpret_cast<uint64_t>(localTypes_) : sym.address;
    switch (f.kind) {
      case 0:
      case 1: {
        int32_t word;
        std::memcpy(&word, p, 4);
        int64_t v = int64_t{word} + static_cast<int64_t>(target - reinterpret_cast<uint64_t>(p));
        if (v != static_cast<int32_t>(v)) fail("32-bit relative word out of reach");
        word = static_cast<int32_t>(v);
        std::memcpy(p, &word, 4);
        break;
      }
      case 2:
      case 3: {
        uint64_t word;
        std::memcpy(&word, p, 8);
        word += target;
        std::memcpy(p, &word, 8);
        break;
      }
      case 4: {
        int32_t word;
        std::memcpy(&word, p, 4);
        uint64_t t = target + static_cast<uint64_t>(int64_t{word});
        uint64_t base = component_->baseAddress;
        if (t <= base || t - base > 0xffffffffu) fail("component-relative word out of reach");
        uint32_t rva = static_cast<uint32_t>(t - base);
        std::memcpy(p, &rva, 4);
        break;
      }
      case 5: {
        uint16_t index = typeIndex(f.symbol);
        std::memcpy(p, &index, 2);
        break;
      }
      case 6:
        // A string literal's reference: there is no heap here; the slot
        // stays 0 and its text is kept by address.
        std::memset(p, 0, 8);
        stringLiterals[reinterpret_cast<uint64_t>(p)] = sym.what.substr(7);
        break;
      case 7:
        if (sym.what.rfind("bstring ", 0) != 0)
          fail("byte-string word naming %s", sym.what.c_str());
        std::memcpy(p, &sym.byteString, 4);
        break;
      default:
        fail("unknown fixup kind %d", f.kind);
    }
  }

  uint8_t* region_ = nullptr;
  size_t top_ = 0;
  qkrn::bincomps::ComponentDescriptor* component_ = nullptr;
  uint8_t* pool_ = nullptr;
  size_t poolTop_ = 0;
  uint32_t* longNames_ = nullptr;
  size_t longTop_ = 0;
  std::vector<Segment> segments_;
  std::vector<Symbol> symbols_;
  std::vector<Fixup> fixups_;
  std::vector<SymbolID> types_;
  SymbolID localTypesSymbol_ = -1;
  uint64_t* localTypes_ = nullptr;
};

}  // namespace qjit::testing
