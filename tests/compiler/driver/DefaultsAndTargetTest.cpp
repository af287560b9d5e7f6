// The defaults of a request, the Java-version switches, the target platform
// and its cached option catalogue, the file-name words, the registry of
// implementations and the back-end factory.
//
// Catalogued options keep the value first read for the life of the process,
// so every case that reads them runs in a child process of its own and
// prints what it saw.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/u/Backend.h"
#include "compiler/u/DefaultOptions.h"
#include "compiler/u/OptionCatalogue.h"
#include "compiler/u/OptionStore.h"
#include "compiler/u/Registry.h"
#include "compiler/u/TargetPlatform.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"
#include "tests/testing/ChildProcess.h"

namespace qjit::u {
namespace {

using qvm::testing::runInChild;
using testing::failureOf;
using testing::RequestScope;

// Records every report as "<kind><number> <first argument>".
class RecordingSink final : public Diagnostics {
 public:
  // Construction installs this object as the process's sink and destruction puts null there rather
  // than an earlier sink, so two recording sinks must not overlap. The tests declare the sink
  // after the request and store, which means it is detached before the request scope ends.
  RecordingSink() { CompilerEnv::setSink(this); }
  ~RecordingSink() { CompilerEnv::setSink(nullptr); }
  void report(const SourcePos&, char kind, const std::string& text, std::span<const FormatArg> args,
              int32_t) override {
    // The text argument carries the message number, so kind 'f' with text "612" gives "f612".
    std::string line = std::string(1, kind) + text;
    // Only Name arguments are kept; an argument of another type leaves no trace in the recorded
    // line. An empty name still adds its blank, which is why a report about an unset version reads
    // "f612 " with a trailing space.
    for (const FormatArg& arg : args) {
      if (auto* name = std::get_if<fe::Name>(&arg.value)) line += " " + name->str();
    }
    reports.push_back(line);
  }
  std::vector<std::string> reports;
};

// A request with a store holding the defaults.
class Defaults : public ::testing::Test {
 protected:
  // The member order matters here: request is declared before store, so the request scope is
  // already open when newStore runs. The defaults are then applied before a test body starts.
  Defaults() : store(*qmConfig::newStore()) {
    DefaultOptions::init();
    DefaultOptions::apply();
  }
  RequestScope request;
  OptionStore& store;
};

std::string equationText(OptionStore& store, std::string_view name) {
  fe::Name value = store.equation(name);
  return value.isNone() ? "<none>" : value.str();
}

TEST_F(Defaults, TheStoreHoldsExactlyTheDefaultLists) {
  // Both tables are complete lists. They are compared as whole maps, so a default that is added,
  // dropped or changed in the code needs the same edit here.
  const std::map<std::string, bool> options = {
      {"_QVR_SHELL__", false}, {"MAKEFILE", false}, {"GCAUTO", true},     {"XDEBUG", false},
      {"XTEST", false},        {"NOF", false},      {"FROM_BODY", true},  {"GEN_FROM_BODY", false},
      {"DEOBFUSCATION", true}, {"inline", true},    {"procinline", true}, {"UseJavaBaseline", true},
      {"amd64", true},
  };
  const std::map<std::string, std::string> equations = {
      {"JAVABC", "class"},
      {"SYM", "sym"},
      {"HEADER", "h"},
      {"BODY", "bod"},
      {"RDF", "rdf"},
      {"BSDEF", "odf"},
      {"BSTYLE", "DEF"},
      {"BATEXT", "bat"},
      {"BATWIDTH", "128"},
      {"ATTENTION", "<none>"},
      {"MKFEXT", "mkf"},
      {"PRJEXT", "prj"},
      {"OBJEXT", "obj"},
      {"ASMEXT", "asm"},
      {"EMFEXT", "emf"},
      {"EFSEXT", "efs"},
      {"PROJECT", "<none>"},
      {"GCTHRESHOLD", "<none>"},
      {"ANALYZERHEAP", "<none>"},
      {"COMPILE", "<none>"},
      {"ERRORLEVEL", "<none>"},
      {"TABSTOP", "<none>"},
      {"BACKEND", "X86"},
      {"FILE", "<none>"},
      {"MODULE", "<none>"},
      {"newTCFDecomp", "ASBACKUPPATH"},
      {"STACKLIMIT", "900000"},
      {"LOOKUP", "<none>"},
      {"COMPILERHEAP", "<none>"},
      {"vcode", "<none>"},
      {"jre_version", "<none>"},
      {"errlim", "100"},
      {"errfmt", DefaultOptions::errorFormat()},
      {"template", "qvm.tem"},
      {"link", "'qlink @\"%s\"', RSPFILENAME"},
      {"decor", "rhtp"},
      {"environments", ""},
      {"inlinelimit", "100"},
      {"inlinetolimit", "1000"},
      {"target_platform_cpu", "amd64"},
      {"target_platform_os", "linux"},
  };
  std::map<std::string, bool> seenOptions;
  // Names come from walking the store, but each value is fetched again through option(), so the
  // test covers lookup by name as well as the stored set.
  for (auto it = store.options().newIterator(true); it.hasNext();) {
    std::string name = it.next().key.str();
    seenOptions[name] = store.option(name);
  }
  EXPECT_EQ(seenOptions, options);
  std::map<std::string, std::string> seenEquations;
  for (auto it = store.equations().newIterator(true); it.hasNext();) {
    std::string name = it.next().key.str();
    seenEquations[name] = equationText(store, name);
  }
  EXPECT_EQ(seenEquations, equations);
  EXPECT_EQ(store.level(), 0);
}

TEST_F(Defaults, TheErrorFormatIsItsSevenItems) {
  std::string format = DefaultOptions::errorFormat();
  // These are raw strings, so \r and \n stand for a backslash and a letter, not control
  // characters. The first piece ends inside the quotes of the errno item, after "%03d ]"; the 49
  // blanks and the \n that opens the last piece complete that same item.
  const std::string expected = R"("\r* [ %s",file;" %d",line;".%02d",column;" %.1s",mode;"%03d ])" +
                               std::string(49, ' ') +
                               R"(\n",errno;"%S",inlinecontext;"*  %s\n",errmsg)";
  EXPECT_EQ(format, expected);
}

