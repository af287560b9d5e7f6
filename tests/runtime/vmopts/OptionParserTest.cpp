// The option parser over its sources: VEXVMPROP splitting and quoting, the
// origins' "-D" rules, the VM options' table, the run-time kind, agents,
// assertion directives and the explicit-settings log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "runtime/bincomps/ClassToDllMapping.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/vmopts/AssertionDirectives.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace {

using qkrn::vmopts::AssertionDirective;
using qkrn::vmopts::AssertionDirectives;
using qkrn::vmopts::ExplicitSettingsLog;
using qkrn::vmopts::OptionOrigin;
using qkrn::vmopts::PropertyTable;
using qkrn::vmopts::RuntimeKind;
using qkrn::vmopts::RuntimeKindOptions;
using qkrn::vmopts::VMOptions;
using qkrn::vmopts::VMOptionsParser;

// The tests pass single options or whole option sources to the parser and read the effects back
// from the property table, the VM's settings and the error output. All of that is process-wide
// state, so the fixture resets the properties, the configured settings and the environment
// variable around each test. State the fixture does not cover, such as the class map and the
// collector's settings, is put back by the tests that change it.
struct ParserFixture : ::testing::Test {
  // The reference is bound once and used across resets, so it relies on properties() naming the
  // same table afterwards.
  PropertyTable& table = VMOptions::properties();
  ParserFixture() {
    VMOptions::resetPropertiesForTesting();
    VMOptions::resetConfiguredSettingsForTesting();
    ::unsetenv("VEXVMPROP");
  }
  ~ParserFixture() override {
    // The tests register structures that live on their own stack, which are gone by now, so the
    // parser must not keep the pointer.
    VMOptionsParser::setInvocationOptions(nullptr);
    VMOptions::resetPropertiesForTesting();
    VMOptions::resetConfiguredSettingsForTesting();
    ::unsetenv("VEXVMPROP");
  }
  // By default unknown options are ignored and the origin is the command line. Tests of strictness
  // or of an origin's rules pass their own values.
  bool option(const char* text, bool ignore = true,
              OptionOrigin origin = OptionOrigin::kCommandLine) {
    return VMOptionsParser::parseOption(text, ignore, nullptr, origin, &table);
  }
  // "(none)" means the property is not defined, while "" means it is defined without a value, as
  // after "-Dflag".
  std::string property(const char* name) {
    const char* value = table.getProperty(name);
    return value == nullptr ? "(none)" : value;
  }
};

TEST_F(ParserFixture, VexVmPropSplitsAtBlanksAndKeepsQuotedBlanks) {
  ::setenv("VEXVMPROP", "-Xmx512m \t -Dgreeting=\"hello  world\" -Dq=a\\\"b -Dbs=c\\\\\\\\\"d e\"",
           1);
  ASSERT_TRUE(VMOptionsParser::parseEnvironment(&table));
  EXPECT_EQ(qkrn::memory::rtalloc::MemorySettings::heapLimitSource,
            static_cast<std::uint32_t>(OptionOrigin::kEnvironment));
  // The quotes go and both blanks between the words stay, while the blanks and the tab outside
  // quotes separate options.
  EXPECT_EQ(property("greeting"), "hello  world");
  EXPECT_EQ(property("q"), "a\"b");
  // The variable holds four backslashes before the quote. They become two, and the quote then
  // opens a quoted part, so the blank in "d e" does not end the option.
  EXPECT_EQ(property("bs"), "c\\\\d e");
}

TEST_F(ParserFixture, IgnoreVexVmPropSkipsTheVariable) {
  ::setenv("VEXVMPROP", "-Dseen=1", 1);
  VMOptions::setIgnoreVexVmProp(true);
  // The call still succeeds, because skipping the variable is not an error.
  ASSERT_TRUE(VMOptionsParser::parseEnvironment(&table));
  EXPECT_EQ(property("seen"), "(none)");
}

