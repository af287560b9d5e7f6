// Types absent at compile time, resolved on first use through the using
// class's loader: absent descriptors laid out as the compiler leaves them
// (name, using class, member names, descriptors and tags), over the javac
// classes of the links scenario defined by the class-loading road.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/resolve/AbsentTypeEntries.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/typechecks/ResolutionFixture.h"

namespace {

using qkrn::classload::resolve::AbsentTypes;
using qkrn::classload::resolve::AbsentTypesSettings;
using qkrn::excepts::StandardExceptions;
using qkrn::typedesc::AbsentTypeDesc;
using qkrn::typedesc::AbsentTypeMetaInfo;
using qkrn::typedesc::ClassOrInterfTypeDesc;
using qkrn::typedesc::TypeDesc;
using resolutiontest::Member;
using resolutiontest::ResolutionTest;
using resolutiontest::takePending;

class AbsentTypesTest : public ResolutionTest {
 protected:
  void SetUp() override {
    ResolutionTest::SetUp();
    resolutiontest::useLinksScenario();
    user = load("app.Driver");
  }

  TypeDesc* descriptorOfClass(const char* name) {
    return qkrn::classload::resolve::Resolver::descriptorOf(ee(), load(name))->asTypeDesc();
  }

  uint64_t user = 0;
};

TEST_F(AbsentTypesTest, FirstUseLoadsThroughTheUsersLoaderAndLaterUsesAnswerFromTheDescriptor) {
  AbsentTypeDesc* a = absent("lib.T", user, {});
  resolutiontest::gLoads.clear();
  TypeDesc* t = AbsentTypes::resolveAbsent(ee(), a);
  ASSERT_NE(t, nullptr) << takePending(ee());
  EXPECT_EQ(t, descriptorOfClass("lib.T"));
  EXPECT_EQ(a->resolvedTypeDesc, reinterpret_cast<uint64_t>(t));
  EXPECT_EQ(AbsentTypes::resolveAbsent(ee(), a), t);
  EXPECT_EQ(AbsentTypes::resolveType(ee(), reinterpret_cast<TypeDesc*>(a)), t);
  // Installed, the type descriptors' hook resolves through the same road.
  qkrn::typedesc::ClassLoadingServices* services = qkrn::typedesc::ClassLoadingServices::current;
  ASSERT_NE(services, nullptr);
  auto* saved = services->resolveAbsent;
  AbsentTypes::install();
  AbsentTypeDesc* again = absent("lib.T", user, {});
  EXPECT_EQ(services->resolveAbsent(again), t);
  services->resolveAbsent = saved;
  // An absent array of two dimensions is the array type over the class.
  qkrn::typedesc::AbsentArrayTypeDesc storage{};
  auto* array = qkrn::typedesc::ArrayTypeRegistry::initUnresolvedArrayTypeDesc(
      &storage, reinterpret_cast<TypeDesc*>(a), 2);
  ASSERT_NE(array, nullptr);
  TypeDesc* resolved = AbsentTypes::resolveType(ee(), reinterpret_cast<TypeDesc*>(array));
  ASSERT_NE(resolved, nullptr) << takePending(ee());
  EXPECT_EQ(resolved,
            reinterpret_cast<TypeDesc*>(qkrn::typedesc::ArrayTypeRegistry::getArrayTypeDesc(t, 2)));
}

TEST_F(AbsentTypesTest, FailuresAreRecordedAndReplayedWithoutLoadingAgain) {
  const struct {
    const char* name;
    bool notInterface;
    const char* error;
  } cases[] = {
      {"lib.Missing", false, "java.lang.NoClassDefFoundError: lib.Missing"},
      {"lib.K", true,
       "java.lang.IncompatibleClassChangeError: Incompatible change: class lib.K becomes "
       "interface"},
      {"lib.Hidden", false, "java.lang.IllegalAccessError: lib.Hidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AbsentTypeDesc* a = absent(c.name, user, {}, c.notInterface);
    resolutiontest::gLoads.clear();
    EXPECT_EQ(AbsentTypes::resolveAbsent(ee(), a), nullptr);
    EXPECT_EQ(takePending(ee()), c.error);
    const std::string errorClass = std::string(c.error).substr(0, std::string(c.error).find(':'));
    ASSERT_NE(AbsentTypes::loadingErrorClass(a), nullptr);
    EXPECT_EQ(AbsentTypes::loadingErrorClass(a), errorClass);
    const int loads = resolutiontest::gLoads[c.name];
    for (int use = 0; use < 2; ++use) {
      EXPECT_EQ(AbsentTypes::resolveAbsent(ee(), a), nullptr);
      // A replay names the absent class.
      EXPECT_EQ(takePending(ee()), errorClass + ": " + c.name);
    }
    EXPECT_EQ(resolutiontest::gLoads[c.name], loads) << "a replay loads nothing";
    EXPECT_EQ(a->resolvedTypeDesc, 0u);
  }
}

// A class missing on every use: the loader is asked once; each use fails with
// a NoClassDefFoundError object of its own naming the class. The first one's
// cause is the loader's ClassNotFoundException, each replay's cause is the
// first error, which the collector keeps as a root.
TEST_F(AbsentTypesTest, AMissingClassFailsWithDistinctErrorsCausedByTheFirst) {
  using qvm::testing::ExceptionObjects;
  ExceptionObjects::get();
  auto causeOf = [](uint64_t e) {
    return qkrn::memory::heapword::fieldU64(e, qkrn::excepts::ExceptionClasses::CAUSE_OFFSET);
  };
  AbsentTypeDesc* missing = absent("lib.Gone", user, {});
  resolutiontest::gLoads.clear();
  std::vector<uint64_t> errors;
  for (int use = 0; use < 3; ++use) {
    SCOPED_TRACE(use);
    EXPECT_EQ(AbsentTypes::resolveAbsent(ee(), missing), nullptr);
    const uint64_t error = StandardExceptions::pending(ee());
    ASSERT_NE(error, 0u);
    ASSERT_NE(error, StandardExceptions::placeholder()) << "a real object";
    EXPECT_EQ(ExceptionObjects::className(error), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(ExceptionObjects::message(error), "lib.Gone");
    StandardExceptions::clearPending(ee());
    errors.push_back(error);
  }
  EXPECT_EQ(resolutiontest::gLoads["lib.Gone"], 1);
  EXPECT_NE(errors[0], errors[1]);
  EXPECT_NE(errors[1], errors[2]);
  EXPECT_NE(errors[0], errors[2]);
  const uint64_t first = causeOf(errors[0]);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(ExceptionObjects::className(first), "java.lang.ClassNotFoundException");
  EXPECT_EQ(ExceptionObjects::message(first), "lib.Gone");
  EXPECT_EQ(AbsentTypes::loadingError(missing), errors[0]);
  EXPECT_TRUE(qkrn::jobject::strings::DirectGlobalReferenceManager::isRegistered(
      reinterpret_cast<const uint64_t*>(missing->loadingError)))
      << "the first error is a root";
  EXPECT_EQ(causeOf(errors[1]), errors[0]);
  EXPECT_EQ(causeOf(errors[2]), errors[0]);
}

TEST_F(AbsentTypesTest, MembersResolveOnceIntoOffsetsAddressesAndEntries) {
  const uint64_t inner = load("lib.Outer$Inner");
  AbsentTypeDesc* outer = absent("lib.Outer", inner,
                                 {{"secret", "Ljava/lang/String;", 5},
                                  {"", "", AbsentTypes::COMPANION_TAG},
                                  {"secret", "Ljava/lang/String;", 4}});
  auto* outerTd = reinterpret_cast<ClassOrInterfTypeDesc*>(descriptorOfClass("lib.Outer"));
  const int32_t index = qkrn::typedesc::Members::findField(outerTd, "secret", "Ljava/lang/String;");
  ASSERT_GE(index, 0);
  const int64_t offset =
      qkrn::typedesc::Members::fieldOffset(outerTd, static_cast<uint32_t>(index));
  EXPECT_EQ(AbsentTypes::memberValue(ee(), outer, 0), offset) << takePending(ee());
  EXPECT_EQ(outer->members[0], offset);
  EXPECT_EQ(outer->members[1], 0) << "the companion of a field without bit 0x8000";
  EXPECT_EQ(AbsentTypes::memberValue(ee(), outer, 2), offset);

  // Static fields answer their address once their class is initialised.
  AbsentTypeDesc* s = absent("lib.S", user, {{"x", "Ljava/lang/String;", 7}});
  auto* sTd = reinterpret_cast<ClassOrInterfTypeDesc*>(descriptorOfClass("lib.S"));
  const int64_t value = AbsentTypes::memberValue(ee(), s, 0);
  ASSERT_NE(value, AbsentTypes::UNRESOLVED) << takePending(ee());
  EXPECT_EQ(value, static_cast<int64_t>(sTd->sfBundle) +
                       qkrn::typedesc::Members::fieldOffset(
                           sTd, static_cast<uint32_t>(qkrn::typedesc::Members::findField(
                                    sTd, "x", "Ljava/lang/String;"))));
  EXPECT_NE(sTd->initialized, 0u);
  EXPECT_EQ(s->members[0], value);

  // Member errors leave the cell unresolved; the next use tries again.
  AbsentTypeDesc* hidden = absent("lib.Outer", user, {{"secret", "Ljava/lang/String;", 5}});
  for (int use = 0; use < 2; ++use) {
    EXPECT_EQ(AbsentTypes::memberValue(ee(), hidden, 0), AbsentTypes::UNRESOLVED);
    EXPECT_EQ(takePending(ee()),
              "java.lang.IllegalAccessError: Field lib.Outer.secret is not accessible from "
              "app.Driver");
    EXPECT_EQ(hidden->members[0], AbsentTypes::UNRESOLVED);
  }
}

// A static member used while its class's initialiser runs on this thread is
// answered but not kept: other threads must wait for the initialisation.
TEST_F(AbsentTypesTest, StaticMembersUsedDuringTheirClassesInitialisationAreNotKept) {
  const uint64_t cls = load("lib.Fields");
  // Loaded, not compiled: the first look-up compiles the class.
  EXPECT_EQ(qkrn::typedesc::classobj::ClassObject::typeDescOf(
                qkrn::typedesc::classobj::ClassObject::fromReference(cls)),
            nullptr);
  AbsentTypeDesc* fields = absent("lib.Fields", user, {{"s", "I", 7}});
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(descriptorOfClass("lib.Fields"));
  ASSERT_TRUE(qkrn::classload::ClassLinking::ensureLinked(ee(), td)) << takePending(ee());
  // This thread is running the class's initialiser.
  td->initAndErrorData.clinitEE = reinterpret_cast<uint64_t>(ee());
  const int64_t during = AbsentTypes::memberValue(ee(), fields, 0);
  ASSERT_NE(during, AbsentTypes::UNRESOLVED) << takePending(ee());
  EXPECT_EQ(fields->members[0], AbsentTypes::UNRESOLVED);
  EXPECT_EQ(AbsentTypes::memberValue(ee(), fields, 0), during);
  EXPECT_EQ(fields->members[0], AbsentTypes::UNRESOLVED);
  // Once the initialiser is done, the next use keeps the value.
  td->initAndErrorData.clinitEE = 0;
  td->initialized = 1;
  EXPECT_EQ(AbsentTypes::memberValue(ee(), fields, 0), during);
  EXPECT_EQ(fields->members[0], during);
}

TEST_F(AbsentTypesTest, InstancesAndArraysOfAbsentClasses) {
  const struct {
    const char* name;
    const char* error;  // null: an instance of the class
  } news[] = {
      {"lib.Fin", nullptr},
      {"lib.D2", "java.lang.InstantiationError: lib.D2"},
      {"lib.IA", "java.lang.InstantiationError: lib.IA"},
      {"lib.Nowhere", "java.lang.NoClassDefFoundError: lib.Nowhere"},
  };
  for (const auto& n : news) {
    SCOPED_TRACE(n.name);
    AbsentTypeDesc* a = absent(n.name, user, {});
    const uint64_t object = VR_MetaNEW_body(ee(), a);
    if (n.error == nullptr) {
      ASSERT_NE(object, 0u) << takePending(ee());
      EXPECT_EQ(qkrn::typechecks::TypeChecks::classOf(object)->asTypeDesc(),
                descriptorOfClass(n.name));
    } else {
      EXPECT_EQ(object, 0u);
      EXPECT_EQ(takePending(ee()), n.error);
    }
  }
  AbsentTypeDesc* t = absent("lib.T", user, {});
  const int32_t lengths[2] = {2, 3};
  const uint64_t grid = VR_MetaNEW_OPENV_body(ee(), t, 2, 2, lengths);
  ASSERT_NE(grid, 0u) << takePending(ee());
  EXPECT_TRUE(
      qkrn::typechecks::ArrayTypeChecks::isArrayInstance(grid, 2, descriptorOfClass("lib.T")));
  const int64_t slots[2] = {3, 2};  // innermost first
  const uint64_t reversed = VR_MetaNEW_OPENV_REVERSE_body(ee(), t, 2, 2, slots);
  ASSERT_NE(reversed, 0u) << takePending(ee());
  // The outer array holds the outermost length (a reference is its address
  // plus one).
  EXPECT_EQ(reinterpret_cast<const qkrn::jobject::JavaArray*>(reversed - 1)->length, 2u);
  EXPECT_EQ(reinterpret_cast<const qkrn::jobject::JavaArray*>(grid - 1)->length, 2u);
  AbsentTypeDesc* nowhere = absent("lib.Nowhere", user, {});
  EXPECT_EQ(VR_MetaNEW_OPENV_body(ee(), nowhere, 2, 2, lengths), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: lib.Nowhere");
}

TEST_F(AbsentTypesTest, ResolutionLinesArePrintedOncePerResolvedMember) {
  AbsentTypeDesc* s = absent("lib.S", user, {{"x", "Ljava/lang/String;", 7}});
  AbsentTypeDesc* a = absent("lib.A", user, {{"pk", "()Ljava/lang/String;", 0}});
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    // Through the option registry, as a command line's property sets it.
    static qkrn::vmopts::PropertyTable table;
    if (!qkrn::vmopts::VMOptions::registerOptions(&table) ||
        !table.setProperty("vex.print.reflstub.resolution", "true",
                           qkrn::vmopts::OptionOrigin::kCommandLine)) {
      std::printf("registration failed\n");
    }
    if (AbsentTypesSettings::current == nullptr || !AbsentTypesSettings::current->printResolution) {
      std::printf("the registered record is not the resolver's\n");
    }
    for (int use = 0; use < 3; ++use) AbsentTypes::memberValue(ee(), s, 0);
    AbsentTypes::memberValue(ee(), a, 0);
    std::printf("after: %s\n", takePending(ee()).c_str());
  });
  EXPECT_EQ(child.out,
            "Resolving lib.S.x Ljava/lang/String;\n"
            "Resolving lib.A.pk ()Ljava/lang/String;\n"
            "after: java.lang.IllegalAccessError: Method lib.A.pk()Ljava/lang/String; is not "
            "accessible from app.Driver\n");
  EXPECT_EQ(child.exitCode(), 0) << child.err;
}

TEST_F(AbsentTypesTest, ThreadsRacingTheFirstUseAgreeOnOneValue) {
  AbsentTypeDesc* t = absent("lib.T", user, {{"x", "Ljava/lang/String;", 7}});
  std::atomic<int> ready{0};
  std::vector<int64_t> values(8, 0);
  std::vector<TypeDesc*> types(8, nullptr);
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&, k] {
      threadtest::ThreadRecord record;
      ready.fetch_add(1);
      while (ready.load() < 8) {
      }
      types[k] = AbsentTypes::resolveAbsent(record.get(), t);
      values[k] = AbsentTypes::memberValue(record.get(), t, 0);
    });
  }
  for (auto& th : threads) th.join();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(types[k], types[0]);
    EXPECT_EQ(values[k], values[0]);
  }
  EXPECT_NE(types[0], nullptr);
  EXPECT_NE(values[0], AbsentTypes::UNRESOLVED);
  EXPECT_EQ(t->members[0], values[0]);
}

