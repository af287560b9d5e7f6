// The array type registry and class objects.
#include "runtime/typedesc/classobj/ClassObject.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/jobject/HeapObj.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using fixture::ComponentImage;
using namespace qkrn::typedesc;
using builtin::PrimTypeCode;
using classobj::ClassObject;
using classobj::ClassObjectBlock;
using classobj::ClassObjectRegistry;

// Exercises how descriptors lead to class objects: array types are looked up by element type and
// dimension count, class objects are created, listed and released, and VR_GetClassObject ties both
// together. The tests share the process-wide registries, so what one registers is still there for
// the next. Each therefore calls CoreKernel::get() first, measures counts from where it starts,
// and gives back the class objects it makes with create0. Calls that end the process run in a
// child.
TEST(ArrayTypeRegistry, OneDescriptorAndOneClassObjectPerKey) {
  fixture::CoreKernel::get();
  TypeDesc* intTD = PrimTypeCode::typeDescOf(ETC_INT)->asTypeDesc();
  ArrayTypeDesc* a = ArrayTypeRegistry::getArrayTypeDesc(intTD, 2);
  EXPECT_EQ(ArrayTypeRegistry::getArrayTypeDesc(intTD, 2), a);
  EXPECT_EQ(a->tag, TAG_ARRAY);
  EXPECT_EQ(a->dimNum, 2);
  EXPECT_EQ(a->elemTypeDesc(), intTD);
  ASSERT_NE(a->classObject, 0u);
  void* cls = ClassObject::fromReference(a->classObject);
  EXPECT_STREQ(ClassObject::nameOf(cls), "[[I");
  EXPECT_EQ(ArrayTypeRegistry::getArrayClass(intTD, 2), cls);
  EXPECT_NE(ArrayTypeRegistry::getArrayTypeDesc(intTD, 1), a);
}

TEST(ArrayTypeRegistry, ArrayClassChainsAreBuiltByDimension) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  TypeDesc* string = k.string->asTypeDesc();
  void* stringClass = ClassObject::fromReference(string->classObject);
  ASSERT_NE(stringClass, nullptr);
  // Holds only while nothing earlier in this process has asked for an array class of String, since
  // such a request would already have filled the link.
  EXPECT_EQ(ClassObject::blockOf(stringClass)->nextDimensionClass, 0u);
  void* two = ArrayTypeRegistry::getArrayClass(string, 2);
  EXPECT_STREQ(ClassObject::nameOf(two), "[[Ljava.lang.String;");
  // Asking for two dimensions also made the one-dimensional class, giving the chain String,
  // String[], String[][]. The link holds the plain body address, unlike classObject, which has to
  // go through fromReference.
  const uint64_t one = ClassObject::blockOf(stringClass)->nextDimensionClass;
  ASSERT_NE(one, 0u);
  EXPECT_STREQ(ClassObject::nameOf(reinterpret_cast<void*>(one)), "[Ljava.lang.String;");
  EXPECT_EQ(ClassObject::blockOf(reinterpret_cast<void*>(one))->nextDimensionClass,
            reinterpret_cast<uint64_t>(two));
  // The one-dimensional class now follows the existing link.
  EXPECT_EQ(ArrayTypeRegistry::getArrayClass(string, 1), reinterpret_cast<void*>(one));
  // Object[] comes from the cache.
  void* objects = ArrayTypeRegistry::objectArrayTypeDesc();
  // Despite its name, objectArrayTypeDesc returns the body of the class object and not a
  // descriptor, so it compares equal to getArrayClass.
  EXPECT_EQ(ArrayTypeRegistry::getArrayClass(k.object->asTypeDesc(), 1), objects);
  EXPECT_STREQ(ClassObject::nameOf(objects), "[Ljava.lang.Object;");
}

