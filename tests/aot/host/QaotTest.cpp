// qaot as the build runs it: a class directory compiled to one object module
// per class, each read back by the checking reader; its usage and input
// errors (status 2, nothing written), classes the compiler refuses (status
// 1, each named with the compiler's reason, no file left), and seeded
// mutations of a class file, which end in an error or a module, never in a
// signal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "aot/omf/OmfReader.h"
#include "tests/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qaot-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string path;
};

qvm::testing::ChildResult qaot(std::vector<std::string> args) {
  args.insert(args.begin(), QAOT);
  return qvm::testing::runInChild([&] {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  });
}

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Every regular file below the directory, relative, sorted.
std::vector<std::string> filesBelow(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The module of `cls` under `out` reads back whole and names its class.
void expectModule(const std::string& out, const std::string& cls) {
  try {
    qvm::omf::OmfFile file = qvm::omf::readOmfFile(out + "/" + cls + ".obj");
    ASSERT_FALSE(file.modules.empty()) << cls;
    EXPECT_EQ(file.modules[0].className, cls);
    EXPECT_TRUE(file.modules[0].exportTable.has_value()) << cls;
  } catch (const qvm::omf::OmfError& e) {
    ADD_FAILURE() << e.what();
  }
}

TEST(Qaot, WritesOneModulePerClassOfTheSetAndNothingElse) {
  TempDir out;
  auto r = qaot({"-library", QAOT_CLASSES, "-cp", QVM_BOOT_CLASSES, "-d", out.path});
  ASSERT_EQ(r.exitCode(), 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(filesBelow(out.path),
            (std::vector<std::string>{"m/C0000.obj", "m/Main.obj", "m/Uses.obj"}));
  expectModule(out.path, "m/C0000");
  expectModule(out.path, "m/Main");
  expectModule(out.path, "m/Uses");
}

// A jar of the same classes: its class files are served as a directory's.
TEST(Qaot, AJarIsCompiledAsItsClassDirectory) {
  TempDir scratch;
  const std::string jar = scratch.path + "/m.jar";
  ASSERT_EQ(
      std::system((std::string(QVM_JAR) + " cf " + jar + " -C " + QAOT_CLASSES + " m").c_str()), 0);
  const std::string out = scratch.path + "/out";
  auto r = qaot({"-library", jar, "-cp", QVM_BOOT_CLASSES, "-d", out});
  ASSERT_EQ(r.exitCode(), 0) << r.err;
  EXPECT_EQ(filesBelow(out), (std::vector<std::string>{"m/C0000.obj", "m/Main.obj", "m/Uses.obj"}));
  expectModule(out, "m/C0000");
  expectModule(out, "m/Uses");
}

TEST(Qaot, NamedClassesAloneAreWrittenInDottedOrInternalForm) {
  TempDir out;
  auto r = qaot({"-library", QAOT_CLASSES, "-cp", QVM_BOOT_CLASSES, "-d", out.path, "m.Uses"});
  ASSERT_EQ(r.exitCode(), 0) << r.err;
  EXPECT_EQ(filesBelow(out.path), (std::vector<std::string>{"m/Uses.obj"}));
  expectModule(out.path, "m/Uses");
}

// A sample of the class library, the rest of it answering as compiled.
TEST(Qaot, ASampleOfTheClassLibraryIsWrittenAndReadsBack) {
  TempDir out;
  const std::vector<std::string> sample = {
      "java/lang/Object", "java/lang/String", "java/util/HashMap", "java/lang/Integer",
      "java/util/ArrayList", "java/lang/StringBuilder", "java/lang/Thread", "java/io/PrintStream",
      "java/util/AbstractList", "java/lang/Character",
      // Calls into a class the kernel describes, whose
      // methods are not in name order: look-ups must
      // still find them (the well-known math rows).
      "java/lang/Math", "java/lang/StrictMath"};
  std::vector<std::string> args = {"-library", QVM_CLASSLIB_CLASSES, "-d", out.path};
  args.insert(args.end(), sample.begin(), sample.end());
  auto r = qaot(args);
  ASSERT_EQ(r.exitCode(), 0) << r.err;
  for (const std::string& cls : sample) expectModule(out.path, cls);
  EXPECT_EQ(filesBelow(out.path).size(), sample.size());
}

// The whole class library as the build compiles it: every class written once
// and read back.
TEST(Qaot, EveryClassOfTheLibraryIsWrittenAndReadsBack) {
  TempDir out;
  auto r = qaot({"-library", QVM_CLASSLIB_CLASSES, "-d", out.path});
  ASSERT_EQ(r.exitCode(), 0) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> classes;
  for (const auto& e : fs::recursive_directory_iterator(QVM_CLASSLIB_CLASSES)) {
    if (e.path().extension() != ".class") continue;
    std::string name = fs::relative(e.path(), QVM_CLASSLIB_CLASSES).generic_string();
    classes.push_back(name.substr(0, name.size() - 6));
  }
  ASSERT_GT(classes.size(), 500u);
  for (const std::string& cls : classes) expectModule(out.path, cls);
  EXPECT_EQ(filesBelow(out.path).size(), classes.size());
}

TEST(Qaot, UsageAndUnusableInputsEndWithStatusTwoAndWriteNothing) {
  TempDir scratch;
  const std::string file = scratch.path + "/plain-file";
  write(file, {1, 2, 3});
  const std::string exclusions = scratch.path + "/exclusions.txt";
  { std::ofstream(exclusions) << "# comment\nm/C0000\n"; }
  // A jar whose entry would land outside the directory it is extracted to.
  const std::string hostile = scratch.path + "/hostile.jar";
  ASSERT_EQ(std::system(("python3 -c \"import zipfile; z = zipfile.ZipFile('" + hostile +
                         "', 'w'); z.writestr('../x/Evil.class', b'x'); z.close()\"")
                            .c_str()),
            0);
  const std::string out = scratch.path + "/out";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, "qaot: no -library directory or jar\nusage: qaot -library DIR|JAR -d OUT"},
      {{"-library", QAOT_CLASSES}, "qaot: no -d output directory\n"},
      {{"-library", QAOT_CLASSES, "-d"}, "qaot: -d needs a value\n"},
      {{"-library", QAOT_CLASSES, "-d", out, "-x"}, "qaot: unknown option -x\n"},
      {{"-library", QAOT_CLASSES, "-d", out, "m/../C0000"}, "qaot: not a class name: m/../C0000\n"},
      {{"-library", QAOT_CLASSES, "-d", out, "/m/C0000"}, "qaot: not a class name: /m/C0000\n"},
      {{"-library", scratch.path + "/none", "-d", out},
       "qaot: " + scratch.path + "/none: not a class directory or jar\n"},
      {{"-library", QAOT_CLASSES, "-cp", file, "-d", out},
       "qaot: " + file + ": not a readable zip archive ("},
      {{"-library", file, "-d", out}, "qaot: " + file + ": not a readable zip archive ("},
      {{"-library", hostile, "-d", out},
       "qaot: " + hostile + ": entry ../x/Evil.class cannot be extracted\n"},
      {{"-library", QAOT_CLASSES, "-d", file}, "qaot: cannot write to " + file + ": "},
      {{"-library", QAOT_CLASSES, "-d", file + "/sub"}, "qaot: cannot write to " + file + "/sub: "},
      {{"-library", QAOT_CLASSES, "-d", out, "m/Absent"},
       std::string("qaot: m/Absent: no class file in ") + QAOT_CLASSES + "\n"},
      {{"-library", QAOT_CLASSES, "-d", out, "-exclusions", exclusions},
       "qaot: " + exclusions + ":2: an excluded class needs its reason after '#'\n"},
      {{"-library", QAOT_CLASSES, "-d", out, "-exclusions", scratch.path + "/none.txt"},
       "qaot: " + scratch.path + "/none.txt: cannot be read\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    auto r = qaot(c.args);
    EXPECT_EQ(r.exitCode(), 2) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << shown << "\n" << r.err;
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << shown;
  }
}

TEST(Qaot, ExcludedClassesAreNotWritten) {
  TempDir scratch;
  const std::string exclusions = scratch.path + "/exclusions.txt";
  { std::ofstream(exclusions) << "# classes left to the run-time road\n\nm/Uses  # a reason\n"; }
  auto r = qaot({"-library", QAOT_CLASSES, "-cp", QVM_BOOT_CLASSES, "-d", scratch.path + "/out",
                 "-exclusions", exclusions});
  ASSERT_EQ(r.exitCode(), 0) << r.err;
  // Main reaches Uses, which is absent to it: no module of Uses.
  EXPECT_EQ(filesBelow(scratch.path + "/out"),
            (std::vector<std::string>{"m/C0000.obj", "m/Main.obj"}));
}

// A class file the compiler refuses is named with the compiler's reason; the
// other classes are still written.
TEST(Qaot, AMalformedClassFileGetsTheCompilersErrorAndNoFile) {
  TempDir scratch;
  const std::string lib = scratch.path + "/lib";
  const std::vector<uint8_t> good = bytesOf(fs::path(QAOT_CLASSES) / "m/C0000.class");
  ASSERT_GT(good.size(), 100u);
  write(lib + "/m/C0000.class", good);
  write(lib + "/m/Cut.class", std::vector<uint8_t>(good.begin(), good.begin() + 60));
  write(lib + "/m/Junk.class", {0xCA, 0xFE, 0xBA, 0xBF, 0, 0, 0, 52});
  // A file under another class's name would overwrite that class's module.
  write(lib + "/m/Other.class", good);
  const std::string out = scratch.path + "/out";
  auto r = qaot({"-library", lib, "-cp", QVM_BOOT_CLASSES, "-d", out});
  EXPECT_EQ(r.exitCode(), 1) << r.err;
  EXPECT_NE(r.err.find("qaot: m/Cut: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("qaot: m/Junk: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("qaot: m/Other: the class file names m/C0000 (wrong name)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("qaot: m/C0000"), std::string::npos) << r.err;
  EXPECT_EQ(filesBelow(out), (std::vector<std::string>{"m/C0000.obj"}));
}

// Application mode's front: the main class from -main or the jar's
// manifest, checked; the classes compiled over the class library; no
// executable yet (the linker does not write one), so status 3 and no file.
TEST(Qaot, ApplicationModeFindsAndChecksTheMainClassAndWritesNoExecutableYet) {
  TempDir scratch;
  const std::string jar = scratch.path + "/app.jar", plain = scratch.path + "/plain.jar";
  { std::ofstream(scratch.path + "/manifest.txt") << "Main-Class: m.Ma\n in\n"; }
  ASSERT_EQ(std::system((std::string(QVM_JAR) + " cfm " + jar + " " + scratch.path +
                         "/manifest.txt -C " + QAOT_CLASSES + " m")
                            .c_str()),
            0);
  ASSERT_EQ(
      std::system((std::string(QVM_JAR) + " cf " + plain + " -C " + QAOT_CLASSES + " m").c_str()),
      0);
  const std::string exe = scratch.path + "/app";
  const std::string notWritten =
      "qaot: " + exe +
      " not written: the linker does not write executables yet (3 of 3 classes compiled)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-cp", QAOT_CLASSES, "-main", "m.Main", "-o", exe}, 3, notWritten},
      {{"-cp", jar, "-o", exe}, 3, notWritten},
      {{"-cp", plain, "-main", "m/Main", "-o", exe}, 3, notWritten},
      {{"-cp", plain, "-o", exe},
       2,
       "qaot: no main class: name one with -main or as Main-Class in the jar's manifest\n"},
      {{"-cp", jar, "-main", "m.Uses", "-o", exe},
       2,
       "qaot: main class m.Uses declares no public static void main(String[])\n"},
      {{"-cp", jar, "-main", "m.Absent", "-o", exe},
       2,
       "qaot: main class m.Absent: no class file in " + jar + "\n"},
      {{"-cp", jar, "-o", scratch.path + "/none/app"},
       2,
       "qaot: cannot write to " + scratch.path + "/none/app\n"},
      {{"-cp", jar, "-cp", plain, "-o", exe}, 2, "qaot: -o needs one -cp directory or jar\n"},
      {{"-cp", jar, "-main", "m.Main"}, 2, "qaot: -main needs -o\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    auto r = qaot(c.args);
    EXPECT_EQ(r.exitCode(), c.status) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << shown << "\n" << r.err;
    EXPECT_FALSE(fs::exists(exe)) << shown;
  }
}

// Seeded mutations of the seed class, each under its own name (the name's
// digits replaced before mutating), through one qaot run: every mutant is
// either written as a module that reads back or named with a reason, and
// qaot ends by itself.
TEST(Qaot, MutatedClassFilesEndInAnErrorOrAModuleNeverInASignal) {
  // At most 10,000: the names have four digits.
  const char* given = std::getenv("QVM_QAOT_MUTANTS");
  const int rounds = std::clamp(given != nullptr ? std::atoi(given) : 10000, 1, 10000);
  TempDir scratch;
  const std::string lib = scratch.path + "/lib";
  const std::vector<uint8_t> seed = bytesOf(fs::path(QAOT_CLASSES) / "m/C0000.class");
  ASSERT_GT(seed.size(), 100u);
  std::mt19937 random(40);
  std::vector<std::string> names;
  for (int i = 0; i < rounds; ++i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", i);
    const std::string name = "m/C" + std::string(digits);
    std::vector<uint8_t> bytes = seed;
    // The seed's name "C0000" is renamed wherever it stands.
    for (size_t k = 0; k + 5 <= bytes.size(); ++k) {
      if (std::equal(bytes.begin() + k, bytes.begin() + k + 5, "C0000")) {
        std::copy(digits, digits + 4, bytes.begin() + k + 1);
      }
    }
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 5) {
        case 0:  // a flipped bit
          bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:  // a random byte
          bytes[at] = static_cast<uint8_t>(random());
          break;
        case 2:  // a lying u2 (counts, lengths and indexes)
          bytes[at] = 0xFF;
          if (at + 1 < bytes.size()) bytes[at + 1] = static_cast<uint8_t>(random());
          break;
        case 3:  // truncated
          bytes.resize(at);
          break;
        default:  // a byte removed
          bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
          break;
      }
    }
    write(lib + "/" + name + ".class", bytes);
    names.push_back(name);
  }
  const std::string out = scratch.path + "/out";
  auto r = qaot({"-library", lib, "-cp", QVM_BOOT_CLASSES, "-d", out});
  ASSERT_FALSE(r.signalled()) << "signal " << r.signal() << "\n" << r.err.substr(0, 4000);
  ASSERT_TRUE(r.exitCode() == 0 || r.exitCode() == 1) << r.err.substr(0, 4000);
  int written = 0, refused = 0;
  for (const std::string& name : names) {
    const size_t at = r.err.find("qaot: " + name + ": ");
    const bool named = at != std::string::npos;
    const bool file = fs::exists(out + "/" + name + ".obj");
    EXPECT_NE(named, file) << name << ": "
                           << (named ? r.err.substr(at, r.err.find('\n', at) - at) : "");
    if (file) {
      expectModule(out, name);
      ++written;
    }
    if (named) ++refused;
  }
  for (const std::string& f : filesBelow(out)) {
    EXPECT_TRUE(f.size() > 4 && f.substr(f.size() - 4) == ".obj") << f;
  }
  // Both outcomes occur: the mutations reach past the reader.
  EXPECT_GT(refused, 0);
  EXPECT_GT(written, 0);
}

}  // namespace