TEST_F(Defaults, KernelTokensOverrideAndProcinlineFollowsInline) {
  // Tokens are separated by blanks and tabs. "-XDEBUG+" ends up switching the option on despite
  // its leading minus, and the later bare "XDEBUG", which is not setting text, does not undo that.
  DefaultOptions::applyKernelText("  -XDEBUG+\t+GENDEBUG #errlim=5 XDEBUG -GCAUTO:: ");
  EXPECT_FALSE(OptionStore::isSettingText("XDEBUG"));
  // Blank text counts as setting text although it sets nothing, whereas a name without a leading
  // sign does not count.
  EXPECT_TRUE(OptionStore::isSettingText("  "));
  EXPECT_TRUE(store.option("XDEBUG"));
  EXPECT_TRUE(store.option("GENDEBUG"));
  EXPECT_EQ(equationText(store, "errlim"), "5");
  EXPECT_TRUE(store.option("GCAUTO"));  // a token with a syntax error changes nothing
  // Empty and blank kernel texts are accepted and leave earlier settings alone: XDEBUG is still on
  // afterwards rather than back at its default of false.
  DefaultOptions::applyKernelText("");
  DefaultOptions::applyKernelText(" \t ");
  EXPECT_TRUE(store.option("XDEBUG"));
  // The two options move together in both directions. Both start as true; clearing procinline
  // clears inline, and switching on inline, here spelled in capitals, brings procinline back.
  store.setOption("procinline", false);
  EXPECT_FALSE(store.option("inline"));
  store.applyLine("+INLINE");
  EXPECT_TRUE(store.option("procinline"));
}

