/*
 * Tests the compiler's model of Java classes: the class table and its lookups, references and
 * hierarchy, access rules, member lookup, descriptors, link names, finalizers, method binding and
 * string literals. Each test describes its classes to a ModelFixture, then takes the class records
 * from it by name with get or numbered. Numbering freezes a class's members, which changes how
 * ambiguous lookups are reported and stops later additions. The fixture also collects the
 * compiler's reports, so tests can tell a silent null from a reported one. State in pcK and pcO is
 * global, so the current class number and the resolver are set where a test needs them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcFinalizers.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::ModelFixture;

using testing::failureOf;

// Shows the reference list in its order, each entry as the class name and its kind in decimal, so
// kind 0x41 appears as 65.
std::vector<std::string> refs(JClass* c) {
  std::vector<std::string> out;
  for (const ClassRefEntry& e : *c->refList) {
    out.push_back(e.cls->className().str() + ":" + std::to_string(e.kind));
  }
  return out;
}

TEST(ClassTable, RecordsOfAClassAndTheTablesGrowth) {
  ModelFixture f;
  JClass* object = f.get("java/lang/Object");
  // The package name keeps its trailing slash. The type object bears the simple name, while the
  // object of the pointer type bears the full one.
  EXPECT_EQ(object->packageName.view(), "java/lang/");
  EXPECT_EQ(object->typeObject()->nameString().view(), "Object");
  EXPECT_EQ(object->pointerTypeRef->obj->nameString().view(), "java/lang/Object");
  EXPECT_EQ(pcK::classByNumber(object->number), object->pointerTypeRef);
  EXPECT_EQ(object->moduleObject()->mode, ob_module);
  EXPECT_EQ(object->form, ty_record);
  JClass* bare = f.get("Bare");
  EXPECT_TRUE(bare->packageName.isEmpty());
  EXPECT_EQ(bare->typeObject()->nameString().view(), "Bare");
  // These 120 classes come on top of the two above. The 200 checked next is the length of the
  // table, not the number of classes in it.
  for (int i = 0; i < 120; ++i) f.get("g/C" + std::to_string(i));
  EXPECT_EQ(pcK::objectTableLength(), 200);
  // Object was made first and has number 0; the lookup must still find it after the table has
  // grown.
  EXPECT_EQ(pcO::classByNumber(0), object);
  JClass* iface = nullptr;
  // 0x601 is public, interface and abstract in class-file flags.
  f.cls("p/I").access(0x601);
  iface = f.get("p/I");
  ASSERT_NE(iface->classRefType, nullptr);
  EXPECT_EQ(iface->classRefType->obj->nameString().view(), "IFakeObject");
  // rfind with position 0 tests for a prefix, so the rest of the message isn't compared.
  EXPECT_EQ(failureOf([] { pcO::classByNumber(100000); }).rfind("array index", 0), 0u);
}

TEST(ClassTable, ClassByNameCachesNegativeAnswersUntilTheClassIsMade) {
  ModelFixture f;
  f.get("java/lang/Object");
  Name text = NameTable::intern("p/Later");
  EXPECT_EQ(pcO::classByName(text), nullptr);
  // The second miss is answered from what the first one stored.
  EXPECT_EQ(pcO::classByName(text), nullptr);
  // Making the record has to replace the stored negative answer, or the next lookup would still
  // say null.
  JClass* later = pcO::makeBareClassRecord(pcNames::newPlainClassName(text));
  EXPECT_EQ(pcO::classByName(text), later);
  // A name can have one record only; a second one for the same name fails.
  EXPECT_EQ(failureOf([&] { pcO::makeBareClassRecord(pcNames::newPlainClassName(text)); }),
            "assert at src/fe/pcO:5897");
}

TEST(ClassTable, ReferenceGroupsMoveEntriesForward) {
  ModelFixture f;
  f.cls("p/I").access(0x601);
  f.cls("p/J").access(0x601);
  JClass* c = f.get("p/C");
  JClass* i = f.get("p/I");
  JClass* j = f.get("p/J");
  pcK::setCurrentNumber(c->number);
  c->addRef(i, 0, false);
  c->addRef(j, 0, false);
  // The superclass entry, kind 0x41, is there before the test adds anything. The two plain
  // references follow in the order in which they were added.
  EXPECT_EQ(refs(c), (std::vector<std::string>{"java/lang/Object:65", "p/I:0", "p/J:0"}));
  // Raising p/J to kind 0x42 moves its entry from the last group into the one before, ahead of
  // p/I. The entry is changed rather than doubled, so the list still has three.
  c->addRef(j, 0x42, true);
  EXPECT_EQ(refs(c), (std::vector<std::string>{"java/lang/Object:65", "p/J:66", "p/I:0"}));
  // Each value is the index of the last entry in its group: the superclass at 0, the
  // superinterface at 1, the plain reference at 2.
  EXPECT_EQ(c->groupEnds[0], 0);
  EXPECT_EQ(c->groupEnds[1], 1);
  EXPECT_EQ(c->groupEnds[2], 2);
  // A class doesn't refer to itself, so callers must expect null here.
  EXPECT_EQ(c->addRef(c, 0, false), nullptr);
  // p/I is an interface too, but it is merely referenced with kind 0, so it doesn't count as a
  // superinterface.
  EXPECT_EQ(c->superinterfaces(), (std::vector<JClass*>{j}));
  EXPECT_EQ(c->findRef(i)->kind, 0u);
}

TEST(ClassTable, HierarchyQueries) {
  ModelFixture f;
  f.cls("p/I").access(0x601);
  f.cls("p/K").access(0x601).implements("p/I");
  f.cls("p/A").implements("p/K");
  f.cls("p/B").extends("p/A");
  JClass* object = f.get("java/lang/Object");
  JClass *i = f.get("p/I"), *a = f.get("p/A"), *b = f.get("p/B");
  EXPECT_TRUE(b->isSubclassOf(a));
  EXPECT_TRUE(b->isSubclassOf(object));
  EXPECT_FALSE(a->isSubclassOf(b));
  EXPECT_TRUE(i->isSubclassOf(object));  // an interface is a subclass of Object only
  // isSubclassOf doesn't count implemented interfaces, so code that also means those needs
  // isAssignableTo.
  EXPECT_FALSE(b->isSubclassOf(i));
  // The path from p/B to p/I goes through the superclass p/A, its interface p/K and the interface
  // that p/K extends, so the search must follow both kinds of link.
  EXPECT_TRUE(b->isAssignableTo(i));
  EXPECT_TRUE(b->implementsInterface(i));
  EXPECT_TRUE(i->isAssignableTo(object));
  EXPECT_EQ(object->superclass(), nullptr);
  EXPECT_EQ(b->superclass(), a);
}

TEST(ClassTable, PackagesNeedTheSameLoader) {
  ModelFixture f;
  f.cls("p/A").loader(2);
  f.cls("p/B").loader(3);
  f.cls("p/C").loader(2);
  f.cls("q/D").loader(2);
  // p/A and p/B have the same package name but different loaders, while p/A and q/D share a loader
  // but not a package. Either difference is enough for a no.
  JClass *a = f.get("p/A"), *b = f.get("p/B"), *c = f.get("p/C"), *d = f.get("q/D");
  EXPECT_TRUE(a->samePackage(c));
  EXPECT_FALSE(a->samePackage(b));
  EXPECT_FALSE(a->samePackage(d));
}

TEST(Access, PrivatePackageAndProtectedMembers) {
  ModelFixture f;
  // In class-file flags 0x1 is public, 0x2 private and 0x4 protected; 0xC is protected and static,
  // and 0 is package access.
  f.cls("p/A")
      .method("pub", "()V", 0x1)
      .method("pp", "()V", 0)
      .method("pri", "()V", 0x2)
      .method("pro", "()V", 0x4)
      .method("spro", "()V", 0xC);
  f.cls("p/Peer");
  f.cls("q/Sub").extends("p/A");
  f.cls("q/Other");
  f.cls("q/SubSub").extends("q/Sub");
  JClass *a = f.get("p/A"), *peer = f.get("p/Peer"), *sub = f.get("q/Sub"),
         *other = f.get("q/Other"), *subsub = f.get("q/SubSub");
  auto m = [&](const char* n) { return f.method("p/A", n, "()V"); };
  struct Case {
    const char* member;
    JClass* from;
    bool expected;
  };
  // The protected method is open to p/Peer through the package and to q/Sub through inheritance;
  // q/Other has neither. Package access doesn't reach q/Sub, because a subclass in another package
  // isn't enough for it.
  const Case unqualified[] = {
      {"pub", other, true}, {"pp", peer, true}, {"pp", sub, false},    {"pri", peer, false},
      {"pri", a, true},     {"pro", sub, true}, {"pro", other, false}, {"pro", peer, true},
  };
  for (const Case& c : unqualified) {
    EXPECT_EQ(pcO::isAccessibleUnqualified(m(c.member), c.from), c.expected)
        << c.member << " from " << c.from->className().str();
  }
  // Protected instance members with a qualifying class (flag 1).
  EXPECT_TRUE(pcO::isAccessibleDefault(m("pro"), sub, sub));
  EXPECT_TRUE(pcO::isAccessibleDefault(m("pro"), subsub, sub));
  // The second argument is the qualifying class, the third the accessing one. A qualifier above
  // q/Sub passes like one below it; q/Other, which is neither, doesn't.
  EXPECT_TRUE(pcO::isAccessibleDefault(m("pro"), a, sub));
  EXPECT_FALSE(pcO::isAccessibleDefault(m("pro"), other, sub));
  EXPECT_TRUE(pcO::isAccessibleDefault(m("spro"), other, sub));  // static
  // With flag 1 a protected instance member needs a qualifying class; null fails the check instead
  // of denying access.
  EXPECT_EQ(failureOf([&] { pcO::isAccessible(m("pro"), nullptr, 1, sub); }),
            "assert at src/fe/pcO:6320");
}

TEST(Members, LookupsByNameAndDescriptorAndAmbiguity) {
  ModelFixture f;
  f.cls("p/A").method("f", "(I)V").method("f", "(J)V").method("g", "()V").field("x", "I");
  JClass* a = f.get("p/A");
  EXPECT_NE(a->findMethod(NameTable::intern("f"), NameTable::intern("(J)V")), nullptr);
  // An empty descriptor asks for the name alone. That works for g, which has one method, and gives
  // null for f, which has two.
  EXPECT_NE(a->findMethod(NameTable::intern("g"), Name()), nullptr);
  EXPECT_EQ(a->findMethod(NameTable::intern("f"), Name()), nullptr);
  // One report in all: the exact lookup and the unique one stayed silent.
  ASSERT_EQ(f.reports().size(), 1u);
  // The open table names the class by its type object ("A"), in table order.
  EXPECT_EQ(f.reports()[0].rfind("f617 A f ", 0), 0u);
  // Numbering freezes the members, so the same ambiguous lookup now gives the full class name and
  // a fixed order of descriptors.
  f.numbered("p/A");
  EXPECT_EQ(a->findMethod(NameTable::intern("f"), Name()), nullptr);
  EXPECT_EQ(f.reports().back(), "f617 p/A f (I)V,(J)V");  // array order once frozen
  EXPECT_NE(a->findMethod(NameTable::intern("f"), NameTable::intern("(I)V")), nullptr);
  EXPECT_NE(a->findField(NameTable::intern("x"), NameTable::intern("I")), nullptr);
  // For fields the descriptor must match too; the name x alone isn't enough.
  EXPECT_EQ(a->findField(NameTable::intern("x"), NameTable::intern("J")), nullptr);
  pcK::setCurrentNumber(a->number);
  // Members can't be added any more once the class is numbered.
  EXPECT_EQ(failureOf([&] { a->addMethod(NameTable::intern("h"), NameTable::intern("()V"), 1); }),
            "assert at src/fe/pcO:1636");
  EXPECT_EQ(failureOf([&] { a->descriptorType(NameTable::intern("Q")); }),
            "assert at src/fe/pcO:1120");
}

TEST(Members, DescriptorTypesResolveClassesAndArrays) {
  ModelFixture f;
  JClass* a = f.get("p/A");
  pcK::setCurrentNumber(a->number);
  // The result is a pointer to the array type, not the array itself. "[[" gives the two
  // dimensions, and the element is the class record of String.
  JType* t = a->descriptorType(NameTable::intern("[[Ljava/lang/String;"));
  ASSERT_EQ(t->form, ty_pointer);
  auto* array = static_cast<JArrayType*>(t->baseRef);
  EXPECT_EQ(array->dims, 2);
  EXPECT_EQ(array->elem, f.get("java/lang/String"));
  // Resolving the descriptor also enters String among the references of p/A.
  EXPECT_NE(a->findRef(f.get("java/lang/String")), nullptr);
  // A primitive letter gives the shared standard type directly, with no pointer around it.
  EXPECT_EQ(a->descriptorType(NameTable::intern("I")), pcK::intType());
  // The scanner refuses an unknown letter before the case distinction sees it.
  EXPECT_EQ(failureOf([&] { a->descriptorType(NameTable::intern("p/A")); }),
            "assert at src/fe/pcO:1120");
}

// Malformed descriptors fail with their own texts. A type that runs past the
// closing parenthesis, an object type without its ';' and an unknown letter
// are refused by the descriptor scanner first, so reading a signature gives
// 1436 and reading a single type 1120 for them.
TEST(Members, MalformedDescriptorsFailWithTheirTexts) {
  ModelFixture f;
  JClass* a = f.get("p/A");
  pcK::setCurrentNumber(a->number);
  // Made by hand and never added to p/A, so the cases can set its signature again and again.
  auto* method = RequestArena::current().make<JStaticMethod>();
  pcO::initNewObject(*method, ob_proc, a->number);
  Name m = NameTable::intern("m");
  method->makeName(m, NameTable::intern("()V"));
  struct Case {
    bool signature;  // pcO.setMethodSignature, else JClass.descriptorType
    const char* text;
    const char* failure;
  };
  // The failures follow the stages of reading. A text that doesn't start with "(" stops at 1427,
  // one with no ")" at 1429, and a bad parameter at 1436. "(I)" gets past its parameters and fails
  // at 1120, because no return type is left to read.
  const Case cases[] = {
      {true, "", "assert at src/fe/pcO:1427"},
      {true, "I)V", "assert at src/fe/pcO:1427"},
      {true, "V", "assert at src/fe/pcO:1427"},
      {true, "(", "assert #60 at src/fe/pcO:1429"},
      {true, "(II", "assert #60 at src/fe/pcO:1429"},
      {true, "(Q)V", "assert at src/fe/pcO:1436"},
      {true, "([)V", "assert at src/fe/pcO:1436"},
      {true, "(Lp/B)V", "assert at src/fe/pcO:1436"},
      {true, "(Lp/B)V;", "assert at src/fe/pcO:1436"},
      {true, "(I[[)V", "assert at src/fe/pcO:1436"},
      {true, "(I)", "assert at src/fe/pcO:1120"},
      {true, "(I)Q", "assert at src/fe/pcO:1120"},
      {false, "", "assert at src/fe/pcO:1120"},
      {false, "Q", "assert at src/fe/pcO:1120"},
      {false, "Lp/B", "assert at src/fe/pcO:1120"},
      {false, "[", "assert at src/fe/pcO:1120"},
      {true, "(I)V", "no failure"},
      {false, "[Lp/B;", "no failure"},
  };
  for (const Case& c : cases) {
    Name text = NameTable::makeName(c.text);
    EXPECT_EQ(failureOf([&] {
                if (c.signature) {
                  // The method is reused, so the parameter types left by an earlier case are
                  // cleared before the next signature is set.
                  method->paramTypes[0] = method->paramTypes[1] = nullptr;
                  method->moreParamTypes = nullptr;
                  pcO::setMethodSignature(method, m, text, 0);
                } else {
                  a->descriptorType(text);
                }
              }),
              c.failure)
        << (c.signature ? "signature " : "type ") << c.text;
  }
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

TEST(ObjNamesTest, LinkNamesDescriptorsAndClassNames) {
  ModelFixture f;
  f.cls("a/b/C_D")
      .method("foo", "()V", 0x9)
      .method("bar", "(ILjava/lang/String;)V", 0x9)
      .method("my_m", "()V")
      .method("<init>", "(I)V");
  f.cls("a/b/E").loader(5).method("foo", "()V", 0x9);
  f.cls("p/F").method("m", "([ILjava/lang/Object;)J").field("g", "[[J");
  f.cls("java/util/Map$Entry").loader(7);
  f.cls("p/Q");
  auto link = [&](const char* c, const char* n, const char* d, bool q) {
    return ObjNames::linkName(f.method(c, n, d), q).str();
  };
  // A slash becomes "_", so a real underscore has to become "_1" to stay distinct: C_D turns into
  // C_1D. The unqualified form below drops the class.
  EXPECT_EQ(link("a/b/C_D", "foo", "()V", true), "_3a_b_C_1D_foo");
  EXPECT_EQ(link("a/b/C_D", "foo", "()V", false), "_3foo");
  // A class with loader 5 gets "%5" after its name, which keeps equal class names of different
  // loaders apart.
  EXPECT_EQ(link("a/b/E", "foo", "()V", true), "_3a_b_E%5_foo");
  JMethod* bar = f.method("a/b/C_D", "bar", "(ILjava/lang/String;)V");
  // With bit 5 set the descriptor joins the link name, as it joins the qualified name of an IR
  // object.
  bar->setBit(5);
  EXPECT_EQ(ObjNames::linkName(bar, true).str(), "_3a_b_C_1D_bar__ILjava_lang_String_2___V");
  JMethod* foo = f.method("a/b/C_D", "foo", "()V");
  foo->setBit(5);
  EXPECT_EQ(ObjNames::linkName(foo, true).str(), "_3a_b_C_1D_foo___V");
  EXPECT_EQ(link("a/b/C_D", "my_m", "()V", false), "_2my_1m");
  // The angle brackets of <init> are dropped.
  EXPECT_EQ(link("a/b/C_D", "<init>", "(I)V", true), "_0a_b_C_1D_init");
  EXPECT_EQ(ObjNames::memberDescriptor(f.method("p/F", "m", "([ILjava/lang/Object;)J")).str(),
            "([ILjava/lang/Object;)J");
  EXPECT_EQ(ObjNames::memberDescriptor(f.method("a/b/C_D", "<init>", "(I)V")).str(), "(I)V");
  EXPECT_EQ(ObjNames::memberDescriptor(f.field("p/F", "g", "[[J")).str(), "[[J");
  JClass* entry = f.get("java/util/Map$Entry");
  EXPECT_EQ(ObjNames::classLinkName(entry, 0x41).str(), "java.util.Map$Entry");
  // Kind 0x42 adds the loader number, which 0x41 leaves out for the same class.
  EXPECT_EQ(ObjNames::classLinkName(entry, 0x42).str(), "java.util.Map$Entry%7");
  EXPECT_EQ(ObjNames::formatLinkName(f.get("p/Q"), 3, true).str(), "_7p_Q%%3");
  EXPECT_EQ(ObjNames::prefixName(2, NameTable::intern("I")).str(), "[[I");
  // 256 prefix characters are refused rather than cut short.
  EXPECT_EQ(failureOf([] { ObjNames::prefixName(256, NameTable::intern("I")); }),
            "assert at src/fe/ObjNames:492");
}

TEST(Finalizers, FinalizerIsTheSelectedFinalizeMethod) {
  // As the compiler's entry does: the object model's start, which runs
  // first here, ends with the well-known names registry's.
  known::KnownNames::install();
  pcFinalizers::init();
  EXPECT_TRUE(pcFinalizers::initialised());
  ModelFixture f;
  f.cls("p/Plain");
  f.cls("p/Own").method("finalize", "()V", 0x4);
  f.cls("p/Other").method("finalize", "(I)V", 0x4);
  // Both the class and its finalize method carry the abstract flag, 0x400.
  f.cls("p/Abs").access(0x421).method("finalize", "()V", 0x404);
  f.cls("p/I").access(0x601);
  EXPECT_EQ(pcFinalizers::finalizerOf(f.numbered("p/Plain")),
            f.method("java/lang/Object", "finalize", "()V"));
  EXPECT_FALSE(pcFinalizers::hasEmptyFinalizer(f.get("p/Plain")));
  f.get("java/lang/Object")->flags2 |= 1u << 19;  // the root's finalizer is marked empty
  // The mark is set on Object, yet the answer for p/Plain changes from the one above, because
  // p/Plain uses Object's finalizer.
  EXPECT_TRUE(pcFinalizers::hasEmptyFinalizer(f.get("p/Plain")));
  EXPECT_EQ(pcFinalizers::finalizerOf(f.numbered("p/Own")), f.method("p/Own", "finalize", "()V"));
  // The mark on the root doesn't matter to p/Own, which declares a finalizer itself.
  EXPECT_FALSE(pcFinalizers::hasEmptyFinalizer(f.get("p/Own")));
  // finalize(I)V has the right name but the wrong descriptor, so p/Other falls back to Object's
  // method.
  EXPECT_EQ(pcFinalizers::finalizerOf(f.numbered("p/Other")),
            f.method("java/lang/Object", "finalize", "()V"));
  // An abstract redeclaration: no single concrete finalizer, so none, and the
  // class counts as finalizable.
  EXPECT_EQ(pcFinalizers::finalizerOf(f.numbered("p/Abs")), nullptr);
  EXPECT_FALSE(pcFinalizers::hasEmptyFinalizer(f.get("p/Abs")));
  EXPECT_EQ(failureOf([&] { pcFinalizers::finalizerOf(f.numbered("p/I")); }),
            "assert at src/fe/pcFinalizers:13");
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

// Resolves only classes that the fixture knows of.
class KnownOnly final : public ClassResolver {
 public:
  // Holds a reference, so the resolver mustn't be used after the fixture is gone.
  explicit KnownOnly(ModelFixture& f) : f_(f) {}
  JClass* resolve(const Name& className, int32_t level) override {
    // The prefix has a slash although the test passes "known.T", so bindMethodRef must have turned
    // the dots into slashes before it asks.
    return className.str().rfind("known/", 0) == 0 ? f_.resolve(className, level) : nullptr;
  }

 private:
  ModelFixture& f_;
};

TEST(Members, BindMethodRefByDottedName) {
  ModelFixture f;
  f.cls("known/T").method("run", "(I)V", 0x9);
  JClass* context = f.get("p/Ctx");
  KnownOnly resolver(f);
  pcO::setResolver(&resolver);
  MethodAttr* found =
      pcO::bindMethodRef(context, NameTable::intern("known.T"), NameTable::intern("run"),
                         NameTable::intern("(I)V"), false, NameTable::intern("ctx"));
  EXPECT_EQ(found->cls, f.get("known/T"));
  EXPECT_EQ(found->method, f.method("known/T", "run", "(I)V"));
  // With true as the fifth argument an unresolved class isn't an error: the result exists, but
  // both its fields are null and nothing is reported. Callers have to test the fields, not the
  // result.
  MethodAttr* silent =
      pcO::bindMethodRef(context, NameTable::intern("absent.X"), NameTable::intern("run"),
                         NameTable::intern("()V"), true, NameTable::intern("ctx"));
  EXPECT_EQ(silent->cls, nullptr);
  EXPECT_EQ(silent->method, nullptr);
  EXPECT_TRUE(f.reports().empty());
  // The same lookup with false reports the problem and then throws.
  EXPECT_THROW(pcO::bindMethodRef(context, NameTable::intern("absent.X"), NameTable::intern("run"),
                                  NameTable::intern("()V"), false, NameTable::intern("ctx")),
               u::CompilerFailure);
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"abort981 ctx absent/X"}));
  // The local resolver is destroyed before the fixture, so pcO is pointed back to the fixture
  // first.
  pcO::setResolver(&f);
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

TEST(Members, LinkNamesAndEquality) {
  ModelFixture f;
  f.cls("p/A").method("m", "()V").method("n", "()V").field("s", "I", 0x8);
  JMethod* m = f.method("p/A", "m", "()V");
  JMethod* n = f.method("p/A", "n", "()V");
  EXPECT_FALSE(m->hasLinkName());
  // Even an empty name counts as having set a link name, though the lookup below finds no
  // attribute for it.
  m->setLinkName(Name());
  EXPECT_TRUE(m->hasLinkName());
  EXPECT_EQ(AttrAPI::find(*m, 1), nullptr);
  // linkName fails on a method without a link name, so ask hasLinkName first.
  EXPECT_EQ(failureOf([&] { n->linkName(); }), "assert at src/fe/pcO:13373");
  n->setLinkNameB(NameTable::intern("native_n"));
  EXPECT_EQ(n->linkName().view(), "native_n");
  EXPECT_TRUE(m->equals(m));
  EXPECT_FALSE(m->equals(n));
  EXPECT_FALSE(m->equals(nullptr));
  EXPECT_EQ(static_cast<JStaticField*>(f.field("p/A", "s", "I"))->stringIndex(), -1);
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

TEST(Members, StringLiteralTable) {
  ModelFixture f;
  JClass* a = f.get("p/A");
  JClassObj* table = a->classObject();
  ASSERT_NE(table, nullptr);
  // A repeated call returns the same table, so literals added through either pointer share their
  // indexes.
  EXPECT_EQ(a->classObject(), table);
  EXPECT_EQ(table->nameString().view(), "<cstrings>");
  EXPECT_NE(table->bits() & 0x10, 0u);
  EXPECT_EQ(table->count(), 0);
  EXPECT_EQ(failureOf([&] { table->stringAt(0); }), "assert at src/fe/pcO:5198");
  table->addLiteral(NameTable::intern("hello"));
  table->addLiteral(NameTable::intern("world"));
  table->addLiteral(NameTable::makeName("hello"));  // equal texts share one index
  EXPECT_EQ(table->count(), 2);
  // The lookup goes by text: a name made separately finds the interned "world".
  EXPECT_EQ(table->indexOf(NameTable::makeName("world")), 1);
  EXPECT_EQ(table->stringAt(0).view(), "hello");
  // The array type of the table grows with the literals, and its length counts distinct texts: 2
  // after three additions.
  EXPECT_EQ(static_cast<JFixedArrayType*>(table->type)->length, 2);
  // indexOf only looks up; a text that was never added fails instead of being entered.
  EXPECT_EQ(failureOf([&] { table->indexOf(NameTable::intern("absent")); }),
            "assert at src/fe/pcO:5189");
  EXPECT_EQ(ObjNames::linkName(table, true).view(), "_0p_A_strtable");
  JClass* stub = f.get("p/Stub");
  stub->stubClassWithThrow(stdexc_VerifyError, NameTable::intern("x"));
  // A class stubbed to throw has no literal table, so classObject can return null.
  EXPECT_EQ(stub->classObject(), nullptr);
}

}  // namespace
}  // namespace qjit::fe
