// The output handler replaying a compiler's recorded output: segments of
// hand-written machine code and data, labels, symbols of every kind the
// handler makes without a class library, and fixups of every kind but the
// string literal. The placed code runs (its result is the oracle for the
// relative fixups), the far-jump stub is read back by objdump, and the
// local types table and byte-string pool are read in the layout compiled
// components use. Faulty output ends with InternalError "JIT output: ...";
// the fatal contract breaches end the process with their texts. A
// compilation's line indices merge into the component's stack-trace table.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/LineTables.h"
#include "runtime/jit/RTSProc.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "tests/runtime/jit/JitTestThread.h"
#include "tests/runtime/jit/PlacedListing.h"

extern "C" __attribute__((noinline)) int qvmJitTestFarTarget() {
  return 40;
}

namespace {

using qkrn::jit::testing::placedListing;

using qkrn::RTSProc;
using qkrn::common::jit::JavaExceptionPending;
using qkrn::excepts::StandardExceptions;
using qkrn::jit::mem::CompilerOutputHandlerImpl;
using qkrn::jit::mem::JitMemoryPoolImpl;
using qkrn::typedesc::TypesTableHeader;
using qvm::testing::JitPools;
using qvm::testing::JitTestThread;

// A class whose method 0 is qvmJitTestFarTarget, through a component's
// method-code table as compiled components lay it out.
// The table lies in the test binary's own data, within 4 GiB of its code.
uint32_t farMethodTable[2];

struct FarClass {
  qkrn::bincomps::ComponentDescriptor cd{};
  uint32_t* table = farMethodTable;
  qkrn::typedesc::ClassOrInterfTypeDesc td{};
  FarClass() {
    cd.baseAddress = reinterpret_cast<uint64_t>(&qvmJitTestFarTarget) - 16;
    table[0] = 16;
    table[1] = 0;
    td.compDesc = reinterpret_cast<uint64_t>(&cd);
    td.methodCodeTable = static_cast<uint32_t>(reinterpret_cast<uint64_t>(table) - cd.baseAddress);
  }
};

template <typename T>
T read(uint64_t address) {
  T v;
  std::memcpy(&v, reinterpret_cast<const void*>(address), sizeof v);
  return v;
}

// A fake type descriptor blob with the given name hash.
std::vector<uint8_t> typeDescBytes(int32_t hash) {
  std::vector<uint8_t> bytes(sizeof(qkrn::typedesc::ElemTypeDesc), 0);
  std::memcpy(bytes.data() + offsetof(qkrn::typedesc::ElemTypeDesc, nameHash), &hash, 4);
  return bytes;
}

TEST(OutputHandler, PlacesRecordedCodeThatRunsThroughEveryFixupKind) {
  JitTestThread t;
  JitPools pools;
  CompilerOutputHandlerImpl& h = pools.handler;
  FarClass far;
  ASSERT_TRUE(h.reset());
  ASSERT_TRUE(h.reach().isFar(reinterpret_cast<uint64_t>(&qvmJitTestFarTarget)))
      << "the test binary's code lies beyond 2 GiB of the reservation";
  EXPECT_EQ(h.localTypesTableSymbol(), 0);
  // The local types table's symbol is answered, not made anew.
  const int32_t symbolsBefore = h.symbols().count();
  EXPECT_EQ(h.createRTSymbol(static_cast<int32_t>(RTSProc::LINK_LocalTypesTable)), 0);
  EXPECT_EQ(h.createRTSymbol(static_cast<int32_t>(RTSProc::LINK_LocalTypesTable)), 0);
  EXPECT_EQ(h.symbols().count(), symbolsBefore);

  // main: sub rsp,8; call far; add eax,[rip+two]; call near; add rsp,8; ret
  const std::vector<uint8_t> mainCode = {0x48, 0x83, 0xEC, 0x08, 0xE8, 0xFC, 0xFF, 0xFF, 0xFF,
                                         0x03, 0x05, 0xFC, 0xFF, 0xFF, 0xFF, 0xE8, 0xFC, 0xFF,
                                         0xFF, 0xFF, 0x48, 0x83, 0xC4, 0x08, 0xC3};
  // near: add eax,100; ret
  const std::vector<uint8_t> nearCode = {0x05, 0x64, 0x00, 0x00, 0x00, 0xC3};
  const int32_t mainSeg = h.generateCodeSegment(32, 16);
  const int32_t nearSeg = h.generateCodeSegment(6, 1);
  const int32_t dataSeg = h.generateDataSegment(40, 8);
  const int32_t typeSeg = h.generateDataSegment(4 * sizeof(qkrn::typedesc::ElemTypeDesc), 8);
  const int32_t bssSeg = h.generateUninitializedDataSegment(64, 64);
  EXPECT_EQ(std::vector<int32_t>({mainSeg, nearSeg, dataSeg, typeSeg, bssSeg}),
            std::vector<int32_t>({0, 1, 2, 3, 4}));
  const uint64_t mainAt = h.segments().get(mainSeg).base;
  EXPECT_EQ(mainAt % 16, 0u);
  EXPECT_EQ(h.segments().get(bssSeg).base % 64, 0u);
  EXPECT_EQ(h.segments().get(bssSeg).uninitialized, 1);
  // Appended in two pieces, the second from an offset into its buffer.
  h.appendSegment(mainSeg, mainCode.data(), 0, 9);
  h.appendSegment(mainSeg, mainCode.data(), 9, static_cast<int32_t>(mainCode.size()) - 9);
  h.appendSegment(nearSeg, nearCode.data(), 0, 6);
  const uint8_t data[40] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
  h.appendSegment(dataSeg, data, 0, sizeof data);
  for (int32_t hash : {-5, 3, -7, 11}) {
    const std::vector<uint8_t> td = typeDescBytes(hash);
    h.appendSegment(typeSeg, td.data(), 0, static_cast<int32_t>(td.size()));
  }

  const int32_t farSym = h.createMethodSymbol(reinterpret_cast<uint64_t>(&far.td), 0);
  EXPECT_TRUE(h.isFarSymbol(farSym));
  const int32_t noCode = h.createMethodSymbol(reinterpret_cast<uint64_t>(&far.td), 1);
  EXPECT_EQ(h.symbols().valueOf(noCode), 0u);
  const int32_t nearSym = h.createGeneratedSymbol();
  const int32_t twoSym = h.createGeneratedSymbol();
  EXPECT_FALSE(h.isFarSymbol(nearSym));
  h.defineLabel(nearSym, nearSeg, 0);
  h.defineLabel(twoSym, dataSeg, 0);
  const int32_t cdSym = h.createRTSymbol(static_cast<int32_t>(RTSProc::VR_ComponentDescriptor));
  EXPECT_EQ(h.symbols().valueOf(cdSym), reinterpret_cast<uint64_t>(h.descriptor()));

  // Types: one existing (far: it lies in the test binary), four generated
  // and one absent from the output's own data, one array of an existing type.
  static qkrn::typedesc::ElemTypeDesc existingTd{};
  const int32_t existing = h.createTypeDescSymbol(reinterpret_cast<uint64_t>(&existingTd));
  EXPECT_TRUE(h.isFarSymbol(existing));
  EXPECT_NE(h.createTypeDescSymbol(reinterpret_cast<uint64_t>(&existingTd)), existing)
      << "every call makes a new entry";
  int32_t generated[3];
  for (int i = 0; i < 3; ++i) {
    generated[i] = h.createGeneratedTypeDescSymbol();
    EXPECT_FALSE(h.isFarSymbol(generated[i]));
    h.defineLabel(generated[i], typeSeg,
                  static_cast<int32_t>(i * sizeof(qkrn::typedesc::ElemTypeDesc)));
  }
  const int32_t absent = h.createGeneratedAbsentTypeDescSymbol();
  h.defineLabel(absent, typeSeg, static_cast<int32_t>(3 * sizeof(qkrn::typedesc::ElemTypeDesc)));

  // Byte strings: equal texts share a symbol; 127 bytes stay short, 128 go long.
  const int32_t hello = h.createBStringSymbol("hello");
  EXPECT_EQ(h.createBStringSymbol("hello"), hello);
  const int32_t s127 = h.createBStringSymbol(std::string(127, 'a'));
  const int32_t s128 = h.createBStringSymbol(std::string(128, 'b'));

  const uint64_t dataAt = h.segments().get(dataSeg).base;
  h.generateFixup(mainSeg, 5, 1, farSym);         // call far: through a stub
  h.generateFixup(mainSeg, 11, 0, twoSym);        // rip-relative operand
  h.generateFixup(mainSeg, 16, 1, nearSym);       // call near: direct
  h.generateFixup(dataSeg, 8, 2, nearSym);        // absolute address
  h.generateFixup(dataSeg, 16, 4, twoSym);        // base-relative, addend 4
  h.generateFixup(dataSeg, 20, 7, hello);         // packed byte-string reference
  h.generateFixup(dataSeg, 24, 5, generated[2]);  // local type index
  h.generateFixup(dataSeg, 26, 5, existing);
  h.generateFixup(dataSeg, 28, 7, s128);
  h.generateFixup(dataSeg, 32, 3, cdSym);
  const uint64_t codeUsedBefore = pools.code.used();

  qkrn::bincomps::ComponentDescriptor* cd = h.finish();
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(t.record.pending(), 0u);
  EXPECT_EQ(cd->baseAddress, pools.base);

  // The code runs: 40 from the far routine, 2 from the data, 100 near.
  using Fn = int (*)();
  EXPECT_EQ(reinterpret_cast<Fn>(mainAt)(), 142);
  // The far call went through one new 6-byte stub whose cell holds the target.
  EXPECT_GE(pools.code.used(), codeUsedBefore + 6);
  const uint64_t stub = mainAt + 9 + static_cast<uint64_t>(int64_t{read<int32_t>(mainAt + 5)});
  const std::string listing = placedListing(stub, 6);
  EXPECT_NE(listing.find("jmp    *"), std::string::npos) << listing;
  EXPECT_NE(listing.find("(%rip)"), std::string::npos) << listing;
  const size_t hash = listing.find("# 0x");
  ASSERT_NE(hash, std::string::npos) << listing;
  const uint64_t cell = std::stoull(listing.substr(hash + 2), nullptr, 16);
  EXPECT_EQ(read<uint64_t>(cell), reinterpret_cast<uint64_t>(&qvmJitTestFarTarget));
  EXPECT_FALSE(h.reach().isFar(stub));
  // The near call is direct.
  EXPECT_EQ(mainAt + 20 + static_cast<uint64_t>(int64_t{read<int32_t>(mainAt + 16)}),
            h.segments().get(nearSeg).base);

  EXPECT_EQ(read<uint64_t>(dataAt + 8), h.segments().get(nearSeg).base);
  EXPECT_EQ(read<uint32_t>(dataAt + 16), dataAt + 4 - pools.base);
  EXPECT_EQ(read<uint32_t>(dataAt + 20), 5u << 24) << "hello: offset 0, length 5";
  EXPECT_EQ(read<uint32_t>(dataAt + 28), 0x80000000u) << "the first long entry";
  EXPECT_EQ(h.symbols().valueAsInt(s127), 127u << 24 | 5u);
  EXPECT_EQ(read<uint64_t>(dataAt + 32), reinterpret_cast<uint64_t>(cd));

  // The byte-string pool: a byte array outside the heap, each text once.
  const char* chars = reinterpret_cast<const char*>(cd->byteStringChars);
  EXPECT_EQ(std::string(chars, 5), "hello");
  EXPECT_EQ(std::string(chars + 5, 127), std::string(127, 'a'));
  EXPECT_EQ(std::string(chars + 132, 128), std::string(128, 'b'));
  EXPECT_EQ(read<int32_t>(cd->byteStringChars - 32 + 16), 5 + 127 + 128) << "array length";
  ASSERT_NE(cd->globalByteStringsInfo, 0u);
  EXPECT_EQ(read<uint32_t>(cd->globalByteStringsInfo), 132u);
  EXPECT_EQ(read<uint32_t>(cd->globalByteStringsInfo + 4), 128u);

  // The local types table: 2 existing, 3 generated by ascending signed hash,
  // 1 absent; slot 0 is 0 and the header lies just before it.
  auto* slots = reinterpret_cast<uint64_t*>(cd->typesTable);
  EXPECT_EQ(h.symbols().valueOf(0), cd->typesTable);
  const TypesTableHeader* header = qkrn::typedesc::TypesTable::header(slots);
  EXPECT_EQ(header->magic, TypesTableHeader::MAGIC);
  EXPECT_EQ(header->totalTDs, 7u);
  EXPECT_EQ(header->initialized, 1u);
  EXPECT_EQ(header->arraysBase, 1u);
  EXPECT_EQ(header->arraysNum, 0u);
  EXPECT_EQ(header->importedBase, 1u);
  EXPECT_EQ(header->importedNum, 2u);
  EXPECT_EQ(header->exportedBase, 3u);
  EXPECT_EQ(header->exportedNum, 3u);
  EXPECT_EQ(header->absentBase, 6u);
  EXPECT_EQ(header->absentNum, 1u);
  EXPECT_EQ(slots[0], 0u);
  EXPECT_EQ(slots[1], reinterpret_cast<uint64_t>(&existingTd));
  const uint64_t typeAt = h.segments().get(typeSeg).base;
  const uint64_t tdSize = sizeof(qkrn::typedesc::ElemTypeDesc);
  EXPECT_EQ(slots[3], typeAt + 2 * tdSize) << "hash -7 first";
  EXPECT_EQ(slots[4], typeAt) << "then -5";
  EXPECT_EQ(slots[5], typeAt + tdSize) << "then 3";
  const auto* hashes = reinterpret_cast<const int32_t*>(header->hashIndex);
  EXPECT_EQ(std::vector<int32_t>(hashes, hashes + 3), std::vector<int32_t>({-7, -5, 3}));
  EXPECT_EQ(slots[6], qkrn::typedesc::TypesTable::ABSENT_MARK);
  EXPECT_EQ(read<uint64_t>(header->absentTypesTable), typeAt + 3 * tdSize);
  EXPECT_EQ(read<uint16_t>(dataAt + 24), 3u) << "generated[2] (hash -7) sits in slot 3";
  EXPECT_EQ(read<uint16_t>(dataAt + 26), 1u);

  h.release();
  EXPECT_EQ(h.localTypesTableSymbol(), -1);
  EXPECT_EQ(h.descriptor(), nullptr);
  EXPECT_EQ(h.symbols().count(), 0);
}

TEST(OutputHandler, AnEmptyCompilationStillGetsAOneSlotTypesTableAndTablesGrow) {
  JitTestThread t;
  JitPools pools;
  CompilerOutputHandlerImpl& h = pools.handler;
  ASSERT_TRUE(h.reset());
  qkrn::bincomps::ComponentDescriptor* cd = h.finish();
  ASSERT_NE(cd, nullptr);
  const TypesTableHeader* header =
      qkrn::typedesc::TypesTable::header(reinterpret_cast<uint64_t*>(cd->typesTable));
  EXPECT_EQ(header->totalTDs, 1u);
  EXPECT_EQ(header->importedNum + header->exportedNum + header->absentNum + header->arraysNum, 0u);
  EXPECT_EQ(cd->globalByteStringsInfo, 0u);
  h.release();

  // Beyond the initial capacities (256 segments, 1024 symbols and fixups):
  // earlier IDs stay valid and every fixup is applied.
  ASSERT_TRUE(h.reset());
  std::vector<int32_t> segments, labels;
  for (int i = 0; i < 300; ++i) segments.push_back(h.generateDataSegment(8, 8));
  for (int i = 0; i < 1500; ++i) labels.push_back(h.createGeneratedSymbol());
  EXPECT_EQ(segments.back(), 299);
  EXPECT_EQ(labels.back(), 1500);
  for (int i = 0; i < 300; ++i) h.defineLabel(labels[i], segments[i], 4);
  for (int i = 0; i < 1200; ++i) h.generateFixup(segments[i % 300], 0, 7, labels[i % 300]);
  ASSERT_NE(h.finish(), nullptr);
  for (int i = 0; i < 300; ++i) {
    const uint64_t base = h.segments().get(segments[i]).base;
    EXPECT_EQ(read<uint32_t>(base), static_cast<uint32_t>(base + 4)) << i;
  }
  h.release();
}

// The short form of a packed byte-string reference holds offsets up to
// 0xFFFFFF and lengths up to 127; beyond either, the string takes the next
// entry of the long-entry table.
TEST(OutputHandler, ByteStringsBeyondTheShortFormsReachTakeTheLongForm) {
  JitTestThread t;
  JitPools pools;
  CompilerOutputHandlerImpl& h = pools.handler;
  ASSERT_TRUE(h.reset());
  const struct {
    std::string text;
    uint32_t offset;
    uint32_t packed;
  } rows[] = {
      {std::string(0xFFFFFF, 'a'), 0, 0x80000000u},  // too long: long entry 0
      {"b", 0xFFFFFF, 1u << 24 | 0xFFFFFFu},         // the last offset the short form holds
      {"cc", 0x1000000, 0x80000001u},                // one beyond it: long entry 1
      {std::string(127, 'd'), 0x1000002, 0x80000002u},
  };
  const int32_t seg = h.generateDataSegment(4 * std::size(rows), 4);
  std::vector<int32_t> symbols;
  for (size_t i = 0; i < std::size(rows); ++i) {
    symbols.push_back(h.createBStringSymbol(rows[i].text));
    h.generateFixup(seg, static_cast<int32_t>(4 * i), 7, symbols.back());
  }
  qkrn::bincomps::ComponentDescriptor* cd = h.finish();
  ASSERT_NE(cd, nullptr) << StandardExceptions::lastMessage;
  const uint64_t words = h.segments().get(seg).base;
  const char* chars = reinterpret_cast<const char*>(cd->byteStringChars);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(read<uint32_t>(words + 4 * i), rows[i].packed) << i;
    EXPECT_EQ(h.symbols().valueOf(symbols[i]), rows[i].packed) << i;
    EXPECT_EQ(std::string(chars + rows[i].offset, rows[i].text.size()), rows[i].text) << i;
  }
  // The long entries: {offset, length} in the order of their indexes.
  ASSERT_NE(cd->globalByteStringsInfo, 0u);
  const uint64_t longs = cd->globalByteStringsInfo;
  const std::vector<uint32_t> entries = {read<uint32_t>(longs),      read<uint32_t>(longs + 4),
                                         read<uint32_t>(longs + 8),  read<uint32_t>(longs + 12),
                                         read<uint32_t>(longs + 16), read<uint32_t>(longs + 20)};
  EXPECT_EQ(entries, std::vector<uint32_t>({0, 0xFFFFFF, 0x1000000, 2, 0x1000002, 127}));
  h.release();
}