// The switches are cumulative: a 1.7 version turns on SinceJava6 and SinceJava7 but not
// SinceJava8, and 1.3 is valid yet turns on none. The rejected rows each break one part of the
// pattern: no underscore suffix in "1.6.0", second number 2 in "1.2.2_01", third number 3 in
// "1.8.3_00", a dash for a dot in "1-8.0_40".
TEST(JreVersion, GivesTheJavaSwitchesOrFault612) {
  struct Case {
    const char* version;  // nullptr: never set
    bool java6, java7, java8;
    bool valid;
  } const cases[] = {
      {"1.8.0_40", true, true, true, true},     {"1.6.0_45", true, false, false, true},
      {"1.7.2_01", true, true, false, true},    {"1.3.1_00", false, false, false, true},
      {"1.6.0", false, false, false, false},    {"1.2.2_01", false, false, false, false},
      {"2.0.0_01", false, false, false, false}, {"1.8.3_00", false, false, false, false},
      {"1-8.0_40", false, false, false, false}, {nullptr, false, false, false, false},
  };
  for (const Case& c : cases) {
    RequestScope request;
    OptionStore& s = *qmConfig::newStore();
    RecordingSink sink;
    DefaultOptions::apply();
    // For the null row nothing is set, so jre_version keeps its default of no value, and the
    // outcome is the same fault 612 as for a malformed version.
    if (c.version != nullptr) s.setEquation("jre_version", fe::NameTable::intern(c.version));
    // Clears the flags first, so that a true value seen below can only come from applyJreVersion
    // and not from an earlier row.
    for (int32_t java = 6; java <= 8; ++java) CompilerEnv::setSinceJava(java, false);
    DefaultOptions::applyJreVersion();
    const char* shown = c.version == nullptr ? "<none>" : c.version;
    EXPECT_EQ(DefaultOptions::isValidJreVersion(c.version == nullptr ? "" : c.version), c.valid)
        << shown;
    if (c.valid) {
      EXPECT_TRUE(sink.reports.empty()) << shown;
      EXPECT_EQ(s.option("SinceJava6"), c.java6) << shown;
      EXPECT_EQ(s.option("SinceJava7"), c.java7) << shown;
      EXPECT_EQ(s.option("SinceJava8"), c.java8) << shown;
      EXPECT_EQ(CompilerEnv::sinceJava(6), c.java6) << shown;
      EXPECT_EQ(CompilerEnv::sinceJava(8), c.java8) << shown;
    } else {
      // Exactly one report is expected, carrying the rejected text. The sink returns normally, so
      // applyJreVersion must itself leave the Java flags untouched after reporting.
      EXPECT_EQ(sink.reports,
                std::vector<std::string>{"f612 " + std::string(c.version ? c.version : "")})
          << shown;
      EXPECT_FALSE(CompilerEnv::sinceJava(6)) << shown;
    }
  }
}

// Only the part from the last dot is removed: "a.b.c" becomes "a.b", ".x" becomes empty, and "a."
// loses just its dot. A name without a dot comes back unchanged.
TEST(FileNames, StripExtensionAndTheHostWords) {
  struct Case {
    const char* name;
    const char* stripped;
  } const cases[] = {{"Foo.obj", "Foo"}, {"a.b.c", "a.b"}, {".x", ""},
                     {"Foo", "Foo"},     {"", ""},         {"a.", "a"}};
  for (const Case& c : cases) EXPECT_EQ(FS::stripExtension(c.name), c.stripped) << c.name;
  // stripExtension takes bare file names; a directory separator in the argument is an assertion
  // failure, not something it skips over.
  EXPECT_EQ(failureOf([] { FS::stripExtension("dir/Foo.obj"); }), "assert at src/qmlib/FS:79");
  EXPECT_EQ(FS::exeExt(), "");
  // The extension words carry no dot, so a caller building a file name has to add it, and must
  // allow for the empty executable extension.
  EXPECT_EQ(FS::dllExt(), "so");
  EXPECT_EQ(FS::pathSeparator(), "/");
  EXPECT_EQ(VersionWords::version(), "v11.0");
  // The edition text begins with its own blank, so it can follow the version directly. Taking
  // substr of an empty edition would give "" and fail the check without throwing.
  EXPECT_EQ(VersionWords::edition().substr(0, 1), " ");
}

