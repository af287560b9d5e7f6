// The boot class path over real directories and jars (made by the jar tool
// and by Python's zipfile): resolution of each kind of element, search order,
// the "[BootClassLoad]" trace, appending, shutdown, damaged archives and the
// names that are never searched. Class definition is a recording fake.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/bootclassload/ClassPathEntry.h"
#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/classload/packages/TestDescriptors.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::classload::bootclassload {
namespace {

using filesys::testing::FakeThread;
using os::testing::shellQuote;
using os::testing::TempTree;

// What the fake definition saw.
struct Definition {
  // The dotted name exactly as the search passed it on, for example p.B.
  std::string name;
  // A copy of the class bytes, so that a test can tell which entry supplied them after the search
  // has finished with its own buffer.
  std::string bytes;
  bool trusted;
};
// Grows in call order within the process that runs the search. A search in a child process fills
// the child's copy, so checks on it have to run inside the child's body.
std::vector<Definition> definitions;
std::string failingClass;  // the fake refuses to define this class

// Class objects of the fake: a block with the dotted name the package
// registry reads, and the body after it.
struct FakeClass {
  // Raw storage for the header block with the body directly behind it. The alignment is needed
  // because block() casts the start of the array to the header type.
  alignas(8) unsigned char bytes[sizeof(typedesc::classobj::ClassObjectBlock) +
                                 typedesc::classobj::ClassBody::MIN_SIZE];
  typedesc::classobj::ClassObjectBlock* block() {
    return reinterpret_cast<typedesc::classobj::ClassObjectBlock*>(bytes);
  }
  // The address a reference is made from. It lies exactly one header past block(), so code that
  // steps back from the body reaches the name stored there.
  void* body() { return bytes + sizeof(typedesc::classobj::ClassObjectBlock); }
};
// Deques, because adding at the end leaves earlier elements where they are: the references handed
// out and the name pointers stored in the blocks stay valid. SetUp does not clear them, so they
// last across tests.
std::deque<FakeClass> fakeClasses;
std::deque<std::string> fakeNames;

// Stands in for class definition through BootClassDefinition::defineClass. It answers 0 for a
// refused class and otherwise a reference to a new fake class object.
uint64_t recordDefinition(qkrn::thread::ExecEnv*, const char* name, const uint8_t* bytes,
                          int32_t length, bool trusted) noexcept {
  // Returns before anything is recorded, so a refused class leaves definitions unchanged. No
  // exception is made pending here.
  if (failingClass == name) return 0;
  // The length is passed explicitly because class bytes may contain zeros, which would end a plain
  // C string early.
  definitions.push_back(
      Definition{name, std::string(reinterpret_cast<const char*>(bytes), length), trusted});
  FakeClass& c = fakeClasses.emplace_back();
  std::memset(&c, 0, sizeof c);
  // The pointer is taken from the string already stored in the deque. A pointer into a temporary
  // or a moved short string would dangle, since short text can live inside the string object
  // itself.
  c.block()->name = reinterpret_cast<uint64_t>(fakeNames.emplace_back(name).c_str());
  return jobject::JavaObj::toReference(c.body());
}

// Four magic bytes followed by a readable tag. This is no complete class file, which is enough
// here because the fake definition never parses it; the tag tells two copies of one class apart,
// such as "p.B from dir" and "p.B from jar".
std::string classBytes(const std::string& tag) {
  return std::string("\xca\xfe\xba\xbe", 4) + tag;
}

// Returns void because gtest's fatal assertions can be used only in such functions. A failure
// prints the command.
void run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class BootClassPathTest : public ::testing::Test {
 protected:
  // Sets the options and the definition hook and resets the index, but leaves the path to the
  // test. The value is split on first use, so a test calls setPath() before its first search,
  // append or ensureParsed().
  void SetUp() override {
    BootClassPathOptions::nativeLibraryDirectory = QVM_NATIVE_LIBRARY_DIR;
    BootClassPathOptions::logBootClassLoading = false;
    BootClassPathOptions::javaHome = nullptr;
    BootClassDefinition::defineClass = recordDefinition;
    // These are globals that outlive the fixture, so what an earlier test recorded or refused has
    // to be removed here.
    definitions.clear();
    failingClass.clear();
    BootClassPathIndex::initialize();
    // A directory, a jar (jar tool), a missing path, a plain file.
    dir = tree.path("classes");
    tree.file("classes/Top.class", classBytes("Top from dir"));
    tree.file("classes/p/B.class", classBytes("p.B from dir"));
    tree.file("jarin/p/A.class", classBytes("p.A from jar"));
    tree.file("jarin/p/B.class", classBytes("p.B from jar"));
    tree.file("jarin/q/r/C.class", classBytes("q.r.C from jar"));
    jar = tree.path("lib.jar");
    // The command changes into jarin first so that the entries are named p/A.class and not by a
    // longer path, which a lookup of p.A would not match. The M option leaves out the manifest.
    run("cd " + shellQuote(tree.path("jarin")) + " && jar cfM " + shellQuote(jar) +
        " p/A.class p/B.class q/r/C.class");
    // Just a name: nothing is created there until a test does so.
    missing = tree.path("missing.jar");
    plain = tree.file("plain.txt", "not an archive\n");
  }
  void TearDown() override {
    BootClassPathIndex::initialize();
    // The option points into value_, which is destroyed with the fixture, so it is moved to a
    // literal before that happens.
    BootClassPathOptions::bootClassPath = "";
    BootClassDefinition::defineClass = nullptr;
  }
  // The option is a raw pointer, so the text is kept in the fixture for as long as the index may
  // read it. Passing a temporary's c_str() directly would leave it dangling.
  void setPath(const std::string& value) {
    value_ = value;
    BootClassPathOptions::bootClassPath = value_.c_str();
  }
  // The value of every kind: directory, jar, missing, empty, plain file.
  void setAllKinds() { setPath(dir + ":" + jar + ":" + missing + "::" + plain); }
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }

