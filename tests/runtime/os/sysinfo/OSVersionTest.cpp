// System detection: the minimum-system check, the distribution's line from
// fake /etc trees, and the machine's facts against uname, getconf and the
// password database.
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/os/GLibcVersion.h"
#include "runtime/os/OSMemoryInfo.h"
#include "runtime/os/OSUser.h"
#include "runtime/os/OSVersion.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;
using util::BStringBuffer;

// EXPECT_EXIT runs each check in a child process and compares its exit status and its stderr. The
// cases show that the kernel check is not a plain "at least": 2.7.1 is refused although it is
// above 2.6.16, while 3.0 passes. For glibc a higher major version is enough, so 3.0 passes
// although its minor is below 4. A glibc text without a dot, such as "236", counts as undetectable
// and gets its own message.
TEST(OSVersionDeathTest, TheMinimumSystemIsKernel2616AndGlibc24) {
  const std::string unsupported =
      "^Fatal error: current system is not supported.\nMinimal requirements: Linux kernel 2.6.16 "
      "or later, GLIBC version 2.4 or later.\n\n$";
  struct Case {
    const char* release;
    const char* glibc;
    bool supported;
    // A regular expression for the child's whole stderr; "^$" demands that a supported system
    // prints nothing.
    std::string message;
  } cases[] = {
      {"2.6.15", "2.36", false, unsupported},
      {"2.6.16", "2.36", true, "^$"},
      {"2.6.32-754.el6.x86_64", "2.12", true, "^$"},
      {"3.0", "2.4", true, "^$"},
      {"3.10.0-1160.el7.x86_64", "2.17", true, "^$"},
      {"2.4.37", "2.36", false, unsupported},
      {"2.7.1", "2.36", false, unsupported},
      {"6.1.0-18-amd64", "2.3.6", false, unsupported},
      {"6.1.0", "3.0", true, "^$"},
      {"6.1.0", "236", false, "^Unable to detect GLIBC version\n$"},
      {"6.1.0", "", false, "^Unable to detect GLIBC version\n$"},
  };
  for (const Case& c : cases) {
    // The status is 1 whether checkVersions returns false or ends the process itself with 1, so
    // the message is what tells the refusals apart.
    EXPECT_EXIT(std::exit(OSVersion::checkVersions(c.release, c.glibc) ? 0 : 1),
                ::testing::ExitedWithCode(c.supported ? 0 : 1), c.message)
        << c.release << " / " << c.glibc;
  }
}

TEST(OSVersion, TheReleaseIsReadAsAtoiReadsIt) {
  struct Case {
    const char* release;
    // Parts that are absent read as 0, and text behind a number is ignored: the last part of
    // "3.10.0-1160.el7.x86_64" gives micro 0.
    int32_t major, minor, micro;
  } cases[] = {
      {"3.10.0-1160.el7.x86_64", 3, 10, 0},
      {"6.1.55", 6, 1, 55},
      {"5.15", 5, 15, 0},
      {"4", 4, 0, 0},
      {"99999999999.1.2", INT32_MAX, 1, 2},  // saturates instead of overflowing
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The numbers are kept in state shared by all callers, so each parse must set all three. "4"
    // directly follows "5.15" and would still show minor 15 if only the parts found were stored.
    OSVersion::parseRelease(c.release);
    EXPECT_EQ(OSVersion::kernelMajor(), c.major) << c.release;
    EXPECT_EQ(OSVersion::kernelMinor(), c.minor) << c.release;
    EXPECT_EQ(OSVersion::kernelMicro(), c.micro) << c.release;
  }
}

