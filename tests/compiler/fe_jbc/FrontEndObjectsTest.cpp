// The front end's class declaration and class objects over built class
// files: flags and masks, source names, error classes and their messages,
// supertypes and cycles, referenced classes, the code-free size, members,
// thrown classes, deprecation and string constants.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe_jbc/AnnotationPayload.h"
#include "compiler/fe_jbc/FrontEndHandler.h"
#include "compiler/fe_jbc/FrontEndRecords.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/fe_jbc/MethodParametersAttr.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/testing/ClassFileCopy.h"
#include "tests/compiler/testing/DriverRequestFixture.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::testing {
namespace {

using fe_jbc::JavaClassParser;
using fe_jbc::jbcFront;

// A java/lang/Object with a constructor, and other classes extending it.
Bytes objectClass() {
  ClassFileBuilder b("java/lang/Object");
  // Superclass index 0 means no superclass, which the class file format permits for
  // java/lang/Object alone.
  b.superClass = 0;
  b.methods.push_back(b.method(0x1, "<init>", "()V"));
  return b.build();
}

// Supplies java/lang/Object before each test body runs, because the builder names it as the
// superclass of a class that sets no other. Tests then add their own class files by name and fetch
// the declared classes through the request.
struct FrontFixture : ::testing::Test {
  DriverRequestFixture front;
  FrontFixture() { front.addClass("java/lang/Object", objectClass()); }

  void add(const ClassFileBuilder& b, const std::string& name) { front.addClass(name, b.build()); }
  // A class `name` with the given flags and superclass.
  void addClass(const std::string& name, uint16_t flags, const std::string& super,
                const std::vector<std::string>& interfaces = {}) {
    // An empty super keeps the builder's own superclass, java/lang/Object. The interfaces go in
    // with the order of the list, which is the order the front end is later expected to report.
    ClassFileBuilder b(name);
    b.flags = flags;
    if (!super.empty()) b.superClass = b.cls(super);
    for (const std::string& i : interfaces) b.interfaces.push_back(b.cls(i));
    add(b, name);
  }
};

// The exception code and message an error class throws, or "usable".
std::string failure(fe::JClass* cls) {
  // Both tests are needed: a class counts as usable when it is ordinary and neither of the two
  // special state bits is set.
  if (cls->isOrdinary() && !cls->stateBits18or19()) return "usable";
  // A class without a class file is the driver's special class; a class
  // whose supertype is special is special by it.
  if (cls->stateBit(18)) return "special";
  // One step is followed, so the text names the direct target, even where that target is itself
  // special by another class.
  if (cls->stateBit19()) return "special by " + cls->specialTarget()->className().str();
  const fe::NodeTriple* body = cls->classAttrBody();
  if (body == nullptr) return "special";
  // The number and the message are joined by a space, as in "7 class p/ExtendsFinal extends final
  // class p/Final", so one string comparison covers both.
  return std::to_string(body->code) + " " + body->message.str();
}

// Kinds 0, 1 and 2 silently drop the bits outside their mask; the masks 0x50DF, 0x1DFF and 0x761F
// are the flags the class file format defines for fields, methods and member classes. Kind 3 drops
// nothing and asserts on a foreign bit: 0x0023 fails because 0x0002 is not in 0x7631. Kinds
// outside 0 to 3 end in the case trap.
TEST(FrontEndFlags, MasksByKind) {
  struct Case {
    int32_t kind;
    int32_t flags;
    std::string expected;
  } cases[] = {
      {0, 0xFFFF, std::to_string(0x50DF)},
      {1, 0xFFFF, std::to_string(0x1DFF)},
      {2, 0xFFFF, std::to_string(0x761F)},
      {3, 0x7631, std::to_string(0x7631)},
      {3, 0x0021, std::to_string(0x0021)},
      {3, 0x0023, "assert at src/fe_jbc/jbcFront:52"},
      {3, 0x8000, "assert at src/fe_jbc/jbcFront:52"},
      {4, 0x1, "Q2C_CASE_TRAP"},
      {-1, 0x1, "Q2C_CASE_TRAP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.flags));
    std::string got;
    std::string text =
        failureOf([&] { got = std::to_string(jbcFront::maskAccessFlags(c.kind, c.flags)); });
    // A failing call leaves `got` empty, so the failure text is compared in its place and one
    // column of expectations serves both outcomes.
    EXPECT_EQ(text == "no failure" ? got : text, c.expected);
  }
}

// The front end's options in the request's store: three checks bound to bits
// 10, 6 and 18 of the check set, two boolean options, all on.
TEST_F(FrontFixture, DeclaredOptions) {
  u::OptionStore& store = front.options();
  EXPECT_EQ(store.flags() & ((1u << 10) | (1u << 6) | (1u << 18)),
            (1u << 10) | (1u << 6) | (1u << 18));
  for (const char* name :
       {"xCHECKINDEX", "xCHECKNULL", "xCHECKARRSTORE", "xCHECKSTACK", "DECOMPAGR"}) {
    EXPECT_TRUE(store.option(name)) << name;
  }
  // A line made of '-' and an option's name turns that option off, here even with the name in
  // lower case. The check bit bound to it goes down at the same time, while the other checks stay
  // on.
  store.applyLine("-xchecknull");
  EXPECT_EQ(store.flags() & (1u << 6), 0u);
  EXPECT_FALSE(store.option("xCHECKNULL"));
  store.applyLine("-DECOMPAGR");
  EXPECT_FALSE(store.option("DECOMPAGR"));
  EXPECT_TRUE(store.option("xCHECKINDEX"));
}

TEST_F(FrontFixture, FindAttributeAndPoolTexts) {
  ClassFileBuilder b("p/A");
  b.attributes.push_back(b.attrU2("Custom", b.utf8("First")));
  b.attributes.push_back(b.attrU2("Custom", b.utf8("Second")));
  Bytes bytes = b.build();
  ASSERT_TRUE(JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size())));
  const u::ClassFileRecord& r = *JavaClassParser::current();
  fe::Name custom = fe::NameTable::intern("Custom");

  // The length is set to 777 so that a lookup which finds nothing can be seen to have written
  // nothing into the result.
  u::ParsedAttribute result;
  result.length = 777;
  // A count of 0 finds nothing and leaves the result untouched.
  EXPECT_FALSE(jbcFront::findAttribute(r, r.attributes, 0, custom, result));
  EXPECT_EQ(result.length, 777);
  // The first match in array order is copied.
  ASSERT_TRUE(jbcFront::findAttribute(r, r.attributes, r.attributesCount, custom, result));
  // Custom is no attribute the format defines, so its body is kept as raw bytes. They hold a
  // two-byte index, high byte first, which the next check puts together and looks up in the pool.
  ASSERT_NE(result.rawBytes, nullptr);
  ASSERT_EQ(result.rawBytes->size(), 2u);
  EXPECT_EQ(jbcFront::cpText(r, ((*result.rawBytes)[0] << 8) | (*result.rawBytes)[1]).str(),
            "First");
  // A count larger than the array looks only at the entries read.
  EXPECT_TRUE(jbcFront::findAttribute(r, r.attributes, 60000, custom, result));
  // With a count of 60000 over two attributes, a name that is absent makes the search run to the
  // end of the array, so this also shows that the array's own size ends the walk.
  EXPECT_FALSE(
      jbcFront::findAttribute(r, r.attributes, 60000, fe::NameTable::intern("Code"), result));
  EXPECT_FALSE(jbcFront::findAttribute(r, nullptr, 3, custom, result));

  // Pool texts: a Utf8 entry's text, none for slot 0, the index error
  // outside the pool.
  EXPECT_EQ(jbcFront::cpText(r, r.constantPool[r.thisClass].index2()).str(), "p/A");
  EXPECT_TRUE(jbcFront::cpText(r, 0).isNone());
  // Pool indices run from 1 to constantPoolCount - 1, so the count itself is the first index past
  // the end. Slot 0 is different: it gives no text and raises no error.
  EXPECT_NE(failureOf([&] { jbcFront::cpText(r, r.constantPoolCount); }), "no failure");
  EXPECT_NE(failureOf([&] { jbcFront::cpText(r, -1); }), "no failure");
  EXPECT_NE(failureOf([&] { jbcFront::cpText(r, 65535); }), "no failure");
}