  FakeThread thread;
  TempTree tree;
  std::string dir, jar, missing, plain, value_;
};

// The trace of a run, from a child process (the trace goes to standard
// output).
template <typename Body>
qvm::testing::ChildResult traced(Body body) {
  // Switched on before the child starts so that the child inherits it, and switched off afterwards
  // so that later searches in this process print nothing.
  BootClassPathOptions::logBootClassLoading = true;
  auto result = qvm::testing::runInChild(body);
  BootClassPathOptions::logBootClassLoading = false;
  return result;
}

TEST_F(BootClassPathTest, TheTraceOfASearchNamesEveryStep) {
  setAllKinds();
  auto result = traced([&] {
    FakeThread child;
    // p.A is absent from the directory and present in the jar, so this search stops at the second
    // entry. The last three entries are first reached by the search for q.Missing.
    EXPECT_NE(BootClassPathIndex::findAndDefineClass(child.ee(), "p.A"), 0u);
    EXPECT_EQ(BootClassPathIndex::findAndDefineClass(child.ee(), "q.Missing"), 0u);
    EXPECT_TRUE(BootClassPathIndex::appendEntry(child.ee(), "/appended"));
    EXPECT_FALSE(child.hasPending());
  });
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  const std::string L = "[BootClassLoad] ";
  // The "is directory" and "is zip file" lines occur once, in the first search, because an entry
  // is resolved a single time. The empty element shows as two spaces before "parsed", and the
  // missing ones add nothing after their "Looking for" line.
  const std::string golden =
      L + "Boot classpath entry " + dir + " parsed\n\n" + L + "Boot classpath entry " + jar +
      " parsed\n\n" + L + "Boot classpath entry " + missing + " parsed\n\n" + L +
      "Boot classpath entry  parsed\n\n" + L + "Boot classpath entry " + plain + " parsed\n\n" + L +
      "Looking for class p.A in classPathEntry " + dir + "\n\n" + L + "Classpath entry " + dir +
      " is directory.\n" + L + "Unable to read class file " + dir + "/p/A.class.\n" + L +
      "Looking for class p.A in classPathEntry " + jar + "\n\n" + L + "Classpath entry " + jar +
      " is zip file.\n" + L + "Bytecode for class p.A is loaded from zip classpath entry " + jar +
      ".\n" + L + "Class p.A found in classPathEntry " + jar + "\n\n" + L +
      "Defining class with name p.A\n\n" + L + "Defining Class with name p.A succeeded\n\n" + L +
      "Looking for class q.Missing in classPathEntry " + dir + "\n\n" + L +
      "Unable to read class file " + dir + "/q/Missing.class.\n" + L +
      "Looking for class q.Missing in classPathEntry " + jar + "\n\n" + L +
      "Class q.Missing from zip classpath entry " + jar + " not found.\n" + L +
      "Looking for class q.Missing in classPathEntry " + missing + "\n\n" + L +
      "Looking for class q.Missing in classPathEntry \n\n" + L +
      "Looking for class q.Missing in classPathEntry " + plain + "\n\n" + L +
      "Unable to open classpath entry " + plain + " as zip file.\n" + L +
      "Class q.Missing not found in boot class path\n\n" + L +
      "Appended new boot class path entry /appended\n\n";
  EXPECT_EQ(result.out, golden);
  EXPECT_EQ(result.err, "");
}

