// The baseline tier's set-up: the native compiler opened only by absolute
// path, its entries called with their arguments in order and width, result
// codes, the retried start, the tier chosen by "UseJavaBaseline", and the
// method map.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/baseline/AbstractBaseline.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/BaselineSupport.h"
#include "compiler/baseline/VZ_map.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/compiler/testing/TestHooks.h"
#include "tests/testing/ChildProcess.h"

namespace qjit::baseline {
namespace {

using testing::KernelRequest;

// This is the same string CBaseline::libraryPath() gives for BASELINE_COMPLETE, which a test below
// asserts. Opening it again by this path therefore reaches the copy a tier has already loaded, not
// a second one.
const std::string kComplete = std::string(BASELINE_COMPLETE) + "/libcbaseline.so";

// The recording library's controls, reached through the handle the tier
// opened.
struct Recording {
  // RTLD_NOLOAD yields a handle only when the library is already in the process and null
  // otherwise, so a Recording must be built after some tier has loaded the library. The handle is
  // not closed, which keeps the library resident for the rest of the process.
  void* handle = dlopen(kComplete.c_str(), RTLD_NOW | RTLD_NOLOAD);
  // Sets what init0 answers and what the three generating entries return from now on. It also
  // empties the log: the expected logs below hold just the calls made since the latest set.
  void set(int32_t initAnswer, int32_t result) {
    reinterpret_cast<void (*)(int32_t, int32_t)>(dlsym(handle, "recording_baseline_set"))(
        initAnswer, result);
  }
  // Returns the text of the recorded calls, one line per call. It is copied into a std::string, so
  // a caller's result stays as it was when later calls add to the library's log.
  std::string log() {
    return reinterpret_cast<const char* (*)()>(dlsym(handle, "recording_baseline_log"))();
  }
};

// Each directory must be refused for a reason of its own: one has no library, one has a library
// that lacks entries, and the others are not absolute. A refusal shows both in init()'s answer and
// in initialised(), so a failed open leaves no half-started tier behind.
TEST(BaselineTier, TheNativeCompilerIsOpenedOnlyByAbsolutePathWithEveryEntry) {
  std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("qjit-baseline-" + std::to_string(::getpid()));
  // The process id in the name keeps test programs running at the same time apart. The directory
  // really exists and its path is absolute, so the refusal must come from the missing library and
  // not from the form of the path.
  std::filesystem::create_directories(empty);
  for (const std::string& dir : {empty.string(), std::string(BASELINE_INCOMPLETE), std::string("."),
                                 std::string("relative/dir"), std::string()}) {
    CBaseline tier(dir);
    EXPECT_FALSE(tier.init()) << dir;
    EXPECT_FALSE(tier.initialised());
  }
  std::filesystem::remove_all(empty);
  // A relative directory gives no library path at all instead of one that would be resolved
  // against the working directory or the loader's search path.
  EXPECT_EQ(CBaseline(".").libraryPath(), "");

  // By default the directory of the compiler's own file (here the test
  // program, which holds the compiler).
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // On Linux /proc/self/exe links to the running program's absolute path, so its parent is the
  // expected default directory. The default constructor must then build the library path from that
  // directory.
  EXPECT_EQ(CBaseline::compilerDirectory(), self.parent_path().string());
  EXPECT_EQ(CBaseline().libraryPath(), self.parent_path().string() + "/libcbaseline.so");
}

TEST(BaselineTier, EntriesReceiveTheirArgumentsInOrderAndWidth) {
  // The first tier loads the library, whose first answer is 0.
  CBaseline tier(BASELINE_COMPLETE);
  ASSERT_EQ(tier.libraryPath(), kComplete);
  // This start has to come before any Recording in this test, because a Recording finds the
  // library only once it is loaded.
  EXPECT_TRUE(tier.init());
  {
    // A second tier over the same library: a start that fails is tried
    // again; a started tier never calls init0 again.
    Recording r;
    ASSERT_NE(r.handle, nullptr);
    // Any non-zero answer of init0 is a failed start; 3 serves as an example. The result code for
    // the other entries is irrelevant here, since none of them is called in this block.
    r.set(3, 0);
    CBaseline second(BASELINE_COMPLETE);
    EXPECT_FALSE(second.init());
    EXPECT_FALSE(second.init());
    // Two refused starts leave two identical lines, which proves that the failure was not
    // remembered and that init0 was really called a second time with the same three arguments.
    EXPECT_EQ(r.log(), "init0 7 6 422\ninit0 7 6 422\n");
    r.set(0, 0);
    EXPECT_TRUE(second.init());
    EXPECT_TRUE(second.init());
    // The first tier was started before the log was emptied, so a repeated init() must answer true
    // from its own state. The single line in the log belongs to the second tier's successful
    // start.
    EXPECT_TRUE(tier.init());
    EXPECT_EQ(r.log(), "init0 7 6 422\n");
  }
  Recording r;
  CodeAttribute code;
  // 0x8001 does not fit a positive 16-bit value: 32769 - 65536 = -32767. The log must show that
  // negative number, so the test notices if the argument is widened without its sign.
  code.maxStack = static_cast<int16_t>(0x8001);
  code.maxLocals = 2;
  // The bytes 177 and 255 lie above 127, so they would print as negative numbers if the code were
  // passed on as signed bytes.
  code.code = {42, 0, 177, 255};
  // The second row's catch type wraps in the same way: 40000 - 65536 = -25536, the last number of
  // the second bracket in the log. All other fields of the two rows are small and mostly distinct,
  // so that swapped columns would show.
  code.exceptionTable = {{0, 4, 5, 0}, {1, 2, 3, static_cast<int16_t>(40000)}};
  struct Case {
    int32_t result;
    int32_t expected;
  };
  // Small codes come back unchanged, while 0x1FF (511) comes back as 0xFF (255): just the low byte
  // of the native result counts. Code 9 shows that the tier passes on values without judging them.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{9, 9}, Case{0x1FF, 0xFF}}) {
    r.set(0, c.result);
    EXPECT_EQ(tier.compileMethod(1000, code), c.expected);
    // -1 here and INT32_MAX in the next call are the edges where a method number cut to fewer bits
    // or extended wrongly would print as a different number.
    EXPECT_EQ(tier.genNativeWrapper(-1), c.expected);
    EXPECT_EQ(tier.genReplacementWrapper(INT32_MAX), c.expected);
    // The set at the top of the loop emptied the log, so each pass sees exactly its own three
    // calls in the order they were made.
    EXPECT_EQ(r.log(),
              "compile 1000 stack -32767 locals 2 code 42 0 177 255 entries 2 [0 4 5 0] "
              "[1 2 3 -25536]\n"
              "native -1\n"
              "replacement 2147483647\n");
  }
  r.set(0, 0);
  // An empty attribute must still reach the native compiler: zero lengths, no code bytes and no
  // exception rows, instead of being refused before the call.
  EXPECT_EQ(tier.compileMethod(0, CodeAttribute{}), 0);
  EXPECT_EQ(r.log(), "compile 0 stack 0 locals 0 code entries 0\n");
}

// A generator that overrides nothing must stop loudly. Each entry raises an assertion with its own
// number, so the texts tell which one was reached, and failureOf turns the raised failure into the
// text compared here.
TEST(BaselineTier, TheBaseGeneratorAnswersNothing) {
  BaselineCompiler base;
  EXPECT_FALSE(base.ready);
  EXPECT_EQ(testing::failureOf([&] { base.runner(); }),
            "assert at src/baseline/AbstractBaseline:100");
  EXPECT_EQ(testing::failureOf([&] { base.init(); }), "assert at src/baseline/AbstractBaseline:80");
  EXPECT_EQ(testing::failureOf([&] { base.genReplacementWrapper(0); }),
            "assert at src/baseline/AbstractBaseline:119");
  EXPECT_EQ(testing::failureOf([&] { base.genNativeWrapper(0); }),
            "assert at src/baseline/AbstractBaseline:114");
  EXPECT_EQ(testing::failureOf([&] { base.compileMethod(0, CodeAttribute{}); }),
            "assert at src/baseline/AbstractBaseline:109");
}

// The map's entries stand for methods: records that carry attributes.
struct Mapped final : fe::IREntity {};

// Counts by looking at the objects themselves and not at the map, so an index attribute left
// behind by a map that has already forgotten its methods is still found.
int mappedCount(const std::vector<Mapped>& objects) {
  return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const Mapped& m) {
    return fe::AttrAPI::find(m, VZ_map::indexKind()) != nullptr;
  }));
}