// The name is the package of the class plus a file name. A public class ignores the attribute, so
// p/Outer with "Other.java" stays p/Outer.java; another class takes it, unless it is empty or the
// watermark text. Without a usable attribute the class name is cut at its first '$', so p/A$B$C
// gives p/A.java, but a '$' at the very end, as in p/X$, stays.
TEST_F(FrontFixture, SourceNames) {
  struct Case {
    std::string cls;
    uint16_t flags;
    std::string custom;  // "" no attribute; "<empty>" an empty value
    std::string expected;
  } cases[] = {
      {"p/Outer", 0x21, "Other.java", "p/Outer.java"},
      {"p/A", 0x20, "B.java", "p/B.java"},
      {"p/Outer$Inner", 0x20, "", "p/Outer.java"},
      {"p/X$", 0x20, "", "p/X$.java"},
      {"A", 0x20, "B.java", "B.java"},
      {"p/A", 0x20, "obfuscated.java", "p/A.java"},
      {"p/A$B$C", 0x20, "<empty>", "p/A.java"},
      {"q/r/S", 0x20, "T.java", "q/r/T.java"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls + " " + c.custom);
    ClassFileBuilder b(c.cls);
    b.flags = c.flags;
    if (!c.custom.empty()) {
      b.attributes.push_back(b.attrU2("SourceFile", b.utf8(c.custom == "<empty>" ? "" : c.custom)));
    }
    Bytes bytes = b.build();
    ASSERT_TRUE(JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size())));
    jbcFront::setSourceName(*JavaClassParser::current(), fe::NameTable::intern(c.cls));
    EXPECT_EQ(jbcFront::sourceName().str(), c.expected);
  }
  // The watermark is configurable.
  jbcFront::setWatermarkText("B.java");
  ClassFileBuilder b("p/A");
  b.flags = 0x20;
  b.attributes.push_back(b.attrU2("SourceFile", b.utf8("B.java")));
  Bytes bytes = b.build();
  ASSERT_TRUE(JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size())));
  jbcFront::setSourceName(*JavaClassParser::current(), fe::NameTable::intern("p/A"));
  // The watermark is set through a static call and would last beyond this test, so the text the
  // cases above rely on is put back. This can come before the check because setSourceName has
  // already settled the name.
  jbcFront::setWatermarkText("obfuscated.java");
  EXPECT_EQ(jbcFront::sourceName().str(), "p/A.java");
}

TEST_F(FrontFixture, InnerClassFlagsAndLoaderBits) {
  // p/O$I is a static member class of p/O: its InnerClasses entry gives the
  // second flag word, its access word keeps the file's flags.
  ClassFileBuilder b("p/O$I");
  b.flags = 0x20;
  uint16_t self = b.thisClass;
  uint16_t outer = b.cls("p/O");
  // The attribute holds a count and then, for its one entry, the inner class, the declaring class,
  // the simple name and the flags. 0x0008 | 0x0002 is private static, which the format has no room
  // for in a class's own access word; this is why a second flag word is needed.
  b.attributes.push_back(
      b.attr("InnerClasses",
             ByteWriter().u2(1).u2(self).u2(outer).u2(b.utf8("I")).u2(0x0008 | 0x0002).bytes));
  add(b, "p/O$I");
  addClass("p/O", 0x21, "java/lang/Object");
  fe::JClass* inner = front.get("p/O$I");
  EXPECT_EQ(inner->access, 0x20u);
  EXPECT_EQ(inner->flags2 & 0xFFFFu, 0x000Au);
  EXPECT_TRUE(inner->attrBit20());
  EXPECT_TRUE((inner->objFlags() & (1u << 9)) != 0);
  // The declaring class is referenced with kind 4.
  fe::ClassRefEntry* ref = inner->findRef(front.get("p/O"));
  ASSERT_NE(ref, nullptr);
  EXPECT_NE(ref->kind & 4u, 0u);

  // The system option wins over the extension option, so both together give 0x10000 and not
  // 0x30000. The runtime option is independent and adds 0x200000 to either: all three on give
  // 0x210000.
  struct Case {
    bool system, extension, runtime;
    uint32_t bits;
  } cases[] = {
      {false, false, false, 0},      {true, false, false, 0x10000},  {false, true, false, 0x20000},
      {true, true, false, 0x10000},  {false, false, true, 0x200000}, {true, true, true, 0x210000},
      {false, true, true, 0x220000},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "p/L" + std::to_string(n++);
    SCOPED_TRACE(name);
    // The options have to be in place before the class is fetched, since its flag word is built
    // from them then. Each case uses a class name of its own.
    front.options().setOption("SystemClasses", c.system);
    front.options().setOption("ExtensionClassLoader", c.extension);
    front.options().setOption("RuntimeClasses", c.runtime);
    addClass(name, 0x21, "java/lang/Object");
    EXPECT_EQ(front.get(name)->flags2 & 0x230000u, c.bits);
  }
}

TEST_F(FrontFixture, StubsCarryTheReadersReason) {
  // A rejected file: ClassFormatError with the reader's text.
  ClassFileBuilder bad("p/Bad");
  bad.flags = 0x221;  // interface without abstract
  add(bad, "p/Bad");
  EXPECT_EQ(failure(front.get("p/Bad")),
            std::to_string(fe::stdexc_ClassFormatError) + " Invalid class modifiers: 221");
  ClassFileBuilder magic("p/Magic");
  magic.magic = 0xCAFEBABF;
  add(magic, "p/Magic");
  // The message shows the magic number as a signed 32-bit decimal, so 0xCAFEBABF appears as
  // -889275713, whereas the modifiers of the case above appear in hexadecimal.
  EXPECT_EQ(failure(front.get("p/Magic")),
            std::to_string(fe::stdexc_ClassFormatError) + " False magic number: -889275713");
  // No class file: the driver's special class.
  EXPECT_EQ(failure(front.get("p/Missing")), "special");
  // A stub without the reader's reason: ClassFormatError with the class's
  // name.
  JavaClassParser::clearLastError();
  // The reader's last error outlives the class it came from. Without the clearing call above, this
  // stub would report the magic number of p/Magic as its own reason.
  EXPECT_EQ(failure(jbcFront::declareClassStub(front.loaderName("p/Unread"), false)),
            std::to_string(fe::stdexc_ClassFormatError) + " p/Unread");

  // The failure flag: VerifyError with the last error, or the fixed text.
  JavaClassParser::clearLastError();
  // The second argument is the failure flag: it changes the exception from ClassFormatError to
  // VerifyError, and with no last error present the fixed text takes the place of a message.
  fe::JClass* failed = jbcFront::declareClassStub(front.loaderName("p/Failed"), true);
  EXPECT_EQ(failure(failed),
            std::to_string(fe::stdexc_VerifyError) + " error during class loading");
  // Declaring a stub also makes it the current class of the request.
  EXPECT_EQ(fe::pcK::currentNumber(), failed->number);
}

