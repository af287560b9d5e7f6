// Member resolution over javac-built classes that the class-loading road
// defines: scenarios compiled in two versions (the driver against v1, run
// against v2) whose every site java 17 runs first. Each site's reference is
// resolved here the way its instruction resolves it, and the outcome (the
// error's class, or the class whose member the site reached) must be
// java's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/classload/resolve/AbsentTypeEntries.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/typechecks/ResolutionFixture.h"

namespace {

using namespace resolutiontest;

struct Site {
  int number, kind;
  bool iface;
  std::string referenced, name, descriptor, accessor, check;
};

std::vector<Site> readSites(const std::string& path) {
  std::ifstream in(path);
  std::vector<Site> sites;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Site s;
    int iface = 0;
    fields >> s.number >> s.kind >> iface >> s.referenced >> s.name >> s.descriptor >> s.accessor >>
        s.check;
    s.iface = iface != 0;
    sites.push_back(s);
  }
  return sites;
}

// "site N: <text>" lines of java's run.
std::map<int, std::string> readExpected(const std::string& path) {
  std::map<int, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    int n;
    char rest[512];
    if (std::sscanf(line.c_str(), "site %d: %511[^\n]", &n, rest) == 2) out[n] = rest;
  }
  return out;
}

// Loads the links scenario (v2 before v1) and its sites.
std::vector<Site> linkSites() {
  useLinksScenario();
  return readSites(std::string(QVM_SCENARIOS_SRC) + "/links/sites.txt");
}

TEST_F(ResolutionTest, EverySiteOfTheLinkScenarioResolvesAsJava17LinksIt) {
  const std::vector<Site> sites = linkSites();
  const std::map<int, std::string> expected =
      readExpected(std::string(QVM_SCENARIOS_OUT) + "/links/expected.txt");
  ASSERT_EQ(sites.size(), expected.size()) << "sites.txt and the driver disagree";
  for (const Site& s : sites) {
    SCOPED_TRACE("site " + std::to_string(s.number) + " " + s.referenced + "." + s.name);
    const uint64_t referenced = load(s.referenced);
    const uint64_t accessor = load(s.accessor);
    ASSERT_TRUE(referenced != 0 && accessor != 0);
    const std::string& java = expected.at(s.number);
    if (s.kind == 0 || s.kind == 9) {
      // A type test through the entries, against the type as the accessor
      // names it (absent when the accessor was compiled).
      qkrn::typedesc::AbsentTypeDesc* type = absent(s.referenced, accessor, {});
      qkrn::typedesc::AbsentTypeDesc* cls = absent(s.name, accessor, {});
      const uint64_t object = VR_MetaNEW_body(ee(), cls);
      ASSERT_NE(object, 0u) << takePending(ee());
      if (s.kind == 0) {
        EXPECT_EQ(VR_GenericInstanceof_body(ee(), object, type) != 0 ? "true" : "false", java);
      } else if (VR_GenericCast_body(ee(), object, type) == object) {
        EXPECT_EQ(s.name, java);
      } else {
        EXPECT_EQ(takePending(ee()).substr(0, java.size()), java);
      }
      EXPECT_EQ(takePending(ee()), "");
      continue;
    }
    const std::string ours =
        outcome(s.kind, s.iface, referenced, accessor, s.name, s.descriptor, s.check == "owner");
    if (java.starts_with("java.lang.") && java.ends_with("Error")) {
      EXPECT_EQ(ours, java);
    } else if (s.check == "owner") {
      EXPECT_EQ(ours, java);
    } else {
      EXPECT_EQ(ours, "ok") << "java printed " << java;
    }
  }
}

// ---- Initialisation through the absent entries ----
//
// The described classes run a recording initialiser of their own (one per
// class with a static initialiser): it notes the class, and raises
// IllegalStateException for the classes whose initialiser java 17 saw fail.

struct Initialisers {
  static constexpr int kCount = 64;
  std::array<std::string, kCount> names;
  int used = 0;
  std::vector<std::string> ran;
  std::vector<std::string> failing;
};
Initialisers gInit;

template <int I>
void recordingInitialiser() noexcept {
  const std::string& name = gInit.names[I];
  gInit.ran.push_back(name);
  if (std::find(gInit.failing.begin(), gInit.failing.end(), name) != gInit.failing.end()) {
    StandardExceptions::raiseNamed(qkrn::thread::ExecEnv::current(),
                                   "java.lang.IllegalStateException", name.c_str());
  }
}