TEST(BaselineTier, TheMethodMapNumbersFirstRequestsAndDoublesPastAThousand) {
  // The attribute kind exists only after init(), and every lookup below needs it, mappedCount
  // included. A non-zero kind is checked first so that later lookups are not made with an unset
  // one.
  VZ_map::init();
  ASSERT_TRUE(VZ_map::initialised());
  ASSERT_NE(VZ_map::indexKind(), 0);
  fe::RequestArena& arena = fe::RequestArena::current();
  arena.begin();
  // One object more than the first capacity, so that the last request forces the growth. The
  // vector is not resized afterwards, which keeps the addresses given to the map valid through the
  // whole test.
  std::vector<Mapped> objects(1001);
  VZ_map map;
  map.begin();
  EXPECT_EQ(map.capacity(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(map.indexOf(&objects[i]), i);
  EXPECT_EQ(map.capacity(), 1000u);
  // The first 1000 requests took numbers 0 to 999 and filled the table exactly, without growing
  // it. Number 1000 needs slot 1001, and the capacity goes from 1000 to 2000.
  EXPECT_EQ(map.indexOf(&objects[1000]), 1000);
  EXPECT_EQ(map.capacity(), 2000u);
  // A repeated request returns the number given before, here across the growth, and does not use
  // up a new one: the count stays at 1001.
  EXPECT_EQ(map.indexOf(&objects[17]), 17);
  EXPECT_EQ(map.objectAt(1000), &objects[1000]);
  EXPECT_EQ(map.count(), 1001);
  // The number rides on the method as its index attribute.
  auto* attr =
      dynamic_cast<BaselineIndexAttr*>(fe::AttrAPI::find(objects[17], VZ_map::indexKind()));
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(attr->index, 17);
  EXPECT_EQ(mappedCount(objects), 1001);
  // A map that is already active refuses a second begin(). Starting over while it is active is the
  // work of beginClass(), and begin() is accepted again after end().
  EXPECT_EQ(testing::failureOf([&] { map.begin(); }), "assert at src/baseline/VZ_map:92");

  // A new numbering drops every number of the old one.
  map.beginClass();
  // The attributes must be taken off all 1001 methods, not just forgotten by the map. If
  // objects[500] kept its old attribute, the next request would answer 500 instead of 0.
  EXPECT_EQ(mappedCount(objects), 0);
  EXPECT_EQ(map.indexOf(&objects[500]), 0);
  EXPECT_EQ(map.indexOf(&objects[500]), 0);
  // The two requests for the same object gave out one number, so the table's length is 1 and index
  // 1 is already outside. The bound is the count of numbers given, not the capacity of 2000.
  EXPECT_EQ(testing::failureOf([&] { map.objectAt(1); }),
            "array index out of bounds: 1 (length 1)");

  // The end of the class leaves no method numbered and the map gone.
  map.end();
  EXPECT_FALSE(map.active());
  EXPECT_EQ(mappedCount(objects), 0);
  EXPECT_EQ(testing::failureOf([&] { map.objectAt(0); }),
            "array index out of bounds: 0 (length 0)");
  // After end() the map can be used again and numbers from 0, as if it were new. The arena is
  // released last, after the final look at the attributes.
  map.begin();
  EXPECT_EQ(map.indexOf(&objects[3]), 0);
  map.end();
  EXPECT_EQ(mappedCount(objects), 0);
  arena.release();
}

// Requests whose back end starts the tier and feeds it a result code.
class TierInRequests : public ::testing::Test {
 protected:
  // Runs one whole compile request for the class and returns its outcome: "ok", or the text of the
  // error that ended it. The step runs inside the request, at the point where the back end is
  // handed a class, so it sees the compiler's current state as a real back end would.
  static std::string request(const std::string& options, const std::function<void()>& step,
                             const std::string& cls = "p/Shape",
                             const std::string& jreVersion = "1.8.0_17") {
    struct Hooks final : u::BackEndDriver, testing::FrontEndOnlyHooks {
      void init() override {}
      fe::IRHooks* configure() override { return this; }
      void processClass(int32_t, int32_t) override {
        // The flag is set before the step runs, so even a step that fails by throwing is not run a
        // second time if the back end is called for another class. An empty function is skipped.
        if (!done && step) {
          done = true;
          step();
        }
      }
      std::function<void()> step;
      bool done = false;
    } hooks;
    hooks.step = step;
    // The compiler keeps the address of a local object, so the back end is set to null again
    // before this function returns. Otherwise a later request would call into a dead stack frame.
    u::qcJIT::setBackEnd(&hooks);
    KernelRequest r;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.arguments.compilerOptions = options;
    r.arguments.jreVersion = jreVersion;
    std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, cls);
    u::qcJIT::setBackEnd(nullptr);
    return outcome;
  }
};

// The part that each failed outcome in the tests below starts with; a test adds just the text of
// its own fault, error or assertion.
constexpr const char* kFailed =
    "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: ";

TEST_F(TierInRequests, TheTierFollowsUseJavaBaselineAndFailsToStartWithFault450) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  // Each case in a process of its own: the tier is chosen once per process.
  // With the default options the native compiler is never loaded: the tier
  // is pointed at a copy of the recording library that nothing else loads.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qjit-tier-" + std::to_string(::getpid()));
  // The copy must exist while the child runs and is removed only after it has ended. The separate
  // file matters because an earlier test in this process may already have loaded the library at
  // kComplete, and a check for that path would then prove nothing.
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kComplete, dir / "libcbaseline.so",
                             std::filesystem::copy_options::overwrite_existing);
  auto defaults = qvm::testing::runInChild([&] {
    struct Java final : BaselineCompiler {
      bool init() override {
        ++inits;
        ready = true;
        return true;
      }
      int32_t genReplacementWrapper(int32_t) override { return 0; }
      int32_t genNativeWrapper(int32_t) override { return 0; }
      int32_t compileMethod(int32_t, const CodeAttribute&) override { return 0; }
      int inits = 0;
    } java;
    VZC::setJavaBaseline(&java);
    // Drops the tier choice made so far and names the directory the native compiler would be
    // loaded from, so the next ensureBaseline() has to choose anew.
    VZC::resetForTesting(dir.string());
    std::string outcome = request("", [] { VZC::ensureBaseline(); });
    void* copy = dlopen((dir / "libcbaseline.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    // The expected "ok 1 0" reads: the request succeeded, the Java tier was started once, and the
    // copied library is not in the process, because RTLD_NOLOAD found nothing.
    std::printf("%s %d %d\n", outcome.c_str(), java.inits, copy != nullptr ? 1 : 0);
  });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(defaults.out, "ok 1 0\n") << defaults.err;

  auto missing = qvm::testing::runInChild([] {
    VZC::resetForTesting(BASELINE_INCOMPLETE);
    std::printf("%s\n", request("-UseJavaBaseline", [] { VZC::ensureBaseline(); }).c_str());
  });
  EXPECT_EQ(missing.out, std::string(kFailed) + "Fault #450 | cause: \n") << missing.err;

  // Both requests run in one process on purpose: the first start is refused with answer 1 and the
  // second succeeds, so a failed start must not settle the matter for the process. The log shows
  // one init0 line because the set between the requests removed the earlier ones.
  auto retried = qvm::testing::runInChild([] {
    VZC::resetForTesting(BASELINE_COMPLETE);
    CBaseline probe(BASELINE_COMPLETE);
    probe.init();  // loads the library so that its answers can be set
    Recording r;
    r.set(1, 0);
    std::printf("%s\n", request("-UseJavaBaseline", [] { VZC::ensureBaseline(); }).c_str());
    r.set(0, 0);
    std::printf("%s\n", request("-UseJavaBaseline", [] { VZC::ensureBaseline(); }).c_str());
    std::printf("%s", r.log().c_str());
  });
  EXPECT_EQ(retried.out, std::string(kFailed) + "Fault #450 | cause: \nok\ninit0 7 6 422\n")
      << retried.err;
}

TEST_F(TierInRequests, ResultCodesBecomeErrorsOrInternalErrors) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  bool answered = true;
  // A request whose step does nothing shows that the harness alone ends with "ok", so the failures
  // below come from the result codes.
  EXPECT_EQ(request("", [] {}), "ok");
  EXPECT_EQ(request("", [&] { answered = VZC::checkResult(0); }), "ok");
  EXPECT_TRUE(answered);
  // Code 1 is an error; the request goes on to the end of the class.
  bool after = false;
  // The flag after the call proves that checkResult(1) returns false to its caller instead of
  // throwing. The error is still recorded, and it surfaces as the outcome once the request is
  // over.
  EXPECT_EQ(request("",
                    [&] {
                      answered = VZC::checkResult(1);
                      after = true;
                    }),
            std::string(kFailed) + "Error #1500");
  EXPECT_FALSE(answered);
  EXPECT_TRUE(after);
  // Code 2 and an unlisted code such as 9 are internal errors with different assertion numbers.
  // The text appears twice, once as the failure and once as its cause.
  EXPECT_EQ(request("", [] { VZC::checkResult(2); }),
            std::string(kFailed) +
                "assert at src/baseline/VZC:114 | cause: assert at "
                "src/baseline/VZC:114");
  EXPECT_EQ(request("", [] { VZC::checkResult(9); }),
            std::string(kFailed) +
                "assert at src/baseline/VZC:116 | cause: assert at "
                "src/baseline/VZC:116");
}

