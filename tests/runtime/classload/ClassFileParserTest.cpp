// Edge cases of the class-file parser, its reader, constant pool, name and
// descriptor checks, member tables and class-reference records; the
// checksum against zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "runtime/classload/classfile/DescriptorChecks.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "tests/runtime/classload/ClassFileBuilder.h"
#include "tests/runtime/classload/ParserHarness.h"

namespace classfile_testing {
namespace {

using qkrn::classload::classfile::ClassFileReader;
using qkrn::classload::classfile::ClassFileSettings;
using qkrn::classload::classfile::ClassFormatMessages;
using qkrn::classload::classfile::ConstantPool;
using qkrn::classload::classfile::DescriptorChecks;
using qkrn::classload::classfile::MemberTable;
using qkrn::classload::classfile::ParsedMemberKey;

// Views of literals, and of strings that outlive the view (never of a
// temporary std::string).
ByteText bt(const char* s) {
  return ByteText::of(s);
}
ByteText bt(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size())};
}
// Without this deleted overload a temporary std::string would bind to the const reference above,
// and the returned view would point at freed bytes once the full expression ends. A literal still
// picks the const char* overload.
ByteText bt(std::string&&) = delete;

// A class with one constructor and nothing else of its own. The constructor is method 0, so a test
// that adds one method finds it at methods()[1].
ClassSpec plainClass() {
  ClassSpec s;
  s.withInit();
  return s;
}

TEST(ClassFileReader, ShortFilesAndHeaderBoundsAreTruncations) {
  ParserHarness h;
  const Bytes valid = build(plainClass());
  // The header is u4 magic, u2 minor, u2 major and u2 pool count. The prefixes end before or
  // inside the magic (0, 1, 3), right after it (4), halfway through the major version (7) and
  // halfway through the pool count (9).
  for (size_t n : {0, 1, 3, 4, 7, 9}) {
    SCOPED_TRACE(n);
    const Bytes prefix(valid.begin(), valid.begin() + static_cast<long>(n));
    EXPECT_EQ(h.parse(prefix, true).error, "java.lang.ClassFormatError: Truncated class file");
  }
}

TEST(ClassFileReader, Utf8RunningPastTheEndIsATruncationInBothModes) {
  ParserHarness h;
  ClassSpec s = plainClass();
  // The entry is a Utf8 tag with a declared length of 65,535 and no text after it. The rest of
  // this small file is far shorter than that, so the length must be held against the end of the
  // file before the text is touched.
  s.beforePool = [](Pool& p, ClassSpec&) {
    Bytes e;
    u1(e, 1);
    u2(e, 0xFFFF);
    p.add(e);
  };
  const Bytes b = build(s);
  EXPECT_EQ(h.parse(b, true).error, "java.lang.ClassFormatError: Truncated class file");
  // Switching format checks off may not switch off the bounds check, or the reader would run past
  // the buffer.
  EXPECT_EQ(h.parse(b, false).error, "java.lang.ClassFormatError: Truncated class file");
}

TEST(ClassFileReader, ValidatesModifiedUtf8Forms) {
  struct Row {
    Bytes bytes;
    bool valid;
  };
  // Modified UTF-8 differs from the standard form in three ways seen here: a zero byte is refused
  // and written as C0 80 instead, a lone surrogate (ED A0 80) is accepted as a three-byte form,
  // and four-byte forms (F0 ...) are refused. The other refusals are a continuation byte with no
  // lead, a sequence cut short by the end, and a second byte, 0x28, that is no continuation.
  const std::vector<Row> rows = {
      {{}, true},
      {{'a', 'b'}, true},
      {{0x00}, false},
      {{0x80}, false},
      {{'a', 0xC3}, false},
      {{0xC3, 0xA9}, true},
      {{0xC0, 0x80}, true},
      {{0xED, 0xA0, 0x80}, true},
      {{0xE2, 0x82}, false},
      {{0xE2, 0x28, 0xAC}, false},
      {{0xF0, 0x9F, 0x98, 0x80}, false},
      {{0xFF}, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ClassFileReader::isValidUtf8(r.bytes.data(), r.bytes.data() + r.bytes.size()),
              r.valid)
        << testing::PrintToString(r.bytes);
  }
}