TEST(TargetOSTest, UnixWindowsAndNames) {
  struct Case {
    TargetOS os;
    const char* name;
    int32_t ordinal;
    bool unix, windows;
  } const cases[] = {{TargetOS::WINDOWS, "WINDOWS", 0, false, true},
                     {TargetOS::LINUX, "LINUX", 1, true, false},
                     {TargetOS::OSX, "OSX", 2, true, false}};
  // This must be an ASSERT: the loop below indexes values() by ordinal, and a shorter table would
  // be read out of bounds.
  ASSERT_EQ(TargetOSes::values().size(), 3u);
  for (const Case& c : cases) {
    EXPECT_EQ(TargetOSes::name(c.os), c.name);
    EXPECT_EQ(TargetOSes::ordinal(c.os), c.ordinal);
    EXPECT_EQ(TargetOSes::isUnix(c.os), c.unix);
    EXPECT_EQ(TargetOSes::isWindows(c.os), c.windows);
    EXPECT_EQ(TargetOSes::valueOf(c.name), c.os);
    EXPECT_EQ(TargetOSes::values()[static_cast<size_t>(c.ordinal)], c.os);
  }
  // Names are matched exactly at this level, and an unknown one gives an empty result. Ignoring
  // case, as in "#target_platform_os=Linux", is the work of TargetPlatform.
  EXPECT_FALSE(TargetOSes::valueOf("linux").has_value());
  EXPECT_EQ(Architectures::valueOf("AMD64"), Architecture::AMD64);
}

TEST(Catalogue, ConstantsInOrdinalOrderFoundByName) {
  // The position in this list is the expected ordinal, so a constant inserted in the middle shifts
  // the ones after it and must be inserted at the same place here.
  const char* bools[] = {"BaadFoodFiller",
                         "TextGeneration",
                         "GenCallOrderProf",
                         "UseNewCompiler",
                         "DebugIrLogs",
                         "NeverInline",
                         "TextSerialization",
                         "BaselineAll",
                         "GenStackTrace",
                         "NoBackend",
                         "AlwaysDeserialize",
                         "VerboseProgress",
                         "VerboseCrashes",
                         "XCheckNull",
                         "XCheckIndex",
                         "XCheckArrStore",
                         "XCheckStack",
                         "NoReadMemOptAndExplosion",
                         "BackupPath",
                         "VirtualizeInterfaceCalls",
                         "GenerateEnrichmentChecks"};
  ASSERT_EQ(BoolOption::values().size(), std::size(bools));
  for (size_t i = 0; i < std::size(bools); ++i) {
    EXPECT_EQ(BoolOption::values()[i].name(), bools[i]);
    EXPECT_EQ(BoolOption::values()[i].ordinal(), static_cast<int32_t>(i));
    // Compares addresses, not names: valueOf has to hand out the table's own element, because the
    // value that was read is cached in that element and a copy would not share it.
    EXPECT_EQ(BoolOption::valueOf(bools[i]), &BoolOption::values()[i]);
  }
  EXPECT_EQ(BoolOption::valueOf("baselineall"), nullptr);
  struct IntCase {
    const char* name;
    bool numeric;
  } const ints[] = {{"target_platform_os", false},
                    {"target_platform_cpu", false},
                    {"prj", false},
                    {"IrLogsDir", false},
                    {"HugeMethodsLimit", true},
                    {"HugeClinitsLimit", true},
                    {"HugeForInlineLimit", true},
                    {"InlineLimit", true},
                    {"InlineToLimit", true},
                    {"ConsistencyCheckLevel", true},
                    {"BaselineAllExceptClass", false},
                    {"BaselineAllExceptMethod", false},
                    {"Stats", false},
                    {"StatsVerbose", false},
                    {"InlineStat", false},
                    {"OutputName", false},
                    {"InlineBodySizeGapOfCDIBytes", true},
                    {"InlineMaxWeightOfCDITicks", true}};
  ASSERT_EQ(IntOption::values().size(), std::size(ints));
  // Binding option by reference below is essential, since valueOf is checked against its address.
  for (size_t i = 0; i < std::size(ints); ++i) {
    IntOption& option = IntOption::values()[i];
    EXPECT_EQ(option.name(), ints[i].name);
    EXPECT_EQ(option.isNumeric(), ints[i].numeric) << ints[i].name;
    EXPECT_EQ(IntOption::valueOf(ints[i].name), &option);
  }
  // kCount is one past the last valid index, so it is the smallest index that must be refused.
  // Only the start of the failure text is compared, which leaves the rest of the wording free.
  EXPECT_EQ(failureOf([] { BoolOption::of(BoolOption::kCount); }).substr(0, 5), "array");
}