// A catch entry whose type was absent when its method was compiled: the type
// resolves through the installed hook (the using class's loader) only when
// the search reaches the entry. A loadable class catches its subclasses'
// exceptions; a missing one replaces the exception with NoClassDefFoundError
// raised at that entry's handler, where the search goes on.
TEST_F(AbsentTypesTest, AbsentCatchTypesResolveWhenTheSearchReachesThem) {
  using qkrn::excepts::BaselineExceptionTable;
  qkrn::typedesc::ClassLoadingServices* services = qkrn::typedesc::ClassLoadingServices::current;
  ASSERT_NE(services, nullptr);
  auto* saved = services->resolveAbsent;
  AbsentTypes::install();

  // The method's class lives in a component whose types table lists the
  // two catch types as absent.
  fixture::ComponentImage image(0, 1u << 20);
  auto* method = image.newClass("holder.Method");
  AbsentTypeDesc* base = absent("lib.Base2", user, {});
  AbsentTypeDesc* missing = absent("lib.NoSuchCatch", user, {});
  fixture::ComponentImage::TableSpec spec;
  spec.exported = {method};
  spec.absent = {base, missing};
  auto table = image.build(spec);
  image.chain(table);
  const int32_t baseIndex = table.header->absentBase;
  const int32_t missingIndex = baseIndex + 1;
  qkrn::jobject::CodeSegment segment{};
  segment.start = 0x500000;
  segment.length = 0x1000;
  segment.type = reinterpret_cast<uint64_t>(method);
  auto makeTable = [&](std::vector<BaselineExceptionTable::Entry> entries) {
    auto* t = static_cast<BaselineExceptionTable*>(std::calloc(
        1,
        sizeof(BaselineExceptionTable) + entries.size() * sizeof(BaselineExceptionTable::Entry)));
    t->codeSegment = &segment;
    t->length = static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) t->entries[i] = entries[i];
    return t;
  };
  const uint64_t thrown = VR_MetaNEW_body(ee(), absent("lib.Sub2", user, {}));
  ASSERT_NE(thrown, 0u) << takePending(ee());
  resolutiontest::gLoads.clear();

  // The missing type's entry does not cover the site: never resolved; the
  // next entry's type resolves and catches.
  BaselineExceptionTable* first =
      makeTable({{0x100, 0x200, 0x300, missingIndex}, {0x0, 0x80, 0x400, baseIndex}});
  BaselineExceptionTable::HandlerContext context{};
  BaselineExceptionTable::findHandler(ee(), &context, first, thrown, segment.start + 0x10);
  EXPECT_EQ(context.exception, thrown);
  EXPECT_EQ(context.handler, segment.start + 0x400);
  EXPECT_EQ(resolutiontest::gLoads["lib.NoSuchCatch"], 0)
      << "an entry not reached resolves nothing";
  EXPECT_EQ(base->resolvedTypeDesc, reinterpret_cast<uint64_t>(descriptorOfClass("lib.Base2")));
  EXPECT_EQ(missing->resolvedTypeDesc, 0u);

  // Reached first, the missing type fails: NoClassDefFoundError travels on
  // from that entry's handler offset, which the other entry does not cover.
  BaselineExceptionTable* second =
      makeTable({{0x0, 0x80, 0x300, missingIndex}, {0x0, 0x80, 0x400, baseIndex}});
  context = {};
  BaselineExceptionTable::findHandler(ee(), &context, second, thrown, segment.start + 0x10);
  EXPECT_EQ(context.handler, 0u);
  ASSERT_NE(context.exception, thrown);
  EXPECT_EQ(qvm::testing::ExceptionObjects::className(context.exception),
            "java.lang.NoClassDefFoundError");
  EXPECT_EQ(resolutiontest::gLoads["lib.NoSuchCatch"], 1);
  EXPECT_EQ(StandardExceptions::pending(ee()), 0u);
  std::free(first);
  std::free(second);
  services->resolveAbsent = saved;
}

}  // namespace