// A Utf8 constant of plain ASCII with one byte that is never ASCII (0, a
// lone continuation, 0xFF) at every position of texts up to 24 bytes long:
// the reader skips ASCII in steps of eight bytes, so each position of a
// step, and the bytes after the last whole step, must still be seen.
TEST(ClassFileReader, ABadByteIsFoundAtEveryPositionOfAnAsciiText) {
  ParserHarness h;
  auto withText = [](const Bytes& text) {
    ClassSpec s = plainClass();
    // What this hook adds gets the first pool indexes, ahead of the entries build makes for the
    // class itself. The text is put in as raw bytes, so it can hold bytes a string helper might
    // not take.
    s.beforePool = [text](Pool& p, ClassSpec&) {
      Bytes e;
      u1(e, 1);
      u2(e, static_cast<uint16_t>(text.size()));
      e.insert(e.end(), text.begin(), text.end());
      p.add(e);
    };
    return build(s);
  };
  // For length 20, for example, positions 0 to 7 and 8 to 15 fall in two whole steps and 16 to 19
  // in the remainder. Lengths 8, 16 and 24 leave no remainder, and lengths below 8 have no whole
  // step.
  for (size_t length = 1; length <= 24; ++length) {
    Bytes text(length);
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<uint8_t>('a' + i);
    // The unspoilt text has to parse first. Otherwise a refusal in the loop below could come from
    // something other than the replaced byte.
    EXPECT_EQ(h.parse(withText(text), true).error, "") << "length " << length;
    for (size_t at = 0; at < length; ++at) {
      for (uint8_t bad : {uint8_t{0x00}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes b = text;
        b[at] = bad;
        const std::string error = h.parse(withText(b), true).error;
        // rfind with position 0 finds the text only at the start, so this is a prefix comparison.
        // Whatever the message says after that point is left open.
        EXPECT_EQ(
            error.rfind("java.lang.ClassFormatError: Illegal UTF8 string in constant pool", 0), 0u)
            << "length " << length << ", byte " << int{bad} << " at " << at << ": " << error;
      }
    }
  }
}

TEST(ClassFileParser, VersionBoundsFollowTheConfiguredJava) {
  ClassFileSettings java7{false, 7080};
  ClassFileSettings ignore{true, 8091};
  struct Row {
    ClassFileSettings* settings;
    int major, minor;
    bool accepted;
  };
  // With no settings the range runs from 45 to 52.0. The minor version counts only at the highest
  // major version: 52.1 is refused, while 51.65535 passes. The java7 settings move the upper end
  // to 51, and the ignore settings let even 1.0 and 99.7 through.
  const std::vector<Row> rows = {
      {nullptr, 52, 0, true},  {nullptr, 52, 1, false},    {nullptr, 53, 0, false},
      {nullptr, 44, 0, false}, {nullptr, 51, 65535, true}, {nullptr, 45, 0, true},
      {&java7, 51, 0, true},   {&java7, 52, 0, false},     {&java7, 50, 9, true},
      {&ignore, 99, 7, true},  {&ignore, 1, 0, true},
  };
  for (const Row& r : rows) {
    // The settings are a process-wide pointer, here aimed at locals of this test. The loop uses
    // EXPECT and not ASSERT, so a failing row cannot leave the function before the pointer is
    // cleared.
    ClassFileSettings::current = r.settings;
    EXPECT_EQ(ClassFileParser::isSupportedVersion(r.major, r.minor), r.accepted)
        << r.major << "." << r.minor;
  }
  // Null selects the defaults again. If the pointer kept its last value, later tests would read a
  // settings object that no longer exists.
  ClassFileSettings::current = nullptr;
}

// The checksum against zlib's adler32 at the lengths where the sums are
// taken in sixteen-byte steps (many steps per block, whose running sums
// feed b), finished byte by byte and reduced (every 5,552 bytes), over
// bytes of 0xFF (the largest sums) and seeded ones.
TEST(ClassFileParser, ChecksumsEqualZlibAcrossStepAndBlockBounds) {
  // Around the block size of 5,552 the lengths fall one short, exact, one over and one step over
  // (5,568). 11,104 is exactly two blocks, and 16,663 is three blocks and 7 bytes, which needs
  // both the reduction and the byte-by-byte end.
  const size_t lengths[] = {1,    15,   16,   17,   31,   32,   33,    48,    100,
                            1000, 5535, 5551, 5552, 5553, 5568, 11104, 16663, 65536 + 5};
  // 70,000 bytes leave room for the longest length, 65,541, read from offset 3.
  std::vector<uint8_t> ones(70000, 0xFF), seeded(70000);
  uint32_t x = 12345;
  for (uint8_t& b : seeded) {
    // A linear congruential generator with a fixed start gives the same bytes on each run, so a
    // failure can be repeated. The byte is taken from bit 23 upwards because the low bits of such
    // a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 23);
  }
  for (const std::vector<uint8_t>* bytes : {&ones, &seeded}) {
    for (size_t n : lengths) {
      // Offset 3 starts the sum at a different alignment, which must not change the result.
      for (size_t offset : {size_t{0}, size_t{3}}) {
        const uint8_t* p = bytes->data() + offset;
        EXPECT_EQ(ClassFileParser::adler32(p, n),
                  static_cast<uint32_t>(::adler32(1, p, static_cast<uInt>(n))))
            << "length " << n << ", offset " << offset << (bytes == &ones ? ", 0xFF" : ", seeded");
      }
    }
  }
}

TEST(ClassFileParser, IdsAreDistinctAndChecksumsDependOnBytesOnly) {
  ParserHarness h;
  const Bytes b = build(plainClass());
  // Read before the first parse, since each parse takes the next id. Peeking does not use one up:
  // the two good parses and the failed one further down account for the whole difference of three.
  const int32_t next = ClassFileParser::peekNextId();
  auto* a = h.parse(b, true).parser;
  auto* c = h.parse(b, false).parser;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a->id(), next);
  EXPECT_EQ(c->id(), next + 1);
  // The two parses differ only in whether format checks are on, and that must not enter the sum.
  EXPECT_EQ(a->checksum(), c->checksum());
  EXPECT_EQ(a->checksum(), ClassFileParser::adler32(b.data(), b.size()));
  // Known values of the algorithm: empty input and "Wikipedia".
  EXPECT_EQ(ClassFileParser::adler32(nullptr, 0), 1u);
  EXPECT_EQ(ClassFileParser::adler32(reinterpret_cast<const uint8_t*>("Wikipedia"), 9),
            0x11E60398u);
  // A failed parse takes an id too.
  EXPECT_FALSE(h.parse(Bytes{1, 2, 3}, true).error.empty());
  EXPECT_EQ(ClassFileParser::peekNextId(), next + 3);
}