TEST_F(BootClassPathTest, NothingIsPrintedWithTheTraceOff) {
  setAllKinds();
  auto result = qvm::testing::runInChild([&] {
    FakeThread child;
    // One search that succeeds and one that runs through all the entries, so both outcomes are
    // covered.
    BootClassPathIndex::findAndDefineClass(child.ee(), "p.A");
    BootClassPathIndex::findAndDefineClass(child.ee(), "none.X");
  });
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_EQ(result.out, "");
}

TEST_F(BootClassPathTest, ElementsResolveToTheirKindsWhenTheSearchReachesThem) {
  setAllKinds();
  ASSERT_TRUE(BootClassPathIndex::ensureParsed(ee()));
  ASSERT_EQ(BootClassPathIndex::entryCount(), 5);
  // An empty element is a missing entry at once; the others wait.
  for (int i = 0; i < 5; ++i) {
    // The value splits into directory, jar, missing, empty and plain file, so index 3 is the empty
    // element.
    EXPECT_EQ(BootClassPathIndex::entryAt(i)->needsResolve(), i != 3) << i;
  }
  EXPECT_NE(dynamic_cast<MissingClassPathEntry*>(BootClassPathIndex::entryAt(3)), nullptr);
  EXPECT_STREQ(BootClassPathIndex::entryAt(3)->getName(), "");
  // The class is in the first entry: only that one resolves.
  EXPECT_NE(BootClassPathIndex::findAndDefineClass(ee(), "Top"), 0u);
  EXPECT_NE(dynamic_cast<DirectoryClassPathEntry*>(BootClassPathIndex::entryAt(0)), nullptr);
  // Entry 0 supplied Top, so the search never touched the jar.
  EXPECT_TRUE(BootClassPathIndex::entryAt(1)->needsResolve());
  // A class that no entry has forces the search to the end, which resolves every entry still
  // waiting.
  EXPECT_EQ(BootClassPathIndex::findAndDefineClass(ee(), "no.Such"), 0u);
  EXPECT_NE(dynamic_cast<ZipClassPathEntry*>(BootClassPathIndex::entryAt(1)), nullptr);
  EXPECT_NE(dynamic_cast<MissingClassPathEntry*>(BootClassPathIndex::entryAt(2)), nullptr);
  // The plain file exists but does not open as an archive, so it ends up as the same kind as a
  // path that does not exist.
  EXPECT_NE(dynamic_cast<MissingClassPathEntry*>(BootClassPathIndex::entryAt(4)), nullptr);
  EXPECT_STREQ(BootClassPathIndex::entryAt(1)->getName(), jar.c_str());
  EXPECT_STREQ(BootClassPathIndex::entryAt(1)->getSourcePath(), jar.c_str());
  // A directory has no source path, while a jar answers its own. The package registry check in the
  // next test shows the same difference.
  EXPECT_EQ(BootClassPathIndex::entryAt(0)->getSourcePath(), nullptr);
  // A missing element stays missing even once the file exists.
  tree.file("missing.jar", "now it exists");
  EXPECT_EQ(BootClassPathIndex::findAndDefineClass(ee(), "no.Such"), 0u);
  EXPECT_NE(dynamic_cast<MissingClassPathEntry*>(BootClassPathIndex::entryAt(2)), nullptr);
  EXPECT_FALSE(thread.hasPending());
}