TEST(OSVersion, TheRunningSystemMatchesUnameAndGetconf) {
  // parseRelease in the test above leaves made-up numbers in the shared state when both tests run
  // in one process, so init comes before the checks here.
  ASSERT_TRUE(OSVersion::init());
  EXPECT_TRUE(OSVersion::checkMinimum());
  EXPECT_EQ(testing::shellOutput("uname -s"), OSVersion::sysname());
  EXPECT_EQ(testing::shellOutput("uname -r"), OSVersion::release());
  EXPECT_EQ(testing::shellOutput("uname -v"), OSVersion::version());
  EXPECT_EQ(testing::shellOutput("uname -m"), OSVersion::machine());

  BStringBuffer glibc;
  GLibcVersion::describe(glibc);
  EXPECT_EQ(testing::shellOutput("getconf GNU_LIBC_VERSION"), glibc.chars());
  ASSERT_TRUE(GLibcVersion::get());
  // Rebuilds the text from the two parsed numbers, which ties get() to describe(): major 2 and
  // minor 36 must give "glibc 2.36".
  EXPECT_EQ("glibc " + std::to_string(GLibcVersion::major()) + "." +
                std::to_string(GLibcVersion::minor()),
            glibc.chars());

  BStringBuffer description;
  OSVersion::describe(description);
  BStringBuffer distribution;
  const bool known = OSVersion::distribution(distribution);
  // The distribution line brings its own newline, as does the "Linux" fallback for a machine where
  // no source answers. The uname line needs one added, and the glibc text ends the description
  // without one.
  const std::string expected = (known ? std::string(distribution.chars()) : "Linux\n") +
                               testing::shellOutput("uname -srvm") + "\n" + glibc.chars();
  EXPECT_EQ(description.chars(), expected);

  BStringBuffer temp;
  EXPECT_TRUE(OSVersion::tempDirectory(temp));
  EXPECT_STREQ(temp.chars(), "/tmp");
  glibc.free();
  description.free();
  distribution.free();
  temp.free();
}