template <int... I>
constexpr std::array<recorddescs::Initialiser, sizeof...(I)> initialiserTable(
    std::integer_sequence<int, I...>) {
  return {&recordingInitialiser<I>...};
}
constexpr auto kInitialisers =
    initialiserTable(std::make_integer_sequence<int, Initialisers::kCount>());

recorddescs::Initialiser initialiserOf(const std::string& name) {
  for (int i = 0; i < gInit.used; ++i) {
    if (gInit.names[i] == name) return kInitialisers[i];
  }
  EXPECT_LT(gInit.used, Initialisers::kCount) << "more initialisers than the table holds";
  if (gInit.used == Initialisers::kCount) return nullptr;
  gInit.names[gInit.used] = name;
  return kInitialisers[gInit.used++];
}

// java's run as the sites see it: each site's printed outcome, and the
// classes whose initialisers began before it ("init <class> ..." lines).
struct JavaRun {
  std::map<int, std::string> outcome;
  std::map<int, std::vector<std::string>> initialised;
  std::vector<std::string> failing;  // "init <class> fails"
};

JavaRun readRun(const std::string& path) {
  JavaRun run;
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> inits;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "init") {
      inits.push_back(second);
      std::string third;
      if (words >> third && third == "fails") run.failing.push_back(second);
      continue;
    }
    int n;
    char rest[512];
    if (std::sscanf(line.c_str(), "site %d: %511[^\n]", &n, rest) == 2) {
      run.outcome[n] = rest;
      run.initialised[n] = std::move(inits);
      inits.clear();
    }
  }
  return run;
}

class ScenarioInitTest : public ResolutionTest {
 protected:
  void SetUp() override {
    gInit = Initialisers();
    recorddescs::initialiserFor = &initialiserOf;
    ResolutionTest::SetUp();
    // Class objects of absent types resolve through the absent types.
    services = qkrn::typedesc::ClassLoadingServices::current;
    ASSERT_NE(services, nullptr);
    savedResolveAbsent = services->resolveAbsent;
    qkrn::classload::resolve::AbsentTypes::install();
  }
  void TearDown() override {
    if (services != nullptr) services->resolveAbsent = savedResolveAbsent;
    ResolutionTest::TearDown();
    recorddescs::initialiserFor = nullptr;
  }

  qkrn::typedesc::ClassLoadingServices* services = nullptr;
  decltype(qkrn::typedesc::ClassLoadingServices::resolveAbsent) savedResolveAbsent = nullptr;

  // A site's use through the absent entries, as compiled code makes it: the
  // pending error's class, or "ok".
  std::string use(const Site& s, uint64_t accessor) {
    using qkrn::classload::resolve::AbsentTypes;
    if (s.kind == 0 || s.kind == 9) {
      qkrn::typedesc::AbsentTypeDesc* type = absent(s.referenced, accessor, {});
      const uint64_t object = VR_MetaNEW_body(ee(), absent(s.name, accessor, {}));
      EXPECT_NE(object, 0u) << s.name << ": " << takePending(ee());
      const bool passed = s.kind == 0 ? VR_GenericInstanceof_body(ee(), object, type) != 0
                                      : VR_GenericCast_body(ee(), object, type) == object;
      const std::string pending = takePending(ee());
      return !pending.empty() ? pending.substr(0, pending.find(':')) : passed ? "ok" : "no";
    }
    bool done;
    if (s.kind == 10) {
      done = VR_MetaNEW_body(ee(), absent(s.referenced, accessor, {})) != 0;
    } else if (s.kind == 11 || s.kind == 12) {
      // An array of `name` dimensions over the class (one element each), or
      // the class object of the class or that array type.
      const int dims = std::stoi(s.name);
      qkrn::typedesc::AbsentTypeDesc* element = absent(s.referenced, accessor, {});
      if (s.kind == 11) {
        const std::vector<int32_t> lengths(static_cast<size_t>(dims), 1);
        done = VR_MetaNEW_OPENV_body(ee(), element, dims, dims, lengths.data()) != 0;
      } else {
        done = VR_GetClassObject(reinterpret_cast<qkrn::typedesc::TypeDesc*>(element),
                                 static_cast<uint32_t>(dims)) != 0;
      }
    } else {
      // The absent member tags of getstatic, putstatic and invokestatic.
      const uint8_t tag = s.kind == 2 ? 7 : s.kind == 4 ? 6 : 2;
      qkrn::typedesc::AbsentTypeDesc* atd =
          absent(s.referenced, accessor,
                 {{s.name, s.descriptor, static_cast<uint8_t>(tag | (s.iface ? 0x80 : 0))}});
      done = AbsentTypes::memberValue(ee(), atd, 0) != AbsentTypes::UNRESOLVED;
    }
    const std::string pending = takePending(ee());
    EXPECT_EQ(done, pending.empty()) << pending;
    return done ? "ok" : pending.substr(0, pending.find(':'));
  }

