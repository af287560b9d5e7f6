// Patching and preparation of compiled descriptors over component images.
#include "runtime/typedesc/TypeDescs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/excepts/CodeSegment.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/gc/GCRoots.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "tests/runtime/jobject/strings/LiteralData.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using fixture::ComponentImage;
using namespace qkrn::typedesc;
using classobj::ClassObject;
using qkrn::excepts::CodeSegment;
using qkrn::excepts::CodeSegmentIndex;

// A component with a class chain of `depth` levels below java.lang.Object
// (imported from the core image), each class using the next.
struct Chain {
  ComponentImage image;
  std::vector<ClassTypeDesc*> classes;  // classes[k] has level k + 1
  std::vector<uint64_t> code;           // each class's compiled code
  std::vector<CodeSegment*> segments;   // and its segment record
  ComponentImage::Table table;

  explicit Chain(uint32_t depth, int64_t relocation = 0) {
    fixture::CoreKernel& k = fixture::CoreKernel::get();
    image.cd->imageRelocationDelta = static_cast<uint64_t>(relocation);
    for (uint32_t i = 0; i < depth; ++i) {
      ClassTypeDesc* td = image.newClass("c.L" + std::to_string(i + 1), 2, 5);
      td->level = i + 1;
      classes.push_back(td);
    }
    ComponentImage::TableSpec spec;
    spec.exported.assign(classes.begin(), classes.end());
    spec.imported = {image.importSlot(reinterpret_cast<uint64_t>(k.object))};
    table = image.build(spec);
    image.chain(table);
    for (ClassTypeDesc* td : classes) {
      // Display: u16 indices of the ancestors; levels above 6 in base0.
      uint16_t* base0 = static_cast<uint16_t*>(image.raw(8 * 8, 8));
      for (uint32_t lvl = 1; lvl <= td->level; ++lvl) {
        const uint16_t index = table.indexOf(classes[lvl - 1]);
        if (lvl <= 6) {
          td->base[lvl - 1] = index;
        } else {
          reinterpret_cast<uint64_t*>(base0)[lvl - 7] = index;
        }
      }
      ComponentImage::selfRelative(td, &td->base0, base0);
      // Uses the next class and java.lang.Object; the list ends at index 0.
      auto* used = static_cast<uint16_t*>(image.raw(8, 8));
      const size_t at = static_cast<size_t>(td->level);
      used[0] = at < classes.size() ? table.indexOf(classes[at]) : table.header->importedBase;
      used[1] = table.header->importedBase;
      used[2] = 0;
      ComponentImage::selfRelative(td, &td->importedTypes, used);
      auto* refs = static_cast<uint32_t*>(image.raw(8, 8));
      refs[0] = 0x18;
      refs[1] = 1;
      ComponentImage::selfRelative(td, &td->refFieldOffs, refs);
      // One compiled method, the static initialiser: 0x100 bytes of (never
      // run) code, no sites; its segment record lies in the image.
      code.push_back(reinterpret_cast<uint64_t>(image.raw(0x100, 16)));
      td->initAndErrorData.clinit = code.back();
      auto* stream = static_cast<uint32_t*>(image.raw(16, 8));
      auto* segment = static_cast<CodeSegment*>(image.raw(sizeof(CodeSegment), 8));
      segments.push_back(segment);
      stream[0] =
          static_cast<uint32_t>(reinterpret_cast<uint64_t>(segment) - image.cd->baseAddress);
      const uint16_t items[] = {0x0101, 0x4000, 0};  // method -1, 0x100 bytes; no sites
      std::memcpy(stream + 1, items, sizeof items);
      td->codeSegmentsInitInfo =
          static_cast<uint32_t>(reinterpret_cast<uint64_t>(stream) - image.cd->baseAddress);
      for (uint32_t i = 0; i < 5; ++i) td->codeTable[i] = 0x400000 + i;
      td->ivmt()[0] = 0x500000;
    }
  }
};