// javap's view of a class file: every constant-pool entry as
// "#n Tag operands", and per method "stack locals" with its exception table.
struct JavapView {
  std::vector<std::string> pool;
  std::vector<std::string> code;
  // The methods' descriptors in the class file's order; as seen: "index
  // descriptor" of each method of the class.
  std::vector<std::string> descriptors, methods;
  // Each method's access flags, in the class file's order.
  std::vector<int32_t> methodFlags;
};

// Reads javap's output line by line with two flags as its whole state: inTable while exception
// rows are expected, and inMethod from a method's descriptor to its flags line. If javap cannot be
// started the view stays empty, which the callers catch by asserting that it is not.
JavapView javap(const std::string& classFile) {
  JavapView view;
  // -v prints the constant pool, stack sizes and exception tables, and -p includes private
  // members. The single quotes keep the shell from expanding a $ in a class file's name.
  std::string command = std::string(QVM_JAVAP) + " -v -p '" + classFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return view;
  char buffer[4096];
  bool inTable = false;
  bool inMethod = false;
  std::string current;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string text = line.substr(first);
    if (text[0] == '#' && text.find(" = ") != std::string::npos) {
      // "#7 = Long  1234l  // comment": tag and operands, comment dropped.
      std::string number = text.substr(0, text.find(' '));
      std::string rest = text.substr(text.find(" = ") + 3);
      std::string tag = rest.substr(0, rest.find(' '));
      std::string operands = rest.substr(tag.size());
      // The text of a Utf8 entry may itself contain "//" or end in spaces, so it is kept whole.
      // For other tags the comment and the spaces before it go: "#7 = Long  1234l  // c" becomes
      // "#7 Long 1234l".
      if (tag != "Utf8") operands = operands.substr(0, operands.find("//"));
      size_t b = operands.find_first_not_of(' ');
      operands = b == std::string::npos ? "" : operands.substr(b);
      if (tag != "Utf8") {
        while (!operands.empty() && operands.back() == ' ') operands.pop_back();
      }
      view.pool.push_back(number + " " + tag + " " + operands);
    } else if (text.rfind("descriptor: (", 0) == 0) {
      // A method's descriptor (a field's does not start with "(").
      view.descriptors.push_back(text.substr(12));
      // A new method ends any exception table still open. inMethod lets the next flags line be
      // taken, and it is cleared again there, so the flags of the class and of fields are not
      // counted as a method's.
      inTable = false;
      inMethod = true;
    } else if (inMethod && text.rfind("flags: (0x", 0) == 0) {
      // Offset 8 skips "flags: (" and lands on "0x". In base 16 strtol accepts that prefix and
      // stops at the closing bracket.
      view.methodFlags.push_back(static_cast<int32_t>(std::strtol(text.c_str() + 8, nullptr, 16)));
      inMethod = false;
    } else if (text.rfind("stack=", 0) == 0) {
      // "stack=4, locals=3, args_size=2"
      int stack = 0, locals = 0;
      // Each method with code starts one entry, "4 3" for the example above; args_size is ignored.
      // The exception rows that follow are appended to this same entry.
      std::sscanf(text.c_str(), "stack=%d, locals=%d", &stack, &locals);
      view.code.push_back(std::to_string(stack) + " " + std::to_string(locals));
      inTable = false;
    } else if (text.rfind("Exception table:", 0) == 0) {
      inTable = true;
    } else if (inTable && text.rfind("from", 0) == 0) {
      continue;  // the table's heading
    } else if (inTable) {
      // The last field takes the rest of the line, since a type such as "Class
      // java/lang/Exception" contains a space. The limit of 255 leaves room for the ending zero. A
      // line without all four fields is taken as the end of the table.
      int from = 0, to = 0, target = 0;
      char type[256] = {0};
      if (std::sscanf(text.c_str(), "%d %d %d %255[^\n]", &from, &to, &target, type) == 4) {
        view.code.back() += " [" + std::to_string(from) + " " + std::to_string(to) + " " +
                            std::to_string(target) + " " + type + "]";
      } else {
        inTable = false;
      }
    } else {
      inTable = false;
    }
  }
  pclose(pipe);
  return view;
}