TEST_F(ParserFixture, ColonSplitsOnlyForConfigurationAndEnvironment) {
  struct Case {
    OptionOrigin origin;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {OptionOrigin::kConfigAtStartup, "a", "b=c"},
      {OptionOrigin::kConfigLater, "a", "b=c"},
      {OptionOrigin::kEnvironment, "a", "b=c"},
      {OptionOrigin::kInvocationInterface, "a:b", "c"},
      {OptionOrigin::kCommandLine, "a:b", "c"},
  };
  for (const Case& c : cases) {
    VMOptions::resetPropertiesForTesting();
    // The same text is read in two ways: where ':' separates, it comes first and the value is
    // "b=c", otherwise the split is at '=' and the name is "a:b".
    ASSERT_TRUE(option("-Da:b=c", true, c.origin));
    EXPECT_EQ(property(c.name), c.value) << static_cast<int>(c.origin);
  }
  VMOptions::resetPropertiesForTesting();
  ASSERT_TRUE(option("-Dkey:value", true, OptionOrigin::kEnvironment));
  EXPECT_EQ(property("key"), "value");
  ASSERT_TRUE(option("-Dkey:value", true, OptionOrigin::kInvocationInterface));
  // Without '=' the whole text is the name here, colon included, and the value is empty.
  EXPECT_EQ(property("key:value"), "");
  ASSERT_TRUE(option("-Dflag"));
  EXPECT_EQ(property("flag"), "");
}

TEST_F(ParserFixture, VmOptionsTable) {
  struct Case {
    const char* option;
    bool ignore;
    bool result;
    const char* err;
  };
  // For -Xss, 3g is 3221225472 and 2147483648 is one above the limit of 2147483647, so both fail
  // although ignore is on. Sizes that cannot be parsed are dropped without a message.
  const Case cases[] = {
      {"-Xss3g", true, false, "Stack size specified in -Xss option is too large\n"},
      {"-Xss2147483648", true, false, "Stack size specified in -Xss option is too large\n"},
      {"-Xss99999999999999999999", true, true, ""},  // unparsable: ignored
      {"-Xss3x", true, true, ""},
      {"-Xss3kB", true, true, ""},
      {"-Xmx9q", true, true, ""},
      {"-XX:MaxDirectMemorySize=2k", true, true, ""},
      {"-Xverify:none", true, true, ""},
      {"-unknown", true, true, ""},
      {"-unknown", false, false, "Unrecognized option: -unknown\n"},
      {"-Xms64m", false, true, ""},
      {"-Xgui", false, true, ""},
      {"-Xrt:server", true, true, ""},  // not launched by the bytecode launcher
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(option(c.option, c.ignore), c.result) << c.option;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.option;
  }
  // Neither the refused nor the unparsable sizes above may have left a value behind.
  EXPECT_EQ(VMOptions::stackSize(), 0u);
  EXPECT_EQ(VMOptionsParser::verificationMode(), 2);
  EXPECT_EQ(property("sun.nio.MaxDirectMemorySize"), "2048");
  EXPECT_EQ(VMOptions::runtimeKind(), RuntimeKind::kNone);
  ASSERT_TRUE(option("-XX:MaxDirectMemorySize=18446744073709551615"));
  // The property holds the size as a signed 64-bit number, so 2^64 - 1 reads back as -1.
  EXPECT_EQ(property("sun.nio.MaxDirectMemorySize"), "-1");
  EXPECT_TRUE(option("-Xss1m"));
  EXPECT_TRUE(option("-Xss64k"));  // the size only grows
  // 1m is 1048576 bytes, and the later 64k, being smaller, does not replace it.
  EXPECT_EQ(VMOptions::stackSize(), 1u << 20);
  EXPECT_EQ(qkrn::thread::ThreadSettings::stackSize, 1u << 20);
  // 8 MiB would be larger, but a setting of this late origin no longer changes the size.
  VMOptions::setStackSize(8u << 20, OptionOrigin::kConfigLater);  // a late component
  EXPECT_EQ(VMOptions::stackSize(), 1u << 20);
  // The option is recognized by its prefix, so the extra letters do not matter even though
  // "-version" alone is not what was given.
  EXPECT_TRUE(option("-versionXYZ"));
  EXPECT_TRUE(VMOptionsParser::versionOnly());
  EXPECT_TRUE(VMOptionsParser::bannerRequested());
}