  // Every listed site in order: its outcome against java's, and for "init"
  // sites the initialisers it ran against those java began for it.
  // The accessor's loader is the application loader unless `loaderOf`
  // names another for the site.
  void replay(const std::string& scenario,
              const std::function<uint64_t(const Site&)>& loaderOf = nullptr) {
    useScenario(scenario);
    const JavaRun java = readRun(std::string(QVM_SCENARIOS_OUT) + "/" + scenario + "/expected.txt");
    gInit.failing = java.failing;
    const std::vector<Site> sites =
        readSites(std::string(QVM_SCENARIOS_SRC) + "/" + scenario + "/sites.txt");
    ASSERT_FALSE(sites.empty());
    for (const Site& s : sites) {
      SCOPED_TRACE("site " + std::to_string(s.number) + " " + s.referenced + "." + s.name);
      ASSERT_TRUE(java.outcome.count(s.number)) << "java printed no such site";
      const uint64_t accessor = load(s.accessor, loaderOf ? loaderOf(s) : 0);
      gInit.ran.clear();
      const std::string ours = use(s, accessor);
      const std::string& theirs = java.outcome.at(s.number);
      const std::string javaError = theirs.substr(0, theirs.find(' '));
      if (javaError.starts_with("java.lang.") &&
          (javaError.ends_with("Error") || javaError.ends_with("Exception"))) {
        EXPECT_EQ(ours, javaError);
      } else {
        EXPECT_EQ(ours, (s.kind == 0 && theirs == "false") ? "no" : "ok") << "java: " << theirs;
      }
      if (s.check == "init") {
        EXPECT_EQ(gInit.ran, java.initialised.at(s.number));
      }
    }
  }
};

// Which use initialises which class, superclasses and default-method
// superinterfaces first, and a failed initialisation's later uses.
TEST_F(ScenarioInitTest, TheInitScenarioInitialisesAsJava17Does) {
  replay("init");
}

// Classes gone at run time fail each use reached; a late class is
// initialised at its first use.
TEST_F(ScenarioInitTest, TheLateScenarioFailsAndInitialisesAsJava17Does) {
  replay("late");
}

// Holder's members used from a class whose loader defines its own Box
// (sites marked "split" and "split2": one loader each, leaving lib.Holder
// and app.Site to the application loader): a use naming Box fails once both loaders
// have their Box, and a Box defined after such a use fails itself.
TEST_F(ScenarioInitTest, TheLoadersScenarioKeepsJava17sLoaderConstraints) {
  std::map<std::string, uint64_t> loaders;
  replay("loaders", [&](const Site& s) {
    if (s.check == "app") return loader;
    uint64_t& split = loaders[s.check];
    if (split == 0) {
      split = newLoader();
      gDelegates[{split, "lib.Holder"}] = loader;
      gDelegates[{split, "app.Site"}] = loader;
    }
    return split;
  });
  EXPECT_EQ(loaders.size(), 2u);
}

// Casts and instance tests over a class chain and interfaces, one class
// leaving an interface in v2.
TEST_F(ScenarioInitTest, TheDispatchScenariosTypeTestsAnswerAsJava17s) {
  replay("dispatch");
}