// Java's text of a float or double: the shortest digits that read back,
// plain from 10^-3 to 10^7, else computerized scientific ("1.0E299").
std::string javaFloat(double value, bool single) {
  char buffer[64];
  // Tries 1 to 17 significant digits and stops at the first text that reads back to the same
  // value; 17 are enough for any double. A float is compared as a float, so 0.1f stops at one
  // digit instead of showing the digits of its wider double value.
  for (int precision = 0; precision <= 16; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (single ? std::strtof(buffer, nullptr) == static_cast<float>(value)
               : std::strtod(buffer, nullptr) == value) {
      break;
    }
  }
  std::string text = buffer;
  bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  size_t e = text.find('e');
  // The text has the form "1.5e+03", so this reads 3. Without the point the digits become "15",
  // and the branches below place the point again from the exponent.
  int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  double magnitude = std::fabs(value);
  if (magnitude >= 1e-3 && magnitude < 1e7) {
    // For 0.00125 the digits are "125" and the exponent is -3, so two zeros go in between:
    // "0.00125".
    if (exponent < 0) {
      out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
      // For 1500 the digits "15" are padded to the four places that exponent 3 asks for, giving
      // "1500.0". For 12.5 the digits "125" are split after two places, giving "12.5".
      std::string whole = digits.substr(0, std::min(digits.size(), size_t(exponent) + 1));
      whole += std::string(size_t(exponent) + 1 - whole.size(), '0');
      std::string fraction =
          digits.size() > size_t(exponent) + 1 ? digits.substr(exponent + 1) : "0";
      out = whole + "." + fraction;
    }
  } else {
    // One digit stands before the point and at least one after it, so 1.5e-7 gives "1.5E-7". The
    // exponent is printed without a plus sign or leading zeros.
    out = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0") + "E" +
          std::to_string(exponent);
  }
  return (negative ? "-" : "") + out;
}