TEST_F(FrontFixture, SupertypesThatCannotBeUsed) {
  // In the flag words used here 0x21 is a public class, 0x31 adds final, and 0x601 is a public
  // abstract interface. 0x20 and 0x600 lack the public bit, so those types in package q are out of
  // reach for classes in package p.
  addClass("p/Final", 0x31, "java/lang/Object");
  addClass("p/ExtendsFinal", 0x21, "p/Final");
  addClass("p/I", 0x601, "java/lang/Object");
  addClass("p/J", 0x601, "java/lang/Object");
  addClass("p/ExtendsInterface", 0x21, "p/I");
  addClass("p/Self", 0x21, "p/Self");
  addClass("p/Ca", 0x21, "p/Cb");
  addClass("p/Cb", 0x21, "p/Ca");
  addClass("p/Ia", 0x601, "java/lang/Object", {"p/Ib"});
  addClass("p/Ib", 0x601, "java/lang/Object", {"p/Ia"});
  // p/J is a proper interface, p/Final is a class and ends the walk, and p/Later has no class
  // file, so looking it up would show.
  addClass("p/ListsClass", 0x601, "java/lang/Object", {"p/J", "p/Final", "p/Later"});
  addClass("q/Hidden", 0x20, "java/lang/Object");
  addClass("p/ExtendsHidden", 0x21, "q/Hidden");
  addClass("q/HiddenI", 0x600, "java/lang/Object");
  addClass("p/ImplementsHidden", 0x21, "java/lang/Object", {"q/HiddenI"});
  addClass("p/ExtendsBroken", 0x21, "p/ExtendsFinal");
  addClass("p/ExtendsMissing", 0x21, "p/Nowhere");
  addClass("p/ImplementsMissing", 0x21, "java/lang/Object", {"p/NowhereI"});
  addClass("p/Rejected", 0x221, "java/lang/Object");  // interface without abstract
  addClass("p/ExtendsRejected", 0x21, "p/Rejected");
  {
    // The class fails because of its superclass, yet its file has a field and a method; the end of
    // the test looks for the method and must not find it.
    ClassFileBuilder b("p/FinalMembers");
    b.superClass = b.cls("p/Final");
    b.fields.push_back(b.field(0x1, "f", "I"));
    b.methods.push_back(b.method(0x1, "m", "()V"));
    add(b, "p/FinalMembers");
  }
  // A class built on a broken supertype takes over that supertype's exception and message
  // unchanged: p/ExtendsBroken reports the text about p/ExtendsFinal, and p/ExtendsRejected the
  // reader's text about the modifiers 221. A supertype without a class file gives no message but
  // makes the class special by it. A cycle is reported with the name of the class that was asked
  // for.
  struct Case {
    std::string cls;
    std::string expected;
  } cases[] = {
      {"p/ExtendsFinal", "7 class p/ExtendsFinal extends final class p/Final"},
      {"p/ExtendsInterface", "4 p/ExtendsInterface"},
      {"p/Self", "12 p/Self"},
      {"p/Ca", "12 p/Ca"},
      {"p/Ia", "12 p/Ia"},
      {"p/ListsClass", "4 p/ListsClass"},
      {"p/ExtendsHidden", "13 class p/ExtendsHidden cannot access its superclass q/Hidden"},
      {"p/ImplementsHidden", "13 class p/ImplementsHidden cannot access its superclass q/HiddenI"},
      {"p/ExtendsBroken", "7 class p/ExtendsFinal extends final class p/Final"},
      {"p/ExtendsMissing", "special by p/Nowhere"},
      {"p/ImplementsMissing", "special by p/NowhereI"},
      {"p/ExtendsRejected", "10 Invalid class modifiers: 221"},
      {"p/FinalMembers", "7 class p/FinalMembers extends final class p/Final"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    EXPECT_EQ(failure(front.get(c.cls)), c.expected);
  }
  // An interface entry that is a class stops the walk: later entries are not
  // looked up (p/Later, named by the pool, is only declared, never made) and
  // no interface is recorded.
  fe::JClass* later = front.find("p/Later");
  EXPECT_TRUE(later == nullptr || later->objFlag0());
  EXPECT_TRUE(front.get("p/ListsClass")->superinterfaces().empty());
  // An error class gets no members; its version and size are still set.
  fe::JClass* fm = front.get("p/FinalMembers");
  EXPECT_EQ(fm->majorVersion, 52);
  EXPECT_GT(fm->codeFreeSize, 0);
  EXPECT_EQ(fm->findMethod(fe::NameTable::intern("m"), fe::NameTable::intern("()V")), nullptr);
}

// The class file of an interface must name java/lang/Object as its superclass, but the front end
// records none for it, so superclass() is null for p/K. A class does record its superclass.
TEST_F(FrontFixture, InterfacesRecordNoSuperclassAndClassesTheirSupers) {
  addClass("p/I", 0x601, "java/lang/Object");
  addClass("p/K", 0x601, "java/lang/Object", {"p/I"});
  addClass("p/C", 0x21, "java/lang/Object", {"p/K", "p/I"});
  fe::JClass* k = front.get("p/K");
  EXPECT_EQ(failure(k), "usable");
  EXPECT_EQ(k->superclass(), nullptr);
  fe::JClass* c = front.get("p/C");
  EXPECT_EQ(failure(c), "usable");
  EXPECT_EQ(c->superclass(), front.get("java/lang/Object"));
  // The list holds the interfaces the class itself names, in file order. p/I stays in it although
  // p/K already extends it.
  std::vector<fe::JClass*> expected = {front.get("p/K"), front.get("p/I")};
  EXPECT_EQ(c->superinterfaces(), expected);
}

// An array entry refers to its element class with the brackets taken off: "[[Ljava/lang/String;"
// counts as java/lang/String. "[I" has no element class and adds nothing, and the class does not
// refer to itself. java/lang/Object is there because the builder names it as superclass.
TEST_F(FrontFixture, ClassReferencesOfThePool) {
  ClassFileBuilder b("p/A");
  b.cls("[[Ljava/lang/String;");
  b.cls("[I");
  b.cls("[Lp/X;");
  b.cls("p/Y");
  b.cls("p/A");
  add(b, "p/A");
  fe::JClass* a = front.get("p/A");
  std::vector<std::string> refs;
  fe::ClassRefIterator it = a->refIteratorOf(0x80, false);
  while (it.hasCurrent()) refs.push_back(it.next()->className().str());
  // The order in which the iterator gives the references is not part of the check, so the names
  // are sorted first.
  std::sort(refs.begin(), refs.end());
  EXPECT_EQ(refs, (std::vector<std::string>{"java/lang/Object", "java/lang/String", "p/X", "p/Y"}));
}

TEST_F(FrontFixture, CodeFreeSizeAndVersion) {
  ClassFileBuilder b("p/A");
  b.minor = 3;
  b.major = 50;
  Bytes code(100, 0x00);
  // The body is 99 no-operation bytes and a return instruction, 0xB1, so its length is exactly the
  // 100 that the size check takes off.
  code.back() = 0xB1;
  b.methods.push_back(Member{
      0x9, b.utf8("m"), b.utf8("()V"), {b.code(1, 1, code, {}, {b.attr("Odd", Bytes(20, 7))})}});
  b.methods.push_back(b.method(0x101, "n", "()V"));
  Bytes bytes = b.build();
  front.addClass("p/A", bytes);
  fe::JClass* a = front.get("p/A");
  ASSERT_EQ(failure(a), "usable");
  // Starting from the size of the file, the 100 code bytes are replaced by 2 and the 20 bytes
  // inside the Code attribute's own "Odd" attribute by 30, which comes to the file size less 88.
  // The native method has no code and changes nothing.
  EXPECT_EQ(a->codeFreeSize, static_cast<int32_t>(bytes.size()) - 100 + 2 - 20 + 30);
  EXPECT_EQ(a->majorVersion, 50);
  EXPECT_EQ(a->minorVersion, 3);
}

TEST_F(FrontFixture, MembersFlagsAndThrownClasses) {
  ClassFileBuilder b("p/A");
  uint16_t deprecated = b.utf8("Deprecated");
  // 0x1019 is public, static, final and synthetic. The other fields each miss part of the pattern:
  // viaAttribute has another name and no synthetic bit, and plain is synthetic but an int and not
  // static.
  b.fields.push_back(b.field(0x1019, "$assertionsDisabled", "Z"));
  b.fields.push_back(Member{0x0018, b.utf8("viaAttribute"), b.utf8("Z"), {}});
  b.fields.push_back(b.field(0x1001, "plain", "I"));
  // Deprecation arrives as an attribute and not as a flag of the file. It is folded into the
  // access word as 0x2000, so this private field, 0x0002 in the file, is expected to read 0x2002.
  b.fields.push_back(Member{0x0002, b.utf8("old"), b.utf8("J"), {Attr{deprecated, {}, {}}}});
  Member thrower = b.method(0x1, "run", "()V");
  // The attribute is a count followed by that many Class indices. The thrown classes must come
  // back in this order.
  thrower.attributes.push_back(
      b.attr("Exceptions", ByteWriter().u2(2).u2(b.cls("p/E1")).u2(b.cls("p/E2")).bytes));
  thrower.attributes.push_back(Attr{deprecated, {}, {}});
  b.methods.push_back(thrower);
  b.methods.push_back(b.method(0x9, "quiet", "()I"));
  b.attributes.push_back(Attr{deprecated, {}, {}});
  add(b, "p/A");
  addClass("p/E1", 0x21, "java/lang/Object");
  addClass("p/E2", 0x21, "java/lang/Object");
  fe::JClass* a = front.get("p/A");
  ASSERT_EQ(failure(a), "usable");
  // The class's own Deprecated attribute shows up as bit 6 of the second flag word, not as 0x2000
  // in an access word as it does for members.
  EXPECT_NE(a->flags2 & (1u << 6), 0u);

  auto field = [&](const char* name, const char* desc) {
    return a->findField(fe::NameTable::intern(name), fe::NameTable::intern(desc));
  };
  // The assertion switch: static, final, synthetic, boolean, by name.
  struct FieldCase {
    const char* name;
    const char* desc;
    uint32_t access;
    bool assertionSwitch;
  } fields[] = {
      {"$assertionsDisabled", "Z", 0x1019, true},
      {"viaAttribute", "Z", 0x0018, false},
      {"plain", "I", 0x1001, false},
      {"old", "J", 0x2002, false},
  };
  for (const FieldCase& c : fields) {
    SCOPED_TRACE(c.name);
    fe::JVarMember* f = field(c.name, c.desc);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->access, c.access);
    EXPECT_EQ((f->varFlags & 2u) != 0, c.assertionSwitch);
  }
  fe::JMethod* run = a->findMethod(fe::NameTable::intern("run"), fe::NameTable::intern("()V"));
  fe::JMethod* quiet = a->findMethod(fe::NameTable::intern("quiet"), fe::NameTable::intern("()I"));
  ASSERT_NE(run, nullptr);
  ASSERT_NE(quiet, nullptr);
  EXPECT_NE(run->access & 0x2000u, 0u);
  EXPECT_EQ(quiet->access & 0x2000u, 0u);
  std::vector<std::string> thrown;
  for (fe::ThrownClassIterator it = run->thrownIterator(); it.hasNext();) {
    thrown.push_back(it.next()->className().str());
  }
  EXPECT_EQ(thrown, (std::vector<std::string>{"p/E1", "p/E2"}));
  // A method without an Exceptions attribute still gives a usable iterator; it is just empty.
  EXPECT_FALSE(quiet->thrownIterator().hasNext());
  EXPECT_EQ(quiet->thrownCount(), 0);
}