// The kernel's own message texts (java 17 words its messages differently).
TEST_F(ResolutionTest, LinkErrorsCarryTheKernelsMessages) {
  const std::map<int, std::string> messages = {
      {1, "java.lang.NoSuchFieldError: sf"},
      {2, "java.lang.IncompatibleClassChangeError: lib.A"},
      {4, "java.lang.IllegalAccessError: "},
      {5, "java.lang.IncompatibleClassChangeError: lib.A"},
      {6, "java.lang.IllegalAccessError: Field lib.A.p is not accessible from app.Driver"},
      {7,
       "java.lang.IllegalAccessError: Method lib.A.pk()Ljava/lang/String; is not accessible "
       "from app.Driver"},
      {8,
       "java.lang.IllegalAccessError: Method lib.A.pr()Ljava/lang/String; is not accessible "
       "from app.Driver"},
      {9, "java.lang.NoSuchMethodError: gone"},
      {11, "java.lang.IncompatibleClassChangeError: lib.IK2"},
      {16, "java.lang.IncompatibleClassChangeError: Conflicting default methods"},
      {17, "java.lang.AbstractMethodError: "},
      {19,
       "java.lang.IllegalAccessError: Method app.Peer.priv()Ljava/lang/String; is not "
       "accessible from app.Driver"},
  };
  for (const Site& s : linkSites()) {
    auto it = messages.find(s.number);
    if (it == messages.end()) continue;
    SCOPED_TRACE("site " + std::to_string(s.number));
    ResolvedMember m;
    EXPECT_EQ(BCInstrResolver::resolve(ee(), &m, s.kind, s.iface, load(s.referenced),
                                       load(s.accessor), s.name.c_str(), s.descriptor.c_str()),
              nullptr);
    EXPECT_EQ(takePending(ee()), it->second);
  }
}

// Look-ups without checks: the interface selection follows the flattened
// superinterface list, so the choice among conflicting defaults is stable.
TEST_F(ResolutionTest, InterfaceSelectionIsMaximallySpecificAndDeterministic) {
  linkSites();
  struct Case {
    const char* cls;
    const char* name;
    const char* owner;
    int conflict;
  } cases[] = {
      {"lib.C", "d", "lib.I2", 0},   // I2 extends I1: the more specific
      {"lib.D1", "c", "lib.J1", 1},  // implements J1, J2: unrelated defaults
      {"lib.D3", "c", "lib.J2", 1},  // implements J2, J1
      {"lib.CA", "m", "lib.IA", 0},  // an abstract method only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    auto* td = Resolver::descriptorOf(ee(), load(c.cls));
    ASSERT_NE(td, nullptr) << takePending(ee());
    ResolvedMember m;
    ASSERT_NE(Resolver::selectSuperinterfaceMethod(&m, td, c.name, "()Ljava/lang/String;"),
              nullptr);
    EXPECT_STREQ(nameOf(m.owner), c.owner);
    EXPECT_EQ(m.conflict, c.conflict);
    EXPECT_EQ(StandardExceptions::pending(ee()), 0u);
  }
  auto* c = Resolver::descriptorOf(ee(), load("lib.C"));
  ResolvedMember m;
  EXPECT_EQ(Resolver::selectSuperinterfaceMethod(&m, c, "nothing", "()V"), nullptr);
  // A field of a superinterface comes before the superclass's.
  auto* t = Resolver::descriptorOf(ee(), load("lib.T"));
  ASSERT_NE(Resolver::findField(&m, t, "x", "Ljava/lang/String;"), nullptr);
  EXPECT_STREQ(nameOf(m.owner), "lib.IX");
  EXPECT_EQ(Resolver::findField(&m, t, "x", "I"), nullptr);
}

// An enclosing-class link counts only when the outer class lists the inner
// class too: Outer (v2) still lists Inner but no longer Forged.
TEST_F(ResolutionTest, OnlyAnInnerClassItsOuterClassListsReachesTheOutersPrivateMembers) {
  linkSites();
  const uint64_t outer = load("lib.Outer");
  const uint64_t inner = load("lib.Outer$Inner");
  const uint64_t forged = load("lib.Outer$Forged");
  ResolvedMember m;
  ASSERT_NE(BCInstrResolver::resolve(ee(), &m, BCInstrResolver::GET_FIELD, false, outer, inner,
                                     "secret", "Ljava/lang/String;"),
            nullptr)
      << takePending(ee());
  EXPECT_STREQ(nameOf(m.owner), "lib.Outer");
  EXPECT_EQ(BCInstrResolver::resolve(ee(), &m, BCInstrResolver::GET_FIELD, false, outer, forged,
                                     "secret", "Ljava/lang/String;"),
            nullptr);
  EXPECT_EQ(takePending(ee()),
            "java.lang.IllegalAccessError: Field lib.Outer.secret is not accessible from "
            "lib.Outer$Forged");
  // The same once all three classes have their descriptors (the links then
  // come from the compiled inner-class information).
  ASSERT_NE(Resolver::descriptorOf(ee(), inner), nullptr);
  ASSERT_NE(Resolver::descriptorOf(ee(), forged), nullptr);
  EXPECT_TRUE(Resolver::isSelfOrEnclosing(inner, outer));
  EXPECT_EQ(Resolver::outermostClass(inner), outer);
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(forged, outer));
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(outer, inner));
  EXPECT_EQ(takePending(ee()), "");
  // Without an accessor nothing is checked.
  EXPECT_NE(BCInstrResolver::resolve(ee(), &m, BCInstrResolver::GET_FIELD, false, outer, 0,
                                     "secret", "Ljava/lang/String;"),
            nullptr);
}