// Equal texts of one compilation are one symbol: one string-literal list
// entry, one byte-string record counted once in the pool's length.
TEST(OutputHandler, EqualTextsShareOneSymbolAndOneEntry) {
  qkrn::jit::mem::JitSymbolTable symbols;
  qkrn::jit::mem::JitStringTable literals(symbols);
  qkrn::jit::mem::JitByteStringTable byteStrings(symbols);
  const int32_t hello = literals.add("hello");
  EXPECT_EQ(literals.add("hello"), hello);
  const int32_t other = literals.add("hello!");
  EXPECT_NE(other, hello);
  EXPECT_EQ(literals.count(), 2);
  EXPECT_EQ(symbols.valueOf(hello), 0u) << "the first list position";
  EXPECT_EQ(symbols.valueOf(other), 1u);
  const int32_t bytes = byteStrings.add("hello");
  EXPECT_NE(bytes, hello) << "a byte string is no literal";
  EXPECT_EQ(byteStrings.add("hello"), bytes);
  EXPECT_EQ(byteStrings.totalLength(), 5u);
  EXPECT_EQ(symbols.kindOf(bytes), qkrn::jit::mem::SYM_BSTRING);
  EXPECT_EQ(symbols.valueOf(bytes), 0xFFFFFFFFu) << "placed only at finish";
  EXPECT_EQ(symbols.count(), 3);
}