TEST(ClassFileParser, NameIsTheRequestedOneUntilThisClassThenTheParsedOne) {
  ParserHarness h;
  ClassSpec s = plainClass();
  // A pool count of 0 stops the parse before this_class is read, so the message can only carry the
  // name the caller asked for, a/B, although the file itself says p/A.
  s.poolCountOverride = 0;
  EXPECT_EQ(h.parse(build(s), true, "a/B").error,
            "java.lang.ClassFormatError: Illegal constant pool size 0 in class file a/B");
  ClassSpec v = plainClass();
  v.major = 53;
  EXPECT_EQ(h.parse(build(v), true, "a/B").error,
            "java.lang.UnsupportedClassVersionError: a/B : Unsupported major.minor version 53.0");
  // No name is requested here, so p/A can only have come from the file.
  auto r = h.parse(build(plainClass()), false);
  ASSERT_NE(r.parser, nullptr);
  EXPECT_EQ(text(r.parser->name()), "p/A");
}

TEST(ClassFileParser, ModifiersAreMaskedAndAdjusted) {
  ParserHarness h;
  {  // An interface of version 49 without ACC_ABSTRACT gets it.
    ClassSpec s;
    s.flags = 0x201;
    s.major = 48;
    auto r = h.parse(build(s), true);
    ASSERT_NE(r.parser, nullptr) << r.error;
    EXPECT_EQ(r.parser->accessFlags(), 0x601);
  }
  {  // Raw flags beyond the mask are dropped; Synthetic adds 0x1000.
    ClassSpec s = plainClass();
    // The mask drops 0x8000 and leaves 0x21, then the Synthetic attribute adds 0x1000, which gives
    // 0x1021. In the same way the field goes from 0x8001 to 0x1001, and the method loses 0x2000
    // and 0x200 and ends at 0x1001.
    s.flags = 0x8021;  // ACC_MODULE is not a class flag here
    s.attributes.push_back({"Synthetic", {}});
    s.fields.push_back({0x8001, "f", "I", {Attribute{"Synthetic", {}}}});
    s.methods.push_back({0x2001 | 0x200, "m", "()V", {code(), Attribute{"Synthetic", {}}}});
    auto r = h.parse(build(s), false);
    ASSERT_NE(r.parser, nullptr) << r.error;
    EXPECT_EQ(r.parser->accessFlags(), 0x1021);
    EXPECT_EQ(r.parser->fields()[0].flags, 0x1001);
    EXPECT_EQ(r.parser->methods()[1].flags, 0x1001);
  }
  for (int major : {50, 51}) {  // <clinit>: exactly static before 51, unchecked from 51
    ClassSpec s = plainClass();
    s.major = major;
    s.methods.push_back({0x1, "<clinit>", "()V", {code()}});
    auto r = h.parse(build(s), true);
    ASSERT_NE(r.parser, nullptr) << r.error;
    // For version 50 the flags are replaced and not added to: the declared 0x1 becomes 0x8, not
    // 0x9. For version 51 they stay as the file gives them.
    EXPECT_EQ(r.parser->methods()[1].flags, major == 50 ? 0x8 : 0x1);
  }
}

TEST(ClassFileParser, SupertypesLoadInOrderAndBindTheirRecords) {
  ParserHarness h;
  ClassSpec s = plainClass();
  s.interfaces = {"java/lang/Runnable", "java/io/Serializable"};
  auto r = h.parse(build(s), true);
  ASSERT_NE(r.parser, nullptr) << r.error;
  // Interfaces are asked for in declaration order and the superclass last, although superclass
  // comes before the interfaces in the file.
  EXPECT_EQ(h.requested(), (std::vector<std::string>{"java/lang/Runnable", "java/io/Serializable",
                                                     "java/lang/Object"}));
  EXPECT_EQ(r.parser->interfaceCount(), 2u);
  EXPECT_EQ(r.parser->interfaceAt(h.ee(), 1), h.classNamed("java/io/Serializable"));
  // The valid indexes are 0 and 1. An index past them returns null and leaves an exception
  // pending, which is taken on the next line so that it does not linger into the calls that
  // follow.
  EXPECT_EQ(r.parser->interfaceAt(h.ee(), 2), nullptr);
  EXPECT_EQ(h.takePending(), "java.lang.ArrayIndexOutOfBoundsException: 2");
  EXPECT_EQ(r.parser->superclass(), h.classNamed("java/lang/Object"));
  EXPECT_EQ(r.parser->findClassRef(bt("java/lang/Runnable")), h.classNamed("java/lang/Runnable"));
  EXPECT_EQ(r.parser->findClassRef(bt("java/lang/Object")), h.classNamed("java/lang/Object"));
  EXPECT_EQ(r.parser->findClassRef(bt("p/A")), nullptr);  // named, not bound
  EXPECT_EQ(r.parser->findClassRef(bt("q/Never")), nullptr);
}

