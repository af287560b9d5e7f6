// The root-description stack and its printers: the path printer writes each
// description once, indented by its depth; the chain printer joins the
// current chain by " -> "; an empty stack is "<unknown root>".
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/RootDescription.h"

namespace {

using qkrn::memory::gc::DescribedScope;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::RootDescription;

// Gives fn the descriptor of a new temporary file and returns what it wrote there. The read uses
// pread at offset 0 because fn's writes leave the file position at the end. Text past 4096 bytes
// is cut off, and a failed read gives an empty string.
template <typename Fn>
std::string written(Fn&& fn) {
  char path[] = "/tmp/qvm-rootsXXXXXX";
  const int fd = mkstemp(path);
  fn(fd);
  std::string text(4096, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  close(fd);
  unlink(path);
  text.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return text;
}

TEST(RootDescriptions, PathsPrintEachDescriptionOnceAndChainsJoinThem) {
  uint32_t width = 0;
  EXPECT_EQ(written([&](int fd) { width = RootDescription::printCurrent(fd); }), "<unknown root>");
  // The width returned is two more than the indent of the deepest line: 2 here, 6 for the slot at
  // depth 2 (indent 4), 8 for the object below it (indent 6).
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(written([](int fd) { RootDescription::printCurrentLine(fd); }), "<unknown root>\n");

  // The low bit is set on purpose: the printer must drop it, so the word 0x4001 shows as 4000
  // after the slot's own address.
  uint64_t slotWord = 0x4000 | 1;
  RootDescription group{
      nullptr, 0, 0, RootDescription::GROUP, reinterpret_cast<uint64_t>("system roots"), 0, 0};
  RootDescription globals{
      nullptr, 0, 0, RootDescription::GROUP, reinterpret_cast<uint64_t>("direct g-refs"), 0, 0};
  RootDescription slot{nullptr, 0, 0, RootDescription::SLOT, reinterpret_cast<uint64_t>(&slotWord),
                       0,       0};
  RootDescription object{nullptr, 0, 0, RootDescription::OBJECT, 0xabc0, 0, 0};
  // Pushing sets the depth, so these three get 0, 1 and 2. They are locals, and are popped in
  // reverse order before the test returns.
  RootDescription::push(&group);
  RootDescription::push(&globals);
  RootDescription::push(&slot);
  EXPECT_EQ(slot.depth, 2u);
  char slotText[64];
  std::snprintf(slotText, sizeof slotText, "%lX (4000)",
                static_cast<unsigned long>(reinterpret_cast<uint64_t>(&slotWord)));
  // Printing the chain doesn't mark descriptions as printed: the path printer below still writes
  // all three lines.
  EXPECT_EQ(written([](int fd) { RootDescription::printCurrentLine(fd); }),
            std::string("system roots -> direct g-refs -> ") + slotText + "\n");
  EXPECT_EQ(written([&](int fd) { width = RootDescription::printCurrent(fd); }),
            std::string("system roots\n  direct g-refs\n    ") + slotText);
  EXPECT_EQ(width, 6u);
  // Under the same descriptions a second path adds only the deeper line.
  RootDescription::push(&object);
  EXPECT_EQ(written([&](int fd) { width = RootDescription::printCurrent(fd); }), "      (ABC0)");
  EXPECT_EQ(width, 8u);
  // All four descriptions have been printed by now, so the same path adds nothing.
  EXPECT_EQ(written([&](int fd) { width = RootDescription::printCurrent(fd); }), "");
  RootDescription::pop(&object);
  RootDescription::pop(&slot);
  RootDescription::pop(&globals);
  RootDescription::pop(&group);
  EXPECT_EQ(RootDescription::current(), nullptr);

  // Scoped descriptions are pushed only in a recording collection.
  {
    const DescribedScope quiet(RootDescription::GROUP, reinterpret_cast<uint64_t>("l-roots"));
    EXPECT_EQ(RootDescription::current(), nullptr);
  }
  // The flag changes only between the scopes, so each one opens and closes under the same value.
  GC::recording = 1;
  {
    const DescribedScope loud(RootDescription::GROUP, reinterpret_cast<uint64_t>("l-roots"));
    ASSERT_NE(RootDescription::current(), nullptr);
    EXPECT_EQ(written([](int fd) { RootDescription::printCurrentLine(fd); }), "l-roots\n");
  }
  GC::recording = 0;
  EXPECT_EQ(RootDescription::current(), nullptr);
}

}  // namespace