TEST_F(TierInRequests, ConstantsAndCodeAttributesAreWhatJavapReads) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  for (const char* name : {"p/Constants", "p/Part", "p/Sound"}) {
    const std::string file = std::string(DRIVER_CLASSES) + "/" + name + ".class";
    JavapView expected = javap(file);
    ASSERT_FALSE(expected.pool.empty()) << file;
    JavapView seen;
    std::vector<std::string> numbers;  // the exact values, against javap's text
    std::vector<std::string> classValues, classNames;
    std::string outcome = request(
        "",
        [&] {
          fe::JClass* cls = fe::pcO::classByNumber(fe::pcK::currentNumber());
          BaselineCPContext ctx;
          AbstractBaseline::initContext(ctx, cls);
          // Indexed by the constant-pool tag; the empty names are tags this test does not expect.
          // A tag above 12 becomes "?" in the line below, so it shows up as a mismatch and does
          // not read past the array.
          const char* tags[] = {"",           "Utf8",     "",          "Integer",
                                "Float",      "Long",     "Double",    "Class",
                                "String",     "Fieldref", "Methodref", "InterfaceMethodref",
                                "NameAndType"};
          int32_t count = static_cast<int32_t>(ctx.classFile->constantPool.size());
          // Entry 0 of a constant pool is reserved by the class-file format, so numbering starts
          // at 1, as in javap's output.
          for (int32_t i = 1; i < count; ++i) {
            int32_t tag = AbstractBaseline::tagOf(ctx, i);
            std::string line = "#" + std::to_string(i) + " " + (tag <= 12 ? tags[tag] : "?") + " ";
            switch (tag) {
              case 1:
                line += AbstractBaseline::utf8Text(ctx, i).str();
                break;
              case 3:
                line += std::to_string(AbstractBaseline::intConstant(ctx, i));
                break;
              case 4:
                line += javaFloat(AbstractBaseline::floatConstant(ctx, i), true) + "f";
                break;
              case 5:
                line += std::to_string(AbstractBaseline::longConstant(ctx, i)) + "l";
                break;
              case 6:
                line += javaFloat(AbstractBaseline::doubleConstant(ctx, i), false) + "d";
                break;
              case 7:
              case 8:
                // The accessors keep the two kinds apart: a Class entry's name is read through
                // index2, a String entry's text through index1. Mixing them up would print another
                // number than javap does.
                line += "#" + std::to_string(tag == 7 ? AbstractBaseline::index2(ctx, i)
                                                      : AbstractBaseline::index1(ctx, i));
                break;
              case 9:
              case 10:
              case 11:
                line += "#" + std::to_string(AbstractBaseline::index1(ctx, i)) + ".#" +
                        std::to_string(AbstractBaseline::index2(ctx, i));
                break;
              case 12:
                // The order is the reverse of the member references above: here index2 is the name
                // and index1 the descriptor, and javap prints the name first.
                line += "#" + std::to_string(AbstractBaseline::index2(ctx, i)) + ":#" +
                        std::to_string(AbstractBaseline::index1(ctx, i));
                break;
            }
            seen.pool.push_back(line);
            // Long and double constants take two pool numbers: after "#7 Long" the next entry is
            // #9. javap prints no line for #8, so reading it would also put the two lists out of
            // step.
            if (tag == 5 || tag == 6) ++i;  // the unusable slot after a wide constant
          }
          for (int32_t m = 0; m < ctx.classFile->methodsCount; ++m) {
            const u::ParsedCode* code = AbstractBaseline::findAttribute(ctx, m);
            // A method without code has no "stack=" line in javap's output either, so skipping it
            // keeps the two lists aligned.
            if (code == nullptr) continue;
            CodeAttribute a = AbstractBaseline::codeAttributeOf(*code);
            std::string line = std::to_string(a.maxStack) + " " + std::to_string(a.maxLocals);
            for (const ExceptionEntry& e : a.exceptionTable) {
              // Catch type 0 means that the handler takes every exception, which javap prints as
              // "any". Otherwise the number leads to a Class entry, and that one's index2 leads to
              // the name.
              std::string type =
                  e.catchType == 0 ? "any"
                                   : "Class " + AbstractBaseline::utf8Text(
                                                    ctx, AbstractBaseline::index2(ctx, e.catchType))
                                                    .str();
              line += " [" + std::to_string(e.startPc) + " " + std::to_string(e.endPc) + " " +
                      std::to_string(e.handlerPc) + " " + type + "]";
            }
            seen.code.push_back(line);
          }
          // Each method of the class maps back to its entry of the class
          // file's method table (javap's order); a method of another class
          // has none.
          for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
            auto* method = dynamic_cast<fe::JMethod*>(o);
            if (method == nullptr || dynamic_cast<fe::JSyntheticMethod*>(o) != nullptr) continue;
            int32_t m = AbstractBaseline::classFileMethodIndex(ctx, method);
            seen.methods.push_back(std::to_string(m) + " " + method->descriptor().str());
          }
          // The class's own list need not follow the class file's order, so both sides are sorted
          // as text. That puts "10 ..." before "2 ...", which does no harm because the expected
          // list is sorted the same way.
          std::sort(seen.methods.begin(), seen.methods.end());
          numbers.push_back(testing::failureOf([&] {
            AbstractBaseline::classFileMethodIndex(
                ctx, static_cast<fe::JMethod*>(cls->superclass()->firstMethod()));
          }));
          // Each Class entry's operand value (a catch type's) is the type's
          // reference, one per type, named as the entry.
          {
            rts::ReferenceCache cache;
            // Type references are made in a cache private to this block. The previous cache is put
            // back before the local one goes out of scope, or the compiler would be left with a
            // dangling pointer.
            rts::ReferenceCache* previous = rts::RTSConstants::setCurrent(&cache);
            for (int32_t i = 1; i < count; ++i) {
              int32_t tag = AbstractBaseline::tagOf(ctx, i);
              if (tag == 5 || tag == 6) ++i;
              if (tag != 7) continue;
              auto* ref = dynamic_cast<rts::TypeRef*>(AbstractBaseline::constantValue(ctx, i));
              if (ref == nullptr) {
                // Nothing is added to classNames here, so the two lists differ in length and the
                // comparison after the request fails, with the entry's number in its output.
                classValues.push_back("#" + std::to_string(i) + " no type");
                continue;
              }
              // Asking a second time must give the same object and not an equal copy; the pointers
              // are compared.
              EXPECT_EQ(AbstractBaseline::constantValue(ctx, i), ref) << i;
              classValues.push_back(ref->name());
              classNames.push_back(
                  AbstractBaseline::utf8Text(ctx, AbstractBaseline::index2(ctx, i)).str());
            }
            rts::RTSConstants::setCurrent(previous);
          }
          // Wrong tags are internal errors with their lines.
          numbers.push_back(testing::failureOf([&] { AbstractBaseline::intConstant(ctx, 1); }));
          numbers.push_back(testing::failureOf([&] { AbstractBaseline::floatConstant(ctx, 1); }));
          numbers.push_back(testing::failureOf([&] { AbstractBaseline::longConstant(ctx, 1); }));
          numbers.push_back(testing::failureOf([&] { AbstractBaseline::doubleConstant(ctx, 1); }));
        },
        name);
    EXPECT_EQ(outcome, "ok") << name;
    EXPECT_FALSE(classValues.empty()) << name;
    EXPECT_EQ(classValues, classNames) << name;
    EXPECT_EQ(seen.pool, expected.pool) << name;
    EXPECT_EQ(seen.code, expected.code) << name;
    std::vector<std::string> methods;
    // javap lists the methods in the order of the class file's method table, so the position in
    // this list is the index expected from classFileMethodIndex.
    for (size_t m = 0; m < expected.descriptors.size(); ++m) {
      methods.push_back(std::to_string(m) + " " + expected.descriptors[m]);
    }
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(seen.methods, methods) << name;
    // The texts stand in the order they were collected: first the method of the superclass, which
    // has no entry in this class's table, then entry 1 read as an int, float, long and double.
    // Each reader refuses the wrong tag with a number of its own.
    EXPECT_EQ(numbers, (std::vector<std::string>{"assert at src/baseline/AbstractBaseline:1403",
                                                 "assert at src/baseline/AbstractBaseline:734",
                                                 "assert at src/baseline/AbstractBaseline:741",
                                                 "assert at src/baseline/AbstractBaseline:759",
                                                 "assert at src/baseline/AbstractBaseline:766"}))
        << name;
  }
}