TEST_F(ParserFixture, DllOptionsMapClassesAndPackages) {
  // The fixture does not reset the class map, so this test empties it at both ends to make the
  // component count reliable.
  qkrn::bincomps::ClassToDllMapping::resetForTesting();
  EXPECT_TRUE(option("-dll:com.x.*:libx.so"));
  EXPECT_TRUE(option("-dll:one.Two:libtwo.so"));
  EXPECT_TRUE(option("-dll::nothing"));      // the colon must follow a first character
  EXPECT_TRUE(option("-dll::a:b"));          // the first colon is the first character: ignored
  EXPECT_TRUE(option("-dll:no-colon"));      // no mapping, no failure
  EXPECT_TRUE(option("-dll:p.Q:lib:q.so"));  // split at the first colon
  const auto* x = qkrn::bincomps::ClassToDllMapping::lookupClass("com.x.Any");
  const auto* two = qkrn::bincomps::ClassToDllMapping::lookupClass("one.Two");
  const auto* q = qkrn::bincomps::ClassToDllMapping::lookupClass("p.Q");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(x->getText(), "libx.so");
  EXPECT_STREQ(two->getText(), "libtwo.so");
  EXPECT_STREQ(q->getText(), "lib:q.so");
  EXPECT_EQ(qkrn::bincomps::ClassToDllMapping::lookupClass(":a"), nullptr);
  // Only the three well-formed options made a component; the other three added nothing.
  EXPECT_EQ(qkrn::bincomps::ClassToDllMapping::componentCount(), 3u);
  qkrn::bincomps::ClassToDllMapping::resetForTesting();
}

TEST_F(ParserFixture, RuntimeKindRules) {
  // Until this option is seen, "-Xrt:" is accepted without effect, as the options table test
  // shows. From here on the kind is applied.
  EXPECT_TRUE(option("-XXvex.qjavaXX"));
  EXPECT_TRUE(option("-Xrt:server"));
  EXPECT_EQ(VMOptions::runtimeKind(), RuntimeKind::kServer);
  EXPECT_TRUE(option("-Xrt=classic"));
  // A later kind does not replace one already chosen by an option, yet the option itself is not
  // refused.
  EXPECT_EQ(VMOptions::runtimeKind(), RuntimeKind::kServer);
  EXPECT_FALSE(option("-Xrt:turbo"));
  // The name is six letters three times, 18 characters.
  EXPECT_FALSE(RuntimeKindOptions::set("SERVERSERVERSERVER", true));  // over 16 characters

  // Desktop is neither of the values set below, so the checks can tell a change from a setting
  // that was ignored.
  VMOptions::setRuntimeKind(RuntimeKind::kDesktop);
  ASSERT_TRUE(RuntimeKindOptions::registerOptions(&table));
  EXPECT_TRUE(table.setProperty("vex.rt", "Classic", OptionOrigin::kCommandLine));
  EXPECT_EQ(VMOptions::runtimeKind(), RuntimeKind::kClassic);
  VMOptions::setRuntimeKind(RuntimeKind::kDesktop);
  ::testing::internal::CaptureStderr();
  // The refused value gives a warning, not a failure: setProperty returns true and the kind stays
  // as it was.
  EXPECT_TRUE(table.setProperty("vex.rt", "SERVER", OptionOrigin::kCommandLine));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: Property setting -Dvex.rt=SERVER is ignored: incorrect property value "
            "specified\n\n");
  EXPECT_EQ(VMOptions::runtimeKind(), RuntimeKind::kDesktop);
  EXPECT_STREQ(RuntimeKindOptions::kindName(RuntimeKind::kNone), "Auto-detect");
  // A value outside the named kinds gets a placeholder text.
  EXPECT_STREQ(RuntimeKindOptions::kindName(static_cast<RuntimeKind>(9)), "???");
}