TEST_F(BootClassPathTest, TheFirstEntryThatHasTheClassDefinesIt) {
  setPath(dir + "/:" + jar);  // a directory path ending in '/'
  using packages::PackageRegistry;
  // The registry is shared by the whole process, so it is emptied first; packages left by other
  // tests would change the count below.
  PackageRegistry::resetForTesting();
  PackageRegistry::allocateDescriptor = &qvm::testing::packages::allocateDescriptor;
  const uint64_t b = BootClassPathIndex::findAndDefineClass(ee(), "p.B");
  const uint64_t a = BootClassPathIndex::findAndDefineClass(ee(), "p.A");
  const uint64_t top = BootClassPathIndex::findAndDefineClass(ee(), "Top");
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, 0u);
  EXPECT_NE(top, 0u);
  const uint64_t more = BootClassPathIndex::findAndDefineClass(ee(), "q.r.C");
  EXPECT_NE(more, 0u);
  // One record for each of the four searches, in call order: p.B, p.A, Top, q.r.C.
  ASSERT_EQ(definitions.size(), 4u);
  EXPECT_EQ(definitions[0].name, "p.B");
  EXPECT_EQ(definitions[0].bytes, classBytes("p.B from dir"));
  EXPECT_EQ(definitions[1].bytes, classBytes("p.A from jar"));
  EXPECT_EQ(definitions[2].bytes, classBytes("Top from dir"));
  // The package registry learns each package once, with the archive of the
  // first class defined in it: p/ from the directory (no archive), so p.A
  // from the jar leaves it; the unnamed package is not registered.
  EXPECT_EQ(PackageRegistry::table()->count, 2);
  const typedesc::JavaPackageDesc* p = PackageRegistry::find("p/");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->jarText(), nullptr);
  const typedesc::JavaPackageDesc* qr = PackageRegistry::find("q/r/");
  ASSERT_NE(qr, nullptr);
  EXPECT_STREQ(qr->jarText(), jar.c_str());
  EXPECT_TRUE(qr->isPrepared());
  EXPECT_TRUE(qr->isRegisteredAsSystem());
  // The registry is emptied before the descriptors are freed, so it never holds pointers to freed
  // memory.
  PackageRegistry::resetForTesting();
  PackageRegistry::allocateDescriptor = nullptr;
  qvm::testing::packages::freeDescriptors();
}

TEST_F(BootClassPathTest, AFailedDefinitionEndsTheSearch) {
  setPath(dir + ":" + jar);
  failingClass = "p.B";
  // The directory has p.B and its bytes reach the fake, which refuses them. The answer is then 0,
  // with no second try from the jar.
  EXPECT_EQ(BootClassPathIndex::findAndDefineClass(ee(), "p.B"), 0u);
  EXPECT_TRUE(definitions.empty());
  // The jar, which also holds p.B, was never reached.
  EXPECT_TRUE(BootClassPathIndex::entryAt(1)->needsResolve());
}