TEST(ClassFileParser, InterfacesLoadBeforeFieldsAndTheSuperclassAfterMethods) {
  ParserHarness h;
  ClassSpec badMethod = plainClass();
  // The descriptor "(I)" has no return type. Each class below pairs this fault with a missing
  // supertype, and whichever error comes out shows which step ran first.
  badMethod.methods.push_back({0x1, "m", "(I)", {code()}});
  ClassSpec a = badMethod;
  a.interfaces = {"q/MissingInterface"};
  // The missing interface is reported although the method is bad too, so interfaces load before
  // methods are checked.
  EXPECT_EQ(h.parse(build(a), true).error, "java.lang.NoClassDefFoundError: q.MissingInterface");
  ClassSpec b = badMethod;
  b.superName = "q/MissingSuper";
  // Here the method's error wins, so the missing superclass was never reached.
  EXPECT_EQ(h.parse(build(b), true).error,
            "java.lang.ClassFormatError: Method \"m\" in class p/A has illegal signature \"(I)\"");
}

TEST(ClassFileParser, ClassWithoutMembersHasNoMethodTable) {
  ParserHarness h;
  auto r = h.parse(build(ClassSpec{}), true);
  ASSERT_NE(r.parser, nullptr) << r.error;
  EXPECT_EQ(r.parser->methodCount(), 0u);
  // The table is null and not merely empty, so a caller has to test for it before looking anything
  // up.
  EXPECT_EQ(r.parser->methodTable(), nullptr);
  EXPECT_EQ(r.parser->fieldCount(), 0u);
}

TEST(ClassFileParser, WithChecksOffDuplicateMethodsAreKeptAndTheLaterIsFound) {
  ParserHarness h;
  ClassSpec s = plainClass();
  s.methods.push_back({0x1, "m", "()V", {code()}});
  s.methods.push_back({0x2, "m", "()V", {code()}});
  auto r = h.parse(build(s), false);
  ASSERT_NE(r.parser, nullptr) << r.error;
  EXPECT_EQ(r.parser->methodCount(), 3u);
  // Method 0 is the constructor, 1 the first m and 2 the second. Bucket chains put the last
  // inserted member in front, so the lookup meets the later duplicate first.
  EXPECT_EQ(r.parser->findMethod(bt("m"), bt("()V")), &r.parser->methods()[2]);
  EXPECT_EQ(r.parser->findMethod(bt("m"), bt("()I")), nullptr);
}

// What completeParse asked of the resolver, in order.
struct ResolverLog {
  // The hooks below are lambdas without captures, so they can reach their record only through
  // statics. Statics outlive a test, which is why the test clears calls before each run it
  // inspects and resets the failure switches when it is done.
  static inline std::vector<std::string> calls;
  static inline std::string denied;  // binary name the access check refuses
  static inline std::map<void*, ClassFileParser*> data;
  static inline bool failOverrides = false;
};