TEST(OutputHandler, FaultyOutputIsRefusedWithAnInternalErrorBeforeMemoryIsTouched) {
  JitTestThread t;
  JitPools pools;
  CompilerOutputHandlerImpl& h = pools.handler;
  ASSERT_TRUE(h.reset());
  const int32_t seg = h.generateCodeSegment(8, 8);
  const int32_t label = h.createGeneratedSymbol();
  const uint8_t bytes[16] = {0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3,
                             0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
  h.appendSegment(seg, bytes, 0, 6);
  const uint64_t at = h.segments().get(seg).base;
  // The segment after it, which an overflow would overwrite.
  const int32_t next = h.generateCodeSegment(8, 1);
  h.appendSegment(next, bytes + 8, 0, 8);
  const struct {
    const char* what;
    void (*call)(CompilerOutputHandlerImpl&, int32_t seg, int32_t label, const uint8_t* bytes);
    const char* message;
  } cases[] = {
      {"append past the end",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t, const uint8_t* b) {
         h.appendSegment(s, b, 0, 3);
       },
       "JIT output: appendSegment: 3 bytes beyond segment 0 (used 6 of 8)"},
      {"unknown segment",
       [](CompilerOutputHandlerImpl& h, int32_t, int32_t, const uint8_t* b) {
         h.appendSegment(7, b, 0, 1);
       },
       "JIT output: appendSegment: unknown segment 7"},
      {"negative length",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t, const uint8_t* b) {
         h.appendSegment(s, b, 0, -1);
       },
       "JIT output: appendSegment: offset 0, length -1"},
      {"unknown symbol",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t, const uint8_t*) {
         h.generateFixup(s, 0, 7, 99);
       },
       "JIT output: generateFixup: unknown symbol 99"},
      {"negative symbol",
       [](CompilerOutputHandlerImpl& h, int32_t, int32_t, const uint8_t*) { h.isFarSymbol(-1); },
       "JIT output: isFarSymbol: unknown symbol -1"},
      {"fixup word past the end",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t l, const uint8_t*) {
         h.generateFixup(s, 4, 2, l);
       },
       "JIT output: generateFixup: 8 bytes at offset 4 outside segment 0 of 8 bytes"},
      {"unknown fixup kind",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t l, const uint8_t*) {
         h.generateFixup(s, 0, 8, l);
       },
       "JIT output: generateFixup: unknown fixup kind 8"},
      {"label outside its segment",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t l, const uint8_t*) {
         h.defineLabel(l, s, 9);
       },
       "JIT output: defineLabel: offset 9 outside segment 0 of 8 bytes"},
      {"array of a non-type",
       [](CompilerOutputHandlerImpl& h, int32_t, int32_t l, const uint8_t*) {
         h.createArrayTypeDescSymbol(l, 1);
       },
       "JIT output: createArrayTypeDescSymbol: symbol 1 is not a type"},
      {"type index of a label",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t l, const uint8_t*) {
         h.generateFixup(s, 0, 5, l);
       },
       "JIT output: generateFixup: type index fixup to symbol 1 of kind 2"},
      {"string reference to a label",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t l, const uint8_t*) {
         h.generateFixup(s, 0, 6, l);
       },
       "JIT output: generateFixup: string fixup to symbol 1 of kind 2"},
      {"negative size",
       [](CompilerOutputHandlerImpl& h, int32_t, int32_t, const uint8_t*) {
         h.generateCodeSegment(-1, 8);
       },
       "JIT output: segment size -1"},
      {"zero alignment",
       [](CompilerOutputHandlerImpl& h, int32_t, int32_t, const uint8_t*) {
         h.generateDataSegment(8, 0);
       },
       "JIT output: segment alignment 0"},
      // A type the compilation does not make (here an existing one within
      // reach, whose symbol is a near type like a generated one): placing it
      // would make the existing class's slot point into the output.
      {"label on an existing type",
       [](CompilerOutputHandlerImpl& h, int32_t s, int32_t, const uint8_t*) {
         h.defineLabel(h.createTypeDescSymbol(h.segments().get(s).base + 64), s, 0);
       },
       "JIT output: defineLabel: symbol 2 names a type the compilation does not define"},
  };
  for (const auto& c : cases) {
    bool thrown = false;
    try {
      c.call(h, seg, label, bytes);
    } catch (const JavaExceptionPending& e) {
      thrown = true;
      EXPECT_EQ(e.kind(), JavaExceptionPending::Kind::OTHER) << c.what;
    }
    EXPECT_TRUE(thrown) << c.what;
    EXPECT_NE(t.record.pending(), 0u) << c.what;
    EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError") << c.what;
    EXPECT_STREQ(StandardExceptions::lastMessage, c.message) << c.what;
    t.record.clearPending();
  }
  EXPECT_EQ(h.types().typeDescOf(0), at + 64) << "the existing type keeps its address";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read<uint8_t>(at + i), 0xC3);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(read<uint8_t>(h.segments().get(next).base + i), 0x90);
  // Exhausted pools reach the compiler as out of memory.
  try {
    h.generateCodeSegment(INT32_MAX, 1);
    ADD_FAILURE() << "2 GiB from a 32 MiB pool";
  } catch (const JavaExceptionPending& e) {
    EXPECT_EQ(e.kind(), JavaExceptionPending::Kind::OUT_OF_MEMORY);
    EXPECT_STREQ(StandardExceptions::lastMessage,
                 "Not enough memory for JIT compilation: increase vex.jit.memory.reserve value");
  }
  t.record.clearPending();
  h.release();
  // Outside a compilation nothing is accepted.
  EXPECT_THROW(h.createGeneratedSymbol(), JavaExceptionPending);
  EXPECT_STREQ(StandardExceptions::lastMessage, "JIT output: no compilation in progress");
  t.record.clearPending();
}