// The concrete platform of the tests: answers from the current store and
// counts the store reads.
class StorePlatform final : public TargetPlatform {
 public:
  // The target is selected in this constructor body because the overrides below are in force only
  // from here on, and the counters have already been set to zero. Called from the base
  // constructor, virtual calls would not reach this class. A current store must exist before a
  // platform is built.
  StorePlatform() { selectTarget(); }
  bool outputToMemory() override { return true; }
  fe::Name readIntOption(const IntOption& option) override {
    ++intReads;
    return CompilerEnv::equation(option.name());
  }
  // Counts calls that get through to the store. A value answered from the catalogue's cache leaves
  // the counter unchanged, which is what the caching test relies on.
  bool readBoolOption(const BoolOption& option) override {
    ++boolReads;
    return CompilerEnv::option(option.name());
  }
  bool objectModelReady() override { return true; }
  bool offFlag() override { return false; }
  int intReads = 0;
  int boolReads = 0;
};

// Runs body in a child process on a request with the defaults and the lines;
// answers what the child printed, or its failure text.
template <class Body>
std::string inChild(const std::vector<std::string>& lines, Body body) {
  // The body runs in another process, so changes it makes to captured objects are not seen by the
  // caller; its result comes back only as the text written to stdout.
  auto result = runInChild([&] {
    std::string out;
    try {
      RequestScope request;
      OptionStore& store = *qmConfig::newStore();
      DefaultOptions::apply();
      for (const std::string& line : lines) store.applyLine(line);
      out = body();
    } catch (const std::exception& e) {
      // An exception becomes ordinary output, so an expected failure can be compared like any
      // other result and the child still exits with 0.
      out = std::string("failure: ") + e.what();
    }
    std::fputs(out.c_str(), stdout);
  });
  // Fails when the child crashed or exited with another code, and then shows its error output. A
  // caught exception does not get here as a failure.
  EXPECT_TRUE(result.exited() && result.exitCode() == 0) << result.err;
  return result.out;
}

TEST(TargetPlatformTest, OsAndCpuIgnoreCaseAndUnknownNamesFail) {
  struct Case {
    const char* line;
    const char* outcome;
  } const cases[] = {
      {"#target_platform_os=Linux", "LINUX AMD64"},
      {"#target_platform_os=LINUX", "LINUX AMD64"},
      {"#target_platform_os=osx", "OSX AMD64"},
      {"#target_platform_os=solaris", "failure: unknown target platform OS (solaris)"},
      {"#target_platform_cpu=x86", "LINUX X86"},
      {"#target_platform_cpu=Amd64", "LINUX AMD64"},
      {"#target_platform_cpu=sparc", "failure: unknown target platform CPU (sparc)"},
  };
  for (const Case& c : cases) {
    // The platform is built inside the child, so each row starts with an unread catalogue. In a
    // shared process the OS and CPU of the first row would stick for the rest. The part a row does
    // not set comes from the defaults, linux and amd64.
    std::string out = inChild({c.line}, [] {
      StorePlatform platform;
      return std::string(TargetOSes::name(platform.os())) + " " +
             std::string(Architectures::name(platform.cpu()));
    });
    EXPECT_EQ(out, c.outcome) << c.line;
  }
}