TEST(Patching, TurnsImageWordsIntoPointersAndRelocatesCode) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  Chain chain(8, 0x10000);
  ClassTypeDesc* td = chain.classes[7];  // level 8
  const uint64_t refsAt = reinterpret_cast<uint64_t>(td) + td->refFieldOffs;
  EXPECT_EQ(td->elemTypeCode, 0xff);
  EXPECT_EQ(td->elemLog2size, 3);  // 0x03ff before patching
  TypeDescPreparation::patch(td);
  EXPECT_TRUE(td->isPatched());
  EXPECT_FALSE(td->isPrepared());
  EXPECT_EQ(td->refFieldOffs, refsAt);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(td->refFieldOffs)[1], 1u);
  for (uint32_t lvl = 1; lvl <= 8; ++lvl) {
    EXPECT_EQ(td->ancestorAt(lvl, k.object), chain.classes[lvl - 1]) << lvl;
  }
  // Level 7 is entry 0 of the overflow display.
  EXPECT_EQ(reinterpret_cast<uint64_t*>(td->base0)[0],
            reinterpret_cast<uint64_t>(chain.classes[6]));
  EXPECT_EQ(td->superclass(k.object), chain.classes[6]);
  EXPECT_EQ(chain.classes[0]->superclass(k.object), k.object);  // level 1
  EXPECT_TRUE(td->hasSuperclass(chain.classes[2]));
  EXPECT_TRUE(td->hasSuperclass(k.object));
  EXPECT_FALSE(chain.classes[2]->hasSuperclass(td));
  EXPECT_EQ(td->codeTable[3], 0x410003u);
  EXPECT_EQ(td->ivmt()[0], 0x510000u);
  EXPECT_EQ(td->ivmt()[1], 0u);  // empty entries stay empty
  EXPECT_EQ(chain.table.header->initialized, 1u);
  EXPECT_EQ(chain.table.entries[chain.table.header->importedBase],
            reinterpret_cast<uint64_t>(k.object));
  // Patching twice changes nothing.
  TypeDescPreparation::patch(td);
  EXPECT_EQ(td->codeTable[3], 0x410003u);
}

TEST(Patching, ObjectAndTheArrayInterfacesGetTheirElementCodes) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  VR_PrepareType(k.cloneable);
  VR_PrepareType(k.serializable);
  EXPECT_EQ(k.object->elemTypeCode, ETC_OBJECT);
  EXPECT_EQ(k.cloneable->elemTypeCode, ETC_CLONEABLE);
  EXPECT_EQ(k.serializable->elemTypeCode, ETC_SERIALIZABLE);
  EXPECT_EQ(k.string->elemTypeCode, ETC_OTHER);
  EXPECT_EQ(k.string->superclass(k.object), k.object);  // level 1
}

TEST(Patching, WrongMagicIsFatal) {
  Chain chain(1);
  chain.classes[0]->magic = 0x12345678;
  auto r = qvm::testing::runInChild([&] { TypeDescPreparation::patch(chain.classes[0]); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nIncompatible type descriptor c.L1: magic 12345678, but runtime "
                       "expects 67890050\n"),
            std::string::npos)
      << r.err;
}

TEST(Preparation, PreparesOnceFollowsImportsAndHandlesCycles) {
  Chain chain(3);
  // Close a cycle: the last class uses the first.
  ClassTypeDesc* last = chain.classes[2];
  reinterpret_cast<uint16_t*>(reinterpret_cast<uint64_t>(last) + last->importedTypes)[0] =
      chain.table.indexOf(chain.classes[0]);
  ASSERT_EQ(TypeDescPreparation::ensureClassObject(chain.classes[1], PrepareMode::StandardLoader),
            PrepareResult::Done);
  for (ClassTypeDesc* td : chain.classes) {
    EXPECT_TRUE(td->isPrepared()) << td->nameText();
    void* cls = ClassObject::fromReference(td->classObject);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(ClassObject::typeDescOf(cls), td->asTypeDesc());
    EXPECT_STREQ(ClassObject::nameOf(cls), td->nameText());
    // Class-loader ID 0: null loader and protection domain.
    EXPECT_EQ(ClassObject::getClassLoader(cls), 0u);
    EXPECT_EQ(ClassObject::getProtectionDomain(cls), 0u);
  }
  // Each class's code registered (a second registration of a segment would
  // be fatal).
  for (size_t i = 0; i < chain.classes.size(); ++i) {
    EXPECT_EQ(CodeSegmentIndex::find(chain.code[i] + 0xff), chain.segments[i]);
    EXPECT_EQ(chain.segments[i]->type, reinterpret_cast<uint64_t>(chain.classes[i]));
  }
  const uint64_t classObject = chain.classes[0]->classObject;
  TypeDescPreparation::ensureClassObject(chain.classes[0], PrepareMode::StandardLoader);
  EXPECT_EQ(chain.classes[0]->classObject, classObject);
}