// javap's member references: "Class.name" of each Methodref and
// InterfaceMethodref entry, by constant-pool index.
std::map<int32_t, std::string> javapMethodRefs(const std::string& classFile) {
  // Scans each line for the number, tag and comment of a pool entry. The comment is read up to the
  // first colon, which drops the descriptor and leaves "Class.name". Lines that do not give all
  // three fields, or have another tag, are passed over.
  std::map<int32_t, std::string> refs;
  std::string command = std::string(QVM_JAVAP) + " -v -p '" + classFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return refs;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    int32_t index = 0;
    char tag[64] = {0}, target[1024] = {0};
    // "#9 = Methodref  #10.#11  // java/lang/invoke/MethodHandle.invoke:(...)"
    if (std::sscanf(buffer, " #%d = %63s %*s // %1023[^:\n]", &index, tag, target) == 3 &&
        (std::strcmp(tag, "Methodref") == 0 || std::strcmp(tag, "InterfaceMethodref") == 0)) {
      std::string t = target;
      // An array class is quoted: "[I".clone.
      t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
      refs[index] = t;
    }
  }
  pclose(pipe);
  return refs;
}

TEST_F(TierInRequests, PolymorphicKindsAreTheMethodHandleNamesFromJava7On) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  const std::map<int32_t, std::string> refs =
      javapMethodRefs(std::string(DRIVER_CLASSES) + "/p/Handles.class");
  // Guards against an empty or nearly empty map, with which the comparisons below would succeed
  // without testing anything.
  ASSERT_GE(refs.size(), 10u);
  const std::map<std::string, int32_t> kinds = {
      {"invoke", 1},       {"invokeExact", 2},   {"invokeBasic", 3},    {"linkToVirtual", 4},
      {"linkToStatic", 5}, {"linkToSpecial", 6}, {"linkToInterface", 7}};
  for (const char* jre : {"1.8.0_17", "1.7.0_80", "1.6.0_45"}) {
    // Under the 1.6 version each reference is expected to have kind 0, even the MethodHandle ones,
    // although the class file is the same.
    const bool since7 = std::string(jre) != "1.6.0_45";
    std::map<int32_t, std::string> expected, seen;
    for (const auto& [index, target] : refs) {
      // Packages are separated by slashes, so the last dot is the one between class and method:
      // "java/lang/invoke/MethodHandle" and "invoke".
      const std::string owner = target.substr(0, target.rfind('.'));
      const std::string name = target.substr(target.rfind('.') + 1);
      int32_t kind = 0;
      // Owner and name must both match. A method called invoke on another class, or another method
      // of MethodHandle, keeps kind 0.
      if (since7 && owner == "java/lang/invoke/MethodHandle" && kinds.count(name)) {
        kind = kinds.at(name);
      }
      expected[index] = target + " " + std::to_string(kind);
    }
    std::string refused;
    std::string outcome = request(
        "",
        [&] {
          fe::JClass* cls = fe::pcO::classByNumber(fe::pcK::currentNumber());
          BaselineCPContext ctx;
          AbstractBaseline::initContext(ctx, cls);
          for (const auto& [index, target] : refs) {
            seen[index] =
                target + " " + std::to_string(AbstractBaseline::polymorphicKindOf(ctx, index));
          }
          // Only method references have a kind.
          int32_t other = 1;
          while (refs.count(other) != 0) ++other;
          // The loop before this finds the smallest pool index that is not a method reference.
          // Such an entry must be refused with an assertion instead of being answered with kind 0,
          // which would look like an ordinary method.
          refused = testing::failureOf([&] { AbstractBaseline::polymorphicKindOf(ctx, other); });
        },
        "p/Handles", jre);
    EXPECT_EQ(outcome, "ok") << jre;
    EXPECT_EQ(seen, expected) << jre;
    EXPECT_EQ(refused, "assert at src/baseline/AbstractBaseline:1024") << jre;
  }
}