TEST(TargetPlatformTest, CatalogueValuesAreReadOncePerProcess) {
  std::string out = inChild({"+BaadFoodFiller", "#target_platform_cpu=x86"}, [] {
    StorePlatform platform;
    std::string seen;
    // X86: the filler option is never read.
    seen += platform.baadFoodFiller() ? "filler " : "nofiller ";
    seen += BoolOption::of(BoolOption::BaadFoodFiller).isRead() ? "read " : "unread ";
    // The first read sees true and is cached. Setting the option to false afterwards does not
    // alter the second answer, so the output has "text text" and the read count stays at 1; the
    // filler query added none.
    CompilerEnv::store()->setOption("TextGeneration", true);
    seen += platform.textGeneration() ? "text " : "notext ";
    CompilerEnv::store()->setOption("TextGeneration", false);
    seen += platform.textGeneration() ? "text " : "notext ";
    seen += std::to_string(platform.boolReads) + " ";
    // A second platform in a later request sees the first values.
    CompilerEnv::store()->setEquation("target_platform_cpu", fe::NameTable::intern("amd64"));
    // The store now says amd64, but the CPU was cached as x86 when the first platform was built.
    // The second platform therefore reports X86, and its own counter stays at 0 because it never
    // went to the store.
    StorePlatform second;
    seen += std::string(Architectures::name(second.cpu())) + " ";
    seen += std::to_string(second.intReads) + " ";
    // getOption gives the text as it was stored, "linux", not the enumeration name "LINUX".
    const auto& value = second.getOption(IntOption::of(IntOption::target_platform_os));
    seen += value.value_or("<none>") + " ";
    // "InlineLimit" reaches the default equation "inlinelimit".
    seen += second.getOption(IntOption::of(IntOption::InlineLimit)).value_or("<none>") + " ";
    // HugeMethodsLimit is in the catalogue but has no default equation, so a missing value must
    // come back as empty rather than as zero or a failure.
    seen += second.getOption(IntOption::of(IntOption::HugeMethodsLimit)).value_or("<none>");
    return seen;
  });
  EXPECT_EQ(out, "nofiller unread text text 1 X86 0 linux 100 <none>");
}

// A runtime interface whose built-in back end and loaded tier are recorded.
class FakeRuntime final : public BackendRuntime {
 public:
  struct Tier final : Backend {};
  // The outcome steers constructByName: 1 throws a plain runtime error, 2 throws
  // ConstructorFailure, and any other value returns the tier.
  explicit FakeRuntime(int loadOutcome) : loadOutcome_(loadOutcome) {}
  TargetPlatform& targetPlatform() override { return platform_; }
  Backend* newBuiltInBackend() override {
    calls += "builtin ";
    return &builtIn_;
  }
  Backend* constructByName(std::string_view name) override {
    // Recorded before the possible throws, so a failed load still appears in the call list.
    calls += "load " + std::string(name) + " ";
    if (loadOutcome_ == 1)
      throw std::runtime_error("java.lang.ClassNotFoundException: " + std::string(name));
    if (loadOutcome_ == 2) throw ConstructorFailure("java.lang.IllegalStateException: no tier");
    return &tier_;
  }
  std::string calls;

 private:
  // Building this member reads the current store, so a FakeRuntime can only be constructed once
  // the request's options are in place.
  StorePlatform platform_;
  Tier builtIn_;
  Tier tier_;
  int loadOutcome_;
};

