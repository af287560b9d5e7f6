/*
 * Checks that a request has one interned instance per text, that unusual inputs such as empty or
 * missing names convert as expected, and that the text buffer feeds names correctly. Identity is
 * tested with sameAs and content with equals; makeName builds a separate instance that only equals
 * matches, and internName leads it back to the shared one. The names live in a table tied to a
 * request, so each test opens a RequestScope before it touches the table. One test drops that
 * table midway to show which calls need it and which need it gone.
 */
#include "compiler/base/NameTable.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe {
namespace {

std::string failureOf(auto&& call) {
  // Only InternalError is accepted as the expected failure type.
  return testing::failureOf<u::InternalError>(call);
}

TEST(NameTable, InterningGivesOneInstancePerTextWithinARequest) {
  testing::RequestScope request;
  Name a = NameTable::intern("java/lang/Object");
  EXPECT_TRUE(a.sameAs(NameTable::wellKnown().javaLangObject));
  static const uint8_t bytes[] = {'x', 'a', 'b', 'y'};
  // Start 1 and length 2 select "ab" from the middle of the array. A length of -1 takes everything
  // from the start position to the end.
  Name ab = NameTable::internBytes(Text{bytes, 4}, 1, 2);
  EXPECT_TRUE(ab.sameAs(NameTable::intern("ab")));
  EXPECT_TRUE(NameTable::internBytes(Text{bytes, 4}, 0, -1).sameAs(NameTable::intern("xaby")));
  Name made = NameTable::makeName("ab");
  EXPECT_FALSE(made.sameAs(ab));
  EXPECT_TRUE(made.equals(ab));
  EXPECT_TRUE(NameTable::internName(made).sameAs(ab));
  EXPECT_TRUE(NameTable::intern("").sameAs(NameTable::emptyName()));
  // Empty text is the exception to makeName building a new instance: it gives the shared empty
  // name.
  EXPECT_TRUE(NameTable::makeName("").sameAs(NameTable::emptyName()));
  // The hash is the running h * 31 + byte: 97 * 31 + 98 = 3105. Bytes count as signed, so 0xE9
  // adds 233 - 256 = -23.
  EXPECT_EQ(ab.hashCode(), 'a' * 31 + 'b');
  EXPECT_EQ(NameTable::intern("\xE9").hashCode(), -23);  // signed bytes
  // Many names: the table grows and keeps every instance.
  for (int i = 0; i < 5000; ++i) NameTable::intern("n" + std::to_string(i));
  EXPECT_TRUE(NameTable::intern("n17").sameAs(NameTable::intern("n17")));
  // This name was interned before the 5000 others, so growing the table must not replace its
  // instance.
  EXPECT_TRUE(NameTable::intern("ab").sameAs(ab));
}

TEST(NameTable, WellKnownNamesAreInterned) {
  testing::RequestScope request;
  const WellKnownNames& w = NameTable::wellKnown();
  EXPECT_EQ(w.fakeObject.view(), "IFakeObject");
  EXPECT_EQ(w.init.view(), "<init>");
  EXPECT_EQ(w.mainDescriptor.view(), "([Ljava/lang/String;)V");
  EXPECT_EQ(w.arrJ.view(), "[J");
  EXPECT_EQ(w.methodHandle.view(), "java/lang/invoke/MethodHandle");
  EXPECT_TRUE(NameTable::intern("()V").sameAs(w.voidMethodDescriptor));
}

TEST(NameTable, TableAbsentAfterDropAndRetainOnlyWithoutTable) {
  class Renew : public InitOp {
   public:
    void run() override { abs = NameTable::intern("abs"); }
    Name abs;
  };
  // Static, because the registered pointer is still used after the block that registers it has
  // ended.
  static Renew renew;
  {
    testing::RequestScope request;
    // Order matters here: retain fails while a table exists, intern fails once it is dropped, and
    // only then is retain accepted.
    EXPECT_EQ(failureOf([] { NameTable::retain(&renew); }), "assert");
    NameTable::dropTable();
    EXPECT_EQ(failureOf([] { NameTable::intern("x"); }), "assert");
    NameTable::retain(&renew);
  }
  testing::RequestScope request;
  // The name held by the operation is the instance of the new request's table, so run must have
  // been called for that table.
  EXPECT_TRUE(renew.abs.sameAs(NameTable::intern("abs")));
}

TEST(NameTable, BytesConversions) {
  testing::RequestScope request;
  Text empty = NameTable::toBytes(NameTable::emptyName());
  // The empty name becomes a single zero byte, not a text of length 0, while a missing name stays
  // a missing text.
  ASSERT_EQ(empty.length, 1);
  EXPECT_EQ(empty.data[0], 0);
  EXPECT_TRUE(NameTable::toBytes(Name()).isNone());
  Text copy = NameTable::toBytes(NameTable::intern("abc"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data), 3), "abc");
  Name mapped = NameTable::mapBytes(Text::of("OptName_9"));
  // Upper-case letters are lowered; the underscore and the digit pass through.
  EXPECT_EQ(mapped.view(), "optname_9");
  Text shared = NameTable::toBytes(NameTable::intern("shared"));
  Name over = NameTable::nameOrEmpty(shared, 0, 3);
  // The name points into the bytes of the given text, so it stays valid only as long as they do
  // and would show later changes to them.
  EXPECT_EQ(over.data(), shared.data);  // no copy
  EXPECT_EQ(over.view(), "sha");
  EXPECT_TRUE(NameTable::nameOrEmpty(shared, 0, 0).sameAs(NameTable::emptyName()));
  const u::FormatArg args[] = {NameTable::intern("int"), int32_t{4}};
  EXPECT_EQ(NameTable::formatName("%S[%d]", args).view(), "int[4]");
}