TEST_F(ParserFixture, StrictInvocationOptionsFailTheParseOthersAreIgnored) {
  const char* list[] = {"-Dfirst=1", "-bogus", "-Dafter=2"};
  // The last member is the ignore flag. With false, "-bogus" stops the parse, so "-Dafter=2"
  // behind it is never reached.
  VMOptionsParser::InvocationOptions strict{list, 3, false};
  VMOptionsParser::setInvocationOptions(&strict);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(VMOptionsParser::parseStartupOptions(nullptr, &table));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unrecognized option: -bogus\n");
  EXPECT_EQ(property("after"), "(none)");

  // The failed run had already defined "first", so the second run starts from an empty table.
  VMOptions::resetPropertiesForTesting();
  VMOptionsParser::InvocationOptions lenient{list, 3, true};
  VMOptionsParser::setInvocationOptions(&lenient);
  ::setenv("VEXVMPROP", "-Dfrom.env=e -bogus", 1);
  // The vector ends with a null pointer, while the invocation options carry an explicit count of
  // 3.
  const char* vector[] = {"-Dfrom.vector=v", "-bogus", "-Dafter=3", nullptr};
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(VMOptionsParser::parseStartupOptions(vector, &table));
  // "-bogus" is now in the environment, the invocation options and the vector, and none of the
  // three may print anything.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(property("from.env"), "e");
  EXPECT_EQ(property("from.vector"), "v");
  EXPECT_EQ(property("after"), "3");  // the vector comes last
}

TEST_F(ParserFixture, JavaAgentsAndTheExplicitSettingsLog) {
  // The split is at the first '=', so the options keep their own '=' sign.
  EXPECT_TRUE(option("-javaagent:agent.jar=opts=x"));
  EXPECT_TRUE(option("-javaagent:plain.jar"));
  const auto* first = VMOptionsParser::javaAgents();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->path, "agent.jar");
  EXPECT_STREQ(first->options, "opts=x");
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->path, "plain.jar");
  // An agent without options has an empty string there, not a null pointer.
  EXPECT_STREQ(first->next->options, "");
  EXPECT_TRUE(option("-XXvex.stagebay.trial.runXX"));
  EXPECT_TRUE(option("-Dvex.x=1"));
  EXPECT_TRUE(option("-Dnot.vex=1"));
  EXPECT_TRUE(option("-Dvex.bare"));
  // The log keeps agents and "-Dvex." definitions in the order given. The trial option and
  // "-Dnot.vex=1" are left out.
  EXPECT_STREQ(ExplicitSettingsLog::text(),
               "  -javaagent:agent.jar=opts=x\n  -javaagent:plain.jar\n  -Dvex.x=1\n"
               "  -Dvex.bare\n");
  EXPECT_TRUE(VMOptionsParser::trialRun());
  EXPECT_FALSE(VMOptionsParser::managementRequested());
  EXPECT_TRUE(option("-Dcom.sun.management.jmxremote"));
  EXPECT_TRUE(VMOptionsParser::managementRequested());
}