TEST(ClassFileParser, CompleteParseChecksAccessOverridesAndInheritedConstraints) {
  // The two test interfaces have to resolve as interfaces. Other names fall back to the harness's
  // own table of shapes.
  ParserHarness h([](const std::string& name) {
    if (name == "q/I0" || name == "q/I1") return Shape::Interface;
    return ParserHarness::jdkShape(name);
  });
  SupertypeLoading& hooks = h.hooks();
  hooks.isAccessible = [](qkrn::thread::ExecEnv*, void*, void* referred) noexcept {
    return static_cast<FakeClass*>(referred)->binaryName != ResolverLog::denied;
  };
  hooks.checkOverrides = [](qkrn::thread::ExecEnv* ee, void*, void* superclass, ByteText name,
                            ByteText descriptor) noexcept {
    ResolverLog::calls.push_back("override " + static_cast<FakeClass*>(superclass)->binaryName +
                                 " " + text(name) + text(descriptor));
    // The exception is raised before false is returned: the result only says that the check
    // failed, and the pending exception says why.
    if (ResolverLog::failOverrides) {
      StandardExceptions::raiseNamed(ee, "java.lang.LinkageError", "loader constraints violated");
    }
    return !ResolverLog::failOverrides;
  };
  hooks.checkInheritedMethodConstraints = [](qkrn::thread::ExecEnv*, void*, void* interface,
                                             ByteText name, ByteText descriptor) noexcept {
    ResolverLog::calls.push_back("inherited " + static_cast<FakeClass*>(interface)->binaryName +
                                 " " + text(name) + text(descriptor));
    return true;
  };
  // Leads from a class object to the parser holding its methods. Only q/I0 and q/I1 are entered
  // below, so others, such as java.lang.Object, give null.
  hooks.classFileDataOf = [](void* c) noexcept -> void* {
    auto it = ResolverLog::data.find(c);
    return it == ResolverLog::data.end() ? nullptr : it->second;
  };
  auto iface = [](const char* name, std::vector<std::string> supers, const char* method) {
    ClassSpec s;
    s.flags = 0x601;
    s.thisName = name;
    s.interfaces = supers;
    // The method is public and abstract (0x401), so it carries no Code attribute.
    s.methods.push_back({0x401, method, "()V", {}});
    return build(s);
  };
  auto i0 = h.parse(iface("q/I0", {}, "b"), true);
  auto i1 = h.parse(iface("q/I1", {"q/I0"}, "a"), true);
  ASSERT_NE(i0.parser, nullptr) << i0.error;
  ASSERT_NE(i1.parser, nullptr) << i1.error;
  ClassSpec a = plainClass();
  a.interfaces = {"q/I1"};
  a.methods.push_back({0x2, "p", "()V", {code()}});
  a.methods.push_back({0x8, "s", "()V", {code()}});
  a.methods.push_back({0x1, "m", "(I)J", {code()}});
  auto r = h.parse(build(a), true);
  ASSERT_NE(r.parser, nullptr) << r.error;
  // The entries have to be in place before completeParse runs. The walk over inherited methods
  // finds a() and b() through them.
  ResolverLog::data[h.classNamed("q/I0")] = i0.parser;
  ResolverLog::data[h.classNamed("q/I1")] = i1.parser;
  FakeClass self{"p/A", "p.A", Shape::Class};
  r.parser->setClassObject(&self);

  ResolverLog::calls.clear();
  EXPECT_TRUE(r.parser->completeParse(h.ee()));
  // The constructor, the private p and the static s cannot override anything, so m alone is
  // checked against the superclass. The interface part goes on from q/I1 to its own superinterface
  // q/I0, which p/A does not name.
  EXPECT_EQ(ResolverLog::calls,
            (std::vector<std::string>{"override java.lang.Object m(I)J", "inherited q.I1 a()V",
                                      "inherited q.I0 b()V"}));
  // An interface checks overrides but no inherited constraints.
  ResolverLog::calls.clear();
  EXPECT_TRUE(i1.parser->completeParse(h.ee()));
  // q/I1 extends q/I0, yet b() is not asked about. Its own method a() is still checked against
  // java.lang.Object.
  EXPECT_EQ(ResolverLog::calls, std::vector<std::string>{"override java.lang.Object a()V"});

  ResolverLog::denied = "q.I1";
  EXPECT_FALSE(r.parser->completeParse(h.ee()));
  EXPECT_EQ(h.takePending(),
            "java.lang.IllegalAccessError: class p.A cannot access its superinterface q.I1");
  ResolverLog::denied = "java.lang.Object";
  EXPECT_FALSE(r.parser->completeParse(h.ee()));
  EXPECT_EQ(
      h.takePending(),
      "java.lang.IllegalAccessError: class p.A cannot access its superclass java.lang.Object");
  // Access is granted again so that the next failure can come from checkOverrides alone.
  ResolverLog::denied = "";
  ResolverLog::failOverrides = true;
  EXPECT_FALSE(r.parser->completeParse(h.ee()));
  EXPECT_EQ(h.takePending(), "java.lang.LinkageError: loader constraints violated");
  ResolverLog::failOverrides = false;
}

TEST(ClassFileParser, BindNamedEntriesFollowsTheHostChain) {
  ParserHarness h;
  ClassSpec s = plainClass();
  // Only names with a Class entry in the pool have a record to bind, so the first two hosts are
  // given one here.
  s.beforePool = [](Pool& p, ClassSpec&) {
    p.cls("h/Host");
    p.cls("h/Outer");
  };
  auto r = h.parse(build(s), true);
  ASSERT_NE(r.parser, nullptr) << r.error;
  struct Host {
    std::string name;
    Host* host;
  };
  Host top{"java/lang/Object", nullptr};  // replaces the superclass's binding
  Host unnamed{"h/NotInTheFile", &top};
  Host outer{"h/Outer", &unnamed};
  Host host{"h/Host", &outer};
  // The walk goes from host to outer to unnamed to top and ends at the null host. The callbacks
  // supply the next link and the name, so the method needs no knowledge of what a host object is.
  r.parser->bindNamedEntries(
      &host, [](void* c) noexcept -> void* { return static_cast<Host*>(c)->host; },
      [](void* c) noexcept {
        const std::string& n = static_cast<Host*>(c)->name;
        return ByteText{reinterpret_cast<const uint8_t*>(n.data()),
                        static_cast<uint32_t>(n.size())};
      });
  EXPECT_EQ(r.parser->findClassRef(bt("h/Host")), &host);
  EXPECT_EQ(r.parser->findClassRef(bt("h/Outer")), &outer);
  // This also shows that the walk does not stop at unnamed: top is reached only through it,
  // although that name has no record in the file.
  EXPECT_EQ(r.parser->findClassRef(bt("java/lang/Object")), &top);
  // A host whose name has no record is skipped, and no record is made for it.
  EXPECT_EQ(r.parser->findClassRef(bt("h/NotInTheFile")), nullptr);
}

TEST(MemberTable, CapacityIsThePowerOfTwoAboveCountOverThreeQuarters) {
  // The rows agree with dividing by 0.75, cutting to a whole number and rounding up to a power of
  // two, with 1 as the least. So 2 gives 2.67, cut to 2, and stays 2; 4 gives 5.33, cut to 5, and
  // becomes 8; 6 gives exactly 8; 7 gives 9.33, cut to 9, and becomes 16.
  const std::vector<std::pair<uint32_t, uint32_t>> rows = {{0, 1}, {1, 1}, {2, 2},  {3, 4},
                                                           {4, 8}, {6, 8}, {7, 16}, {12, 16}};
  for (auto [count, capacity] : rows) EXPECT_EQ(MemberTable::capacityFor(count), capacity) << count;
}