TEST(Preparation, ModeZeroOnlyPatchesSoALaterModeOnePrepares) {
  Chain chain(1);
  ClassTypeDesc* td = chain.classes[0];
  TypeDescPreparation::ensureClassObject(td, PrepareMode::PatchOnly);
  EXPECT_TRUE(td->isPatched());
  EXPECT_FALSE(td->isPrepared());
  EXPECT_EQ(td->classObject, 0u);
  VR_PrepareType(td);
  EXPECT_TRUE(td->isPrepared());
  EXPECT_NE(td->classObject, 0u);
}

TEST(Preparation, DefinitionErrorGivesNoClassObjectAndStopsAManagedCall) {
  Chain chain(1);
  ClassTypeDesc* td = chain.classes[0];
  td->setModifier(mods::CLASS_DEF_ERROR);
  auto r = qvm::testing::runInChild([&] { VR_PrepareType(td); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nUnable to prepare class c.L1 for managed call: class definition "
                       "error\n"),
            std::string::npos)
      << r.err;
  TypeDescPreparation::ensureClassObject(td, PrepareMode::StandardLoader);
  EXPECT_TRUE(td->isPrepared());
  EXPECT_EQ(td->classObject, 0u);
}

TEST(Preparation, StandardLoadersAndTheirFailures) {
  static uint64_t loaders[3] = {0, 0x1001, 0x2001};
  ClassLoadingServices services;
  services.standardLoader = [](uint32_t id) noexcept { return loaders[id]; };
  ClassLoadingServices::current = &services;
  Chain chain(2);
  chain.classes[0]->classloaderID = 2;
  chain.classes[1]->classloaderID = 5;
  // Mode 2 without CUSTOM_CLASSLOADER continues as mode 1, so ID 5 is fatal.
  auto r = qvm::testing::runInChild(
      [&] { TypeDescPreparation::ensureClassObject(chain.classes[1], PrepareMode::MaybeCustom); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nTrying to get standard class loader for c.L2 with non-standard class "
                       "loader ID 5\n"),
            std::string::npos)
      << r.err;
  chain.classes[1]->classloaderID = 0;
  TypeDescPreparation::ensureClassObject(chain.classes[0], PrepareMode::StandardLoader);
  EXPECT_EQ(ClassObject::getClassLoader(ClassObject::fromReference(chain.classes[0]->classObject)),
            0x2001u);
  ClassLoadingServices::current = nullptr;
}

