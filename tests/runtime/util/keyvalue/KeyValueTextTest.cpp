#include "runtime/os/KeyValueText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using qkrn::util::BStringBuffer;
using qkrn::util::KeyValueText;

struct Lookup {
  bool found;
  std::string value;
};

Lookup lookup(const char* text, const char* key) {
  BStringBuffer buffer, value;
  buffer.append(text);
  value.append("<");  // the value is appended to what the buffer holds
  Lookup result{KeyValueText::lookup(buffer, key, &value), value.chars()};
  buffer.free();
  value.free();
  return result;
}

TEST(KeyValueText, LookupFindsTheFirstNonEmptyValue) {
  struct Case {
    const char* text;
    const char* key;
    Lookup expected;
  } cases[] = {
      {"NAME=\"Example Linux\"\n", "NAME", {true, "<Example Linux"}},
      {"NAME=\n", "NAME", {false, "<"}},
      {"NAME=\nNAME=second\n", "NAME", {true, "<second"}},  // empty values are skipped
      {"ID=debian\nNAME=x\n", "NAME", {true, "<x"}},
      {"PRETTY_NAME=y\nNAME=x", "NAME", {true, "<x"}},  // the key starts the line
      {"NAMES=y\n", "NAME", {false, "<"}},              // ... and '=' follows it
      {"NAME = x\n", "NAME", {false, "<"}},
      {"NAME='single quoted'\n", "NAME", {true, "<single quoted"}},
      {"NAME='\n", "NAME", {true, "<'"}},   // one quote byte is kept
      {"NAME=''\n", "NAME", {false, "<"}},  // a quoted empty value is empty
      {"NAME=\"\"\n", "NAME", {false, "<"}},
      // Unequal quotes stay; the double one opened quoting, which takes in
      // the newline.
      {"NAME='a\"\n", "NAME", {true, "<'a\n"}},
      {"\n\n  \nVERSION_ID=\"12\"\n", "VERSION_ID", {true, "<12"}},
      {"NAME=\"two\nlines\"\n", "NAME", {true, "<two\nlines"}},  // quoting spans the newline
      {"NAME=a\\\"b\n", "NAME", {true, "<a\"b"}},
      {"", "NAME", {false, "<"}},
  };
  for (const Case& c : cases) {
    Lookup got = lookup(c.text, c.key);
    EXPECT_EQ(got.found, c.expected.found) << c.text;
    EXPECT_EQ(got.value, c.expected.value) << c.text;
  }
}

TEST(KeyValueText, LoadReadsAFileOrGivesNull) {
  char path[] = "/tmp/qvm-keyvalue-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char text[] = "ID=debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
  ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
  close(fd);

  BStringBuffer buffer, value;
  ASSERT_EQ(KeyValueText::load(&buffer, path), &buffer);
  EXPECT_STREQ(buffer.chars(), text);
  EXPECT_TRUE(KeyValueText::lookup(buffer, "PRETTY_NAME", &value));
  EXPECT_STREQ(value.chars(), "Debian GNU/Linux 12 (bookworm)");
  buffer.free();
  value.free();
  unlink(path);

  EXPECT_EQ(KeyValueText::load(&buffer, path), nullptr);
  EXPECT_EQ(buffer.getLen(), 0);
  EXPECT_FALSE(buffer.isOnHeap());
}

}  // namespace