TEST(ArrayTypeRegistry, EmittedDescriptorsDeferToTheRegisteredOne) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  ComponentImage image;
  // Element types through an import slot; one key already registered.
  uint64_t* slot = image.importSlot(reinterpret_cast<uint64_t>(k.string));
  ArrayTypeDesc* known = image.newArray(reinterpret_cast<uint64_t>(slot), 1);
  // No other test here asks for a String array of 7 dimensions, so this key is still free and the
  // emitted descriptor itself becomes the registered one.
  ArrayTypeDesc* fresh = image.newArray(reinterpret_cast<uint64_t>(slot), 7);
  // Must run before prepare: it takes the key (String, 1), so that `known` arrives second and its
  // table entry is replaced.
  ArrayTypeRegistry::getArrayTypeDesc(k.string->asTypeDesc(), 1);
  ComponentImage::TableSpec spec;
  spec.arrays = {reinterpret_cast<uint64_t>(known), reinterpret_cast<uint64_t>(fresh)};
  auto table = image.build(spec);
  TypesTable::prepare(table.entries, image.cd);
  // The arrays sit in the table from arraysBase on, in the order of spec.arrays: `known` first,
  // `fresh` right after it.
  const uint32_t at = table.header->arraysBase;
  EXPECT_EQ(table.entries[at], reinterpret_cast<uint64_t>(
                                   ArrayTypeRegistry::getArrayTypeDesc(k.string->asTypeDesc(), 1)));
  EXPECT_NE(table.entries[at], reinterpret_cast<uint64_t>(known));
  EXPECT_EQ(table.entries[at + 1], reinterpret_cast<uint64_t>(fresh));
  EXPECT_EQ(fresh->elemType, reinterpret_cast<uint64_t>(k.string));  // import slot resolved
  EXPECT_EQ(ArrayTypeRegistry::getArrayTypeDesc(k.string->asTypeDesc(), 7), fresh);
  EXPECT_NE(fresh->classObject, 0u);
}

TEST(ArrayTypeRegistry, UnresolvedArraysAreNotEntered) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  ComponentImage image;
  AbsentTypeDesc* absent = image.newAbsent("x.Missing", k.string);
  AbsentArrayTypeDesc storage{};
  AbsentArrayTypeDesc* td = ArrayTypeRegistry::initUnresolvedArrayTypeDesc(
      &storage, reinterpret_cast<TypeDesc*>(absent), 3);
  EXPECT_EQ(td->tag, TAG_ABSENT_ARRAY);
  EXPECT_EQ(td->dimNum, 3);
  EXPECT_EQ(td->reserved1, 0u);
  EXPECT_EQ(td->elemType, reinterpret_cast<uint64_t>(absent));
  // The descriptor lives in this test's stack frame, so an entry for it would leave the registry
  // with a dangling pointer once the test returns.
  EXPECT_EQ(ArrayTypeRegistry::find(reinterpret_cast<TypeDesc*>(absent), 3), nullptr);
}

TEST(ClassObject, BlockLayoutAndPermanentHeader) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  void* body = ClassObject::fromReference(k.string->classObject);
  ClassObjectBlock* block = ClassObject::blockOf(body);
  EXPECT_EQ(block->mark, 0xdada0004u);
  EXPECT_EQ(block->typeDesc, reinterpret_cast<uint64_t>(k.string));
  EXPECT_STREQ(reinterpret_cast<const char*>(block->name), "java.lang.String");
  EXPECT_EQ(reinterpret_cast<char*>(body) - reinterpret_cast<char*>(block), 0x48);
  // Two descriptors are involved: the block's typeDesc is the class being described, here String,
  // while the header's is the class of the class object itself.
  EXPECT_EQ(block->header.typeDesc, reinterpret_cast<uint64_t>(k.cls));
  EXPECT_TRUE(qkrn::jobject::JavaObj::isPermanent(body));
  EXPECT_TRUE(ClassObjectRegistry::contains(body));
  // 0x48 bytes in front of the body and 0x78 from the body on, 0xc0 or 192 bytes in all.
  EXPECT_EQ(ClassObject::blockSize(), 0x78u + 0x48u);
}