// A descriptor the compiler names but never writes (a generated one or a
// generated absent one) would leave a null type in the local types table,
// a label never placed or a method without code a null address: finish
// refuses the output with an InternalError instead.
TEST(OutputHandler, ADescriptorOrLabelNamedButNeverWrittenFailsTheFinish) {
  JitTestThread t;
  JitPools pools;
  CompilerOutputHandlerImpl& h = pools.handler;
  for (bool absent : {false, true}) {
    ASSERT_TRUE(h.reset());
    const int32_t seg = h.generateDataSegment(16, 8);
    const uint8_t zeros[16] = {};
    h.appendSegment(seg, zeros, 0, 16);
    // One descriptor written, then the one never written.
    const int32_t written = h.createGeneratedTypeDescSymbol();
    h.defineLabel(written, seg, 0);
    const int32_t missing =
        absent ? h.createGeneratedAbsentTypeDescSymbol() : h.createGeneratedTypeDescSymbol();
    h.generateFixup(seg, 8, 5, missing);
    EXPECT_EQ(h.finish(), nullptr) << absent;
    EXPECT_NE(t.record.pending(), 0u) << absent;
    EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError") << absent;
    EXPECT_STREQ(StandardExceptions::lastMessage,
                 "JIT output: finish: type descriptor 1 of the compilation was never defined")
        << absent;
    t.record.clearPending();
    h.release();
  }
  // The same for a label a fixup names: the code would reach address 0.
  ASSERT_TRUE(h.reset());
  const int32_t code = h.generateCodeSegment(16, 16);
  const uint8_t call[16] = {0xE8, 0, 0, 0, 0, 0xC3};
  h.appendSegment(code, call, 0, 16);
  const int32_t entry = h.createGeneratedSymbol();
  h.defineLabel(entry, code, 0);
  const int32_t callee = h.createGeneratedSymbol();
  h.generateFixup(code, 1, 1, callee);
  EXPECT_EQ(h.finish(), nullptr);
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
  EXPECT_EQ(std::string(StandardExceptions::lastMessage),
            "JIT output: finish: symbol " + std::to_string(callee) +
                " of the compilation was never defined");
  t.record.clearPending();
  h.release();
  // And for a call of a method the kernel holds no code for (its code-table
  // entry is 0): the call would jump to address 0. A method with code is
  // called as before.
  FarClass far;
  for (int32_t method : {1, 0}) {
    ASSERT_TRUE(h.reset());
    const int32_t caller = h.generateCodeSegment(16, 16);
    h.appendSegment(caller, call, 0, 16);
    const int32_t start = h.createGeneratedSymbol();
    h.defineLabel(start, caller, 0);
    const int32_t target = h.createMethodSymbol(reinterpret_cast<uint64_t>(&far.td), method);
    h.generateFixup(caller, 1, 1, target);
    if (method == 1) {
      EXPECT_EQ(h.finish(), nullptr);
      EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
      EXPECT_EQ(std::string(StandardExceptions::lastMessage),
                "JIT output: finish: symbol " + std::to_string(target) +
                    " of the compilation branches to address 0");
      t.record.clearPending();
    } else {
      EXPECT_NE(h.finish(), nullptr);
      EXPECT_EQ(t.record.pending(), 0u);
    }
    h.release();
  }
}