// A class whose own finalize()V is a lone return carries the empty-finalizer
// mark (class attribute bit 19), so its objects and those of subclasses that
// inherit it need no finalization; any other body, a static, native or
// differently described finalize, or none at all, leaves the mark clear.
TEST_F(FrontFixture, AnEmptyFinalizeMarksItsClass) {
  struct Case {
    const char* name;
    uint16_t flags;
    const char* descriptor;
    Bytes code;  // empty: the builder's own (a lone return, none when native)
    bool marked;
  } cases[] = {
      {"p/Empty", 0x4, "()V", {}, true},           {"p/PublicEmpty", 0x1, "()V", {}, true},
      {"p/Work", 0x4, "()V", {0x00, 0xB1}, false}, {"p/Static", 0x8, "()V", {}, false},
      {"p/Native", 0x104, "()V", {}, false},       {"p/Other", 0x4, "(I)V", {}, false},
      {"p/None", 0, nullptr, {}, false},
  };
  for (const Case& c : cases) {
    ClassFileBuilder b(c.name);
    if (c.descriptor != nullptr) {
      Member m = b.method(c.flags, "finalize", c.descriptor);
      // The list is replaced and not appended to, because a method may have just one Code
      // attribute. The body {0x00, 0xB1} does nothing before it returns, but it is no lone return,
      // so it must not earn the mark.
      if (!c.code.empty()) m.attributes = {b.code(1, 1, c.code)};
      b.methods.push_back(m);
    }
    b.methods.push_back(b.method(0x1, "run", "()V"));
    add(b, c.name);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fe::JClass* cls = front.get(c.name);
    ASSERT_EQ(failure(cls), "usable");
    EXPECT_EQ(cls->attrBit19(), c.marked);
  }
}

TEST_F(FrontFixture, StringConstantsAreCollectedOnce) {
  ClassFileBuilder b("p/A");
  b.str("one");
  b.str("two");
  // Tag 8 is a String entry. This one, written by hand, names the text "one" a second time, and
  // still the class is expected to hold three strings, in the order in which their texts first
  // appear.
  b.entry(ByteWriter().u1(8).u2(b.utf8("one")).bytes);
  b.str("three");
  add(b, "p/A");
  fe::JClassObj* strings = front.get("p/A")->classObject();
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->count(), 3);
  EXPECT_EQ(strings->stringAt(0).str(), "one");
  EXPECT_EQ(strings->stringAt(1).str(), "two");
  EXPECT_EQ(strings->stringAt(2).str(), "three");
}

// A chain of classes each extending the next: deeper than the nesting limit
// the compilation ends with an internal error, never a stack overflow.
// Runs `body` on a thread of its own with a stack of `bytes`: how deep the
// front end nests depends on the stack its thread has (a compiler thread's
// own), and sanitizer builds make every frame larger.
void onStackOf(size_t bytes, const std::function<void()>& body) {
  // The pthread calls are used directly because std::thread offers no way to choose the stack
  // size.
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create wants, so the
  // body travels through the void pointer argument and is cast back here.
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  // The thread holds only a pointer to the caller's function object, so this function must not
  // return before the thread has ended.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(FrontFixture, LongSuperclassChains) {
  // Class i extends class i + 1 and the last extends java/lang/Object, so fetching class 0 alone
  // pulls in the whole chain, one nesting level per class.
  auto chain = [&](const std::string& prefix, int length) {
    for (int i = 0; i < length; ++i) {
      addClass(prefix + std::to_string(i), 0x21,
               i + 1 == length ? "java/lang/Object" : prefix + std::to_string(i + 1));
    }
  };
  chain("p/Ok", 1000);
  chain("p/Deep", 50000);
  // The stack is 256 MiB, so that the nesting limit and not the end of the stack stops the chain
  // of 50000.
  onStackOf(size_t{256} << 20, [&] {
    EXPECT_EQ(failure(front.get("p/Ok0")), "usable");
    EXPECT_EQ(front.get("p/Ok0")->superclass(), front.get("p/Ok1"));
    // The failure is caught inside the thread's own function, since an exception that left a
    // thread would end the whole test program.
    EXPECT_EQ(failureOf([&] { front.get("p/Deep0"); }), "assert at src/fe_jbc/jbcFront:1390");
  });
}

// Interfaces of a 40-level diamond ladder: each level's two interfaces
// extend both of the level below; the cycle check visits each once.
TEST_F(FrontFixture, DiamondLadderOfInterfaces) {
  addClass("p/L0a", 0x601, "java/lang/Object");
  addClass("p/L0b", 0x601, "java/lang/Object");
  // Followed path by path, the ladder doubles at each level: 40 levels give 2^40 ways from one top
  // interface down to the bottom. A walk that did not remember the interfaces it had seen would in
  // practice never finish.
  for (int i = 1; i <= 40; ++i) {
    std::vector<std::string> below = {"p/L" + std::to_string(i - 1) + "a",
                                      "p/L" + std::to_string(i - 1) + "b"};
    addClass("p/L" + std::to_string(i) + "a", 0x601, "java/lang/Object", below);
    addClass("p/L" + std::to_string(i) + "b", 0x601, "java/lang/Object", below);
  }
  addClass("p/Top", 0x21, "java/lang/Object", {"p/L40a", "p/L40b"});
  fe::JClass* top = front.get("p/Top");
  EXPECT_EQ(failure(top), "usable");
  EXPECT_TRUE(top->implementsInterface(front.get("p/L0b")));
}

TEST_F(FrontFixture, MemberClassesAndLazyCompletion) {
  ClassFileBuilder b("p/O");
  uint16_t self = b.thisClass;
  uint16_t innerA = b.cls("p/O$A");
  uint16_t innerB = b.cls("p/O$B");
  // Each entry is inner class, declaring class, simple name and flags. The second entry has 0 for
  // both the declaring class and the name, the form used for local and anonymous classes, so p/O$B
  // does not count as a member and one member class remains.
  b.attributes.push_back(b.attr("InnerClasses", ByteWriter()
                                                    .u2(2)
                                                    .u2(innerA)
                                                    .u2(self)
                                                    .u2(b.utf8("A"))
                                                    .u2(0x0009)
                                                    .u2(innerB)
                                                    .u2(0)
                                                    .u2(0)
                                                    .u2(0x0000)
                                                    .bytes));
  add(b, "p/O");
  addClass("p/O$A", 0x21, "java/lang/Object");
  addClass("p/O$B", 0x20, "java/lang/Object");
  fe::JClass* o = front.get("p/O");
  ASSERT_EQ(failure(o), "usable");
  ASSERT_NE(o->innerClasses, nullptr);
  ASSERT_EQ(o->innerClasses->size(), 1u);
  EXPECT_EQ((*o->innerClasses)[0].cls->className().str(), "p/O$A");
  EXPECT_EQ((*o->innerClasses)[0].number, 0x0009);
  // Classes named at level 2 are declared with their parts pending and made
  // when something asks for them.
  fe::JClass* a = front.find("p/O$A");
  ASSERT_NE(a, nullptr);
  // These two checks have to come before failure(a): asking the class about its state is what
  // makes it, and afterwards nothing is pending any more.
  EXPECT_TRUE(a->objFlag0());
  EXPECT_NE(a->pending, 0u);
  EXPECT_EQ(failure(a), "usable");
  EXPECT_EQ(a->superclass(), front.get("java/lang/Object"));
  // The driver's completer made it.
  EXPECT_FALSE(a->objFlag0());
}

}  // namespace
}  // namespace qjit::testing