TEST_F(ParserFixture, AssertionDirectives) {
  // The order matters: "-da:a..." comes after "-ea:a...", and "-esa" after "-dsa", so the checks
  // below show how a later directive relates to an earlier one.
  for (const char* o : {"-ea:com.x...", "-da:com/y...", "-ea:com.x.Main", "-ea:a...", "-da:a...",
                        "-ea:...", "-ea", "-dsa", "-esa"}) {
    EXPECT_TRUE(option(o)) << o;
  }
  EXPECT_TRUE(AssertionDirectives::defaultStatus());
  // The bare system forms overwrite one flag, so the last one, "-esa", decides.
  EXPECT_TRUE(AssertionDirectives::systemStatus());
  std::string list;
  for (const AssertionDirective* d = AssertionDirectives::head(); d != nullptr; d = d->next) {
    list += std::string(d->enabled ? "+" : "-") + (d->isPackage ? "p:" : "c:") + d->name + " ";
  }
  // The one class directive comes first, then the packages from the longest name to the shortest.
  // Among equally long names the later one is in front, so "-p:a" precedes "+p:a". Slashes have
  // become dots, and "-ea:..." is a package with an empty name.
  EXPECT_EQ(list, "+c:com.x.Main -p:com.y +p:com.x -p:a +p:a +p: ");
  ::testing::internal::CaptureStderr();
  // With ignore on the malformed directive passes without a message, so the expected output names
  // it only once, from the strict call.
  EXPECT_TRUE(option("-esa:foo", true));
  EXPECT_FALSE(option("-esa:foo", false));
  EXPECT_FALSE(option("-eax", false));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Unrecognized option -esa:foo\nUnrecognized option -eax\n");
}

// The collector's options that "-D" once left unregistered: each reaches the
// collector, and a refused refill ratio keeps the threshold.
TEST_F(ParserFixture, CollectorProfileSerializeRefillAndLateSuspensionTakeEffect) {
  using qkrn::memory::gc::GCSettings;
  using qkrn::memory::gc::MarkStack;
  using qkrn::memory::gc::StopTheWorld;
  // The fixture does not touch the collector's settings, so they are saved here and put back at
  // the end.
  const GCSettings saved = GCSettings::current;
  const std::uint32_t threshold = MarkStack::refillThreshold();
  const bool late = StopTheWorld::suspendsLateThreads();
  // The typed options must be in the table first; only then does a "-D" definition change the
  // collector's own settings.
  ASSERT_TRUE(VMOptions::registerOptions(&table));

  EXPECT_TRUE(option("-Dvex.gc.profile=true"));
  EXPECT_TRUE(GCSettings::current.profile);
  EXPECT_TRUE(option("-Dvex.gc.serialize=true"));
  EXPECT_TRUE(GCSettings::current.serialize);
  EXPECT_TRUE(option("-Dvex.gc.suspend.late.threads=true"));
  EXPECT_TRUE(StopTheWorld::suspendsLateThreads());
  EXPECT_TRUE(option("-Dvex.gc.suspend.late.threads=false"));
  EXPECT_FALSE(StopTheWorld::suspendsLateThreads());

  EXPECT_TRUE(option("-Dvex.gc.markstack.refill.ratio=50"));
  // 50 * 32768 / 100 is 16384. The mask rounds down to a multiple of 8, which changes nothing here
  // but would for other ratios: 33 gives 10813, rounded to 10808.
  EXPECT_EQ(MarkStack::refillThreshold(), (50u * 32768u / 100u) & ~7u);
  // Out of range: the collector's warning on standard output (a negative
  // number is refused by the integer parser before, with its own message).
  const char* refused[] = {"-Dvex.gc.markstack.refill.ratio=0",
                           "-Dvex.gc.markstack.refill.ratio=100",
                           "-Dvex.gc.markstack.refill.ratio=99999999999"};
  for (const char* text : refused) {
    ::testing::internal::CaptureStdout();
    option(text);
    std::string printed = ::testing::internal::GetCapturedStdout();
    // The threshold of the accepted ratio must survive each refusal, so a bad value neither clears
    // it nor restores the default.
    EXPECT_EQ(MarkStack::refillThreshold(), (50u * 32768u / 100u) & ~7u) << text;
    EXPECT_NE(printed.find("Warning: setting -Dvex.gc.markstack.refill.ratio="), std::string::npos)
        << text << ": " << printed;
  }

  GCSettings::current = saved;
  StopTheWorld::setSuspendLateThreads(late);
  MarkStack::threshold = threshold;
}

}  // namespace