TEST(MemberTable, CollidingHashesShareABucketAndAreFoundApart) {
  // "Aa" and "BB" have the same byte hash.
  ASSERT_EQ(bt("Aa").hash(), bt("BB").hash());
  std::vector<ParsedMemberKey> members(2);
  members[0].init(bt("Aa"), bt("()V"), 1);
  members[1].init(bt("BB"), bt("()V"), 2);
  MemberTable t;
  ASSERT_TRUE(t.build(members.data(), 2, true));
  EXPECT_EQ(t.find(bt("Aa"), bt("()V")), &members[0]);
  EXPECT_EQ(t.find(bt("BB"), bt("()V")), &members[1]);
  // Member 0 went in first and member 1 was put in front of it, so member 1's link is 0 + 1.
  // Finding "Aa" therefore means passing "BB", which works only if names are compared and not just
  // hashes.
  EXPECT_EQ(members[1].next, 1u);  // chains list the last inserted first (index + 1)
  std::vector<ParsedMemberKey> dup(2);
  dup[0].init(bt("x"), bt("I"), 1);
  dup[1].init(bt("x"), bt("I"), 2);
  MemberTable d;
  // These two agree in both name and descriptor, unlike the pair above, which shares only a hash.
  // With the last argument true such a pair is refused by an exception and not by a false result.
  EXPECT_THROW(d.build(dup.data(), 2, true), MemberTable::DuplicateMemberException);
}

TEST(ClassRefRecords, OneRecordPerNameFromEntriesReferencesAndDescriptors) {
  ParserHarness h;
  ClassSpec s = plainClass();
  s.beforePool = [](Pool& p, ClassSpec&) {
    p.cls("java/lang/String");
    p.cls("[I");
    p.cls("[[Lq/Elem;");
    p.ref(10, "q/Owner", "m", "(Lq/Arg;[Lq/Arr;)Lq/Ret;");
  };
  s.fields.push_back({0x1, "f", "Ljava/lang/String;", {}});
  s.methods.push_back({0x1, "m", "(Ljava/lang/String;Lq/Param;)V", {code()}});
  auto r = h.parse(build(s), true);
  ASSERT_NE(r.parser, nullptr) << r.error;
  const auto& state = r.parser->parseState();
  std::vector<std::string> names;
  for (uint32_t i = 0; i < state.size(); ++i) {
    // numberOf and get are inverses, and a lookup by name must return the very same record, not an
    // equal one.
    EXPECT_EQ(state.numberOf(state.get(i)), static_cast<int32_t>(i));
    EXPECT_EQ(state.findByName(state.get(i)->name), state.get(i));
    names.push_back(text(state.get(i)->name));
  }
  // Records are numbered in order of first appearance. The pool entries added by the hook come
  // first, with a descriptor's arguments before its return type, then the class's own name and
  // superclass, then q/Param from the declared method. java/lang/String turns up again in the
  // field and method descriptors but keeps its one record, and "[I" adds none because its element
  // is primitive.
  EXPECT_EQ(names,
            (std::vector<std::string>{"java/lang/String", "q/Elem", "q/Owner", "q/Arg", "q/Arr",
                                      "q/Ret", "p/A", "java/lang/Object", "q/Param"}));
  const ConstantPool& pool = r.parser->constantPool();
  // Entry 2 is the Class of java/lang/String: its record number is 0.
  EXPECT_EQ(pool.entryAt(2), (uint64_t{0} << 32) | (uint64_t{1} << 16) | 7u);
  // "[I" (entry 4) has no record and keeps all ones.
  EXPECT_EQ(ConstantPool::secondOf(pool.entryAt(4)), 0xFFFFFFFFu);
  // "[[Lq/Elem;" (entry 6) gets the record of q/Elem.
  EXPECT_EQ(ConstantPool::secondOf(pool.entryAt(6)), 1u);
}