TEST(ClassObject, ModifiersOfArraysFollowTheirElementType) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  ComponentImage image;
  ClassTypeDesc* hidden = image.newClass("m.Hidden");
  hidden->modifiers = 0x10;  // final, package-private
  ClassTypeDesc* shown = image.newClass("m.Shown");
  shown->modifiers = 0x1;
  struct Case {
    TypeDesc* elem;
    uint32_t expected;
  };
  // An array class is final and abstract (0x410) whatever its element is, and takes only the
  // public bit from it: 0x10 gives 0x410, while 0x1 gives 0x411. The primitive long is public, so
  // it gives 0x411 as well.
  const Case cases[] = {
      {PrimTypeCode::typeDescOf(ETC_LONG)->asTypeDesc(), 0x411},
      {hidden->asTypeDesc(), 0x410},
      {shown->asTypeDesc(), 0x411},
  };
  for (const Case& c : cases) {
    // A descriptor on the stack that was never registered is enough, as the modifiers are worked
    // out from the element type.
    ArrayTypeDesc a{};
    a.tag = TAG_ARRAY;
    a.dimNum = 1;
    a.elemType = reinterpret_cast<uint64_t>(c.elem);
    EXPECT_EQ(ClassObject::classModifiers(reinterpret_cast<TypeDesc*>(&a)), c.expected);
  }
  // The class loader of an array of a boot-loader class is null.
  void* arr = ArrayTypeRegistry::getArrayClass(k.string->asTypeDesc(), 1);
  EXPECT_EQ(ClassObject::getClassLoader(arr), 0u);
  EXPECT_TRUE(ClassObject::isArray(arr));
  EXPECT_TRUE(ClassObject::isPrecompiled(arr));
}

// Start-up initialises the registry twice (the class road, then the core
// steps); the class objects made in between must stay listed, or the
// collector would not see their statics.
TEST(ClassObjectRegistry, ASecondInitKeepsTheListedClassObjects) {
  fixture::CoreKernel::get();
  void* early = ClassObject::create0("g.Early");
  ASSERT_NE(early, nullptr);
  const uint32_t count = ClassObjectRegistry::count();
  const uint32_t capacity = ClassObjectRegistry::capacity();
  // A repeated init still reports success with 1, but must leave count, capacity and entries as
  // they were.
  ASSERT_EQ(ClassObjectRegistry::init(), 1);
  EXPECT_EQ(ClassObjectRegistry::count(), count);
  EXPECT_EQ(ClassObjectRegistry::capacity(), capacity);
  EXPECT_TRUE(ClassObjectRegistry::contains(early));
  ClassObject::release(early);
  EXPECT_FALSE(ClassObjectRegistry::contains(early));
}

TEST(ClassObjectRegistry, GrowsByDoublingKeepsOrderAndFillsHolesFromTheEnd) {
  fixture::CoreKernel::get();
  const uint32_t start = ClassObjectRegistry::count();
  std::vector<void*> made;
  while (ClassObjectRegistry::count() <= 1024) made.push_back(ClassObject::create0("g.Grow"));
  // The loop stops at 1025 entries, one more than 1024 can hold, so the capacity has doubled to
  // 2048. It made 1025 - start objects; the steps below need at least five, so that made[3] exists
  // and is not the last.
  EXPECT_EQ(ClassObjectRegistry::capacity(), 2048u);
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(ClassObjectRegistry::at(start + static_cast<uint32_t>(i)), made[i]) << i;
  }
  // Removing an entry moves the last one into its place.
  void* last = made.back();
  const uint32_t hole = start + 3;
  ClassObject::release(made[3]);
  EXPECT_EQ(ClassObjectRegistry::at(hole), last);
  EXPECT_FALSE(ClassObjectRegistry::contains(made[3]));
  for (size_t i = 0; i < made.size(); ++i) {
    // made[3] is already gone, and removing an unlisted class object is fatal. The holes move
    // entries around, but only those from `start` on, so the older ones keep their places.
    if (i != 3) ClassObject::release(made[i]);
  }
  EXPECT_EQ(ClassObjectRegistry::count(), start);
  // Unknown entries cannot be removed.
  auto r = qvm::testing::runInChild([] {
    // The body address is put 0x48 bytes in, so that a whole block of 0xc0 bytes around it lies
    // inside the 256-byte buffer.
    static char notRegistered[256];
    ClassObjectRegistry::remove(notRegistered + 0x48);
  });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nClass object not found during uregistration\n"), std::string::npos)
      << r.err;
}