TEST_F(BootClassPathTest, NamesWithSlashesOrEmptyAreNeverSearched) {
  // A file that a name with '/' would reach from inside the directory.
  tree.file("outside.class", classBytes("outside"));
  setPath(dir + ":" + jar);
  auto result = traced([&] {
    FakeThread child;
    // Appended to the directory, "../outside" would lead to outside.class one level up, and "p/B"
    // would name a file that really exists in both entries. Both must be refused for their form,
    // not because nothing is found.
    for (const char* name : {"../outside", "p/B", "", "/p.B", "p.B/"}) {
      EXPECT_EQ(BootClassPathIndex::findAndDefineClass(child.ee(), name), 0u) << name;
    }
    EXPECT_TRUE(definitions.empty());
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  // Even the "parsed" lines are absent, although the path was set and not yet split. The names are
  // therefore refused before the path is looked at.
  EXPECT_EQ(result.out, "");
}

TEST_F(BootClassPathTest, AppendedEntriesComeLastAndShutdownStopsEverything) {
  tree.file("more/extra/C.class", classBytes("C"));
  tree.file("more/p/A.class", classBytes("p.A from more"));
  setPath(jar);
  // Appending before any search first splits the configured value, so the jar takes index 0 and
  // the new entry index 1.
  ASSERT_TRUE(BootClassPathIndex::appendEntry(ee(), tree.path("more").c_str()));
  ASSERT_EQ(BootClassPathIndex::entryCount(), 2);
  EXPECT_STREQ(BootClassPathIndex::entryAt(1)->getName(), tree.path("more").c_str());
  // Both entries hold p.A, and the jar's copy must win. extra.C exists only in the appended
  // directory, which shows that this one is searched too.
  EXPECT_NE(BootClassPathIndex::findAndDefineClass(ee(), "p.A"), 0u);
  EXPECT_NE(BootClassPathIndex::findAndDefineClass(ee(), "extra.C"), 0u);
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0].bytes, classBytes("p.A from jar"));
  EXPECT_EQ(definitions[1].bytes, classBytes("C"));
  // Done before the child starts, so the child inherits an index that is already shut down.
  BootClassPathIndex::shutdown();
  auto result = traced([&] {
    FakeThread child;
    EXPECT_EQ(BootClassPathIndex::findAndDefineClass(child.ee(), "p.A"), 0u);
    // After shutdown an append still answers true but adds nothing: the count stays at 2 and no
    // "Appended" line is printed.
    EXPECT_TRUE(BootClassPathIndex::appendEntry(child.ee(), "/late"));
    EXPECT_EQ(BootClassPathIndex::entryCount(), 2);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(BootClassPathTest, DamagedJarsAreReportedAndTheSearchGoesOn) {
  const std::string damaged = tree.dir("damaged");
  run("python3 " + shellQuote(std::string(QVM_BOOTCLASSLOAD_TEST_DIR) + "/make_damaged_jars.py") +
      " " + shellQuote(damaged) + " damaged-bytes");
  // The intact jar comes last, so p.A can be found only if the search survives all four damaged
  // ones.
  setPath(damaged + "/crc.jar:" + damaged + "/data.jar:" + damaged + "/central.jar:" + damaged +
          "/truncated.jar:" + jar);
  auto result = traced([&] {
    FakeThread child;
    EXPECT_NE(BootClassPathIndex::findAndDefineClass(child.ee(), "p.A"), 0u);
    ASSERT_EQ(definitions.size(), 1u);
    EXPECT_EQ(definitions[0].bytes, classBytes("p.A from jar"));
  });
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  // Only crc.jar and data.jar print an exception: they open, and reading the entry fails. The
  // other two already fail to open, which shows in the trace alone.
  EXPECT_EQ(result.err,
            "java.io.IOException: CRC mismatch\n"
            "java.io.IOException: invalid compressed data\n");
  const std::string L = "[BootClassLoad] ";
  for (const std::string& line :
       {L + "Classpath entry " + damaged + "/crc.jar is zip file.\n",
        L + "error reading zip entry p/A.class in classpath entry " + damaged + "/crc.jar.\n",
        L + "error reading zip entry p/A.class in classpath entry " + damaged + "/data.jar.\n",
        L + "Unable to open classpath entry " + damaged + "/central.jar as zip file.\n",
        L + "Unable to open classpath entry " + damaged + "/truncated.jar as zip file.\n",
        L + "Bytecode for class p.A is loaded from zip classpath entry " + jar + ".\n"}) {
    // Each line is looked for on its own, so neither their order nor the lines between them are
    // checked.
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
  }
}

TEST_F(BootClassPathTest, OnlyEntriesOfTheValueBelowJavaHomeAreTrusted) {
  const std::string home = tree.dir("home/jre");
  tree.file("home/jre/lib/rt/java/lang/Object.class", classBytes("Object"));
  tree.file("home/jre/lib/more/x/Y.class", classBytes("Y"));
  tree.file("home/jre-other/z/Z.class", classBytes("Z"));
  // alias leads to jre, so home/alias/lib/rt is really home/jre/lib/rt. A plain text comparison
  // with java.home would not match it.
  tree.link("home/alias", "jre");
  BootClassPathOptions::javaHome = home.c_str();
  setPath(tree.path("home/alias/lib/rt") + ":" + tree.path("home/jre-other") + ":" + dir);
  ASSERT_TRUE(BootClassPathIndex::appendEntry(ee(), tree.path("home/jre/lib/more").c_str()));
  // The names follow the order of the entries, one class from each, so definitions[i] shows the
  // trust given to entry i.
  for (const char* name : {"java.lang.Object", "z.Z", "Top", "x.Y"}) {
    EXPECT_NE(BootClassPathIndex::findAndDefineClass(ee(), name), 0u) << name;
  }
  ASSERT_EQ(definitions.size(), 4u);
  EXPECT_TRUE(definitions[0].trusted);   // below java.home through a link
  EXPECT_FALSE(definitions[1].trusted);  // a sibling whose name only starts alike
  EXPECT_FALSE(definitions[2].trusted);
  EXPECT_FALSE(definitions[3].trusted);  // appended at run time
}

TEST_F(BootClassPathTest, UnpackingUsesOnePrivateDirectoryPerRun) {
  const std::string source = tree.file("packed.bin", "packed bytes");
  // The flag travels in the object: the callback captures nothing and reaches it by casting self
  // back to this type.
  struct CopyingUnpacker : Unpacker {
    bool fail = false;
  } unpacker;
  unpacker.unpackFileIntoFile = [](Unpacker* self, const char* from, const char* to) noexcept {
    if (static_cast<CopyingUnpacker*>(self)->fail) return false;
    return std::system(("cp " + shellQuote(from) + " " + shellQuote(to)).c_str()) == 0;
  };
  util::BStringBuffer first, second;
  // The same prefix and suffix are used twice to force a name clash: the first file is jar.tmp and
  // the second jar1.tmp, both in one directory.
  ASSERT_TRUE(BootClassPathIndex::unpackToTemp(source.c_str(), &unpacker, "jar", ".tmp", first));
  ASSERT_TRUE(BootClassPathIndex::unpackToTemp(source.c_str(), &unpacker, "jar", ".tmp", second));
  const std::string unpackDir = BootClassPathIndex::unpackDirectory();
  EXPECT_EQ(std::string(first.chars()), unpackDir + "/jar.tmp");
  EXPECT_EQ(std::string(second.chars()), unpackDir + "/jar1.tmp");
  EXPECT_EQ(os::testing::shellOutput("cat " + shellQuote(second.chars())), "packed bytes");
  struct stat st;
  ASSERT_EQ(::stat(unpackDir.c_str(), &st), 0);
  // The mask drops the file type bits. Mode 0700 gives access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  unpacker.fail = true;
  auto result = traced([&] {
    util::BStringBuffer out;
    EXPECT_FALSE(BootClassPathIndex::unpackToTemp(source.c_str(), &unpacker, "jar", ".tmp", out));
  });
  // The failed attempt is the third, so its target is jar2.tmp. The child starts with the
  // directory and the count the parent had reached.
  EXPECT_EQ(result.out,
            "[BootClassLoad] Unable to unpack " + source + " to " + unpackDir + "/jar2.tmp\n\n");
  // Shutdown removes the directory along with the unpacked files, so the contents had to be
  // checked before this call.
  BootClassPathIndex::shutdown();
  EXPECT_NE(::stat(unpackDir.c_str(), &st), 0);
  // The buffers are released by hand, after the last use of their text.
  first.free();
  second.free();
}

TEST(UnknownClassPathEntryTest, ReadingBeforeResolvingIsFatal) {
  // Runs in a child process because the fatal error ends the process, which would otherwise take
  // the whole test program with it.
  auto result = qvm::testing::runInChild([] {
    FakeThread thread;
    static char name[] = "/x";
    UnknownClassPathEntry entry(name);
    filesys::FileBytes bytes;
    entry.loadClassBytes(thread.ee(), "A", bytes);
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("Resolve should be called before load"), std::string::npos)
      << result.err;
  // The report also carries the source path of the failed check, so moving or renaming that source
  // file changes what is expected here.
  EXPECT_NE(result.err.find("runtime/classload/bootclassload/UnknownClassPathEntry"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace qkrn::classload::bootclassload