// A compilation's line indices, linked after the EOS item of each class's
// code-segment description, become one table sorted by code address in the
// compilation's data memory (the component's stackTraceInfo); an index whose
// code ranges overlap fails the finish with InternalError naming the class.
TEST(OutputHandler, LineIndicesMergeIntoTheComponentsTableOrFailNamingTheClass) {
  using qkrn::excepts::stacktrace::MethodInfo;
  using qkrn::excepts::stacktrace::StackTraceTable;
  using qkrn::typedesc::ClassOrInterfTypeDesc;
  JitTestThread t;
  JitPools pools;
  CompilerOutputHandlerImpl& h = pools.handler;
  // Second entry's code offset: 32 (apart) or 8 (inside the first's 16 bytes).
  for (int32_t second : {32, 8}) {
    SCOPED_TRACE(second);
    ASSERT_TRUE(h.reset());
    const int32_t code = h.generateCodeSegment(64, 16);
    const std::vector<uint8_t> nops(64, 0x90);
    h.appendSegment(code, nops.data(), 0, 64);
    const int32_t codeLabel = h.createGeneratedSymbol();
    h.defineLabel(codeLabel, code, 0);
    // The record both entries share: no method name, no sites.
    const int32_t info = h.generateDataSegment(16, 8);
    const uint8_t zeros[16] = {};
    h.appendSegment(info, zeros, 0, 16);
    const int32_t infoLabel = h.createGeneratedSymbol();
    h.defineLabel(infoLabel, info, 0);
    // The index, its entries out of code order: {code + second, 16}, {code, 16}.
    std::vector<uint8_t> index(4 + 2 * 12, 0);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
      std::memcpy(b.data() + at, &v, 4);
    };
    put32(index, 0, 2);
    put32(index, 4, static_cast<uint32_t>(second));
    put32(index, 8, 16);
    put32(index, 20, 16);
    const int32_t indexSeg = h.generateDataSegment(static_cast<int32_t>(index.size()), 8);
    h.appendSegment(indexSeg, index.data(), 0, static_cast<int32_t>(index.size()));
    for (int32_t at : {4, 16}) h.generateFixup(indexSeg, at, 4, codeLabel);
    for (int32_t at : {12, 24}) h.generateFixup(indexSeg, at, 4, infoLabel);
    const int32_t indexLabel = h.createGeneratedSymbol();
    h.defineLabel(indexLabel, indexSeg, 0);
    // The description: no segments array, EOS, padding, the link.
    const uint8_t description[12] = {};
    const int32_t map = h.generateDataSegment(12, 8);
    h.appendSegment(map, description, 0, 12);
    h.generateFixup(map, 8, 4, indexLabel);
    const int32_t mapLabel = h.createGeneratedSymbol();
    h.defineLabel(mapLabel, map, 0);
    // The class: a descriptor whose name follows it.
    const char name[] = "p.Lines";
    std::vector<uint8_t> bytes(sizeof(ClassOrInterfTypeDesc) + sizeof name, 0);
    ClassOrInterfTypeDesc shape{};
    shape.tag = qkrn::typedesc::TAG_CLASS;
    shape.name = static_cast<int32_t>(sizeof(ClassOrInterfTypeDesc));
    std::memcpy(bytes.data(), &shape, sizeof shape);
    std::memcpy(bytes.data() + sizeof shape, name, sizeof name);
    const int32_t tdSeg = h.generateDataSegment(static_cast<int32_t>(bytes.size()), 8);
    h.appendSegment(tdSeg, bytes.data(), 0, static_cast<int32_t>(bytes.size()));
    auto offsetOf = [&](const void* field) {
      return static_cast<int32_t>(static_cast<const char*>(field) -
                                  reinterpret_cast<const char*>(&shape));
    };
    h.generateFixup(tdSeg, offsetOf(&shape.compDesc), 3,
                    h.createRTSymbol(static_cast<int32_t>(RTSProc::VR_ComponentDescriptor)));
    h.generateFixup(tdSeg, offsetOf(&shape.codeSegmentsInitInfo), 4, mapLabel);
    const int32_t td = h.createGeneratedTypeDescSymbol();
    h.defineLabel(td, tdSeg, 0);

    qkrn::bincomps::ComponentDescriptor* cd = h.finish();
    if (second == 8) {
      EXPECT_EQ(cd, nullptr);
      EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
      EXPECT_STREQ(StandardExceptions::lastMessage,
                   "JIT output: the line table of class p.Lines overlaps another method's code "
                   "or leaves the image");
      t.record.clearPending();
      h.release();
      continue;
    }
    ASSERT_NE(cd, nullptr) << StandardExceptions::lastMessage;
    ASSERT_NE(cd->stackTraceInfo, 0u);
    const auto* table = reinterpret_cast<const StackTraceTable*>(cd->stackTraceInfo);
    ASSERT_EQ(table->methodsNum, 2u);
    EXPECT_LT(table->entryAt(0)->codeRVA, table->entryAt(1)->codeRVA) << "sorted by code";
    EXPECT_EQ(table->entryAt(1)->codeRVA - table->entryAt(0)->codeRVA, 32u);
    // A lookup in the first method's code finds its (shared) record.
    const uint64_t start = cd->baseAddress + table->entryAt(0)->codeRVA;
    EXPECT_NE(qkrn::excepts::stacktrace::lookUpLine(cd, start + 3).info, nullptr);
    EXPECT_EQ(qkrn::excepts::stacktrace::lookUpLine(cd, start + 20).info, nullptr)
        << "between the two methods' code";
    h.release();
  }
}