TEST(Preparation, InterfacesAreNumberedAndTheLastNumberIs65535) {
  fixture::CoreKernel::get();
  ComponentImage image;
  InterfTypeDesc* first = image.newInterface("n.First");
  InterfTypeDesc* extra = image.newInterface("n.Extra");
  ComponentImage::TableSpec spec;
  spec.exported = {first, extra};
  image.chain(image.build(spec));
  const uint32_t saved = TypeDescPreparation::interfaceCount();
  TypeDescPreparation::setInterfaceCount(0xfffe);
  ASSERT_EQ(TypeDescPreparation::ensureClassObject(first, PrepareMode::StandardLoader),
            PrepareResult::Done);
  EXPECT_EQ(first->rtINum, 0xffff);
  // The 65536th interface fails at run time; nothing changes.
  EXPECT_EQ(TypeDescPreparation::ensureClassObject(extra, PrepareMode::StandardLoader),
            PrepareResult::TooManyInterfaces);
  EXPECT_EQ(TypeDescPreparation::interfaceCount(), 0xffffu);
  EXPECT_FALSE(extra->isPrepared());
  EXPECT_EQ(extra->classObject, 0u);
  EXPECT_STREQ(kTooManyInterfacesMessage, "Number of loaded interfaces exceeds 65535.");
  // At start-up it stops the process.
  auto r = qvm::testing::runInChild([&] { TypeDescPreparation::ensureClassObjectLocked(extra); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nNumber of loaded interfaces exceeds 65535.\n"), std::string::npos)
      << r.err;
  TypeDescPreparation::setInterfaceCount(saved);
}

TEST(Preparation, SecondGroupStaticSlotsAreRefused) {
  Chain chain(1);
  chain.classes[0]->sfIObjects = 1;
  auto r = qvm::testing::runInChild([&] { VR_PrepareType(chain.classes[0]); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("runtime error at runtime/jobject/LongInterface:"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\nLongInterface should not be used on amd64\n"), std::string::npos);
}

TEST(Preparation, StaticsBlockGetsAPermanentHeaderAndStringInitialisers) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  Chain chain(1);
  ClassTypeDesc* td = chain.classes[0];
  auto* statics = static_cast<uint64_t*>(chain.image.raw(16 + 3 * 8, 16));
  td->sfBundle = reinterpret_cast<uint64_t>(statics + 2);
  td->sfObjects = 3;
  auto* pool = static_cast<uint64_t*>(chain.image.raw(2 * 8, 8));
  pool[0] = 0x7771;
  pool[1] = 0x7773;
  auto* inits = static_cast<StaticFieldInitializer*>(chain.image.raw(2 * 4, 8));
  inits[0] = {2, 1};
  inits[1] = {0, 0};
  auto* info = chain.image.make<TDInitInfo>();
  info->localStringPool = reinterpret_cast<uint64_t>(pool);
  info->staticFieldInitializers = reinterpret_cast<uint64_t>(inits);
  info->staticFieldInitNum = 2;
  ComponentImage::selfRelative(td, &td->initInfo, info);
  const int32_t rootsBefore = qkrn::memory::gc::GCRoots::runtimeTypeCount();
  VR_PrepareType(td);
  EXPECT_EQ(static_cast<uint32_t>(statics[0]), 0x2010000u);
  EXPECT_EQ(statics[1], reinterpret_cast<uint64_t>(k.object));
  EXPECT_EQ(statics[2 + 2], 0x7773u);
  EXPECT_EQ(statics[2 + 0], 0x7771u);
  EXPECT_EQ(statics[2 + 1], 0u);
  EXPECT_EQ(qkrn::memory::gc::GCRoots::runtimeTypeCount() - rootsBefore, 1);
  EXPECT_EQ(qkrn::memory::gc::GCRoots::runtimeTypes()[rootsBefore], td);
}

TEST(Preparation, LiteralSlotsReceiveTheirStringsAndStaticsCopyThem) {
  qvm::testing::ensureHeap();
  if (!qkrn::jobject::strings::StringPool::isInitialized()) {
    ASSERT_TRUE(qkrn::jobject::strings::StringPool::init());
  }
  Chain chain(1);
  ClassTypeDesc* td = chain.classes[0];
  fixture::LiteralData literals(chain.image, {u"alpha", u"beta \u00e9"});
  auto* slots = static_cast<uint64_t*>(chain.image.raw(3 * 8, 8));
  slots[0] = 1;
  slots[1] = 0;
  slots[2] = 1;
  auto* statics = static_cast<uint64_t*>(chain.image.raw(16 + 8, 16));
  td->sfBundle = reinterpret_cast<uint64_t>(statics + 2);
  td->sfObjects = 1;
  auto* inits = static_cast<StaticFieldInitializer*>(chain.image.raw(4, 8));
  inits[0] = {0, 1};
  auto* info = chain.image.make<TDInitInfo>();
  info->localStringPool = reinterpret_cast<uint64_t>(slots);
  info->localStringNum = 3;
  info->staticFieldInitializers = reinterpret_cast<uint64_t>(inits);
  info->staticFieldInitNum = 1;
  ComponentImage::selfRelative(td, &td->initInfo, info);
  VR_PrepareType(td);
  using qkrn::jobject::JavaString;
  auto text = [](uint64_t s) {
    return std::u16string(reinterpret_cast<const char16_t*>(JavaString::chars(s)),
                          static_cast<size_t>(JavaString::count(s)));
  };
  ASSERT_NE(slots[0], 1u);
  EXPECT_EQ(text(slots[0]), u"beta \u00e9");
  EXPECT_EQ(text(slots[1]), u"alpha");
  EXPECT_EQ(slots[2], slots[0]);
  EXPECT_EQ(literals.slots[1], slots[0]);
  EXPECT_EQ(statics[2], slots[1]);  // the initialiser copied a resolved slot
}

}  // namespace
