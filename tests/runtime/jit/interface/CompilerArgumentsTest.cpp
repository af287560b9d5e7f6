// The compiler arguments record: a reader that knows only the record's byte
// offsets sees what the getters answer, the kernel's record carries the
// fixed settings, and the built-in field offsets read as recorded or raise
// the unboxing's exception.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/classload/QString.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/CompilerInterface.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::common::QString;
using qkrn::common::jit::BuiltInField;
using qkrn::common::jit::BuiltInFields;
using qkrn::common::jit::CompilerArguments;
using qkrn::excepts::StandardExceptions;

struct Env {
  qvm::testing::ThreadRecord t;
  Env() {
    qvm::testing::ensureHeap();
    fixture::CoreKernel& k = fixture::CoreKernel::get();
    k.string->objTypeInfo |= 1;
    qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Integer)->objTypeInfo |= 1;
    qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Long)->objTypeInfo |= 1;
  }
  qkrn::thread::ExecEnv* ee() { return t.ee(); }
  std::string raised() {
    if (t.pending() == 0) return "";
    std::string r = StandardExceptions::lastClassName;
    t.clearPending();
    return r;
  }
};

Env& env() {
  static Env* e = new Env();
  return *e;
}

template <typename T>
T at(uint64_t ref, uint32_t offsetFromReference) {
  T v;
  std::memcpy(&v, reinterpret_cast<const void*>(ref + offsetFromReference), sizeof v);
  return v;
}

TEST(CompilerArguments, RawOffsetsEqualTheGetters) {
  Env& e = env();
  // Distinct values everywhere, so that a field read at a neighbour's
  // offset shows.
  const uint64_t refs[6] = {0x1111000000000011, 0x2222000000000021, 0x3333000000000031,
                            0x4444000000000041, 0x5555000000000051, 0x6666000000000050};
  const bool flagRows[][5] = {{true, false, true, false, true}, {false, true, false, true, false}};
  for (const auto& flags : flagRows) {
    const uint64_t args =
        CompilerArguments::create(e.ee(), 0x7ead1a6, refs[0], refs[1], refs[2], refs[3], flags[0],
                                  flags[1], flags[2], flags[3], flags[4], refs[4], refs[5]);
    ASSERT_NE(args, 0u);
    // The offsets from the reference, as the compiler reads them.
    EXPECT_EQ(at<int32_t>(args, 0x3), 0x7ead1a6);
    EXPECT_EQ(at<uint64_t>(args, 0x7), refs[0]);
    EXPECT_EQ(at<uint64_t>(args, 0xf), refs[1]);
    EXPECT_EQ(at<uint64_t>(args, 0x17), refs[2]);
    EXPECT_EQ(at<uint64_t>(args, 0x1f), refs[3]);
    EXPECT_EQ(at<uint64_t>(args, 0x27), refs[4]);
    EXPECT_EQ(at<uint64_t>(args, 0x2f), refs[5]);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(at<uint8_t>(args, 0x37 + i), flags[i] ? 1 : 0);
    // The getters agree with the raw bytes.
    EXPECT_EQ(CompilerArguments::getRtsProcVersion(args), at<int32_t>(args, 0x3));
    EXPECT_EQ(CompilerArguments::getJreVersion(args), at<uint64_t>(args, 0x7));
    EXPECT_EQ(CompilerArguments::getTempDirectory(args), at<uint64_t>(args, 0xf));
    EXPECT_EQ(CompilerArguments::getCompilerOptions(args), at<uint64_t>(args, 0x17));
    EXPECT_EQ(CompilerArguments::getBuiltInComponentName(args), at<uint64_t>(args, 0x1f));
    EXPECT_EQ(CompilerArguments::getCompilerInterfaceClass(args), at<uint64_t>(args, 0x27));
    EXPECT_EQ(CompilerArguments::getBuiltInFieldOffsets(args), at<uint64_t>(args, 0x2f));
    EXPECT_EQ(CompilerArguments::isFastJit(args), flags[0]);
    EXPECT_EQ(CompilerArguments::isJitToMem(args), flags[1]);
    EXPECT_EQ(CompilerArguments::isVerifyAll(args), flags[2]);
    EXPECT_EQ(CompilerArguments::isProfileCFG(args), flags[3]);
    EXPECT_EQ(CompilerArguments::isProfileStartup(args), flags[4]);
    // An 80-byte object: the size in the header's TSWord.
    EXPECT_EQ(qkrn::jobject::JavaObj::headerOfReference(args)->tsWord & 0x3ff8u, 80u);
  }
}

std::string qtext(uint64_t s) {
  return std::string(reinterpret_cast<const char*>(QString::bytes(s)),
                     static_cast<size_t>(QString::length(s)));
}