using OutputHandlerDeathTest = ::testing::Test;

TEST(OutputHandlerDeathTest, ContractBreachesEndTheProcessWithTheirTexts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* what;
    void (*breach)();
    const char* pattern;
  } cases[] = {
      {"OFFSET_32 to a far symbol",
       [] {
         JitTestThread t;
         JitPools pools;
         FarClass far;
         auto& h = pools.handler;
         h.reset();
         const int32_t s = h.generateCodeSegment(8, 8);
         h.generateFixup(s, 0, 0, h.createMethodSymbol(reinterpret_cast<uint64_t>(&far.td), 0));
         h.finish();
       },
       "runtime/jit/mem/FixupsTable.*JIT: OFFSET_32 fixup at 0x[0-9a-f]+ to far symbol 0x"},
      {"OFFSET_32 to a far symbol within a 32-bit displacement",
       [] {
         JitTestThread t;
         JitPools pools;
         // Told that the reservation spans 2 GiB from its base, the handler
         // reaches nothing below the base: a method placed just below it is
         // far, though the code's displacement to it fits 32 bits.
         CompilerOutputHandlerImpl h(pools.code, pools.data, pools.base, uint64_t{1} << 31);
         qkrn::bincomps::ComponentDescriptor cd{};
         cd.baseAddress = pools.base - 64;
         const uint64_t table = pools.data.allocate(uint64_t{4}, 4);
         const uint32_t entry = 16;
         std::memcpy(reinterpret_cast<void*>(table), &entry, sizeof entry);
         qkrn::typedesc::ClassOrInterfTypeDesc td{};
         td.compDesc = reinterpret_cast<uint64_t>(&cd);
         td.methodCodeTable = static_cast<uint32_t>(table - cd.baseAddress);
         h.reset();
         const int32_t s = h.generateCodeSegment(8, 8);
         const int32_t below = h.createMethodSymbol(reinterpret_cast<uint64_t>(&td), 0);
         if (!h.isFarSymbol(below) || h.symbols().valueOf(below) != pools.base - 48) return;
         h.generateFixup(s, 0, 0, below);
         h.finish();
       },
       "JIT: OFFSET_32 fixup at 0x[0-9a-f]+ to far symbol 0x"},
      {"RVA_32 to the base",
       [] {
         JitTestThread t;
         JitPools pools(false);
         auto& h = pools.handler;
         h.reset();
         const int32_t s = h.generateCodeSegment(8, 8);
         const int32_t l = h.createGeneratedSymbol();
         h.defineLabel(l, s, 0);
         h.generateFixup(s, 4, 4, l);
         h.finish();
       },
       "JIT: RVA_32 fixup at 0x[0-9a-f]+ to unreachable symbol 0x[0-9a-f]+ \\(negative offset\\), "
       "baseAddr = 0x"},
      {"RVA_32 to a far symbol",
       [] {
         JitTestThread t;
         JitPools pools;
         FarClass far;
         auto& h = pools.handler;
         h.reset();
         const int32_t s = h.generateCodeSegment(8, 8);
         h.generateFixup(s, 0, 4, h.createMethodSymbol(reinterpret_cast<uint64_t>(&far.td), 0));
         h.finish();
       },
       "JIT: RVA_32 fixup at 0x[0-9a-f]+ to far symbol"},
      {"BRANCH_32 to a byte string",
       [] {
         JitTestThread t;
         JitPools pools;
         auto& h = pools.handler;
         h.reset();
         const int32_t s = h.generateCodeSegment(8, 8);
         h.generateFixup(s, 0, 1, h.createBStringSymbol("x"));
         h.finish();
       },
       "JIT: BRANCH_32 fixup at 0x[0-9a-f]+ to symbol kind 6"},
      {"defineLabel on an address symbol",
       [] {
         JitTestThread t;
         JitPools pools;
         auto& h = pools.handler;
         h.reset();
         const int32_t s = h.generateCodeSegment(8, 8);
         h.defineLabel(h.createRTSymbol(static_cast<int32_t>(RTSProc::VR_ComponentDescriptor)), s,
                       0);
       },
       "runtime/jit/mem/CompilerOutputHandlerImpl.*Unexpected symbol kind 0 in defineLabel, "
       "symbolID = 1"},
      {"unknown built-in type",
       [] {
         JitTestThread t;
         JitPools pools;
         pools.handler.reset();
         pools.handler.createBuiltInTDSymbol(10);
       },
       "Unknown built-in TD: 10"},
      {"null-check tables",
       [] {
         JitTestThread t;
         JitPools pools;
         pools.handler.reset();
         pools.handler.defineNullChecksInfo(0, 0);
       },
       "CompilerOutputHandlerImpl: unimplemented"},
      {"stack-trace tables",
       [] {
         JitTestThread t;
         JitPools pools;
         pools.handler.reset();
         pools.handler.defineStackTraceInfo(0, 0);
       },
       "CompilerOutputHandlerImpl: unimplemented"},
      {"an array of an array entry",
       [] {
         JitTestThread t;
         JitPools pools;
         auto& h = pools.handler;
         h.reset();
         static qkrn::typedesc::ElemTypeDesc element{};
         const int32_t e = h.createTypeDescSymbol(reinterpret_cast<uint64_t>(&element));
         h.createArrayTypeDescSymbol(h.createArrayTypeDescSymbol(e, 1), 1);
       },
       "runtime/jit/mem/TDTable.*Unexpected kind 0 of array element type"},
      {"65,535 types",
       [] {
         JitTestThread t;
         JitPools pools;
         auto& h = pools.handler;
         h.reset();
         for (int i = 0; i < 65534; ++i) h.createGeneratedTypeDescSymbol();
         h.createGeneratedAbsentTypeDescSymbol();
       },
       "Types table overflow during JIT compilation"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(c.breach(), ::testing::ExitedWithCode(9), c.pattern) << c.what;
}

}  // namespace