namespace qjit::testing {
namespace {

// ConstantValue of static fields. Integer constants take the field's type
// as java 17 reads a class whose constant is out of that type's range (300
// as a byte is 44, 70000 as a short 4464, -1 as a char 65535, 2 as a
// boolean false).
TEST_F(FrontFixture, ConstantValues) {
  ClassFileBuilder b("p/A");
  struct Case {
    const char* name;
    const char* desc;
    uint16_t flags;
    std::function<uint16_t(ClassFileBuilder&)> constant;
    std::string expected;  // "" no value
  };
  // Narrow types keep the low bits and then apply their own sign: 300 is 0x12C, whose low byte
  // 0x2C is 44, while 0xFF as a byte is -1. 70000 - 65536 leaves 4464 for the short. A boolean
  // keeps the lowest bit, so 2 reads as 0 and 3 as 1.
  std::vector<Case> cases = {
      {"i", "I", 0x19, [](ClassFileBuilder& c) { return c.integer(5); }, "int 5"},
      {"neg", "I", 0x19, [](ClassFileBuilder& c) { return c.integer(0xFFFFFFF6u); }, "int -10"},
      {"b", "B", 0x19, [](ClassFileBuilder& c) { return c.integer(300); }, "int 44"},
      {"bn", "B", 0x19, [](ClassFileBuilder& c) { return c.integer(0xFFu); }, "int -1"},
      {"s", "S", 0x19, [](ClassFileBuilder& c) { return c.integer(70000); }, "int 4464"},
      {"c", "C", 0x19, [](ClassFileBuilder& c) { return c.integer(0xFFFFFFFFu); }, "int 65535"},
      {"z", "Z", 0x19, [](ClassFileBuilder& c) { return c.integer(2); }, "int 0"},
      {"z1", "Z", 0x19, [](ClassFileBuilder& c) { return c.integer(3); }, "int 1"},
      {"l", "J", 0x19, [](ClassFileBuilder& c) { return c.longValue(0x100000000ull); },
       "long 4294967296"},
      {"lu", "J", 0x19, [](ClassFileBuilder& c) { return c.longValue(0x180000000ull); },
       "long 6442450944"},
      {"ln", "J", 0x19, [](ClassFileBuilder& c) { return c.longValue(~0ull); }, "long -1"},
      {"f", "F", 0x19, [](ClassFileBuilder& c) { return c.floatBits(0x3FC00000u); }, "real 1.5"},
      {"d", "D", 0x19, [](ClassFileBuilder& c) { return c.doubleBits(0xC004000000000000ull); },
       "real -2.5"},
      {"str", "Ljava/lang/String;", 0x19, [](ClassFileBuilder& c) { return c.str("hello"); },
       "text hello"},
      {"inst", "I", 0x11, [](ClassFileBuilder& c) { return c.integer(7); }, ""},
  };
  for (Case& c : cases) {
    // The constant is put into the pool first, because the attribute holds nothing but its index.
    uint16_t constant = c.constant(b);
    Member f = b.field(c.flags, c.name, c.desc);
    f.attributes.push_back(b.attrU2("ConstantValue", constant));
    b.fields.push_back(f);
  }
  add(b, "p/A");
  fe::JClass* a = front.get("p/A");
  ASSERT_EQ(failure(a), "usable");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fe::JVarMember* f = a->findField(fe::NameTable::intern(c.name), fe::NameTable::intern(c.desc));
    ASSERT_NE(f, nullptr);
    fe::IRNode* node = f->valueNode();
    // Bit 0x400 of the access word marks a field with a value and must agree with the node. The
    // field inst is final but not static, so its ConstantValue attribute is ignored and it gets
    // neither.
    EXPECT_EQ((f->access & 0x400u) != 0, !c.expected.empty());
    if (c.expected.empty()) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->val, nullptr);
    EXPECT_EQ(node->type, f->jtype());
    std::string got;
    std::string_view d = c.desc;
    // A long is kept as two 32-bit words, the low one at index 0. The unsigned cast keeps a low
    // word with its top bit set from being sign-extended over the high word: 0x180000000 has the
    // low word 0x80000000 and must print as 6442450944.
    if (d == "J") {
      got = "long " + std::to_string((static_cast<int64_t>(node->val->word(1)) << 32) |
                                     static_cast<uint32_t>(node->val->word(0)));
    } else if (d == "F" || d == "D") {
      char text[32];
      std::snprintf(text, sizeof text, "%g", node->val->realValue());
      got = std::string("real ") + text;
    } else if (d.starts_with("L")) {
      got = "text " + node->val->text().str();
    } else {
      got = "int " + std::to_string(node->val->intValue());
    }
    EXPECT_EQ(got, c.expected);
  }
}

// The attribute kinds that class, field and method attributes attach, and
// the class's state bits 21 (a signature) and 22 (annotations).
TEST_F(FrontFixture, AttributeKinds) {
  ClassFileBuilder b("p/A$1");
  // The bytes stand for a list of one annotation: the count 1, the index of the type's descriptor,
  // and 0 for no elements.
  auto annotations = [&](const char* type) {
    return ByteWriter().u2(1).u2(b.utf8(type)).u2(0).bytes;
  };
  uint16_t outer = b.cls("p/A");
  uint16_t nat = b.nat("run", "(I)V");
  b.attributes.push_back(b.attrU2("Signature", b.utf8("Ljava/lang/Object;")));
  b.attributes.push_back(b.attr("RuntimeVisibleAnnotations", annotations("Lp/V;")));
  b.attributes.push_back(b.attr("RuntimeInvisibleAnnotations", annotations("Lp/I;")));
  // The attribute names the enclosing class and, through a NameAndType entry, the method in it.
  // The two parts of that entry are read back below as name and descriptor.
  b.attributes.push_back(b.attr("EnclosingMethod", ByteWriter().u2(outer).u2(nat).bytes));
  Member f = b.field(0x2, "f", "Ljava/util/List;");
  f.attributes.push_back(b.attrU2("Signature", b.utf8("Ljava/util/List<Ljava/lang/String;>;")));
  b.fields.push_back(f);
  Member m = b.method(0x1, "m", "(II)V");
  // The count of parameters takes one byte, the counts of annotations two. The first of the two
  // parameters has one annotation without elements and the second has none.
  Bytes parameterAnnotations = ByteWriter().u1(2).u2(1).u2(b.utf8("Lp/P;")).u2(0).u2(0).bytes;
  m.attributes.push_back(b.attr("RuntimeVisibleParameterAnnotations", parameterAnnotations));
  m.attributes.push_back(b.attr("RuntimeInvisibleParameterAnnotations", parameterAnnotations));
  m.attributes.push_back(b.attr(
      "MethodParameters", ByteWriter().u1(2).u2(b.utf8("x")).u2(0x10).u2(b.utf8("y")).u2(0).bytes));
  // Target type 0x16 is a formal parameter; the bytes after it are parameter index 0 and an empty
  // type path, and then come the annotation's type and its element count.
  m.attributes.push_back(
      b.attr("RuntimeVisibleTypeAnnotations",
             ByteWriter().u2(1).u1(0x16).u1(0).u1(0).u2(b.utf8("Lp/T;")).u2(0).bytes));
  b.methods.push_back(m);
  Member value = b.method(0x401, "value", "()I");
  value.attributes.push_back(
      b.attr("AnnotationDefault", ByteWriter().u1('I').u2(b.integer(4)).bytes));
  b.methods.push_back(value);
  // 0x421 adds the abstract flag to a public class, which the class needs because its method value
  // is abstract.
  b.flags = 0x421;
  add(b, "p/A$1");
  addClass("p/A", 0x21, "java/lang/Object");
  fe::JClass* a = front.get("p/A$1");
  ASSERT_EQ(failure(a), "usable");
  EXPECT_TRUE(a->stateBit21());
  EXPECT_TRUE(a->stateBit22());

  auto* signature = dynamic_cast<fe::LinkNameAttr*>(fe::ObjectModelAttrs::classAttr(a, 2));
  ASSERT_NE(signature, nullptr);
  EXPECT_EQ(signature->name.str(), "Ljava/lang/Object;");
  // The visible and the invisible list are kept as two attributes, kinds 10 and 11, and neither
  // replaces the other. The payload type is the same for both.
  for (int8_t kind : {10, 11}) {
    SCOPED_TRACE(kind);
    auto* p = dynamic_cast<fe_jbc::PayloadAttr*>(fe::ObjectModelAttrs::classAttr(a, kind));
    ASSERT_NE(p, nullptr);
    auto* list = dynamic_cast<u::AnnotationList*>(p->payload);
    ASSERT_NE(list, nullptr);
  }
  auto* enclosing =
      dynamic_cast<fe_jbc::EnclosingMethodAttr*>(fe::ObjectModelAttrs::classAttr(a, 7));
  ASSERT_NE(enclosing, nullptr);
  EXPECT_EQ(enclosing->info.cls, front.get("p/A"));
  EXPECT_EQ(enclosing->info.name.str(), "run");
  EXPECT_EQ(enclosing->info.descriptor.str(), "(I)V");
  // Naming a class in EnclosingMethod also makes it one of the classes this class refers to.
  EXPECT_NE(a->findRef(front.get("p/A")), nullptr);

  fe::JVarMember* field =
      a->findField(fe::NameTable::intern("f"), fe::NameTable::intern("Ljava/util/List;"));
  ASSERT_NE(field, nullptr);
  auto* fieldSignature = dynamic_cast<fe::LinkNameAttr*>(fe::AttrAPI::find(*field, 2));
  ASSERT_NE(fieldSignature, nullptr);
  EXPECT_EQ(fieldSignature->name.str(), "Ljava/util/List<Ljava/lang/String;>;");

  fe::JMethod* method = a->findMethod(fe::NameTable::intern("m"), fe::NameTable::intern("(II)V"));
  ASSERT_NE(method, nullptr);
  for (int8_t kind : {14, 15}) {
    SCOPED_TRACE(kind);
    auto* p = dynamic_cast<fe_jbc::PayloadAttr*>(fe::AttrAPI::find(*method, kind));
    ASSERT_NE(p, nullptr);
    auto* lists = dynamic_cast<u::ParameterAnnotationLists*>(p->payload);
    ASSERT_NE(lists, nullptr);
  }
  auto* typeAnnotations = dynamic_cast<fe_jbc::PayloadAttr*>(fe::AttrAPI::find(*method, 12));
  ASSERT_NE(typeAnnotations, nullptr);
  EXPECT_NE(dynamic_cast<u::TypeAnnotationList*>(typeAnnotations->payload), nullptr);
  // The method has a single type annotation attribute, the visible one. It lands at kind 12 and
  // must leave kind 13 empty.
  EXPECT_EQ(fe::AttrAPI::find(*method, 13), nullptr);
  auto* parameters = dynamic_cast<u::MethodParametersAttr*>(fe::AttrAPI::find(*method, 25));
  ASSERT_NE(parameters, nullptr);
  ASSERT_NE(parameters->parameters, nullptr);
  ASSERT_EQ(parameters->parameters->size(), 2u);
  EXPECT_EQ((*parameters->parameters)[0].name.str(), "x");
  EXPECT_EQ((*parameters->parameters)[0].flags, 0x10);
  EXPECT_EQ((*parameters->parameters)[1].name.str(), "y");

  fe::JMethod* valueMethod =
      a->findMethod(fe::NameTable::intern("value"), fe::NameTable::intern("()I"));
  ASSERT_NE(valueMethod, nullptr);
  auto* defaultValue = dynamic_cast<fe_jbc::PayloadAttr*>(fe::AttrAPI::find(*valueMethod, 16));
  ASSERT_NE(defaultValue, nullptr);
  EXPECT_NE(dynamic_cast<u::AnnotationDefaultValue*>(defaultValue->payload), nullptr);
}