TEST(TextBuffer, GrowthReplaceAndConversion) {
  testing::RequestScope request;
  TextBuffer b;
  for (int i = 0; i < 57; ++i) b.appendChar('a' + i % 26);
  // Appending one at a time leaves spare room, whereas 200 bytes appended at once to a new buffer
  // give a capacity of exactly 200.
  EXPECT_EQ(b.capacity(), 112);
  EXPECT_EQ(b.length(), 57);
  TextBuffer big;
  std::string bytes(200, 'z');
  big.appendBytes(Text::of(bytes), -1);
  EXPECT_EQ(big.capacity(), 200);
  // A buffer created with an explicit size does not grow here: eight characters fill it and the
  // ninth fails.
  TextBuffer small(8);
  small.append(std::string_view("12345678"));
  EXPECT_EQ(failureOf([&] { small.appendChar('9'); }), "assert");

  TextBuffer path;
  path.append(std::string_view("a/b/c/d"));
  // The arguments are a start and a count. A count of 0 changes nothing; start 2 with count 3
  // covers indexes 2 to 4, so the slash at 3 changes and those at 1 and 5 stay. Start 5 with count
  // 3 would reach 8, past the length of 7.
  path.replaceChar(2, 0, '/', '.');
  EXPECT_EQ(path.view(), "a/b/c/d");
  path.replaceChar(2, 3, '/', '.');
  EXPECT_EQ(path.view(), "a/b.c/d");
  EXPECT_EQ(failureOf([&] { path.replaceChar(5, 3, '/', '.'); }), "assert");
  path.convertAll();
  path.appendChar('X');
  // A second conversion after an append must also lower the newly added X.
  path.convertAll();
  EXPECT_EQ(path.view(), "a/b.c/dx");
  path.setLength(3);
  EXPECT_EQ(path.toName().view(), "a/b");
  // setLength can shorten but not lengthen, even though the buffer held more characters a moment
  // ago.
  EXPECT_EQ(failureOf([&] { path.setLength(4); }), "assert");
  EXPECT_EQ(path.charAt(1), '/');
  EXPECT_EQ(failureOf([&] { path.charAt(3); }), "assert");
  TextBuffer n;
  n.appendFormatted(-42);
  EXPECT_EQ(n.view(), "-42");
  EXPECT_TRUE(n.toInternedName().sameAs(NameTable::intern("-42")));
  TextBuffer e;
  EXPECT_TRUE(e.toName().sameAs(NameTable::emptyName()));
  e.assign(Text::of("hi"));
  // assign replaces the content, it does not append.
  e.assign(Text::of("yo"));
  EXPECT_EQ(e.view(), "yo");
}

}  // namespace
}  // namespace qjit::fe