TEST(BackendFactory, ChoosesTheBuiltInBackEndUnlessTheNewCompilerIsAsked) {
  struct Case {
    std::vector<std::string> lines;
    int loadOutcome;  // 0 loads, 1 class missing, 2 constructor fails
    const char* outcome;
  } const cases[] = {
      {{}, 1, "builtin "},
      {{"+BaselineAll"}, 1, "builtin "},
      {{"+UseNewCompiler", "+BaselineAll"}, 1, "builtin "},
      {{"+UseNewCompiler"}, 0, "load com.corvantis.vex.compiler.Opt tier"},
      {{"+UseNewCompiler"},
       1,
       "load com.corvantis.vex.compiler.Opt failure: should not reach here (extra information: "
       "java.lang.ClassNotFoundException: com.corvantis.vex.compiler.Opt)"},
      {{"+UseNewCompiler"},
       2,
       "load com.corvantis.vex.compiler.Opt failure: should not reach here"},
  };
  for (const Case& c : cases) {
    std::string out = inChild(c.lines, [&] {
      FakeRuntime runtime(c.loadOutcome);
      std::string result;
      // Caught here rather than in inChild, whose handler would replace the whole output and lose
      // the calls recorded so far.
      try {
        Backend* made = Backend::create(runtime);
        // "tier" requires that the returned back end is also the current one. The built-in rows
        // have a non-zero outcome, so their result is empty and only the call list is compared.
        result = made == Backend::current() && c.loadOutcome == 0 ? "tier" : "";
      } catch (const std::exception& e) {
        result = std::string("failure: ") + e.what();
      }
      return runtime.calls + result;
    });
    EXPECT_EQ(out, c.outcome) << ::testing::PrintToString(c.lines);
  }
}

// Adds nothing to its base; the instances below are told apart by address alone.
class NamedImpl final : public NamedObject {};

TEST(RegistryTest, LookupFollowsTheEquationOrTheDefault) {
  // The registry lives for the process, and so do its implementations.
  static NamedImpl mem, omf, other;
  Registry::init();
  // A key has to be declared before implementations are registered under it; the noSuchKey check
  // further down shows that registering without this step asserts.
  Registry::declareKey("objFormat");
  Registry::registerImpl("objFormat", "MEM", &mem);
  Registry::registerImpl("objFormat", "OMF", &omf);
  struct Case {
    const char* line;  // sets OBJFMT, or nothing
    const char* defaultName;
    NamedObject* chosen;
    std::vector<std::string> reports;
  } const cases[] = {
      {"", "MEM", &mem, {}},
      {"#OBJFMT=", "MEM", &mem, {}},
      {"#OBJFMT=OMF", "MEM", &omf, {}},
      {"#OBJFMT=omf", "MEM", &omf, {}},
      {"#OBJFMT=MEM", "MEM", &mem, {}},
      {"#OBJFMT=ELF", "MEM", &mem, {"w434 OBJFMT MEM"}},
      {"#OBJFMT=ELF", "COFF", nullptr, {"w434 OBJFMT COFF"}},
      {"#OBJFMT=COFF", "coff", nullptr, {}},
  };
  // An unset or empty equation picks the default silently, and names match in any case. An
  // unregistered name such as ELF gives warning 434 and falls back to the default, which yields
  // null if that is unregistered too. COFF with default "coff" is also null but without a warning,
  // since the value equals the default.
  for (const Case& c : cases) {
    RequestScope request;
    OptionStore& store = *qmConfig::newStore();
    RecordingSink sink;
    store.applyLine(c.line);
    EXPECT_EQ(Registry::lookup("OBJFMT", c.defaultName, "objFormat"), c.chosen) << c.line;
    // The choice is remembered per key, and a null result replaces an earlier one: the ELF row
    // with default COFF must clear the MEM left by the row before it.
    EXPECT_EQ(Registry::selected("objFormat"), c.chosen) << c.line;
    EXPECT_EQ(sink.reports, c.reports) << c.line;
  }
  RequestScope request;
  OptionStore& store = *qmConfig::newStore();
  RecordingSink sink;
  EXPECT_EQ(failureOf([&] { Registry::registerImpl("noSuchKey", "X", &other); }),
            "assert at src/u/Registry:58");
  store.applyLine("#OBJFMT=X");
  // The equation X differs from the default MEM here and equals it in the next check. The two
  // assertion positions differ, so both ways through lookup verify the key on their own.
  EXPECT_EQ(failureOf([&] { Registry::lookup("OBJFMT", "MEM", "noSuchKey"); }),
            "assert at src/u/Registry:72");
  EXPECT_EQ(failureOf([&] { Registry::lookup("OBJFMT", "X", "noSuchKey"); }),
            "assert at src/u/Registry:87");
}

}  // namespace
}  // namespace qjit::u