// Each case builds a small tree and names the line expected from it. The cases fix the order of
// sources and of keys: os-release wins over lsb-release, PRETTY_NAME over NAME, and VERSION over
// VERSION_ID. A source without a usable name passes the question on to the next one. Some files
// are copied whole, so "ALT 10" keeps its missing newline, while others give only their first
// line.
TEST(OSVersion, TheDistributionLineComesFromTheFirstSourceThatAnswers) {
  struct Case {
    const char* name;
    // Pairs of a path relative to the tree's root and the file's content.
    std::vector<std::pair<std::string, std::string>> files;
    const char* expected;  // null: no source answers
  } cases[] = {
      {"os-release pretty name",
       {{"etc/os-release",
         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"},
        {"etc/lsb-release", "DISTRIB_DESCRIPTION=other\n"}},
       "Debian GNU/Linux 12 (bookworm)\n"},
      {"os-release single quotes", {{"etc/os-release", "PRETTY_NAME='Quoted'\n"}}, "Quoted\n"},
      {"os-release empty pretty name is passed over",
       {{"etc/os-release", "PRETTY_NAME=\"\"\nPRETTY_NAME=Second\n"}},
       "Second\n"},
      {"os-release name and version",
       {{"etc/os-release", "NAME=Fedora\nVERSION=\"39 (Workstation)\"\nVERSION_ID=39\n"}},
       "Fedora (39 (Workstation))\n"},
      {"os-release name and version id",
       {{"etc/os-release", "NAME=Arch\nVERSION_ID=rolling"}},
       "Arch (rolling)\n"},
      {"os-release only a name", {{"etc/os-release", "NAME=Solo\n"}}, "Solo (unknown vesion)\n"},
      {"os-release without names falls through",
       {{"etc/os-release", "ID=x\n"}, {"etc/debian_version", "12.5\n"}},
       "Debian GNU/Linux (12.5)\n"},
      {"lsb-release description",
       {{"etc/lsb-release", "DISTRIB_ID=Ubuntu\nDISTRIB_DESCRIPTION=\"Ubuntu 22.04.3 LTS\"\n"}},
       "Ubuntu 22.04.3 LTS\n"},
      {"lsb-release id and codename",
       {{"etc/lsb-release", "DISTRIB_ID=Mint\nDISTRIB_CODENAME=vera\n"}},
       "Mint (vera)\n"},
      {"lsb-release only an id",
       {{"etc/lsb-release", "DISTRIB_ID=Lonely\n"}},
       "Lonely (unknown version)\n"},
      {"debian version",
       {{"etc/debian_version", "bookworm/sid\nsecond line\n"}},
       "Debian GNU/Linux (bookworm/sid)\n"},
      {"red hat family, whole text",
       {{"etc/redhat-release", "Red Hat Enterprise Linux release 8.9 (Ootpa)\nmore\n"},
        {"etc/fedora-release", "Fedora release 39\n"}},
       "Fedora release 39\n"},
      {"alt linux comes first in its list",
       {{"etc/altlinux-release", "ALT 10"}, {"etc/sun-release", "Sun"}},
       "ALT 10"},
      {"suse first line",
       {{"etc/SuSE-release", "SUSE Linux Enterprise Server 11 (x86_64)\nVERSION = 11\n"}},
       "SUSE Linux Enterprise Server 11 (x86_64)\n"},
      {"gentoo whole text",
       {{"etc/gentoo-release", "Gentoo Base System release 2.14\n"}},
       "Gentoo Base System release 2.14\n"},
      {"angstrom", {{"etc/angstrom-version", "Angstrom v2012.12\n"}}, "Angstrom v2012.12\n"},
      {"slackware version",
       {{"etc/slackware-version", "Slackware 15.0\n"}},
       "Slackware Linux (Slackware 15.0)\n"},
      {"slackware package tool", {{"sbin/pkgtool", "#!/bin/sh\n"}}, "Slackware Linux\n"},
      {"nothing", {{"etc/hostname", "box\n"}}, nullptr},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.dir("etc");
    tree.dir("sbin");
    for (const auto& [path, content] : c.files) tree.file(path, content);
    BStringBuffer out;
    // Text left from earlier use must be replaced, not extended: "stale" in front of "Quoted\n"
    // would fail the comparison below.
    out.append("stale");
    // The lookup starts at the tree's root, so the release files of the machine running the test
    // have no influence.
    const bool found = OSVersion::distributionUnder(tree.root().c_str(), out);
    EXPECT_EQ(found, c.expected != nullptr) << c.name;
    if (c.expected != nullptr) {
      EXPECT_STREQ(out.chars(), c.expected) << c.name;
    }
    out.free();
  }
}

TEST(OSMemoryInfo, TotalsAreCountsTimesTheMemoryUnit) {
  struct sysinfo record {};
  record.totalram = 1000;
  record.freeram = 10;
  record.totalswap = 7;
  record.freeswap = 3;
  // The counts are in units of mem_unit bytes, so 1000 units of 4096 make 4,096,000 bytes.
  record.mem_unit = 4096;
  EXPECT_EQ(OSMemoryInfo::totalRam(record), 1000u * 4096);
  EXPECT_EQ(OSMemoryInfo::freeRam(record), 10u * 4096);
  EXPECT_EQ(OSMemoryInfo::totalSwap(record), 7u * 4096);
  EXPECT_EQ(OSMemoryInfo::freeSwap(record), 3u * 4096);

  // MemTotal of /proc/meminfo is the same figure in KiB.
  const std::string memTotal =
      testing::shellOutput("awk '/^MemTotal:/ { print $2 }' /proc/meminfo");
  EXPECT_EQ(OSMemoryInfo::totalRam() / 1024, std::stoull(memTotal));
  const std::string swapTotal =
      testing::shellOutput("awk '/^SwapTotal:/ { print $2 }' /proc/meminfo");
  EXPECT_EQ(OSMemoryInfo::totalSwap() / 1024, std::stoull(swapTotal));
  // Free memory changes from one moment to the next, so it is only bounded by the total and not
  // compared with a second reading.
  EXPECT_LE(OSMemoryInfo::freeRam(), OSMemoryInfo::totalRam());
}

TEST(OSUser, NameAndHomeComeFromThePasswordDatabase) {
  BStringBuffer name;
  BStringBuffer home;
  ASSERT_TRUE(OSUser::getName(name));
  ASSERT_TRUE(OSUser::getHome(home));
  EXPECT_EQ(testing::shellOutput("id -un"), name.chars());
  // getent is asked for the real user id, while "id -un" prints the effective user's name; the two
  // agree only when both ids belong to the same user.
  const std::string entry = testing::shellOutput("getent passwd " + std::to_string(::getuid()));
  EXPECT_EQ(entry.substr(0, entry.find(':')), name.chars());
  // The home directory is the sixth field of a passwd entry, so the loop steps past five colons.
  // In "u:x:1:1:g:/h:/s" the position moves through 2, 4, 6 and 8 to 10, where "/h" starts.
  const size_t homeStart = [&] {
    size_t position = 0;
    for (int field = 0; field < 5; ++field) position = entry.find(':', position) + 1;
    return position;
  }();
  EXPECT_EQ(entry.substr(homeStart, entry.find(':', homeStart) - homeStart), home.chars());
  name.free();
  home.free();
}

}  // namespace
}  // namespace qkrn::os