// Two loaders each define lib.Box; the second also defines lib.Holder, which
// the first leaves to it. Linking the first loader's class to Holder's
// members would let both Box classes meet.
TEST_F(ResolutionTest, MembersWhoseTypesTwoLoadersDefineApartRaiseLinkageError) {
  linkSites();
  const uint64_t other = newLoader();
  gDelegates[{loader, "lib.Holder"}] = other;
  const uint64_t user = load("app.UsesHolder");
  ASSERT_NE(load("lib.Box"), load("lib.Box", other));
  const uint64_t holder = load("lib.Holder");
  ASSERT_EQ(holder, load("lib.Holder", other));
  const char* text =
      "java.lang.LinkageError: loader constraints violated while linking app.UsesHolder to "
      "lib.Holder";
  ResolvedMember m;
  EXPECT_EQ(BCInstrResolver::resolve(ee(), &m, BCInstrResolver::GET_STATIC, false, holder, user,
                                     "box", "Llib/Box;"),
            nullptr);
  EXPECT_EQ(takePending(ee()), text);
  EXPECT_EQ(BCInstrResolver::resolve(ee(), &m, BCInstrResolver::INVOKE_STATIC, false, holder, user,
                                     "get", "()Llib/Box;"),
            nullptr);
  EXPECT_EQ(takePending(ee()), text);
  // The holder's own loader links to it freely.
  const uint64_t sameLoader = load("lib.Box", other);
  (void)sameLoader;
  EXPECT_NE(BCInstrResolver::resolve(ee(), &m, BCInstrResolver::GET_STATIC, false, holder,
                                     load("app.UsesHolder", other), "box", "Llib/Box;"),
            nullptr)
      << takePending(ee());
}

// Field instructions against instance, final, static and static final
// fields: a staticness mismatch is a class change even for a store into a
// final field; a store into a final field is refused whoever stores.
TEST_F(ResolutionTest, FieldInstructionsCheckStaticnessBeforeFinality) {
  linkSites();
  const uint64_t fields = load("lib.Fields");
  const uint64_t accessor = load("app.Driver");
  const char* ok = "lib.Fields";
  const char* icce = "java.lang.IncompatibleClassChangeError";
  const char* iae = "java.lang.IllegalAccessError";
  const struct {
    const char* name;
    const char* descriptor;
    const char* outcome[4];  // getfield, getstatic, putfield, putstatic
  } rows[] = {
      {"i", "I", {ok, icce, ok, icce}},
      {"fi", "I", {ok, icce, iae, icce}},
      {"s", "I", {icce, ok, icce, ok}},
      {"fs", "Ljava/lang/Object;", {icce, ok, icce, iae}},
  };
  for (const auto& row : rows) {
    for (int kind = BCInstrResolver::GET_FIELD; kind <= BCInstrResolver::PUT_STATIC; ++kind) {
      SCOPED_TRACE(std::string(row.name) + " kind " + std::to_string(kind));
      EXPECT_EQ(outcome(kind, false, fields, accessor, row.name, row.descriptor),
                row.outcome[kind - 1]);
    }
  }
}