TEST(CompilerArguments, KernelRecordCarriesTheFixedSettings) {
  Env& e = env();
  struct Row {
    int32_t verifySetting;
    bool verifyAll;
  } rows[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Row& row : rows) {
    const uint64_t args = CompilerArguments::createForKernel(e.ee(), "1.8.0_91", "-opt=2",
                                                             row.verifySetting, true, false, 0x91);
    ASSERT_NE(args, 0u);
    EXPECT_EQ(CompilerArguments::getRtsProcVersion(args), 422);
    EXPECT_EQ(qtext(CompilerArguments::getJreVersion(args)), "1.8.0_91");
    EXPECT_EQ(qtext(CompilerArguments::getCompilerOptions(args)), "-opt=2");
    EXPECT_EQ(qtext(CompilerArguments::getBuiltInComponentName(args)), "rt-component");
    EXPECT_EQ(CompilerArguments::getTempDirectory(args), 0u);
    EXPECT_EQ(CompilerArguments::getCompilerInterfaceClass(args), 0x91u);
    EXPECT_TRUE(CompilerArguments::isFastJit(args));
    EXPECT_TRUE(CompilerArguments::isJitToMem(args));
    EXPECT_EQ(CompilerArguments::isVerifyAll(args), row.verifyAll) << row.verifySetting;
    EXPECT_TRUE(CompilerArguments::isProfileCFG(args));
    EXPECT_FALSE(CompilerArguments::isProfileStartup(args));
    // Below the Java generation that has the map, every key is a null
    // value, and unboxing it raises NullPointerException.
    for (BuiltInField f : {BuiltInField::METHOD_HANDLE_FORM, BuiltInField::LAMBDA_FORM_VMENTRY,
                           BuiltInField::MEMBER_NAME_ENTRY_POINT}) {
      EXPECT_EQ(CompilerArguments::getBuiltInFieldOffset(e.ee(), args, f), -1);
      EXPECT_EQ(e.raised(), "java.lang.NullPointerException");
    }
  }
}

// The offsets the kernel found: one per field, -1 where its class is not
// known, which the reader answers as the unboxing of an absent entry.
TEST(CompilerArguments, BuiltInFieldOffsetsReadAsRecordedAbsentOnesRaise) {
  Env& e = env();
  const int32_t offsets[3] = {0x1c, -1, 0x24};
  const uint64_t args =
      CompilerArguments::createForKernel(e.ee(), "1.8.0_91", "", 0, false, false, 0, offsets);
  ASSERT_NE(args, 0u);
  EXPECT_EQ(
      CompilerArguments::getBuiltInFieldOffset(e.ee(), args, BuiltInField::METHOD_HANDLE_FORM),
      0x1c);
  EXPECT_EQ(e.raised(), "");
  EXPECT_EQ(
      CompilerArguments::getBuiltInFieldOffset(e.ee(), args, BuiltInField::LAMBDA_FORM_VMENTRY),
      -1);
  EXPECT_EQ(e.raised(), "java.lang.NullPointerException");
  EXPECT_EQ(
      CompilerArguments::getBuiltInFieldOffset(e.ee(), args, BuiltInField::MEMBER_NAME_ENTRY_POINT),
      0x24);
  EXPECT_EQ(e.raised(), "");
  // The array is an int[] of the three ordinals, read in place.
  const uint64_t array = CompilerArguments::getBuiltInFieldOffsets(args);
  ASSERT_NE(array, 0u);
  EXPECT_EQ(at<int32_t>(array, qkrn::jobject::ExportedDeclarations::JavaArray::length_OFFS - 1), 3);
  // A record without offsets: every field raises.
  const uint64_t bare =
      CompilerArguments::create(e.ee(), 422, 0, 0, 0, 0, true, true, false, false, false, 0, 0);
  EXPECT_EQ(
      CompilerArguments::getBuiltInFieldOffset(e.ee(), bare, BuiltInField::METHOD_HANDLE_FORM), -1);
  EXPECT_EQ(e.raised(), "java.lang.NullPointerException");
}

TEST(BuiltInField, ValuesInOrdinalOrderAndValueOf) {
  const char* names[] = {"METHOD_HANDLE_FORM", "LAMBDA_FORM_VMENTRY", "MEMBER_NAME_ENTRY_POINT"};
  for (int32_t i = 0; i < BuiltInFields::COUNT; ++i) {
    EXPECT_EQ(BuiltInFields::ordinal(BuiltInFields::values()[i]), i);
    EXPECT_STREQ(BuiltInFields::name(BuiltInFields::values()[i]), names[i]);
    BuiltInField f{};
    ASSERT_TRUE(BuiltInFields::valueOf(names[i], &f));
    EXPECT_EQ(f, BuiltInFields::values()[i]);
  }
  BuiltInField f{};
  EXPECT_FALSE(BuiltInFields::valueOf("method_handle_form", &f));
  EXPECT_FALSE(BuiltInFields::valueOf(nullptr, &f));
}

}  // namespace

namespace {

// The compiler reads the kernel's byte strings and byte arrays in place,
// with layouts of its own: it must see what the kernel made, shared arrays
// and offsets included.
TEST(CompilerArguments, TheCompilersReadersSeeTheKernelsTexts) {
  using qkrn::common::jit::KernelBytes;
  Env& e = env();
  const std::string texts[] = {"", "a", "java/lang/Object", std::string(300, 'x') + "\x7f"};
  for (const std::string& text : texts) {
    uint64_t s = QString::fromBytes(e.ee(), text.data(), static_cast<int32_t>(text.size()));
    ASSERT_NE(s, 0u);
    EXPECT_EQ(KernelBytes::string(s), text);
    std::span<const uint8_t> array = KernelBytes::array(QString::value(s));
    EXPECT_EQ(std::string(array.begin(), array.end()), text);
  }
  // A substring shares its parent's array from an offset.
  uint64_t whole = QString::fromBytes(e.ee(), "prefix/Name.suffix", 18);
  uint64_t part = QString::substring(e.ee(), whole, 7, 11);
  ASSERT_NE(part, 0u);
  EXPECT_EQ(KernelBytes::string(part), "Name");
  EXPECT_EQ(KernelBytes::string(0), "");
  EXPECT_TRUE(KernelBytes::array(0).empty());
}

}  // namespace
