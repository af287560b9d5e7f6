// The well-known names registry: its tables (checked against rules and
// lists independent of the generator), its per-request caches, class gates
// and method slots, and the runtime-procedure methods of the javac-built
// CompilerInterface class against the kernel's catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/RuntimeProcMethod.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/testing/DriverRequestFixture.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::known {
namespace {

using testing::failureOf;
using testing::ModelFixture;

// ---------------------------------------------------------------- tables

// The runs of rows by class, as the registry's numbering fixes them.
TEST(KnownNamesTables, RowsRunByClassInTheirFixedOrder) {
  // Both ends are inclusive, so a run of one row has first equal to last.
  struct Run {
    int first, last, cls;
  };
  // Runs are listed by row, not by class number, and a class may own more than one: class 0 has
  // rows 0-1 and row 5, class 6 has rows 6 and 53. Code that needs all rows of a class therefore
  // can't stop at the first run.
  const Run runs[] = {
      {0, 1, 0},      {2, 3, 7},      {4, 4, 8},      {5, 5, 0},      {6, 6, 6},
      {7, 11, 9},     {12, 28, 22},   {29, 30, 23},   {31, 31, 24},   {32, 32, 25},
      {33, 33, 26},   {34, 51, 3},    {52, 52, 27},   {53, 53, 6},    {54, 89, 31},
      {90, 90, 35},   {91, 91, 38},   {92, 92, 36},   {93, 93, 37},   {94, 97, 32},
      {98, 101, 33},  {102, 102, 39}, {103, 113, 40}, {114, 114, 41}, {115, 133, 42},
      {134, 151, 43}, {152, 184, 44}, {185, 185, 45}, {186, 186, 46}, {187, 187, 55},
      {188, 191, 47}, {192, 195, 48}, {196, 197, 49}, {198, 199, 51}, {200, 200, 52},
      {201, 202, 56}, {203, 204, 57}, {205, 216, 53}, {217, 395, 54}};
  // Holds the first row not yet covered. Each run must start exactly there, so a gap or an overlap
  // stops the test: after {0, 1, 0} it is 2, where the run of class 7 begins.
  int next = 0;
  for (const Run& r : runs) {
    ASSERT_EQ(r.first, next);
    for (int k = r.first; k <= r.last; ++k) EXPECT_EQ(KnownNames::entry(k).classNumber, r.cls) << k;
    next = r.last + 1;
  }
  // The last run ends at row 395, which leaves 396. Together with the gap check this shows that
  // the runs cover the whole table.
  EXPECT_EQ(next, KnownNames::kMethodCount);
  // Indexes just outside the tables must raise some failure. Which one is left open, so these
  // lines only rule out a normal return.
  EXPECT_NE(failureOf([] { KnownNames::entry(396); }), "no failure");
  EXPECT_NE(failureOf([] { KnownNames::entry(-1); }), "no failure");
  EXPECT_NE(failureOf([] { KnownNames::classRow(58); }), "no failure");
}

TEST(KnownNamesTables, RowsSpotChecked) {
  struct Row {
    int k;
    const char* name;
    const char* descriptor;
  };
  // The descriptors are the stored texts, where '&' is still a placeholder. The per-request form
  // that methodDescriptor returns is tested further down.
  const Row rows[] = {
      {1, "equals", "(Ljava/lang/Object;)Z"},
      {3, "size", "()I"},
      {26, "IEEEremainder", "(DD)D"},
      {52, "invoke", "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;"},
      {54, "__qx__getBoolean__", "(&)Z"},
      {58, "__qx__getInt__", "(&)I"},
      {69, "__qx__putDouble__D", "(&D)V"},
      {74, "__qx__getIntVolatile__", "(&)I"},
      {123, "getObject",
       "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;"},
      {132, "setObject",
       "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)V"},
      {134, "__qx__getByte__Lcom_corvantis_qx_lang_Address_2I", "(&I)B"},
      {139, "__qx__getBoolean__Lcom_corvantis_qx_lang_Address_2I", "(&I)Z"},
      {150,
       "__qx__setHeadless__Lcom_corvantis_qx_lang_Address_2ILcom_corvantis_qx_lang_HeadlessBase_2",
       "(&I&)V"},
      {184, "__qx__setDoubleVolatile__Lcom_corvantis_qx_lang_Address_2ID", "(&ID)D"},
      {185, "__qx__compareAndSwap__Lcom_corvantis_qx_lang_Address_2II", "(&II)Z"},
      {188, "storeLoad", "()V"},
      {191, "loadLoad", "()V"},
      {216, "toString", "(I)Ljava/lang/String;"},
      {217, "concat_s", "(Ljava/lang/String;)Ljava/lang/String;"},
      {218, "concat_o", "(Ljava/lang/Object;)Ljava/lang/String;"},
      {352, "concat_cscfS4", "(CLjava/lang/String;CFLjava/lang/String;)Ljava/lang/String;"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(KnownNames::entry(r.k).name, r.name) << r.k;
    EXPECT_EQ(KnownNames::entry(r.k).descriptor, r.descriptor) << r.k;
  }
}

// One flat index runs over all the registry's texts: the 58 class names first, then a name and a
// descriptor for each row, then eleven single words. Adding a class or a row shifts every later
// index.
TEST(KnownNamesTables, ConstantsByIndex) {
  for (int c = 0; c < KnownNames::kClassCount; ++c) {
    EXPECT_EQ(KnownNames::constant(c), KnownNames::classRow(c).name);
  }
  for (int k = 0; k < KnownNames::kMethodCount; ++k) {
    // Row 58, for example, has its name at 58 + 116 = 174 and its descriptor at 175. The last row,
    // 395, ends at index 849.
    EXPECT_EQ(KnownNames::constant(58 + 2 * k), KnownNames::entry(k).name);
    EXPECT_EQ(KnownNames::constant(59 + 2 * k), KnownNames::entry(k).descriptor);
  }
  const char* tail[] = {"invoke",       "invokeExact",   "invokeBasic",     "linkToVirtual",
                        "linkToStatic", "linkToSpecial", "linkToInterface", "target_platform_cpu",
                        "amd64",        "disable_qx",    "no_qx_runtime"};
  // The tail starts right after the last descriptor, at 850, and ends at 860, which makes 861 the
  // first index that must fail.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(KnownNames::constant(850 + i), tail[i]);
  EXPECT_NE(failureOf([] { KnownNames::constant(861); }), "no failure");
  // Every text is plain ASCII; names never hold the machine-word letter.
  for (int i = 0; i < KnownNames::kConstantCount; ++i) {
    // The cast matters where plain char is signed: a byte of 0x80 or more would be negative there
    // and would slip under 128.
    for (char ch : KnownNames::constant(i)) EXPECT_LT(static_cast<unsigned char>(ch), 128u) << i;
  }
  for (int k = 0; k < KnownNames::kMethodCount; ++k) {
    EXPECT_EQ(KnownNames::entry(k).name.find('&'), std::string_view::npos) << k;
  }
}

TEST(KnownNamesTables, ClassNamesAndGroups) {
  const std::map<int, std::string> someNames = {
      {0, "java/lang/Object"},
      {1, "java/io/Serializable"},
      {2, "java/lang/Cloneable"},
      {27, "java/lang/reflect/Method"},
      {30, "java/lang/invoke/MemberName"},
      {46, "com/corvantis/qx/util/BaseTypeDesc"},
      {50, "com/corvantis/vex/runtime/compilerinterface/CompilerInterface"},
      {51, "com/corvantis/vex/runtime/jobject/Eop$Plain"},
      {57, "com/corvantis/qx/internal/GCSafetyValidatorIntrinsics"}};
  for (const auto& [c, name] : someNames) EXPECT_EQ(KnownNames::classRow(c).name, name);
  // Class 50, the CompilerInterface, is deliberately absent: its neighbours 51 to 56 are runtime
  // classes, but it falls through to the Dialect group below. The option gate tests depend on
  // this.
  const std::set<int> runtime = {9, 46, 51, 52, 53, 54, 55, 56};
  for (int c = 0; c < KnownNames::kClassCount; ++c) {
    // The tests are tried in order. Class 9 lies inside the standard range 0-27, so it has to be
    // excluded there by hand to reach the runtime case.
    KnownClassGroup expected = c <= 27 && c != 9    ? KnownClassGroup::Standard
                               : c >= 28 && c <= 30 ? KnownClassGroup::MethodHandle
                               : runtime.count(c)   ? KnownClassGroup::Runtime
                                                    : KnownClassGroup::Dialect;
    EXPECT_EQ(KnownNames::classRow(c).group, expected) << c;
    EXPECT_EQ(KnownNames::isRuntimeClass(c), runtime.count(c) == 1) << c;
    EXPECT_EQ(KnownNames::isDialectOrRuntimeClass(c),
              expected == KnownClassGroup::Dialect || expected == KnownClassGroup::Runtime)
        << c;
  }
}

// The machine-word letter sits exactly in rows 54-93, 102, 114, 134-187 and
// 198-200: 99 descriptors.
TEST(KnownNamesTables, MachineWordLetterRows) {
  // The ranges add up to the count checked at the end: 40 rows in 54-93, rows 102 and 114, 54 rows
  // in 134-187 and 3 in 198-200 make 99.
  auto expected = [](int k) {
    return (k >= 54 && k <= 93) || k == 102 || k == 114 || (k >= 134 && k <= 187) ||
           (k >= 198 && k <= 200);
  };
  int count = 0;
  for (int k = 0; k < KnownNames::kMethodCount; ++k) {
    // Counts descriptors, not letters: row 150 with "(&I&)V" holds two and still adds one.
    bool has = KnownNames::entry(k).descriptor.find('&') != std::string_view::npos;
    EXPECT_EQ(has, expected(k)) << k;
    count += has ? 1 : 0;
  }
  EXPECT_EQ(count, 99);
}

// The string-concatenation helpers: descriptors follow from the shapes, and
// rows are ordered by shape length, then by code.
TEST(KnownNamesTables, ConcatenationHelpersFollowTheirShapes) {
  // Splits a shape into its codes. An 'S' takes the following digit with it, so "cscfS4" becomes
  // c, s, c, f, S4. A lone 'S' at the end would come out as "S", which the element lookup then
  // rejects.
  auto codes = [](std::string_view shape) {
    std::vector<std::string> out;
    for (size_t i = 0; i < shape.size(); ++i) {
      if (shape[i] == 'S') {
        out.push_back(std::string(shape.substr(i, 2)));
        // Skips the digit already taken, on top of the loop's own step.
        ++i;
      } else {
        out.push_back(std::string(1, shape[i]));
      }
    }
    return out;
  };
  // The S codes all map to String, just as "s" does. Different shapes can therefore share one
  // descriptor, and only the name tells such helpers apart.
  const std::map<std::string, std::string> element = {{"s", "Ljava/lang/String;"},
                                                      {"o", "Ljava/lang/Object;"},
                                                      {"i", "I"},
                                                      {"c", "C"},
                                                      {"b", "Z"},
                                                      {"l", "J"},
                                                      {"d", "D"},
                                                      {"f", "F"},
                                                      {"S3", "Ljava/lang/String;"},
                                                      {"S4", "Ljava/lang/String;"},
                                                      {"S5", "Ljava/lang/String;"},
                                                      {"S6", "Ljava/lang/String;"},
                                                      {"S7", "Ljava/lang/String;"},
                                                      {"S8", "Ljava/lang/String;"}};
  // The order of codes within shapes of equal length. It is neither alphabetical nor by type, and
  // the S codes run downwards from S8 to S3.
  const std::vector<std::string> order = {"s", "o",  "l",  "d",  "i",  "c",  "b",
                                          "f", "S8", "S7", "S6", "S5", "S4", "S3"};
  // The position in the list above. An unlisted code would rank last without any error, but the
  // element check has already stopped the test for it, as both tables hold the same 14 codes.
  auto rank = [&](const std::string& code) {
    return std::find(order.begin(), order.end(), code) - order.begin();
  };
  std::set<std::string_view> descriptors;
  int sameAsConcatSs = 0;
  size_t longest = 0;
  std::vector<std::string> previous;
  // Row numbers by code for the four codes tracked below, with one entry per occurrence and not
  // per row.
  std::map<char, std::vector<int>> rare;
  for (int k = 217; k < KnownNames::kMethodCount; ++k) {
    const KnownNameEntry& e = KnownNames::entry(k);
    ASSERT_EQ(e.name.substr(0, 7), "concat_") << k;
    std::string_view shape = e.name.substr(7);
    std::vector<std::string> cs = codes(shape);
    // Rebuilds the descriptor from the name alone. For row 352, cscfS4 gives C, String, C, F,
    // String between the brackets, with String as the return type.
    std::string derived = "(";
    for (const std::string& c : cs) {
      ASSERT_EQ(element.count(c), 1u) << k << " " << c;
      derived += element.at(c);
      // A row is pushed again for each repeat, which is why 374 is listed twice and 394 four times
      // under 'f' at the end.
      if (c == "d" || c == "b" || c == "l" || c == "f") rare[c[0]].push_back(k);
    }
    derived += ")Ljava/lang/String;";
    EXPECT_EQ(e.descriptor, derived) << k;
    // The set compares text, so rows with different shapes but equal descriptors collapse into one
    // entry.
    descriptors.insert(e.descriptor);
    if (e.descriptor == "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;") {
      ++sameAsConcatSs;
    }
    longest = std::max(longest, e.descriptor.size());
    // Only the first helper row has no predecessor to be compared with.
    if (!previous.empty()) {
      size_t prevLength = 0, length = shape.size();
      // Length means characters, not codes: cscfS4 has five codes but length 6, since S4 counts
      // twice. Summing the code sizes gives back the length of the previous shape.
      for (const std::string& c : previous) prevLength += c.size();
      if (prevLength == length) {
        // The comparison is strict, so a row that repeats its predecessor's shape fails as well as
        // one that is out of order.
        EXPECT_TRUE(std::lexicographical_compare(
            previous.begin(), previous.end(), cs.begin(), cs.end(),
            [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); }))
            << k;
      } else {
        EXPECT_LT(prevLength, length) << k;
      }
    }
    previous = cs;
  }
  // The 179 helper rows from 217 to 395 share 107 different descriptors.
  EXPECT_EQ(descriptors.size(), 107u);
  // Counts the helpers that take exactly two strings, whichever of s and S3 to S8 their names use
  // for them.
  EXPECT_EQ(sameAsConcatSs, 13);
  // The brackets and the String return type take 20 characters, each String or Object parameter 18
  // and each primitive one 1.
  EXPECT_EQ(longest, 192u);
  EXPECT_EQ(codes(KnownNames::entry(395).name.substr(7)).size(), 19u);
  EXPECT_EQ(rare['d'], (std::vector<int>{226}));
  EXPECT_EQ(rare['b'], (std::vector<int>{223, 275}));
  EXPECT_EQ(rare['l'], (std::vector<int>{234, 279, 280, 357, 375, 376, 379}));
  EXPECT_EQ(rare['f'], (std::vector<int>{352, 374, 374, 382, 392, 394, 394, 394, 394}));
}

// ------------------------------------------------------- request caches

void setCpu(ModelFixture& f, const char* cpu) {
  // The option has to be in place before initFromOptions runs, because that call is what takes
  // over the target for the request.
  f.options().setEquation("target_platform_cpu", fe::NameTable::intern(cpu));
  KnownNames::initFromOptions();
}

// The machine-word letter follows the request's target, since the end of a
// request forgets the interned descriptors.
TEST(KnownNamesRequests, MachineWordLetterFollowsTheRequest) {
  // Expected texts of two stored descriptors once '&' is replaced: row 58 is "(&)I" and row 150 is
  // "(&I&)V", which has the letter twice.
  struct Case {
    const char* cpu;
    const char* row58;
    const char* row150;
  };
  for (const Case& c : {Case{"amd64", "(J)I", "(JIJ)V"}, Case{"x86", "(I)I", "(III)V"},
                        Case{"AMD64", "(I)I", "(III)V"}, Case{"amd64", "(J)I", "(JIJ)V"}}) {
    // Built inside the loop so that each case is a request of its own. With one fixture for all
    // cases, descriptors interned for an earlier target could answer for a later one.
    ModelFixture f;
    setCpu(f, c.cpu);
    EXPECT_EQ(KnownNames::addressIs64Bit(), std::string(c.cpu) == "amd64") << c.cpu;
    EXPECT_EQ(KnownNames::methodDescriptor(58).str(), c.row58) << c.cpu;
    EXPECT_EQ(KnownNames::methodName(58).str(), "__qx__getInt__");
    // Interned: the same name object answers twice.
    EXPECT_TRUE(KnownNames::methodDescriptor(58).equals(fe::NameTable::intern(c.row58)));
    // Row 1 has no '&', so its text is the same for every target.
    EXPECT_EQ(KnownNames::methodDescriptor(1).str(), "(Ljava/lang/Object;)Z");
    EXPECT_EQ(KnownNames::methodDescriptor(150).str(), c.row150) << c.cpu;
  }
}

TEST(KnownNamesRequests, ResetTwiceEqualsOnceAndCachesStartEmpty) {
  ModelFixture f;
  f.cls("java/util/Vector").method("elementAt", "(I)Ljava/lang/Object;").method("size", "()I");
  fe::JMethod* size = f.method("java/util/Vector", "size", "()I");
  size->scratch = 2;  // the member's entity number
  // This question fills the caches: it resolves class 7 and the slot of row 3. Without it, the
  // checks after the reset would pass on caches that were never used.
  ASSERT_TRUE(KnownNames::isKnownMethod(size, 3));
  EXPECT_EQ(KnownNames::methodSlot(3).number, 2);
  EXPECT_NE(KnownNames::classNumber(7), KnownNames::kNotResolved);
  KnownNames::resetCaches();
  // The second call runs on caches that are already empty and must leave them so.
  KnownNames::resetCaches();
  for (int c = 0; c < KnownNames::kClassCount; ++c) {
    EXPECT_EQ(KnownNames::classNumber(c), KnownNames::kNotResolved) << c;
  }
  // A slot number of 0 means that the row is not resolved yet, which is why entity numbers in
  // these tests start at 1.
  for (int k = 0; k < KnownNames::kMethodCount; ++k) {
    EXPECT_EQ(KnownNames::methodSlot(k).number, 0) << k;
    EXPECT_EQ(KnownNames::methodSlot(k).method, nullptr) << k;
  }
  for (int p = 0; p < KnownNames::kProcCount; ++p) {
    EXPECT_EQ(KnownNames::procSlot(p).method, nullptr) << p;
  }
  // The registry answers again in the same request after the reset.
  EXPECT_TRUE(KnownNames::isKnownMethod(size, 3));
}

// A request whose caches were never reset (no initFromOptions, no
// resetCaches) starts from empty caches: names of an ended request are never
// handed out.
TEST(KnownNamesRequests, ANewRequestNeverSeesTheLastOnesNames) {
  {
    // A bare scope sets no options and never calls initFromOptions. The machine word is then I, as
    // the "(I)I" below shows.
    testing::RequestScope first;
    EXPECT_EQ(KnownNames::className(7).str(), "java/util/Vector");
    EXPECT_EQ(KnownNames::methodDescriptor(58).str(), "(I)I");
  }
  // The block above has ended the first request, so every answer from here on has to be worked out
  // again instead of coming from its caches.
  testing::RequestScope second;
  EXPECT_EQ(KnownNames::className(7).str(), "java/util/Vector");
  EXPECT_EQ(KnownNames::methodName(3).str(), "size");
  EXPECT_EQ(KnownNames::methodDescriptor(58).str(), "(I)I");
  // Looking up names and descriptors resolves nothing: the slot of row 3 and the number of class 7
  // stay empty until a class or method is tested.
  EXPECT_EQ(KnownNames::methodSlot(3).number, 0);
  EXPECT_EQ(KnownNames::classNumber(7), KnownNames::kNotResolved);
}

// ---------------------------------------------------------------- classes

TEST(KnownNamesClasses, OptionGatesAndRecognitionByName) {
  ModelFixture f;
  // Set before initFromOptions, so that the dialect classes are switched off from the start of the
  // request.
  f.options().setOption("disable_qx", true);
  KnownNames::initFromOptions();
  f.cls("com/corvantis/qx/lang/Address");
  fe::JClass* address = f.get("com/corvantis/qx/lang/Address");
  // The flag is set so that the null answer below can only come from the option. Without it the
  // class would be refused whatever the options say.
  address->trusted = true;
  EXPECT_EQ(KnownNames::classByNumber(31), nullptr);
  // Recognised by name whatever the options say, and recorded.
  EXPECT_TRUE(KnownNames::isKnownClass(address, 31));
  // A successful isKnownClass has a side effect: it stores the class's number. From then on
  // classByNumber answers even though the option is still set, so the order of the two calls
  // decides what a caller sees.
  EXPECT_EQ(KnownNames::classNumber(31), address->number);
  EXPECT_EQ(KnownNames::classByNumber(31), address);
  // Recorded classes answer without asking the options again.
  f.options().setOption("disable_qx", false);
  EXPECT_EQ(KnownNames::classByNumber(31), address);
  EXPECT_FALSE(KnownNames::isKnownClass(address, 32));
  EXPECT_FALSE(KnownNames::isKnownClass(f.get("java/lang/Object"), 31));
}

TEST(KnownNamesClasses, RuntimeGateLeavesTheCompilerInterfaceAlone) {
  ModelFixture f;
  f.options().setOption("no_qx_runtime", true);
  KnownNames::initFromOptions();
  const std::string ci = "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";
  f.cls(ci);
  fe::JClass* cls = f.get(ci);
  // setCompilerInterfaceClass has no effect for a class without this flag, so it must be set
  // first.
  cls->trusted = true;
  KnownNames::setCompilerInterfaceClass(cls);
  // Class 50 belongs to the Dialect group and not to the Runtime group, so no_qx_runtime does not
  // touch it.
  EXPECT_EQ(KnownNames::classByNumber(50), cls);
  // The kernel's runtime classes are switched off; a method of one is no row.
  f.cls("com/corvantis/vex/runtime/javalib/java/lang/ArrayUtils")
      .method("arraycopy1b", "(Ljava/lang/Object;ILjava/lang/Object;II)V", 0x9);
  fe::JClass* utils = f.get("com/corvantis/vex/runtime/javalib/java/lang/ArrayUtils");
  // With the flag set and the texts matching row 7, the option is the only reason left for the
  // refusal below.
  utils->trusted = true;
  fe::JMethod* copy = f.method("com/corvantis/vex/runtime/javalib/java/lang/ArrayUtils",
                               "arraycopy1b", "(Ljava/lang/Object;ILjava/lang/Object;II)V");
  EXPECT_FALSE(KnownNames::isKnownMethod(copy, 7));
  // The failed method test must not have recorded class 9 either, unlike a successful
  // isKnownClass, which would have made it available.
  EXPECT_EQ(KnownNames::classByNumber(9), nullptr);
  // With disable_qx as well, the recorded class 50 stays available.
  f.options().setOption("disable_qx", true);
  EXPECT_EQ(KnownNames::classByNumber(50), cls);
}

TEST(KnownNamesClasses, MethodHandleClassesNeedJava7) {
  ModelFixture f;
  // The Java level is a static setting and doesn't belong to the fixture, so the test puts it back
  // itself. Keep to EXPECT checks up to the restore: a failing ASSERT would return early and leave
  // the changed level to later tests.
  bool saved = u::CompilerEnv::sinceJava(7);
  u::CompilerEnv::setSinceJava(7, false);
  f.cls("java/lang/invoke/MethodHandle")
      .method("invokeExact", "([Ljava/lang/Object;)Ljava/lang/Object;", 0x181);
  fe::JClass* handle = f.get("java/lang/invoke/MethodHandle");
  EXPECT_EQ(KnownNames::classByNumber(28), nullptr);
  // Recognised by its name all the same, and from then on available.
  EXPECT_TRUE(KnownNames::isKnownClass(handle, 28));
  // The successful name test has recorded the class, so the Java level no longer hides it.
  EXPECT_EQ(KnownNames::classByNumber(28), handle);
  EXPECT_FALSE(KnownNames::isKnownClass(handle, 29));
  u::CompilerEnv::setSinceJava(7, saved);
}

// The dialect and the kernel's classes are recognised only in classes of a
// trusted origin: a look-alike of an application's loader stays ordinary.
TEST(KnownNamesClasses, UntrustedLookAlikesAreNoDialectClasses) {
  ModelFixture f;
  const std::string ci = "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";
  f.cls(ci).method("VR_NEW", "(J)Ljava/lang/Object;", 0x109);
  // A complete class that lacks the method of a row being asked about makes the method test
  // assert, so this class gets its other methods as well as div.
  f.cls("com/corvantis/qx/lang/UInt32")
      .method("__qx__div__Lcom_corvantis_qx_lang_UInt32_2", "(II)I", 0x9)
      .method("__qx__mod__Lcom_corvantis_qx_lang_UInt32_2", "(II)I", 0x9)
      .method("__qx__lss__Lcom_corvantis_qx_lang_UInt32_2", "(II)Z", 0x9)
      .method("__qx__leq__Lcom_corvantis_qx_lang_UInt32_2", "(II)Z", 0x9);
  fe::JClass* lookAlike = f.get(ci);
  EXPECT_FALSE(KnownNames::isKnownClass(lookAlike, 50));
  EXPECT_EQ(KnownNames::classByNumber(50), nullptr);
  // The call is accepted without an error but records nothing, so class 50 stays unknown.
  KnownNames::setCompilerInterfaceClass(lookAlike);
  EXPECT_EQ(KnownNames::classByNumber(50), nullptr);
  // This is the same assertion as when no CompilerInterface class was set at all. The refused
  // class leaves no trace.
  EXPECT_EQ(failureOf([] { KnownNames::runtimeProcMethod(85); }), "assert at src/u/CacheAPI:1698");
  fe::JMethod* div = f.method("com/corvantis/qx/lang/UInt32",
                              "__qx__div__Lcom_corvantis_qx_lang_UInt32_2", "(II)I");
  // Class name, method name and descriptor all match row 94; the missing flag alone decides.
  EXPECT_FALSE(KnownNames::isKnownMethod(div, 94));
  // The same class from a trusted origin is the dialect's.
  f.get("com/corvantis/qx/lang/UInt32")->trusted = true;
  // The very method refused above is now accepted, so a refusal for lack of the flag must not be
  // cached.
  EXPECT_TRUE(KnownNames::isKnownMethod(div, 94));
  EXPECT_FALSE(KnownNames::isKnownMethod(div, 95));
  // Standard classes need no trust.
  EXPECT_TRUE(KnownNames::isObjectClass(f.get("java/lang/Object")));
}

TEST(KnownNamesClasses, TypesWithoutAClassAndTheKernelsClassTests) {
  ModelFixture f;
  // 0x601 is public, interface and abstract, as these two types have in the class library.
  f.cls("java/lang/Cloneable").access(0x601);
  f.cls("java/io/Serializable").access(0x601);
  fe::JClass* object = f.get("java/lang/Object");
  fe::JClass* cloneable = f.get("java/lang/Cloneable");
  fe::JClass* serializable = f.get("java/io/Serializable");
  fe::JClass* other = f.get("p/Other");
  struct Case {
    fe::JClass* cls;
    bool object, cloneable, serializable;
  };
  for (const Case& c : {Case{object, true, false, false}, Case{cloneable, false, true, false},
                        Case{serializable, false, false, true}, Case{other, false, false, false}}) {
    EXPECT_EQ(KnownNames::isObjectClass(c.cls), c.object) << c.cls->className().str();
    EXPECT_EQ(KnownNames::isCloneableClass(c.cls), c.cloneable) << c.cls->className().str();
    EXPECT_EQ(KnownNames::isSerializableClass(c.cls), c.serializable) << c.cls->className().str();
    // The IR kernel's hook is the registry's Object test.
    EXPECT_EQ(fe::pcK::callKnownNamesHook(c.cls), c.object);
  }
  // A type that stands for no class (a negative number) is none of them.
  fe::JClassRefType negative;
  // Negative numbers are used by types that have no class behind them. The tests must answer false
  // for them and not treat the number as an index.
  negative.number = -5;
  EXPECT_FALSE(KnownNames::isObjectClass(&negative));
  // A separate object that carries Object's number passes, so the test goes by number and not by
  // the identity of the class object.
  negative.number = object->number;
  EXPECT_TRUE(KnownNames::isObjectClass(&negative));
}

// ---------------------------------------------------------------- methods

TEST(KnownNamesMethods, ResolutionSlotsAndTheDropListener) {
  ModelFixture f;
  f.cls("java/util/Vector").method("elementAt", "(I)Ljava/lang/Object;").method("size", "()I");
  // Same method name and descriptor as in java/util/Vector. Only the owning class keeps this
  // method from matching row 3.
  f.cls("p/Vector").method("size", "()I");
  fe::JMethod* size = f.method("java/util/Vector", "size", "()I");
  fe::JMethod* elementAt = f.method("java/util/Vector", "elementAt", "(I)Ljava/lang/Object;");
  fe::JMethod* otherSize = f.method("p/Vector", "size", "()I");
  // Entity numbers (ordinals within their classes).
  elementAt->scratch = 1;
  size->scratch = 2;
  // Deliberately the same number as size. Entity numbers count within one class, so comparing them
  // without comparing the class first would mix these two up.
  otherSize->scratch = 2;
  // A method of another class is no row and leaves the row unresolved.
  EXPECT_FALSE(KnownNames::isKnownMethod(otherSize, 3));
  EXPECT_EQ(KnownNames::methodSlot(3).number, 0);
  // The row's class resolves the row by its method's number.
  EXPECT_FALSE(KnownNames::isKnownMethod(elementAt, 3));
  // The answer for elementAt was no, yet asking was enough to resolve row 3 to size: the right
  // class triggers the lookup, not the right method.
  EXPECT_EQ(KnownNames::methodSlot(3).method, size);
  EXPECT_EQ(KnownNames::methodSlot(3).number, 2);
  EXPECT_TRUE(KnownNames::isKnownMethod(size, 3));
  // Also resolves slot 2, which the drop checks below rely on.
  EXPECT_TRUE(KnownNames::isKnownMethod(elementAt, 2));
  // Dropping another class's methods leaves the slots alone.
  ASSERT_EQ(fe::pcO::knownNamesObj(), KnownNames::listener());
  fe::pcO::methodsDropped(otherSize->ownerClass()->number);
  EXPECT_EQ(KnownNames::methodSlot(2).method, elementAt);
  EXPECT_EQ(KnownNames::methodSlot(3).method, size);
  // The object model drops the methods of Vector: the slots keep their
  // numbers and still answer by number, without resolving again.
  fe::pcO::methodsDropped(size->ownerClass()->number);
  // Only the method pointers are cleared, since the model has given up those methods. The numbers
  // stay valid because they are positions within the class.
  EXPECT_EQ(KnownNames::methodSlot(3).method, nullptr);
  EXPECT_EQ(KnownNames::methodSlot(2).method, nullptr);
  EXPECT_EQ(KnownNames::methodSlot(3).number, 2);
  // A method of the dropped class still answers by its number.
  EXPECT_TRUE(KnownNames::isKnownMethod(size, 3));
  // Answering by number doesn't fill the pointer again, so code that reads the slot must expect a
  // set number with a null method.
  EXPECT_EQ(KnownNames::methodSlot(3).method, nullptr);
  // Number 1 against the slot's 2.
  EXPECT_FALSE(KnownNames::isKnownMethod(elementAt, 3));
  // An unnumbered method is compared by its texts.
  size->scratch = 0;
  EXPECT_TRUE(KnownNames::isKnownMethod(size, 3));
  // Its texts equal the row's as well, but its class is not class 7.
  EXPECT_FALSE(KnownNames::isKnownMethod(otherSize, 3));
}

TEST(KnownNamesMethods, IncompleteListsCompareTextsAndResolveLater) {
  ModelFixture f;
  f.cls("java/util/Hashtable").method("get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  fe::JClass* table = f.get("java/util/Hashtable");
  fe::JMethod* get =
      f.method("java/util/Hashtable", "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  table->state &= ~2u;  // the method list counts as incomplete
  EXPECT_TRUE(KnownNames::isKnownMethod(get, 4));
  // The text comparison answers yes but leaves the slot unresolved, so nothing found in an
  // incomplete list is kept.
  EXPECT_EQ(KnownNames::methodSlot(4).number, 0);
  table->state |= 2u;
  EXPECT_TRUE(KnownNames::isKnownMethod(get, 4));
  // Once the list is complete, the same question resolves the slot, so the earlier answer by text
  // did not block it.
  EXPECT_EQ(KnownNames::methodSlot(4).method, get);
}

TEST(KnownNamesMethods, InternalErrorsOfTheMethodTest) {
  {
    // The class is complete but lacks the row's method: every request that
    // asks would fail, which the class library's contract prevents.
    ModelFixture f;
    // Vector is declared without elementAt, the method of row 2. Asking about size is enough to
    // fail, because the row has to be resolved before the two can be compared.
    f.cls("java/util/Vector").method("size", "()I");
    fe::JMethod* size = f.method("java/util/Vector", "size", "()I");
    EXPECT_EQ(failureOf([&] { KnownNames::isKnownMethod(size, 2); }),
              "assert at src/u/CacheAPI:1636");
  }
  {
    // Numbers are compared for a method whose bit 4 is set.
    ModelFixture f;
    f.cls("java/util/Vector").method("elementAt", "(I)Ljava/lang/Object;").method("size", "()I");
    fe::JMethod* size = f.method("java/util/Vector", "size", "()I");
    size->scratch = 2;
    // The slot must be resolved while bit 4 is still clear, so that the next call reaches the
    // comparison of numbers and not the lookup.
    ASSERT_TRUE(KnownNames::isKnownMethod(size, 3));
    // 0x10 is bit 4. The method, its number and the slot are otherwise unchanged, so this bit
    // alone causes the assertion.
    size->setBits(size->bits() | 0x10u);
    EXPECT_EQ(failureOf([&] { KnownNames::isKnownMethod(size, 3); }),
              "assert at src/u/CacheAPI:1752");
  }
}

// ---------------------------------------------- the runtime procedures

#ifndef QVM_CLASSLIB_CLASSES
#error "QVM_CLASSLIB_CLASSES names the class library's class directory"
#endif

// One entry of the runtime catalogue. The macro below fills it by position, so the fields must
// keep this order, including flag 19 before flag 18.
struct CatalogueRow {
  int number;
  std::string name;
  int convention;
  bool flag17, flag19, flag18;
  std::string signature;
  std::string descriptor;
};

// Expands the catalogue include into push_back statements. Returns the real procedures and adds
// the numbers without one to `reserved`. The macros use the names `rows` and `reserved` directly,
// so renaming either here breaks them.
std::vector<CatalogueRow> catalogue(std::vector<int>& reserved) {
  std::vector<CatalogueRow> rows;
#define QVM_RTS_PROC_LIST
#define QVM_RTS_INVALID(n) reserved.push_back(n);
#define QVM_RTS_RESERVED(n) reserved.push_back(n);
// The last three arguments are accepted but dropped, as these tests don't compare them. #name
// turns the bare identifier into the method name to look up.
#define QVM_RTS_PROC(n, name, conv, f17, f19, f18, sig, desc, kind, slot, resolvable) \
  rows.push_back({n, #name, conv, f17 != 0, f19 != 0, f18 != 0, sig, desc});
#include "runtime/jit/RuntimeCatalogue.inc"
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
#undef QVM_RTS_PROC_LIST
  return rows;
}

// Every catalogue entry's method of the javac-built CompilerInterface class,
// read and made by the front end: found by name, prepared with the entry's
// convention, flags and link name, cached, and found again after a drop.
TEST(KnownNamesProcedures, EveryCatalogueEntryOfTheGeneratedClass) {
  std::vector<int> reserved;
  std::vector<CatalogueRow> rows = catalogue(reserved);
  // Each number is either a procedure or reserved, and together they make 213, so an entry lost
  // from the include shows here before the detailed checks.
  ASSERT_EQ(rows.size() + reserved.size(), 213u);
  const std::string ci = "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";
  testing::DriverRequestFixture front;
  front.addClassDir(QVM_CLASSLIB_CLASSES);
  // Named before the class is fetched, so that the class is made with its trusted flag already
  // set; the ASSERT below confirms it.
  front.trust(ci);
  // Before a CompilerInterface class is set, any lookup stops at this assertion. Reserved numbers
  // stop at a different one, 1701, once the class is known.
  EXPECT_EQ(failureOf([] { KnownNames::runtimeProcMethod(1); }), "assert at src/u/CacheAPI:1698");
  fe::JClass* cls = front.get(ci);
  ASSERT_TRUE(cls->trusted);
  KnownNames::setCompilerInterfaceClass(cls);
  using namespace fe;
  // Indexed by the catalogue's convention number, so the order matters and row.convention must lie
  // between 0 and 6.
  const int8_t conventions[] = {cc_STDCALL, cc_C,       cc_MANAGED,  cc_RTCALL,
                                cc_VMCALL,  cc_GCAWARE, cc_UNMANAGED};
  for (const CatalogueRow& row : rows) {
    fe::JMethod* m = KnownNames::runtimeProcMethod(row.number);
    ASSERT_NE(m, nullptr) << row.name;
    EXPECT_EQ(m->nameString().str(), row.name);
    EXPECT_EQ(m->descriptor().str(), row.descriptor) << row.name;
    EXPECT_TRUE(m->isStatic() && m->isNative()) << row.name;
    EXPECT_EQ(m->callConv, conventions[row.convention]) << row.name;
    EXPECT_EQ(m->flagBit(17), row.flag17) << row.name;
    EXPECT_EQ(m->flagBit(19), row.flag19) << row.name;
    EXPECT_EQ(m->flagBit(18), row.flag18) << row.name;
    EXPECT_TRUE(m->hasLinkName()) << row.name;
    EXPECT_NE(fe::AttrAPI::find(*m, 1), nullptr) << row.name;  // the link name's attribute
    EXPECT_EQ(KnownNames::procSlot(row.number).method, m);
    EXPECT_EQ(KnownNames::runtimeProcMethod(row.number), m) << "cached";
    // Only the low eight bits of the number count: 85 + 256 = 341 selects procedure 85 again.
    EXPECT_EQ(KnownNames::runtimeProcMethod(row.number + 256), m) << "an unsigned byte";
  }
  for (int n : reserved) {
    EXPECT_EQ(failureOf([n] { KnownNames::runtimeProcMethod(n); }), "assert at src/u/CacheAPI:1701")
        << n;
  }
  // 213 is the first number past the catalogue and also fits in a byte, so it isn't wrapped to a
  // valid one and must fail.
  EXPECT_NE(failureOf([] { KnownNames::runtimeProcMethod(213); }), "no failure");
  // A dropped procedure slot is resolved again on the next request for it.
  const CatalogueRow& first = rows.front();
  fe::JMethod* before = KnownNames::runtimeProcMethod(first.number);
  fe::pcO::methodsDropped(cls->number);
  // The drop clears the cached method, so the next lookup has to go back to the class.
  EXPECT_EQ(KnownNames::procSlot(first.number).method, nullptr);
  // The class hands out the same method object again, so pointers that callers took before the
  // drop still compare equal.
  EXPECT_EQ(KnownNames::runtimeProcMethod(first.number), before);
  EXPECT_EQ(KnownNames::procSlot(first.number).number, before->scratch);
}

// ---------------------------------------------------------- classification

// Rows by code: the intrinsic calls 0 to 63, and the intrinsics with a body
// 0 to 100 (101 and 102 are the two abs rows each of Math and StrictMath).
std::vector<int> rowsInCodeOrder(std::initializer_list<std::pair<int, int>> runs) {
  // Both ends of a run are inclusive, and a row's position in the result is its code. The order of
  // the runs therefore matters as much as their contents.
  std::vector<int> rows;
  for (auto [first, last] : runs) {
    for (int k = first; k <= last; ++k) rows.push_back(k);
  }
  return rows;
}

// Code by position: rows 92, 93 and 91 take 0 to 2, rows 54-69 take 3 to 18, so row 58 has code 7.
// Counting on, row 94 gets 36 and rows 201-204 get 60 to 63.
const std::vector<int> kCallRows = rowsInCodeOrder({{92, 92},
                                                    {93, 93},
                                                    {91, 91},
                                                    {54, 69},
                                                    {86, 87},
                                                    {198, 199},
                                                    {102, 102},
                                                    {103, 113},
                                                    {90, 90},
                                                    {94, 95},
                                                    {114, 114},
                                                    {115, 133},
                                                    {186, 187},
                                                    {201, 204}});
// A separate numbering from the one above. Rows 70-85 take codes 0 to 15, so row 74 has 4; row 96
// comes to 16 + 2 + 18 = 36, and the Math rows 12-26 close the list with 86 to 100.
const std::vector<int> kBodyRows = rowsInCodeOrder({{70, 85},
                                                    {88, 89},
                                                    {134, 151},
                                                    {96, 97},
                                                    {98, 101},
                                                    {185, 185},
                                                    {188, 191},
                                                    {192, 195},
                                                    {196, 197},
                                                    {152, 184},
                                                    {12, 26}});

// The search runs over positions, so a row missing from the list gets the registry's "no call"
// value and not an error.
int expectedCallCode(int k) {
  auto at = std::find(kCallRows.begin(), kCallRows.end(), k);
  return at == kCallRows.end() ? KnownNames::kNoIntrinsicCall
                               : static_cast<int>(at - kCallRows.begin());
}

int expectedBodyCode(int k) {
  // Two rows share each abs code, which a list with one row per position can't express, so they
  // are handled before the search.
  if (k == 27 || k == 29) return 101;
  if (k == 28 || k == 30) return 102;
  auto at = std::find(kBodyRows.begin(), kBodyRows.end(), k);
  return at == kBodyRows.end() ? KnownNames::kNoBodyIntrinsic
                               : static_cast<int>(at - kBodyRows.begin());
}

// Every registry row from `first` to `last` as a method (static but for
// constructors) of a trusted class of its row's name, made from the
// registry's own texts.
struct RowMethods {
  // As a member, the fixture is already built when the constructor body runs. That body needs its
  // request for the interned names and descriptors, and the methods in byRow are used only while
  // it lives.
  ModelFixture f;
  std::map<int, fe::JMethod*> byRow;
  std::map<int, std::vector<int>> rowsOfClass;

  RowMethods(int first, int last) {
    // Rows are grouped first so that each class is declared once with all its methods, even if its
    // rows don't follow one another.
    for (int k = first; k <= last; ++k) rowsOfClass[KnownNames::entry(k).classNumber].push_back(k);
    for (const auto& [c, rows] : rowsOfClass) {
      std::string name(KnownNames::classRow(c).name);
      {
        auto b = f.cls(name);
        for (int k : rows) {
          std::string method = KnownNames::methodName(k).str();
          // 0x1 is public and 0x9 is public static; a constructor can't be static.
          b.method(method, descriptor(k), method == "<init>" ? 0x1 : 0x9);
        }
      }
      // Without the flag the dialect and runtime classes among these rows would not be recognised,
      // and their methods would get no code.
      f.get(name)->trusted = true;
      for (int k : rows) byRow[k] = f.method(name, KnownNames::methodName(k).str(), descriptor(k));
    }
  }
  // Gives the descriptor for the current request, with '&' already replaced, so a declared method
  // matches the text that the registry compares.
  static std::string descriptor(int k) { return KnownNames::methodDescriptor(k).str(); }
  // Sets bit 5 of the method's flags. Apart from the Math and StrictMath rows, the registry gives
  // a code only to methods that carry it, and only their answers are cached.
  static void mark(fe::JMethod* m) { m->flags |= 0x20u; }
};

TEST(KnownNamesClassification, EveryClassifiedRowGetsItsCodeAndMarkedAnswersAreCached) {
  ASSERT_EQ(kCallRows.size(), 64u);
  ASSERT_EQ(kBodyRows.size(), 101u);
  // This range spans every row of both code lists and also rows in neither, such as 31 to 53,
  // which must get the "none" values.
  RowMethods rows(12, 204);
  for (auto& [k, m] : rows.byRow) {
    ASSERT_NE(m, nullptr) << "row " << k;
    RowMethods::mark(m);
    EXPECT_EQ(KnownNames::classifyMethod(m), expectedCallCode(k)) << "row " << k;
    EXPECT_EQ(KnownNames::classifyIntrinsic(m), expectedBodyCode(k)) << "row " << k;
    // Answered again from the attribute, 64 and 103 included.
    auto* call =
        static_cast<known::IntrinsicCodeAttr*>(fe::AttrAPI::find(*m, KnownNames::callCodeKind()));
    // Must be an ASSERT, because the next line reads through the pointer.
    ASSERT_NE(call, nullptr) << "row " << k;
    EXPECT_EQ(call->code, expectedCallCode(k));
    auto* body =
        static_cast<known::IntrinsicCodeAttr*>(fe::AttrAPI::find(*m, KnownNames::bodyCodeKind()));
    // The Math stage answers before the cache and keeps nothing.
    EXPECT_EQ(body == nullptr, k <= 30) << "row " << k;
    if (body != nullptr) {
      EXPECT_EQ(body->code, expectedBodyCode(k));
    }
  }
  // A cached answer is returned without a test: overwrite and ask again.
  fe::JMethod* getInt = rows.byRow.at(58);
  static_cast<known::IntrinsicCodeAttr*>(fe::AttrAPI::find(*getInt, KnownNames::callCodeKind()))
      ->code = 40;
  EXPECT_EQ(KnownNames::classifyMethod(getInt), 40);
}

TEST(KnownNamesClassification, UnmarkedMethodsGetNoCodeButTheMathRowsAndNoAttribute) {
  RowMethods rows(12, 204);
  for (auto& [k, m] : rows.byRow) {
    ASSERT_NE(m, nullptr) << "row " << k;
    EXPECT_EQ(KnownNames::classifyMethod(m), KnownNames::kNoIntrinsicCall) << "row " << k;
    // Rows 12 to 30 belong to Math and StrictMath, whose codes don't depend on the mark. All later
    // rows get none here.
    EXPECT_EQ(KnownNames::classifyIntrinsic(m),
              k <= 30 ? expectedBodyCode(k) : KnownNames::kNoBodyIntrinsic)
        << "row " << k;
    // Nothing may be stored for an unmarked method: a cached "no code" would still answer after
    // the mark is set, and the checks below would fail.
    EXPECT_EQ(fe::AttrAPI::find(*m, KnownNames::callCodeKind()), nullptr) << "row " << k;
    EXPECT_EQ(fe::AttrAPI::find(*m, KnownNames::bodyCodeKind()), nullptr) << "row " << k;
  }
  // Marked after a first query, the method is classified afresh.
  fe::JMethod* div = rows.byRow.at(94);
  RowMethods::mark(div);
  EXPECT_EQ(KnownNames::classifyMethod(div), 36);
  // Asked once without the mark on purpose, so that a wrongly kept answer would show in the check
  // after marking.
  EXPECT_EQ(KnownNames::classifyIntrinsic(rows.byRow.at(96)), KnownNames::kNoBodyIntrinsic);
  RowMethods::mark(rows.byRow.at(96));
  // The same value as for row 94 above, but from the other numbering: 36 is the position of row 96
  // among the intrinsics with a body.
  EXPECT_EQ(KnownNames::classifyIntrinsic(rows.byRow.at(96)), 36);
}

// A gate class decides alone: its other methods get no code, and the answer
// is cached like any other. Another StrictMath method passes the Math stage
// and goes on to the second.
TEST(KnownNamesClassification, GateClassesDecideAlone) {
  RowMethods rows(12, 204);
  const std::string strictMath(KnownNames::classRow(23).name);
  ASSERT_EQ(strictMath, "java/lang/StrictMath");
  // Row 74 belongs to class 31, which also owns call rows 54-69, but it is not a call row itself.
  // It therefore gets no call code, while its position in the body list gives it code 4.
  fe::JMethod* volatileGet = rows.byRow.at(74);
  RowMethods::mark(volatileGet);
  EXPECT_EQ(KnownNames::classifyMethod(volatileGet), KnownNames::kNoIntrinsicCall);
  EXPECT_EQ(KnownNames::classifyIntrinsic(volatileGet), 4);
  // The Math rows answer without the mark; StrictMath's abs shares Math's code.
  fe::JMethod* sin = rows.byRow.at(12);
  fe::JMethod* strictAbs = rows.byRow.at(29);
  EXPECT_EQ(KnownNames::classifyIntrinsic(sin), 86);
  EXPECT_EQ(KnownNames::classifyIntrinsic(strictAbs), 101);
  EXPECT_EQ(KnownNames::classifyIntrinsic(rows.byRow.at(27)), 101);
}

TEST(KnownNamesClassification, MethodHandleKindsByExactName) {
  ModelFixture f;
  f.cls("java/lang/invoke/MethodHandle")
      .method("invokeExact", "([Ljava/lang/Object;)Ljava/lang/Object;", 0x181);
  // The same kind of method in an unrelated class, to show that the class is checked as well as
  // the name.
  f.cls("p/Handle").method("invoke", "([Ljava/lang/Object;)Ljava/lang/Object;", 0x181);
  fe::JClass* handle = f.get("java/lang/invoke/MethodHandle");
  fe::JClass* other = f.get("p/Handle");
  bool saved = u::CompilerEnv::sinceJava(7);
  struct Case {
    const char* name;
    int kind;
  };
  u::CompilerEnv::setSinceJava(7, true);
  // Kinds follow the order of the names, from 1 to 7, and 0 means an ordinary call. The other
  // cases are near misses: different case, a name cut short, a longer name and an empty one.
  for (const Case& c :
       {Case{"invoke", 1}, Case{"invokeExact", 2}, Case{"invokeBasic", 3}, Case{"linkToVirtual", 4},
        Case{"linkToStatic", 5}, Case{"linkToSpecial", 6}, Case{"linkToInterface", 7},
        Case{"invokeWithArguments", 0}, Case{"Invoke", 0}, Case{"invok", 0},
        Case{"invokeExactly", 0}, Case{"", 0}}) {
    // The class declares only invokeExact, yet the other six names get their kinds too: the answer
    // depends on the class and the text and not on a method being found.
    EXPECT_EQ(KnownNames::methodHandleKind(handle, c.name), c.kind) << c.name;
    EXPECT_EQ(KnownNames::methodHandleKind(other, c.name), 0) << c.name;
  }
  // Before Java 7 no call is signature-polymorphic.
  u::CompilerEnv::setSinceJava(7, false);
  EXPECT_EQ(KnownNames::methodHandleKind(handle, "invokeExact"), 0);
  // Restores the static Java level for the tests that run after this one.
  u::CompilerEnv::setSinceJava(7, saved);
}

}  // namespace
}  // namespace qjit::known
