// Constant-pool entry words, the type-parameter bound target, byte pointers,
// the byte-string table entry, the type-query constants, and the indirect
// jump stub, disassembled by objdump and executed.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/classload/QString.h"
#include "runtime/common/classfile/ConstantPoolEntries.h"
#include "runtime/common/classfile/TypeParameterBoundTarget.h"
#include "runtime/jit/CompilerValueClasses.h"
#include "runtime/jit/JumpStub.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::common::classfile;
using qkrn::common::jit::BytePointer;
using qkrn::common::jit::ByteStringEntry;
using qkrn::common::jit::JumpStub;
using qkrn::common::jit::TypeInfoProviderConstants;

// A word holds the value in bits 32 to 63, the index in bits 16 to 31 and the tag in the low bits.
// For example, value 9 and index 0x1234 under tag 15 give 0x000000091234000f, and index 0x10005 is
// cut to 5 before it is placed.
TEST(ConstantPoolEntries, WordsPackValueIndexAndTag) {
  struct Row {
    int64_t word;
    uint64_t expected;
  } rows[] = {
      {MethodHandleCPEntry::make(9, 0x1234), 0x000000091234000full},
      {MethodHandleCPEntry::make(1, 0xffff), 0x00000001ffff000full},
      {MethodHandleCPEntry::make(-1, 0x10005), 0xffffffff0005000full},  // index keeps 16 bits
      {StringCPEntry::make(0xffff), 0xffff0008ull},
      {StringCPEntry::make(0), 0x8ull},
      {InvokeDynamicCPEntry::make(0x7fffffff, 0x8000), 0x7fffffff80000012ull},
      {InvokeDynamicCPEntry::make(3, 2), 0x0000000300020012ull},
  };
  for (const Row& r : rows)
    EXPECT_EQ(static_cast<uint64_t>(r.word), r.expected) << std::hex << r.expected;
  // value and index give back what was packed.
  for (int32_t kind = 1; kind <= 9; ++kind) {
    // 0x7fff is the largest index that comes back unchanged, because the index is read as a signed
    // 16-bit value.
    for (int32_t index : {0, 1, 0x7fff}) {
      const int64_t w = MethodHandleCPEntry::make(kind, index);
      EXPECT_EQ(MethodHandleCPEntry::value(w), kind);
      EXPECT_EQ(MethodHandleCPEntry::index(w), index);
      EXPECT_EQ(MethodHandleCPEntry::word(w), w);
    }
  }
  // Bits 16-31 are read as a signed 16-bit value.
  EXPECT_EQ(MethodHandleCPEntry::index(0x0000000580000000ll | 15), -32768);
  // Packing keeps the 16 bits 0xffff, but reading sign-extends them, so a caller that packs 65535
  // gets -1 back.
  EXPECT_EQ(StringCPEntry::index(StringCPEntry::make(0xffff)), -1);
  EXPECT_EQ(InvokeDynamicCPEntry::index(InvokeDynamicCPEntry::make(3, 0x8000)), -32768);
  // These tags are the low hex digits of the words above: 15 is 0x0f, 8 is 0x08 and 18 is 0x12.
  static_assert(MethodHandleCPEntry::TAG == 15 && StringCPEntry::TAG == 8 &&
                InvokeDynamicCPEntry::TAG == 18);
}

// Collects what a target writes. Each value arrives as an int32_t and is narrowed to its low 8
// bits.
struct ByteSink {
  std::vector<uint8_t> bytes;
  void writeU1(int32_t b) { bytes.push_back(static_cast<uint8_t>(b)); }
};

TEST(TypeParameterBoundTarget, WritesTwoBytesInOrder) {
  // 0xff has its top bit set, so this row shows that a byte above 0x7f passes through writeU1's
  // signed parameter intact.
  for (auto [t, b] : {std::pair<uint8_t, uint8_t>{0, 0}, {1, 2}, {0xff, 0x7f}}) {
    TypeParameterBoundTarget target{t, b};
    ByteSink out;
    target.write(out);
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{t, b}));
    EXPECT_EQ(TypeParameterBoundTarget::size(), 2);
  }
}