// Entries of resolved methods: code addresses for statically bound ones,
// stubs for table slots, an error for an interface method without one.
TEST_F(ResolutionTest, MethodEntriesAreCodeAddressesOrDispatchStubs) {
  linkSites();
  auto* fin = Resolver::descriptorOf(ee(), load("lib.Fin"));
  auto* ia = Resolver::descriptorOf(ee(), load("lib.IA"));
  auto* k = Resolver::descriptorOf(ee(), load("lib.K"));
  ASSERT_TRUE(fin && ia && k);
  using qkrn::typedesc::Members;
  const auto index = [](auto* td, const char* name) {
    return Members::findDeclaredMethod(td, name, "()Ljava/lang/String;");
  };
  // A final method is entered at its code, not through a stub.
  EXPECT_EQ(
      BCInstrResolver::methodEntry(ee(), BCInstrResolver::INVOKE_VIRTUAL, fin, index(fin, "f")),
      fin->methodCodeAddress(static_cast<uint32_t>(index(fin, "f"))));
  const uint64_t virtualStub =
      BCInstrResolver::methodEntry(ee(), BCInstrResolver::INVOKE_VIRTUAL, fin, index(fin, "g"));
  ASSERT_NE(virtualStub, 0u) << takePending(ee());
  const auto* code = reinterpret_cast<const uint8_t*>(virtualStub);
  EXPECT_EQ(std::vector<uint8_t>(code, code + 4), (std::vector<uint8_t>{0x48, 0x8B, 0x41, 0xF7}));
  const uint64_t interfaceStub =
      BCInstrResolver::methodEntry(ee(), BCInstrResolver::INVOKE_INTERFACE, ia, index(ia, "m"));
  ASSERT_NE(interfaceStub, 0u) << takePending(ee());
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(interfaceStub)[0], 0x52) << "push rdx";
  // K's static method has no slot in K's table.
  EXPECT_EQ(BCInstrResolver::methodEntry(ee(), BCInstrResolver::INVOKE_INTERFACE, k, index(k, "s")),
            0u);
  EXPECT_EQ(takePending(ee()), "java.lang.IncompatibleClassChangeError: lib.K");
  // Virtual dispatch of an interface's method is the kernel's inconsistency.
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    BCInstrResolver::methodEntry(ee(), BCInstrResolver::INVOKE_VIRTUAL, ia, index(ia, "m"));
  });
  EXPECT_EQ(child.exitCode(), 9);
  EXPECT_NE((child.out + child.err).find("Virtual entry of an interface method: lib.IA.m"),
            std::string::npos)
      << child.out + child.err;
  EXPECT_EQ(BCInstrResolver::methodEntry(ee(), BCInstrResolver::GET_FIELD, fin, 0), 0u);
  EXPECT_EQ(takePending(ee()), "");
}

TEST(BCInstrResolverKinds, ReferenceKindsAndAbsentTagsMapToInstructionKinds) {
  const int32_t byReferenceKind[10] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 8};
  for (int32_t k = 1; k <= 9; ++k) {
    EXPECT_EQ(BCInstrResolver::kindOfReferenceKind(k), byReferenceKind[k]) << k;
  }
  const int32_t byTag[8] = {5, 7, 6, 8, 3, 1, 4, 2};
  for (int32_t tag = 0; tag < 8; ++tag) {
    EXPECT_EQ(BCInstrResolver::kindOfAbsentTag(tag), byTag[tag]) << tag;
  }
  struct Fatal {
    std::function<void()> call;
    const char* text;
  } fatals[] = {
      {[] { BCInstrResolver::kindOfReferenceKind(10); },
       "Unexpected method handle reference kind 10"},
      {[] { BCInstrResolver::kindOfReferenceKind(0); },
       "Unexpected method handle reference kind 0"},
      {[] { BCInstrResolver::kindOfAbsentTag(8); }, "Unexpected absent member tag 8"},
      {[] {
         ResolvedMember m;
         BCInstrResolver::resolve(nullptr, &m, 9, false, 0, 0, "m", "()V");
       },
       "Unexpected opcode 9"},
  };
  for (const Fatal& f : fatals) {
    const qvm::testing::ChildResult child = qvm::testing::runInChild(f.call);
    const std::string text = child.out + child.err;
    EXPECT_EQ(child.exitCode(), 9) << text;
    EXPECT_NE(text.find(f.text), std::string::npos) << text;
  }
  const qvm::testing::ChildResult child =
      qvm::testing::runInChild([] { BCInstrResolver::kindOfReferenceKind(-1); });
  const std::string text = child.out + child.err;
  EXPECT_NE(text.find("runtime/classload/resolve/BCInstrResolver:56"), std::string::npos) << text;
}

}  // namespace