TEST(ConstantPool, EntryWordsAndBootstrapIndex) {
  ParserHarness h;
  ClassSpec s = plainClass();
  s.beforePool = [](Pool& p, ClassSpec&) {
    p.integer(0x12345678);                            // 1
    p.wide(6, 0x4000000000000000ull);                 // 2, 3
    const uint32_t nt = p.nat("run", "()V");          // 4 5 6
    // The larger bootstrap index, 3, comes before the smaller one, 1, so a maximum that simply
    // kept the last value seen would come out wrong.
    p.raw(18, {3, nt});                               // 7
    p.raw(18, {1, nt});                               // 8
    p.methodHandle(6, p.ref(10, "q/B", "m", "()V"));  // 9..14
  };
  s.afterPool = [](Pool&, ClassSpec& spec) {
    Bytes b;
    // Four bootstrap methods make index 3, the highest used above, the last valid one. Each names
    // the method handle at entry 14 and takes no arguments.
    u2(b, 4);
    for (int i = 0; i < 4; ++i) {
      u2(b, 14);
      u2(b, 0);
    }
    spec.attributes.push_back({"BootstrapMethods", b});
  };
  auto r = h.parse(build(s), true);
  ASSERT_NE(r.parser, nullptr) << r.error;
  const ConstantPool& pool = r.parser->constantPool();
  EXPECT_EQ(pool.maxBootstrapIndex(), 3);
  // The header takes 10 bytes, so the first entry's tag is at offset 10 and its value at 11 to 14.
  // The next tag is then at 15 and the eight-byte value starts at 16.
  EXPECT_EQ(pool.entryAt(1), (uint64_t{11} << 32) | 3u);  // offset of the value bytes
  EXPECT_EQ(pool.entryAt(2), (uint64_t{16} << 32) | 6u);
  // A long or double takes two pool indexes, and the second is no usable entry: its word and its
  // tag are both 0.
  EXPECT_EQ(pool.entryAt(3), 0u);
  EXPECT_EQ(pool.tagAt(3), 0);
  EXPECT_EQ(pool.entryAt(7), (uint64_t{3} << 32) | (uint64_t{6} << 16) | 18u);
  // The handle's kind, 6, is in the upper half, the index of its method reference, 13, starts at
  // bit 16, and the tag is 15.
  EXPECT_EQ(pool.entryAt(14), (uint64_t{6} << 32) | (uint64_t{13} << 16) | 15u);
  // An index past the end reads as tag 0 and not as memory beyond the array, so an index taken
  // from the file can be tested by its tag alone.
  EXPECT_EQ(pool.tagAt(pool.length()), 0);
  EXPECT_EQ(pool.tagAt(0xFFFF), 0);
  // The values lie where the words say.
  const uint8_t* bytes = r.parser->bytes();
  EXPECT_EQ(bytes[11], 0x12);
  EXPECT_EQ(bytes[16], 0x40);
  ClassSpec none = plainClass();
  auto n = h.parse(build(none), true);
  ASSERT_NE(n.parser, nullptr);
  // With no entry that uses a bootstrap method the maximum is -1, which keeps it apart from index
  // 0 being used.
  EXPECT_EQ(n.parser->constantPool().maxBootstrapIndex(), -1);
}

TEST(ConstantPool, CountOfOneIsAnEmptyPool) {
  // No entries: this_class 0 is then not a Class entry.
  Bytes b;
  u4(b, 0xCAFEBABE);
  u2(b, 0);
  u2(b, 52);
  // The stored count is one more than the number of entries, so 1 means none. The two values after
  // it are the access flags and this_class.
  u2(b, 1);
  u2(b, 0x21);
  u2(b, 0);
  ParserHarness h;
  EXPECT_EQ(h.parse(b, true).error,
            "java.lang.ClassFormatError: Invalid this class index 0 in constant pool in class file "
            "<Unknown>");
}

TEST(ConstantPool, TrustedLoaderSkipsNameLegalityButNotSignatures) {
  ParserHarness h;
  ClassSpec names = plainClass();
  // The semicolon makes this name illegal, and the last argument of parse is what lets it through.
  names.beforePool = [](Pool& p, ClassSpec&) { p.cls("q/a;b"); };
  EXPECT_EQ(h.parse(build(names), true, nullptr, true).error, "");
  ClassSpec sig = plainClass();
  // A field reference (tag 9) with a method's descriptor. Pool entries are checked before
  // this_class is read and no name was requested, so the message says <Unknown>.
  sig.beforePool = [](Pool& p, ClassSpec&) { p.ref(9, "q/B", "f", "(I)V"); };
  EXPECT_EQ(h.parse(build(sig), true, nullptr, true).error,
            "java.lang.ClassFormatError: Field \"f\" in class <Unknown> has illegal signature "
            "\"(I)V\"");
}

// A parser of the given version (its name checks read the major version).
ClassFileParser* parserOfVersion(ParserHarness& h, int major, bool checks = true) {
  ClassSpec s = plainClass();
  s.major = static_cast<uint32_t>(major);
  return h.parse(build(s), checks).parser;
}

TEST(DescriptorChecks, NamesByKindAndVersion) {
  ParserHarness h;
  ClassFileParser* v52 = parserOfVersion(h, 52);
  ClassFileParser* v48 = parserOfVersion(h, 48);
  ASSERT_NE(v52, nullptr);
  ASSERT_NE(v48, nullptr);
  struct Row {
    ClassFileParser* p;
    const char* name;
    bool field, method, klass;
  };
  // Version 52 refuses only certain characters: '.', ';' and '[' for each kind, '/' in member
  // names, and '<' in method names other than <init> and <clinit>. Version 48 wants identifiers
  // instead, so "1x" and "a-b" fail, letters outside ASCII pass (C3 A9) and the multiplication
  // sign (C3 97) does not. A class name may also be an array descriptor, hence "[I" passes and
  // "[V" does not.
  const std::vector<Row> rows = {
      {v52, "a/b", false, false, true},
      {v52, "a//b", false, false, true},
      {v52, "1x", true, true, true},
      {v52, "a.b", false, false, false},
      {v52, "a;b", false, false, false},
      {v52, "a[b", false, false, false},
      {v52, "a<b", true, false, true},
      {v52, "<init>", true, true, true},
      {v52, "<clinit>", true, true, true},
      {v52, "<x>", true, false, true},
      {v52, "", false, false, false},
      {v48, "1x", false, false, false},
      {v48, "x1", true, true, true},
      {v48, "a/b", false, false, true},
      {v48, "a//b", false, false, false},
      {v48, "a/", false, false, true},
      {v48, "<init>", false, true, false},
      {v48, "<x>", false, false, false},
      {v48, "$_", true, true, true},
      {v48, "a-b", false, false, false},
      {v48, "\xC3\xA9t\xC3\xA9", true, true, true},
      {v48, "\xC3\x97", false, false, false},
      {v52, "[I", false, false, true},
      {v52, "[V", false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " v" + std::to_string(r.p->majorVersion()));
    EXPECT_EQ(DescriptorChecks::isValidFieldName(*r.p, bt(r.name)), r.field);
    EXPECT_EQ(DescriptorChecks::isValidMethodName(*r.p, bt(r.name)), r.method);
    EXPECT_EQ(DescriptorChecks::isValidClassName(*r.p, bt(r.name)), r.klass);
  }
}