// Bytes are read as signed: 0x7f gives 127, 0x80 gives -128 and 0xff gives -1. Each next moves on
// by one byte, so two steps reach the last element and stay inside the array.
TEST(BytePointer, ReadsSignedBytesAndSteps) {
  const uint8_t bytes[] = {0x7f, 0x80, 0xff};
  EXPECT_EQ(BytePointer::readByte(bytes), 127);
  EXPECT_EQ(BytePointer::readByte(BytePointer::next(bytes)), -128);
  EXPECT_EQ(BytePointer::readByte(BytePointer::next(BytePointer::next(bytes))), -1);
  EXPECT_EQ(BytePointer::address(bytes), bytes);
}

TEST(CompilerValues, ByteStringEntryAndTypeQueryConstants) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  qvm::testing::ThreadRecord t;
  const ByteStringEntry entry(0x4321, 17);
  EXPECT_EQ(entry.string, 0x4321u);
  EXPECT_EQ(entry.number, 17);
  // The count is taken as a baseline before init, so references made earlier do not matter. The
  // check for three more holds only if init has not already run in this process, since a repeated
  // init adds none.
  const int32_t roots = qkrn::jobject::strings::DirectGlobalReferenceManager::count();
  ASSERT_TRUE(TypeInfoProviderConstants::init(t.ee()));
  // Copies exactly length(s) bytes, so the string's bytes need no terminating zero.
  auto text = [](uint64_t s) {
    return std::string(reinterpret_cast<const char*>(qkrn::common::QString::bytes(s)),
                       static_cast<size_t>(qkrn::common::QString::length(s)));
  };
  EXPECT_EQ(text(TypeInfoProviderConstants::clinitName()), "<clinit>");
  EXPECT_EQ(text(TypeInfoProviderConstants::voidSignature()), "()V");
  EXPECT_EQ(text(TypeInfoProviderConstants::javaLangObject()), "java/lang/Object");
  EXPECT_EQ(qkrn::jobject::strings::DirectGlobalReferenceManager::count(), roots + 3);
  // Made once.
  const uint64_t first = TypeInfoProviderConstants::clinitName();
  // A repeated init still reports success, keeps the same string reference and registers no
  // further global references.
  ASSERT_TRUE(TypeInfoProviderConstants::init(t.ee()));
  EXPECT_EQ(TypeInfoProviderConstants::clinitName(), first);
  EXPECT_EQ(qkrn::jobject::strings::DirectGlobalReferenceManager::count(), roots + 3);
}

// Returns what the shell command prints on standard output, or an empty string if popen fails. The
// exit status is not looked at, so a failed command shows up only through its missing output.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  pclose(p);
  return out;
}

// objdump's reading of the 6 bytes placed at address `at`: the jump's
// memory operand address, from the "# 0x..." comment of the rip-relative
// form.
uint64_t objdumpTarget(const uint8_t* bytes, uint64_t at) {
  // mkstemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char path[] = "/tmp/jumpstubXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  // Six bytes are the whole instruction: two of opcode and operand form, then a 4-byte
  // displacement.
  EXPECT_EQ(write(fd, bytes, 6), 6);
  close(fd);
  char command[256];
  // The file is raw code without headers, so format and machine are named here. The adjusted
  // address makes objdump place the first byte at `at` and resolve the rip-relative operand from
  // there.
  std::snprintf(command, sizeof command,
                "objdump -D -b binary -mi386:x86-64 --adjust-vma=0x%llx %s",
                static_cast<unsigned long long>(at), path);
  const std::string listing = run(command);
  unlink(path);
  const size_t jmp = listing.find("jmp    *");
  EXPECT_NE(jmp, std::string::npos) << listing;
  EXPECT_NE(listing.find("(%rip)", jmp), std::string::npos) << listing;
  const size_t hash = listing.find("# 0x", jmp);
  // The expectations above do not stop the function, so a listing without an address must leave
  // before the parse below.
  if (hash == std::string::npos) return 0;
  // Skipping two characters drops the "# " and leaves the 0x prefix, which base 16 accepts.
  // Parsing ends at the first character that is not a hex digit.
  return std::stoull(listing.substr(hash + 2), nullptr, 16);
}