TEST(ClassObjectRegistry, CursorVisitsOnlyClassesAndInterfaces) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  std::set<void*> seen;
  for (classobj::ClassObjectCursor c; c.hasNext();) seen.insert(c.next());
  EXPECT_EQ(seen.count(ClassObject::fromReference(k.string->classObject)), 1u);
  // Code 5 is int. Primitives and arrays have class objects too, yet the cursor passes over them.
  EXPECT_EQ(seen.count(ClassObject::fromReference(PrimTypeCode::typeDescOf(5)->classObject)), 0u);
  EXPECT_EQ(seen.count(ArrayTypeRegistry::objectArrayTypeDesc()), 0u);
}

TEST(ClassObject, UnsupportedKindsAreFatal) {
  fixture::CoreKernel::get();
  auto r = qvm::testing::runInChild([] {
    TypeDesc td{};
    td.tag = TAG_ABSENT;
    ClassObject::create(&td);
  });
  EXPECT_EQ(r.exitCode(), 9);
  // The message prints the tag as a number, and TAG_ABSENT is 8.
  EXPECT_NE(r.err.find("\nUnsupported type descriptor kind: 8\n"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(VR_GetClassObject, AnswersPreparedClassesArraysAndResolvedAbsentTypes) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  ComponentImage image;
  ClassTypeDesc* never = image.newClass("v.Never");
  // The second argument counts array dimensions, 0 meaning the type itself; a class that was never
  // prepared has no class object, and the answer is 0.
  EXPECT_EQ(VR_GetClassObject(never->asTypeDesc(), 0), 0u);  // never prepared
  EXPECT_EQ(VR_GetClassObject(k.string->asTypeDesc(), 0), k.string->classObject);
  const uint64_t arr = VR_GetClassObject(k.string->asTypeDesc(), 3);
  // The result is a reference with its low bit set, not a bare address, so fromReference is needed
  // before the body is used.
  EXPECT_EQ(arr & 1, 1u);
  EXPECT_STREQ(ClassObject::nameOf(ClassObject::fromReference(arr)), "[[[Ljava.lang.String;");

  // Static, so that the resolver below can use it without a capture.
  static TypeDesc* target;
  target = k.string->asTypeDesc();
  ClassLoadingServices services;
  services.resolveAbsent = [](AbsentTypeDesc*) noexcept { return target; };
  // `services` is a local, so the pointer must be cleared before the test ends. Use only EXPECT up
  // to that point: a failing ASSERT would return early and leave it dangling.
  ClassLoadingServices::current = &services;
  AbsentTypeDesc* absent = image.newAbsent("java.lang.String", never);
  EXPECT_EQ(VR_GetClassObject(reinterpret_cast<TypeDesc*>(absent), 0), k.string->classObject);
  EXPECT_EQ(absent->resolvedTypeDesc, reinterpret_cast<uint64_t>(k.string));
  // The absent type now leads to String, so its three-dimensional array is the very class object
  // obtained from String directly.
  EXPECT_EQ(VR_GetClassObject(reinterpret_cast<TypeDesc*>(absent), 3), arr);
  ClassLoadingServices::current = nullptr;
}

}  // namespace