// A class without any of these attributes has neither state bit.
TEST_F(FrontFixture, NoAttributesNoStateBits) {
  addClass("p/Plain", 0x21, "java/lang/Object");
  fe::JClass* plain = front.get("p/Plain");
  ASSERT_EQ(failure(plain), "usable");
  EXPECT_FALSE(plain->stateBit21());
  EXPECT_FALSE(plain->stateBit22());
  EXPECT_EQ(fe::ObjectModelAttrs::classAttr(plain, 7), nullptr);
}

}  // namespace
}  // namespace qjit::testing

namespace qjit::testing {
namespace {

// Element values and annotations of the dialect, written into a builder.
struct Annotations {
  // Each helper writes its texts and numbers into this builder's pool and returns bytes that hold
  // only the indices, so the bytes have a meaning only in a class built by this same builder.
  ClassFileBuilder& b;
  // A string element points straight at a Utf8 entry, not at a String entry, so it adds nothing to
  // the class's string constants.
  Bytes str(const std::string& text) { return ByteWriter().u1('s').u2(b.utf8(text)).bytes; }
  Bytes integer(uint32_t v) { return ByteWriter().u1('I').u2(b.integer(v)).bytes; }
  Bytes array(const std::vector<Bytes>& values) {
    ByteWriter w;
    // An array is its tag, a count and then the values one after another. Each value brings its
    // own tag, so nothing separates them.
    w.u1('[').u2(static_cast<uint32_t>(values.size()));
    for (const Bytes& v : values) w.raw(v);
    return w.bytes;
  }
  // One annotation of type "Lcom/corvantis/qx/<type>;" (or the type as
  // given when it starts with 'L').
  Bytes annotation(const std::string& type,
                   const std::vector<std::pair<std::string, Bytes>>& pairs) {
    std::string descriptor = type[0] == 'L' ? type : "Lcom/corvantis/qx/" + type + ";";
    ByteWriter w;
    w.u2(b.utf8(descriptor)).u2(static_cast<uint32_t>(pairs.size()));
    for (const auto& [name, value] : pairs) w.u2(b.utf8(name)).raw(value);
    return w.bytes;
  }
  Attr list(const std::vector<Bytes>& annotations, bool visible = false) {
    ByteWriter w;
    w.u2(static_cast<uint32_t>(annotations.size()));
    for (const Bytes& a : annotations) w.raw(a);
    return b.attr(visible ? "RuntimeVisibleAnnotations" : "RuntimeInvisibleAnnotations", w.bytes);
  }
};

struct DialectFixture : FrontFixture {
  // p/D: one method per case, each with one dialect annotation.
  struct MethodCase {
    std::string name;
    Bytes annotation;
  };
  void addDialectClass(const std::string& cls,
                       const std::vector<std::string>& classAnnotations = {}) {
    ClassFileBuilder b(cls);
    Annotations an{b};
    // Methods are public static unless a case says otherwise. The two that pass 0x109 are native
    // as well and therefore have no body.
    auto method = [&](const std::string& name, const Bytes& annotation, uint16_t flags = 0x9) {
      Member m = b.method(flags, name, "()V");
      m.attributes.push_back(an.list({annotation}));
      b.methods.push_back(m);
    };
    method("inl", an.annotation("lang/Inline", {}));
    method("noinl", an.annotation("lang/NoInline", {}));
    method("conv", an.annotation("lang/CallConv", {{"value", an.str("StdCall")}}));
    method("convJava", an.annotation("lang/CallConv", {{"value", an.str("JavaCall")}}), 0x109);
    method("gc", an.annotation("lang/GCAware", {}));
    method("longSafe", an.annotation("lang/LongSafe", {}));
    method("quick", an.annotation("lang/QuickLocal", {}));
    method("versioned", an.annotation("lang/VersionedContext", {}));
    method("stack", an.annotation("internal/StackAllocInfo",
                                  {{"size", an.integer(16)}, {"alignment", an.integer(8)}}));
    // The hint is an array of words of which only the second is one the front end acts on, so this
    // also shows that an unknown word does no harm and does not end the search.
    method("noReturn", an.annotation("lang/CompilerHint$Method",
                                     {{"value", an.array({an.str("x"), an.str("no-return")})}}));
    method("check", an.annotation("lang/CompilerHint$StackCheck", {{"value", an.integer(3)}}));
    method("ext", an.annotation("lang/External", {{"name", an.str("ext_link")}}));
    method("extOwn", an.annotation("lang/External", {}));
    method("exp", an.annotation("lang/Export", {{"id", an.integer(5)}}));
    method("unchecked", an.annotation("lang/UncheckedCall", {{"declaringClassName", an.str("p.T")},
                                                             {"name", an.str("t")},
                                                             {"sig", an.str("()V")}}));
    method("__qx__invokeManaged__go", an.annotation("lang/Intrinsic", {}), 0x109);
    // The instance field has its marker in the visible list and the static field below in the
    // invisible one, so the front end has to look at both.
    Member flat = b.field(0x1, "flat", "J");
    flat.attributes.push_back(
        an.list({an.annotation("Lcom/corvantis/t2n/compiler/Flat;", {})}, true));
    b.fields.push_back(flat);
    Member sfield = b.field(0x9, "sflat", "J");
    sfield.attributes.push_back(an.list({an.annotation(
        "internal/FlatFieldInfo", {{"size", an.integer(24)}, {"alignment", an.integer(4)}})}));
    b.fields.push_back(sfield);
    std::vector<Bytes> classList;
    for (const std::string& a : classAnnotations) classList.push_back(an.annotation(a, {}));
    // Without class annotations no attribute is written at all, instead of one with a count of 0.
    if (!classList.empty()) b.attributes.push_back(an.list(classList));
    add(b, cls);
    // p/T is the target of the UncheckedCall annotation above, which writes the class with a dot,
    // "p.T". Its method must match the name t and the descriptor ()V for the binding to resolve.
    ClassFileBuilder t("p/T");
    t.methods.push_back(t.method(0x9, "t", "()V"));
    add(t, "p/T");
  }
  fe::JMethod* method(fe::JClass* cls, const char* name) {
    // The methods of the dialect classes all have the descriptor ()V, so the name is enough. The
    // result is null for a name the class does not have.
    return cls->findMethod(fe::NameTable::intern(name), fe::NameTable::intern("()V"));
  }
};

// What each method annotation sets: compiler flag bits (mask), the
// calling convention (a Java method's is the managed one) and attribute
// kinds.
struct MethodEffect {
  const char* method;
  uint32_t flags;
  int8_t callConv;
  int8_t kind;  // an attribute kind attached, 0 none
};

// The table serves two tests. For a trusted class each row gives what must be set; for an
// untrusted class only the names are used, and flags and link names must all be absent.
const MethodEffect kMethodEffects[] = {
    {"inl", 0x1, fe::cc_MANAGED, 0},
    {"noinl", 0x2, fe::cc_MANAGED, 0},
    {"conv", 0, fe::cc_STDCALL, 0},
    {"gc", 1u << 24, fe::cc_MANAGED, 0},
    {"longSafe", 1u << 25, fe::cc_MANAGED, 0},
    {"quick", 1u << 23, fe::cc_MANAGED, 0},
    {"versioned", 1u << 26, fe::cc_MANAGED, 0},
    {"stack", 1u << 9, fe::cc_MANAGED, 18},
    {"noReturn", 1u << 20, fe::cc_MANAGED, 0},
    {"check", 1u << 22, fe::cc_MANAGED, 24},
    {"ext", 0, fe::cc_MANAGED, 1},
    {"extOwn", 0, fe::cc_MANAGED, 0},
    {"exp", 0, fe::cc_MANAGED, 0},
    {"unchecked", (1u << 14) | (1u << 5) | (1u << 21), fe::cc_MANAGED, 22},
};

TEST_F(DialectFixture, TrustedClassesTakeTheDialect) {
  // Trust is given before the class is fetched, because its annotations are applied while it is
  // made.
  front.trust("p/D");
  addDialectClass("p/D", {"lang/Headless", "lang/AllowManaged"});
  fe::JClass* d = front.get("p/D");
  ASSERT_EQ(failure(d), "usable");
  EXPECT_TRUE(d->trusted);
  EXPECT_TRUE(d->stateBit14());
  EXPECT_TRUE(d->stateBit(29));
  EXPECT_FALSE(d->stateBit15());
  for (const MethodEffect& e : kMethodEffects) {
    SCOPED_TRACE(e.method);
    fe::JMethod* m = method(d, e.method);
    ASSERT_NE(m, nullptr);
    // The comparison is exact within the low 27 bits, so a flag that an annotation sets by mistake
    // fails too. The top five bits of the word are left out.
    EXPECT_EQ(m->flags & 0x07FFFFFFu, e.flags);
    EXPECT_EQ(m->callConv, e.callConv);
    if (e.kind != 0) {
      EXPECT_NE(fe::AttrAPI::find(*m, e.kind), nullptr);
    }
  }
  // A native method with the Java convention keeps it.
  EXPECT_EQ(method(d, "convJava")->callConv, fe::cc_MANAGED);
  auto linkName = [](fe::JMember* m) {
    auto* attr = dynamic_cast<fe::LinkNameAttr*>(fe::AttrAPI::find(*m, 1));
    return attr == nullptr ? std::string("(none)") : attr->name.str();
  };
  EXPECT_EQ(linkName(method(d, "ext")), "ext_link");
  EXPECT_TRUE(method(d, "extOwn")->hasLinkName());
  // An External annotation without a name falls back on the method's own name, while the one on
  // ext supplies "ext_link".
  EXPECT_EQ(linkName(method(d, "extOwn")), "extOwn");
  // An Export whose id is not a string: the flag without a name.
  EXPECT_TRUE(method(d, "exp")->hasLinkNameB());
  EXPECT_EQ(fe::AttrAPI::find(*method(d, "exp"), 21), nullptr);
  auto* bound = dynamic_cast<fe::MethodAttr*>(fe::AttrAPI::find(*method(d, "unchecked"), 22));
  ASSERT_NE(bound, nullptr);
  // The class name, method name and descriptor given as strings lead to the very method object of
  // p/T, not to a copy of it.
  EXPECT_EQ(bound->resolve(),
            front.get("p/T")->findMethod(fe::NameTable::intern("t"), fe::NameTable::intern("()V")));
  fe::JVarMember* flat = d->findField(fe::NameTable::intern("flat"), fe::NameTable::intern("J"));
  fe::JVarMember* sflat = d->findField(fe::NameTable::intern("sflat"), fe::NameTable::intern("J"));
  EXPECT_NE(flat->varFlags & 0x4u, 0u);
  EXPECT_NE(sflat->varFlags & 0x8u, 0u);
  // The size and alignment from the annotation on a field are kept as kind 19; on a method, where
  // another annotation supplies them, they are kind 18.
  auto* sizeAlign = dynamic_cast<fe_jbc::SizeAlignAttr*>(fe::AttrAPI::find(*sflat, 19));
  ASSERT_NE(sizeAlign, nullptr);
  EXPECT_EQ(sizeAlign->size, 24);
  EXPECT_EQ(sizeAlign->alignment, 4);
  EXPECT_EQ(front.diagnostics().errorCount, 0);
  EXPECT_EQ(front.diagnostics().warningCount, 0);
}

TEST_F(DialectFixture, UntrustedClassesIgnoreTheDialect) {
  addDialectClass("p/D", {"lang/Headless", "lang/Value"});
  fe::JClass* d = front.get("p/D");
  ASSERT_EQ(failure(d), "usable");
  EXPECT_FALSE(d->trusted);
  EXPECT_FALSE(d->stateBit14());
  EXPECT_FALSE(d->stateBit15());
  // The annotations are in the class file exactly as before, and the methods are still declared;
  // only the effects are missing. The StdCall convention asked for by conv is ignored as well, so
  // every row reads as managed.
  for (const MethodEffect& e : kMethodEffects) {
    SCOPED_TRACE(e.method);
    fe::JMethod* m = method(d, e.method);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags & 0x07FFFFFFu, 0u);
    EXPECT_EQ(m->callConv, fe::cc_MANAGED);
    EXPECT_FALSE(m->hasLinkName());
    EXPECT_FALSE(m->hasLinkNameB());
  }
  // The Flat marker is a dialect annotation too: not applied here.
  EXPECT_EQ(
      d->findField(fe::NameTable::intern("flat"), fe::NameTable::intern("J"))->varFlags & 0x4u, 0u);
}

TEST_F(DialectFixture, DisabledDialectKeepsTheFlatMarker) {
  front.trust("p/D");
  // The class is trusted, but the option switches the dialect off. The Flat marker on a field
  // still counts, unlike in an untrusted class, so trust and this option are two separate
  // conditions.
  front.options().setOption("disable_qx", true);
  addDialectClass("p/D", {"lang/Headless"});
  fe::JClass* d = front.get("p/D");
  ASSERT_EQ(failure(d), "usable");
  EXPECT_FALSE(d->stateBit14());
  EXPECT_EQ(method(d, "inl")->flags & 0x1u, 0u);
  EXPECT_NE(
      d->findField(fe::NameTable::intern("flat"), fe::NameTable::intern("J"))->varFlags & 0x4u, 0u);
}

TEST_F(DialectFixture, IntrinsicsOfValueClasses) {
  front.trust("p/V");
  addDialectClass("p/V", {"lang/Value"});
  fe::JClass* v = front.get("p/V");
  ASSERT_EQ(failure(v), "usable");
  EXPECT_TRUE(v->stateBit15());
  fe::JMethod* m = method(v, "__qx__invokeManaged__go");
  ASSERT_NE(m, nullptr);
  // The bits add up to 0x2000A2. A native intrinsic of a class without the Value annotation gets
  // 0x200022, so bit 7, 0x80, is what comes on top here.
  EXPECT_EQ(m->flags & 0x07FFFFFFu, (1u << 5) | (1u << 7) | (1u << 21) | 0x2u);
}

// Intrinsic methods outside a Value class: the well-known names decide.
// A dialect call row is an intrinsic call; a Math row (an intrinsic with a
// body, not flagged once options are read) is inlined from its body and
// must not be native; any other method must be native.
TEST(FrontEndDialect, IntrinsicsOutsideValueClassesByTheWellKnownNames) {
  struct Case {
    std::string cls;
    std::string name;
    std::string descriptor;
    uint16_t flags;
    std::string expected;  // compiler flag bits in hex, or the failure
  };
  // The row's machine word is the target's, as the registry interns it.
  const std::string addressRow = [] {
    // The descriptor is looked up while a request is open and copied into a string, because the
    // text has to outlive the fixture that ends with this function.
    DriverRequestFixture probe;
    return known::KnownNames::methodDescriptor(54).str();
  }();
  // The flags of sin, 0x21, contain 0x1, the bit the Inline annotation sets, and lack bit 21 of an
  // intrinsic call. The two assertions are opposites: 470 refuses a native method where a body is
  // required, and 460 refuses a body where the method must be native.
  const Case cases[] = {
      {"com/corvantis/qx/lang/Address", "__qx__getBoolean__", addressRow, 0x9, "200022"},
      {"java/lang/Math", "sin", "(D)D", 0x9, "21"},
      {"java/lang/Math", "cos", "(D)D", 0x109, "assert at src/fe_jbc/jbcFront:470"},
      {"p/N", "plain", "()V", 0x109, "200022"},
      {"p/N", "plain", "()V", 0x9, "assert at src/fe_jbc/jbcFront:460"},
      // The same method of an untrusted class: no dialect at all.
      {"p/U", "plain", "()V", 0x9, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls + "." + c.name + " " + std::to_string(c.flags));
    // Each case runs in a request of its own, so one that ends in an assertion cannot touch the
    // next, and p/N can be declared twice with different flags.
    DriverRequestFixture f;
    f.addClass("java/lang/Object", objectClass());
    if (c.cls != "p/U") f.trust(c.cls);
    ClassFileBuilder b(c.cls);
    Annotations an{b};
    Member m = b.method(c.flags, c.name, c.descriptor);
    m.attributes.push_back(an.list({an.annotation("lang/Intrinsic", {})}));
    b.methods.push_back(m);
    f.addClass(c.cls, b.build());
    // The flags in hexadecimal and the text of a failure come back through one string, so the
    // table needs a single column for both.
    auto outcome = [&]() -> std::string {
      try {
        fe::JClass* cls = f.get(c.cls);
        fe::JMethod* method =
            cls->findMethod(fe::NameTable::intern(c.name), fe::NameTable::intern(c.descriptor));
        if (method == nullptr) return "no method";
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", method->flags & 0x07FFFFFFu);
        return hex;
      } catch (const u::CompilerException& e) {
        return e.what();
      }
    };
    EXPECT_EQ(outcome(), c.expected);
  }
}

TEST_F(FrontFixture, DialectElementsOfTheWrongKind) {
  struct Case {
    std::string type;
    std::vector<std::pair<std::string, std::string>> pairs;  // name, "s:text" or "i:number"
    std::string expected;
  } cases[] = {
      {"lang/CallConv", {{"value", "s:javacall"}}, "assert at src/fe_jbc/jbcFront:500"},
      {"lang/CallConv", {{"value", "i:1"}}, "assert at src/fe_jbc/jbcFront:482"},
      {"lang/CallConv", {}, "assert at src/fe_jbc/jbcFront:482"},
      {"internal/StackAllocInfo", {{"size", "i:1"}}, "assert at src/fe_jbc/jbcFront:521"},
      {"lang/UncheckedNew", {{"declaringClassName", "s:p.T"}}, "assert at src/fe_jbc/jbcFront:571"},
      {"lang/CompilerHint$StackCheck", {{"value", "i:4294967295"}}, "assert at src/fe/pcO:12075"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "p/W" + std::to_string(n++);
    SCOPED_TRACE(name + " " + c.type);
    front.trust(name);
    ClassFileBuilder b(name);
    Annotations an{b};
    std::vector<std::pair<std::string, Bytes>> pairs;
    for (const auto& [element, value] : c.pairs) {
      // The first two characters tell the kind and are cut off. The number is read as unsigned, so
      // 4294967295 passes as 0xFFFFFFFF, which is -1 as a signed 32-bit value and is refused by
      // the stack check hint.
      pairs.emplace_back(element,
                         value[0] == 's'
                             ? an.str(value.substr(2))
                             : an.integer(static_cast<uint32_t>(std::stoul(value.substr(2)))));
    }
    Member m = b.method(0x9, "m", "()V");
    m.attributes.push_back(an.list({an.annotation(c.type, pairs)}));
    b.methods.push_back(m);
    add(b, name);
    // Adding the bytes does not read the annotations; the assertion comes when the class is
    // fetched, so only that call is wrapped.
    EXPECT_EQ(failureOf([&] { front.get(name); }), c.expected);
  }
}

}  // namespace
}  // namespace qjit::testing