TEST(DescriptorChecks, FieldTypesAndTheirLimits) {
  ParserHarness h;
  ClassFileParser* v52 = parserOfVersion(h, 52);
  ClassFileParser* v48 = parserOfVersion(h, 48);
  ASSERT_NE(v52, nullptr);
  ASSERT_NE(v48, nullptr);
  struct Row {
    ClassFileParser* p;
    std::string descriptor;
    std::string result;  // "ok", "bad" or the error text's start
  };
  const std::string dims =
      "java.lang.ClassFormatError: Array type descriptor has more than 255 dimensions";
  const std::string dot = "java.lang.ClassFormatError: Class name contains illegal character '.'";
  // The limit of 255 dimensions is an exception, but 256 brackets with no element type after them
  // are just a bad descriptor. A dot in a class name raises an error at version 52, while at
  // version 48 it fails the identifier check and returns false.
  const std::vector<Row> rows = {
      {v52, "I", "ok"},
      {v52, "V", "bad"},
      {v52, "[V", "bad"},
      {v52, "Ljava/lang/String;", "ok"},
      {v52, "L;", "ok"},
      {v48, "L;", "bad"},
      {v52, "Ljava/lang/String", "bad"},
      {v52, "II", "bad"},
      {v52, "", "bad"},
      {v52, "[", "bad"},
      {v52, std::string(255, '[') + "I", "ok"},
      {v52, std::string(256, '[') + "I", dims},
      {v52, std::string(256, '['), "bad"},
      {v52, "La.b;", dot},
      {v48, "La.b;", "bad"},
      {v48, "La/b;", "ok"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.descriptor.substr(0, 40));
    std::string got;
    // The check has three outcomes: true, false, or an Abort thrown with the Java exception
    // already pending. Taking that exception turns the third into text and clears the way for the
    // next row.
    try {
      got = DescriptorChecks::isValidFieldSignature(*r.p, bt(r.descriptor)) ? "ok" : "bad";
    } catch (const ClassFormatMessages::Abort&) {
      got = h.takePending();
    }
    // Only as many characters as the row gives are compared, so a row may hold just the start of a
    // message.
    EXPECT_EQ(got.substr(0, r.result.size()), r.result);
  }
}

TEST(DescriptorChecks, MethodSignaturesSlotsAndReturnTypes) {
  ParserHarness h;
  ClassFileParser* on = parserOfVersion(h, 52);
  ClassFileParser* off = parserOfVersion(h, 52, false);
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  const std::string illegal = "java.lang.ClassFormatError: Method \"";
  const std::string tooMany = "java.lang.ClassFormatError: Too many arguments in method signature";
  struct Row {
    std::string name, descriptor;
    bool receiver;
    std::string result;
  };
  // The limit is 255 argument slots. A long takes two and the receiver, if there is one, takes
  // one: 127 longs and a receiver make 255 and pass, one more int makes 256 and fails, and so do
  // 128 longs without a receiver. A constructor must return void. The empty method name passes
  // because this check judges the signature and not the name.
  const std::vector<Row> rows = {
      {"<init>", "()V", true, ""},
      {"<init>", "()I", true, illegal},
      {"m", "(I)", false, illegal},
      {"m", "(I)V", false, ""},
      {"m", "()[[I", false, ""},
      {"m", "()VV", false, illegal},
      {"m", "I", false, illegal},
      {"m", "", false, illegal},
      {"m", "(V)V", false, illegal},
      {"m", "(" + std::string(128, 'J') + ")V", false, tooMany},
      {"m", "(" + std::string(127, 'J') + ")V", true, ""},
      {"m", "(" + std::string(127, 'J') + "I)V", true, tooMany},
      {"m", "(" + std::string(255, 'I') + ")V", false, ""},
      {"m", "(" + std::string(200, 'I') + ")", false, illegal},
      {"m", "([J[J)V", false, ""},
      {"", "()V", false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + r.descriptor.substr(0, 30));
    std::string got;
    try {
      DescriptorChecks::checkMethodSignature(*on, bt(r.name), bt(r.descriptor), r.receiver);
    } catch (const ClassFormatMessages::Abort&) {
      got = h.takePending();
    }
    EXPECT_EQ(got.substr(0, r.result.size()), r.result);
    // An empty expected result makes the prefix comparison above hold for any text, so the absence
    // of an error needs a check of its own.
    if (r.result.empty()) {
      EXPECT_EQ(got, "");
    }
    // With format checks off every signature passes.
    EXPECT_NO_THROW(
        DescriptorChecks::checkMethodSignature(*off, bt(r.name), bt(r.descriptor), r.receiver));
  }
}

}  // namespace
}  // namespace classfile_testing