// The native path's services: every method of the class file with bytecode
// carries its index in the method table between the start and the end of
// its class (javap's order and flags are the oracle), the class's context is
// the current one, and the tables of codes answer as documented.
TEST_F(TierInRequests, TheNativePathMarksMethodsWithTheirClassFileIndexesWhileTheClassIsOpen) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  const std::string file = std::string(DRIVER_CLASSES) + "/p/Tiered.class";
  JavapView view = javap(file);
  // Descriptors and flags are collected from separate lines and paired by position below, so a
  // line missed on either side would shift all later pairs.
  ASSERT_EQ(view.descriptors.size(), view.methodFlags.size());
  ASSERT_FALSE(view.descriptors.empty());
  std::vector<std::string> expected;
  for (size_t i = 0; i < view.descriptors.size(); ++i) {
    // In the class-file format 0x100 marks a native and 0x400 an abstract method. Neither has
    // bytecode, so no index is expected and a dash takes its place.
    const bool noBytecode = (view.methodFlags[i] & (0x100 | 0x400)) != 0;
    expected.push_back(view.descriptors[i] + " " + (noBytecode ? "-" : std::to_string(i)));
  }
  std::sort(expected.begin(), expected.end());
  std::string expectedText;
  for (const std::string& line : expected) expectedText += line + "\n";

  // The tier is chosen once per process, so this runs in a child. The step writes its findings as
  // lines of text, which reach the parent through standard output and are compared there.
  auto run = qvm::testing::runInChild([] {
    VZC::resetForTesting(BASELINE_COMPLETE);
    std::string report;
    auto line = [&report](const std::string& text) { report += text + "\n"; };
    std::string outcome = request(
        "-UseJavaBaseline",
        [&] {
          fe::JClass* cls = fe::pcO::classByNumber(fe::pcK::currentNumber());
          be::opAttrs::setCurrentModule(cls);
          VZC::startClass(cls);
          BaselineSupport& support = ModuleSetup::support();
          NativeCPContext* ctx = ModuleSetup::currentContext();
          line(std::string("context ") + (ctx != nullptr && ctx->cls == cls ? "of class" : "-"));
          line(std::string("current ") + (support.currentClass() == cls ? "class" : "-"));
          std::vector<std::string> indexes;
          fe::JMethod* body = nullptr;
          for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
            auto* m = dynamic_cast<fe::JMethod*>(o);
            if (m == nullptr || dynamic_cast<fe::JSyntheticMethod*>(o) != nullptr) continue;
            std::string index;
            std::string failure =
                testing::failureOf([&] { index = std::to_string(support.methodIndexOf(m)); });
            // While the class is open, this one assertion means that the method has no index, and
            // it is written as the dash of the expected list. Any other failure keeps its own text
            // and so breaks the comparison.
            if (failure == "assert at src/baseline/AbstractBaseline:207") index = "-";
            if (m->nameString().str() == "twice") body = m;
            indexes.push_back(m->descriptor().str() + " " + (index.empty() ? failure : index));
          }
          std::sort(indexes.begin(), indexes.end());
          for (const std::string& i : indexes) line(i);
          line("object " + support.objectClass()->className().str());
          line(std::string("void ") +
               (BaselineSupport::standardObjectFor(8) == fe::pcK::voidType() ? "yes" : "no"));
          line(testing::failureOf([] { BaselineSupport::standardObjectFor(17); }));
          // Gives "kinds 4 3 9 10": char, short, an ordinary class and an interface. The class and
          // the interface must get different kinds.
          line("kinds " + std::to_string(BaselineSupport::typeKindOf(fe::pcK::charType())) + " " +
               std::to_string(BaselineSupport::typeKindOf(fe::pcK::shortType())) + " " +
               std::to_string(BaselineSupport::typeKindOf(cls)) + " " +
               std::to_string(
                   BaselineSupport::typeKindOf(support.classByName(cls, "java/lang/Runnable"))));
          line(testing::failureOf([] { BaselineSupport::builtInFieldOffset(3); }));
          // A stub class answers its error: the message and the procedure
          // that throws its exception.
          fe::JClass* gone = support.classByName(cls, "p/Gone");
          // Asked before the class is made a stub, typeQuery has no error to answer and asserts.
          // The same call after stubClassWithThrow succeeds, so the order of these steps is part
          // of the test.
          line(testing::failureOf([&] { BaselineSupport::typeQuery(gone); }));
          gone->stubClassWithThrow(fe::stdexc_IncompatibleClassChangeError,
                                   fe::NameTable::intern("p/Gone"));
          line("stub " + BaselineSupport::typeQuery(gone).str() + " " +
               std::string(rts::RTSProcTable::entries(BaselineSupport::typeQuery2(gone)).name));
          // A link error of the native path is a record of its own, with no
          // symbol.
          BaselineCPContext::Entry error = ctx->linkError(3, 2, "gone");
          line(std::string("link error ") + (ModuleSetup::isLinkError(error) ? "yes" : "no") +
               " state " + std::to_string(ctx->entryState(error)));
          line(testing::failureOf(
              [&] { support.symbolFor(static_cast<fe::IREntity*>(const_cast<void*>(error))); }));
          // The method's number goes to the native compiler.
          line(std::string("compiled ") +
               (body != nullptr && VZC::compileMethod(body) ? "yes" : "no"));
          // The class is closed first and then the baseline step is run. Afterwards no context may
          // be current and the indexes must be gone: the last line's assertion, 205, differs from
          // the 207 that means no bytecode in an open class.
          VZC::finishClass(cls);
          VZC::runBaselineStep(cls);
          line(std::string("after context ") +
               (ModuleSetup::currentContext() == nullptr ? "-" : "left"));
          line(testing::failureOf([&] { support.methodIndexOf(body); }));
        },
        "p/Tiered");
    // Built after the request, which is what loaded the library into this process. The log is
    // printed last, so the parent finds it behind the report.
    Recording r;
    std::printf("%s\n%s%s", outcome.c_str(), report.c_str(), r.log().c_str());
  });
  const std::string head = "ok\ncontext of class\ncurrent class\n";
  // This one is an ASSERT because the substr calls below need the output to be at least this long;
  // on a shorter one they would throw instead of reporting what the child printed.
  ASSERT_EQ(run.out.substr(0, head.size()), head) << run.err << run.out;
  std::string rest = run.out.substr(head.size());
  EXPECT_EQ(rest.substr(0, expectedText.size()), expectedText) << run.out;
  rest = rest.substr(expectedText.size());
  const std::string services =
      "object java/lang/Object\nvoid yes\nassert at src/baseline/AbstractBaseline:382\n"
      "kinds 4 3 9 10\nQ2C_CASE_TRAP\nassert at src/baseline/AbstractBaseline:536\n"
      "stub p/Gone VR_ThrowIncompatibleClassChangeError\nlink error yes state 1\n"
      "assert at src/baseline/CP_impl:60\ncompiled yes\nafter context -\n"
      "assert at src/baseline/AbstractBaseline:205\n";
  // The lines come in the order the step wrote them, so each part is compared and then cut off,
  // and what is left at the end is the recording library's log.
  EXPECT_EQ(rest.substr(0, services.size()), services) << run.out;
  // The native compiler received method number 0 with twice's code.
  EXPECT_NE(rest.find("compile 0 stack 2 locals 1 code 26 26 96 172 entries 0"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace qjit::baseline