namespace qjit::testing {
namespace {

// The steps after a class of the request is numbered: every method marked,
// every Class constant resolved, the extra pass run; an error class is only
// checked.
TEST_F(FrontFixture, ProcessClassFinishesUsableClasses) {
  ClassFileBuilder b("p/A");
  uint16_t other = b.cls("p/B");
  uint16_t array = b.cls("[Lp/B;");
  Member s = b.field(0x19, "S", "Ljava/lang/String;");
  s.attributes.push_back(b.attrU2("ConstantValue", b.str("text")));
  b.fields.push_back(s);
  b.methods.push_back(b.method(0x1, "<init>", "()V"));
  b.methods.push_back(b.method(0x9, "m", "()V"));
  add(b, "p/A");
  addClass("p/B", 0x21, "java/lang/Object");
  addClass("p/Final", 0x31, "java/lang/Object");
  addClass("p/Bad", 0x21, "p/Final");
  // Classes that this test does not build, such as java/lang/String, are found in the boot
  // directory.
  front.addClassDir(QVM_BOOT_CLASSES);

  fe_jbc::FrontEndHandler handler;
  // The flag is lowered first, so that finding it set after begin() proves that begin() raised it.
  fe::pcO::setFrontEndFlag(false);
  handler.begin();
  // Reading the front end's options turns the model's front-end view on.
  EXPECT_TRUE(fe::pcO::frontEndFlag());
  fe::JClass* a = front.get("p/A");
  ASSERT_EQ(failure(a), "usable");
  handler.processClass(a->number, 0);
  EXPECT_TRUE(a->stateBit26());
  // Each method has to carry the 0x4 mark, the constructor included.
  for (fe::IRObject* o = a->firstMethod(); o != nullptr; o = o->next) {
    SCOPED_TRACE(o->nameString().str());
    EXPECT_NE(static_cast<fe::JMethod*>(o)->flags & 0x4u, 0u);
  }
  auto* record = const_cast<u::ClassFileRecord*>(front.recordOf(a));
  ASSERT_NE(record, nullptr);
  // Resolution fills in the entry of the array class and of the class itself, as well as that of
  // the plain class p/B.
  EXPECT_NE(record->resolvedAt(other), nullptr);
  EXPECT_NE(record->resolvedAt(array), nullptr);
  EXPECT_NE(record->resolvedAt(record->thisClass), nullptr);
  // The String constant became an index into the class's strings.
  auto* field = static_cast<fe::JStaticField*>(
      a->findField(fe::NameTable::intern("S"), fe::NameTable::intern("Ljava/lang/String;")));
  ASSERT_NE(field, nullptr);
  // The field holds only an index, so the text has to be read through the string list of the class
  // that declares it.
  EXPECT_EQ(a->classObject()->stringAt(field->stringIndex()).str(), "text");

  // An error class may be passed to processClass without harm: the call returns, and bit 26, set
  // above for the usable class, stays clear.
  fe::JClass* bad = front.get("p/Bad");
  ASSERT_NE(failure(bad), "usable");
  handler.processClass(bad->number, 0);
  EXPECT_FALSE(bad->stateBit26());
}

// The tests' copy of a parsed class file: the reader's record copied out of
// the request, and the reader's refusals as exceptions with its text.
TEST(ClassFileCopy, CopiesTheRecordAndCarriesTheReadersRefusals) {
  ClassFileBuilder b("p/Copied");
  // A long or a double takes up two pool slots. The second is unusable and is expected with tag 0,
  // and the entry after it starts two slots on.
  uint16_t longSlot = b.longValue(0x0123456789ABCDEFull);
  uint16_t doubleSlot = b.doubleBits(0x400921FB54442D18ull);  // pi
  b.methods.push_back(b.method(0x9, "run", "()V"));
  b.methods.push_back(b.method(0x401, "todo", "()V"));
  ClassFile cf = readClassFile(b.build());
  EXPECT_EQ(cf.name, "p/Copied");
  EXPECT_EQ(cf.superName, "java/lang/Object");
  EXPECT_EQ(cf.major, 52);
  // This must hold before the entries are looked at, since indexing past the end of the pool would
  // be undefined behaviour.
  ASSERT_LT(doubleSlot + 1u, cf.pool.size());
  EXPECT_EQ(cf.pool[longSlot].tag, 5);
  EXPECT_EQ(cf.pool[longSlot].longValue, 0x0123456789ABCDEFll);
  EXPECT_EQ(cf.pool[longSlot + 1].tag, 0);
  EXPECT_EQ(cf.pool[doubleSlot].tag, 6);
  // Exact equality is right here: the bits written into the pool are those of the double nearest
  // to pi, and no arithmetic happens on the way.
  EXPECT_EQ(cf.pool[doubleSlot].doubleValue, 3.141592653589793);
  EXPECT_EQ(cf.pool[0].tag, 0);
  ASSERT_EQ(cf.methods.size(), 2u);
  // The list of codes runs parallel to the list of methods. An abstract method keeps its place
  // with an empty entry, so one index fits both lists.
  ASSERT_EQ(cf.methodCodes.size(), 2u);
  EXPECT_EQ(cf.methods[0].name, "run");
  EXPECT_EQ(cf.methods[0].descriptor, "()V");
  ASSERT_TRUE(cf.methodCodes[0].has_value());
  EXPECT_EQ(cf.methodCodes[0]->code, (std::vector<uint8_t>{0xB1}));
  EXPECT_FALSE(cf.methodCodes[1].has_value());

  // Returns the text of the refusal, or "ACCEPT" when the file is read. The highest major version
  // allowed is 52 unless the caller gives another.
  auto refusal = [](const Bytes& bytes, uint16_t maxMajor = 52) -> std::string {
    try {
      readClassFile(bytes, maxMajor);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "ACCEPT";
  };
  ClassFileBuilder magic("p/Magic");
  magic.magic = 0xCAFEBABF;
  EXPECT_EQ(refusal(magic.build()), "class file refused: False magic number: -889275713");
  ClassFileBuilder modifiers("p/Bad");
  modifiers.flags = 0x221;
  EXPECT_EQ(refusal(modifiers.build()), "class file refused: Invalid class modifiers: 221");
  EXPECT_EQ(refusal(Bytes{0xCA, 0xFE}), "class file refused: Truncated file");
  // A newer file is refused under the default cap and read under the rules
  // of 52 when the caller allows it.
  ClassFileBuilder newer("p/Newer", 55);
  EXPECT_EQ(refusal(newer.build()), "class file version above 52");
  EXPECT_EQ(refusal(newer.build(), 65535), "ACCEPT");
  // Without a request of the caller's the copy opened and closed its own.
  EXPECT_FALSE(fe::RequestArena::current().active());
}

}  // namespace
}  // namespace qjit::testing