namespace {

// Seeded random call sequences through the handler, each finished: every
// call either succeeds or is refused with InternalError "JIT output: ...",
// every compilation finishes or (a named label left unplaced) is refused,
// and nothing touches memory outside what the pools handed out (ASan and
// UBSan watch the asan preset's run).
TEST(OutputHandlerFuzz, RandomSegmentSymbolAndFixupSequencesNeverCorruptMemory) {
  JitTestThread t;
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  auto pick = [&](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  };
  int64_t calls = 0, refused = 0, unfinished = 0;
  const uint8_t bytes[64] = {};
  for (int round = 0; round < 400; ++round) {
    JitPools pools;
    CompilerOutputHandlerImpl& h = pools.handler;
    ASSERT_TRUE(h.reset());
    for (int op = 0; op < 250; ++op) {
      const int32_t segs = h.segments().count(), syms = h.symbols().count();
      try {
        ++calls;
        switch (pick(0, 7)) {
          case 0:
            h.generateDataSegment(pick(-2, 64), pick(0, 16));
            break;
          case 1:
            h.generateCodeSegment(pick(-2, 64), pick(-1, 16));
            break;
          case 2:
            h.appendSegment(pick(-1, segs), bytes, pick(-1, 8), pick(-1, 40));
            break;
          case 3:
            h.createGeneratedSymbol();
            break;
          case 4:
            h.createBStringSymbol(std::string(static_cast<size_t>(pick(0, 140)), 'q'));
            break;
          case 5: {
            // Labels only: every other kind's definition is a contract breach.
            const int32_t sym = pick(-1, syms);
            if (sym >= 0 && sym < syms && h.symbols().kindOf(sym) != 2) break;
            h.defineLabel(sym, pick(-1, segs), pick(-1, 70));
            break;
          }
          case 6: {
            // Kinds whose application cannot be fatal: absolute words and
            // 32-bit values.
            const int32_t kinds[] = {2, 3, 7, 5, 6, 9, -1};
            h.generateFixup(pick(-1, segs), pick(-2, 70), kinds[pick(0, 6)], pick(-1, syms));
            break;
          }
          default:
            h.isFarSymbol(pick(-1, syms));
        }
      } catch (const JavaExceptionPending&) {
        ++refused;
        ASSERT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
        ASSERT_EQ(std::string(StandardExceptions::lastMessage).rfind("JIT output: ", 0), 0u)
            << StandardExceptions::lastMessage;
        t.record.clearPending();
      }
    }
    // A compilation that left a named label unplaced is refused whole.
    if (h.finish() == nullptr) {
      ++unfinished;
      ASSERT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError") << round;
      ASSERT_EQ(std::string(StandardExceptions::lastMessage).rfind("JIT output: finish: ", 0), 0u)
          << StandardExceptions::lastMessage;
      t.record.clearPending();
    }
    ASSERT_EQ(t.record.pending(), 0u);
    h.release();
  }
  EXPECT_GT(unfinished, 0);
  EXPECT_LT(unfinished, 400);
  EXPECT_EQ(calls, 400 * 250);
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, calls);
}

}  // namespace