TEST(JumpStub, BytesJumpThroughTheCellAsObjdumpReadsThem) {
  uint8_t stub[8] = {};
  // A distance of 6 gives displacement 0, because rip already points past the 6-byte instruction.
  // The last row gives -0x80000000, the lowest value a signed 32-bit displacement can hold.
  struct Row {
    uint64_t at;
    int64_t cellDistance;
  } rows[] = {{0x401000, -0x1000},
              {0x401000, 6},
              {0x7f0000000000, 0x7ffffff0},
              {0x7f0000000000, -0x80000000ll + 6}};
  for (const Row& r : rows) {
    const uint64_t cell = r.at + static_cast<uint64_t>(r.cellDistance);
    // Written at the real address of the buffer, then shifted to `at`: the
    // displacement depends only on the distance.
    JumpStub::writeIndirectJump(stub,
                                reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(stub) +
                                                        static_cast<uintptr_t>(r.cellDistance)));
    EXPECT_EQ(stub[0], 0xff);
    EXPECT_EQ(stub[1], 0x25);
    int32_t d;
    // The displacement starts at offset 2, which need not be aligned for an int32_t, so it is
    // copied out.
    std::memcpy(&d, stub + 2, 4);
    EXPECT_EQ(d, r.cellDistance - 6);
    // For the first row objdump computes 0x401000 + 6 - 0x1006 = 0x400000, which is the cell.
    EXPECT_EQ(objdumpTarget(stub, r.at), cell) << std::hex << r.at;
  }
  // A stub at A for the cell A - 0x1000 holds -0x1006.
  JumpStub::writeIndirectJump(stub,
                              reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(stub) - 0x1000));
  int32_t d;
  std::memcpy(&d, stub + 2, 4);
  EXPECT_EQ(d, -0x1006);
}

int answer() {
  return 42;
}

TEST(JumpStub, ExecutedStubReachesTheCellsTarget) {
  // The page starts writable and not executable, so both the cell and the stub must be written
  // before the mprotect call below.
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* bytes = static_cast<uint8_t*>(page);
  // The cell lies 0x800 behind the stub, holding the target's address.
  auto* cell = reinterpret_cast<int (**)()>(bytes + 0x800);
  *cell = answer;
  // The displacement is 0x800 - 0x10 - 6 = 0x7ea.
  JumpStub::writeIndirectJump(bytes + 0x10, cell);
  // The page stays readable because the jump loads its target from the cell in this same page.
  ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_EXEC), 0);
  auto* stub = reinterpret_cast<int (*)()>(bytes + 0x10);
  // The stub jumps and does not call, so answer returns straight to this line with 42.
  EXPECT_EQ(stub(), 42);
  munmap(page, 4096);
}

// The distance 0x80000006 needs displacement 0x80000000, one more than a signed 32-bit field can
// hold. The write must end the process with status 9, hence the child.
TEST(JumpStub, CellOutOfReachIsARuntimeError) {
  // Static storage lets the lambda use the buffer without capturing it.
  static uint8_t stub[8];
  auto r = qvm::testing::runInChild([] {
    JumpStub::writeIndirectJump(
        stub, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(stub) + 0x80000000ull + 6));
  });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("runtime error at runtime/jit/JumpStub:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("out of reach of the stub at"), std::string::npos) << r.err;
}

}  // namespace
