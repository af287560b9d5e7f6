// qrun's argument translation: a table of command lines, and a seeded fuzz
// of random ones against the translation's invariants.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "launcher/ArgumentTranslation.h"
#include "launcher/JarManifest.h"

namespace {

using qvm::launcher::Translation;
using Outcome = Translation::Outcome;

// Checks how a qrun command line becomes runtime options, a main class and program arguments, and
// how jars and class paths are resolved afterwards. translate puts a program name in front, so the
// cases list only the words after argv[0], and joined turns a list into one string to compare. The
// table pins exact results, while the fuzz recomputes from the raw words what must hold for a
// random line. The jar tests cover manifest text, wildcard expansion in a temporary directory, and
// resolveJarMainClass, which works on a Translation that already has the outcome kRun.
Translation translate(std::vector<const char*> args, const char* classpath = nullptr) {
  args.insert(args.begin(), "qrun");
  return qvm::launcher::translateArguments(static_cast<int>(args.size()), args.data(), classpath);
}

// The brackets keep item boundaries visible: the items a and b give [a][b], one item "a b" gives
// [a b], and a single empty item gives [] where an empty list gives nothing.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "[" + item + "]";
  return out;
}

TEST(QrunArguments, Table) {
  struct Case {
    std::vector<const char*> args;
    // Passed as the CLASSPATH value. Null means unset, and an empty string is expected to act the
    // same: both lead to the default class path of a single dot.
    const char* classpath;
    Outcome outcome;
    const char* options;
    const char* main;
    const char* programArgs;
    const char* message;
  };
  const Case cases[] = {
      {{}, nullptr, Outcome::kUsage, "", "", "", ""},
      {{"-help"}, nullptr, Outcome::kUsage, "", "", "", ""},
      {{"-?", "Main"}, nullptr, Outcome::kUsage, "", "", "", ""},
      {{"-cp"}, nullptr, Outcome::kUsage, "", "", "", "Error: -cp requires a class path"},
      {{"-Xmx1g"}, nullptr, Outcome::kUsage, "[-Xmx1g]", "", "", ""},
      {{"-cp", "dir", "Hello"}, nullptr, Outcome::kRun, "[-Djava.class.path=dir]", "Hello", "", ""},
      {{"-classpath", "a:b", "p.Main", "x", "-cp", "y"},
       "env",
       Outcome::kRun,
       "[-Djava.class.path=a:b]",
       "p.Main",
       "[x][-cp][y]",
       ""},
      {{"Hello"}, nullptr, Outcome::kRun, "[-Djava.class.path=.]", "Hello", "", ""},
      {{"Hello"}, "", Outcome::kRun, "[-Djava.class.path=.]", "Hello", "", ""},
      {{"Hello"}, "/from/env", Outcome::kRun, "", "Hello", "", ""},
      {{"-cp", "", "Hello"}, "/from/env", Outcome::kRun, "[-Djava.class.path=]", "Hello", "", ""},
      {{"-Dk=v w", "-ea:p...", "-dsa", "-Xss1m", "-verbose:gc", "M"},
       "e",
       Outcome::kRun,
       "[-Dk=v w][-ea:p...][-dsa][-Xss1m][-verbose:gc]",
       "M",
       "",
       ""},
      {{"-version"}, nullptr, Outcome::kRun, "[-Djava.class.path=.][-version]", "", "", ""},
      // The user's own class-path property comes after the default, so it
      // wins (the kernel takes the last setting).
      {{"-Djava.class.path=b", "M"},
       nullptr,
       Outcome::kRun,
       "[-Djava.class.path=.][-Djava.class.path=b]",
       "M",
       "",
       ""},
      {{"-showversion"}, nullptr, Outcome::kUsage, "[-showversion]", "", "", ""},
      {{"-XXvex.qjavaXX", "-Xrt:server", "-javaagent:a.jar=o", "M", "--"},
       "e",
       Outcome::kRun,
       "[-XXvex.qjavaXX][-Xrt:server][-javaagent:a.jar=o]",
       "M",
       "[--]",
       ""},
      {{"-foo", "Main"}, nullptr, Outcome::kUnrecognized, "", "", "", "Unrecognized option: -foo"},
      {{"-Xfoo"}, nullptr, Outcome::kUnrecognized, "", "", "", "Unrecognized option: -Xfoo"},
      {{"-", "Main"}, nullptr, Outcome::kUnrecognized, "", "", "", "Unrecognized option: -"},
      // -jar: the jar is the class path (-cp and CLASSPATH give way), every
      // word after it is the program's.
      {{"-cp", "x", "-Dp=1", "-jar", "app.jar", "a", "-b"},
       "e",
       Outcome::kRun,
       "[-Dp=1][-Djava.class.path=app.jar][-XXvex.jarfile=app.jar]",
       "",
       "[a][-b]",
       ""},
      {{"-jar"}, nullptr, Outcome::kUsage, "", "", "", "Error: -jar requires a jar file"},
      {{"", "x"}, nullptr, Outcome::kRun, "[-Djava.class.path=.]", "", "[x]", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(" ") + a;
    const Translation t = translate(c.args, c.classpath);
    EXPECT_EQ(t.outcome, c.outcome) << line;
    EXPECT_EQ(t.message, c.message) << line;
    // The options, main class and program arguments are compared only for a run; for the other
    // outcomes just the outcome and the message count.
    if (c.outcome != Outcome::kRun) continue;
    EXPECT_EQ(joined(t.options), c.options) << line;
    EXPECT_EQ(t.mainClass, c.main) << line;
    EXPECT_EQ(joined(t.programArguments), c.programArgs) << line;
  }
}

// Random command lines from a vocabulary of options, their near misses and
// random bytes: whatever comes in, the outcome and its parts agree.
TEST(QrunArguments, SeededFuzz) {
  // -jar is not in the list, because the main-class check below takes the first word that is no
  // option as the main class, and a -jar run leaves mainClass empty.
  const char* vocabulary[] = {"-cp",         "-classpath",
                              "-D",          "-Dx=y",
                              "-ea",         "-da:a...",
                              "-version",    "-showversion",
                              "-help",       "-?",
                              "-Xss",        "-Xmx2g",
                              "-X",          "-XX:",
                              "-javaagent:", "--",
                              "-",           "Main",
                              "a.b.C",       "",
                              "-Xrt=",       "-dll:a:b",
                              "-esa",        "-verbose",
                              "-verbose:gc", "-XXvex.qjavaXX",
                              "-Xms"};
  // The fixed seed draws the same lines in every run, so a failure can be repeated.
  std::mt19937_64 random(0x5eed2026);
  constexpr int kInputs = 100000;
  for (int n = 0; n < kInputs; ++n) {
    std::vector<std::string> storage;
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      // About one word in four is made of 0 to 5 random bytes; the others come from the
      // vocabulary.
      if (random() % 4 == 0) {
        std::string bytes;
        const int length = static_cast<int>(random() % 6);
        // The value ranges from 1 to 255. A zero byte would end the word early in c_str(), and the
        // translated word would then differ from the stored one it is compared with.
        for (int b = 0; b < length; ++b) bytes.push_back(static_cast<char>(1 + random() % 255));
        storage.push_back(bytes);
      } else {
        storage.emplace_back(vocabulary[random() % std::size(vocabulary)]);
      }
    }
    std::vector<const char*> args;
    // The pointers are taken only once storage is complete, since a later push_back could move the
    // strings and leave the pointers dangling.
    for (const std::string& s : storage) args.push_back(s.c_str());
    // Null, empty and "/env" each come up in about a third of the lines.
    const char* classpath = random() % 3 == 0 ? nullptr : (random() % 2 ? "" : "/env");
    const Translation t = translate(args, classpath);
    std::string line;
    for (const std::string& s : storage) line += " [" + s + "]";
    switch (t.outcome) {
      case Outcome::kRun: {
        ASSERT_TRUE(t.message.empty()) << line;
        bool classPathOption = false;
        for (const std::string& o : t.options) {
          ASSERT_TRUE(qvm::launcher::isKernelOption(o)) << line << " gives " << o;
          // rfind with position 0 matches only at the start, so this is a prefix test.
          classPathOption |= o.rfind("-Djava.class.path=", 0) == 0;
        }
        const bool envGives = classpath != nullptr && classpath[0] != '\0';
        // A run needs a class path from somewhere: either an option carries it, or CLASSPATH is
        // nonempty and the translation may add none.
        ASSERT_TRUE(classPathOption || envGives) << line;
        // Options come before the main class; everything after it is the
        // program's, in order.
        // (-cp and -classpath take the next argument with them.)
        std::size_t consumed = 0;
        // Finds the end of the options without the translation's help. For -Xmx2g -cp a.b.C Main
        // x, consumed becomes 1, then 3, and stops at Main, which leaves 5 - 3 - 1 = 1 program
        // argument.
        while (consumed < storage.size() && !storage[consumed].empty() &&
               storage[consumed][0] == '-') {
          const std::string& s = storage[consumed++];
          if (s == "-cp" || s == "-classpath") ++consumed;
        }
        // A line of options alone, such as -version, has no main class and skips these checks. An
        // empty word also ends the options and gives an empty mainClass, but consumed is then
        // below the size, so its program arguments are still checked.
        if (!t.mainClass.empty() || consumed < storage.size()) {
          ASSERT_LT(consumed, storage.size()) << line;
          ASSERT_EQ(t.mainClass, storage[consumed]) << line;
          ASSERT_EQ(t.programArguments.size(), storage.size() - consumed - 1) << line;
          for (std::size_t i = 0; i < t.programArguments.size(); ++i) {
            ASSERT_EQ(t.programArguments[i], storage[consumed + 1 + i]) << line;
          }
        }
        break;
      }
      case Outcome::kUnrecognized:
        ASSERT_EQ(t.message.rfind("Unrecognized option: -", 0), 0u) << line;
        // "Unrecognized option: " is 21 characters long, so substr(21) is the rejected word from
        // its dash on. isKernelOption must reject it too, or the two would disagree about what an
        // option is.
        ASSERT_FALSE(qvm::launcher::isKernelOption(t.message.substr(21))) << line;
        break;
      case Outcome::kUsage:
        break;
      case Outcome::kJarError:
        FAIL() << line << ": only resolveJarMainClass answers kJarError";
    }
  }
}

// The Main-Class of a manifest's main section: any letter case of the name,
// continuation lines, CR LF / LF / CR endings, later sections ignored.
TEST(QrunJar, MainClassOfManifest) {
  struct Case {
    const char* manifest;
    // Empty when the main section lacks the attribute or gives it no value. A continuation line
    // joins without its leading space, so "org.exa" and "mple.Main" make org.example.Main.
    const char* main;
  } cases[] = {
      {"Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
      {"main-class: a.B\n", "a.B"},
      {"MAIN-CLASS:   a.B  \r", "a.B"},
      {"Main-Class: org.exa\r\n mple.Main\r\n", "org.example.Main"},
      {"Manifest-Version: 1.0\n\nName: x\nMain-Class: a.B\n", ""},
      {"Main-Classes: a.B\n", ""},
      {"", ""},
      {"Main-Class:\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvm::launcher::mainClassOf(c.manifest), c.main) << c.manifest;
  }
}

// "*" and "dir/*" entries: the directory's .jar and .JAR files; other entries,
// and a wildcard that names no jar, as they are.
TEST(QrunJar, ClassPathWildcards) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char root[] = "/tmp/qrun-wildcards-XXXXXX";
  ASSERT_NE(::mkdtemp(root), nullptr);
  const std::string dir = root;
  for (const char* name : {"a.jar", "b.JAR", "c.zip", "d.jar.txt"}) {
    std::ofstream(dir + "/" + name) << "x";
  }
  const std::string expanded = qvm::launcher::expandClassPathWildcards("x:" + dir + "/*:y");
  // Either order of the two jars passes, so the result does not hang on how the directory is
  // listed; x and y must keep their places around them.
  EXPECT_TRUE(expanded == "x:" + dir + "/a.jar:" + dir + "/b.JAR:y" ||
              expanded == "x:" + dir + "/b.JAR:" + dir + "/a.jar:y")
      << expanded;
  EXPECT_EQ(qvm::launcher::expandClassPathWildcards("/nonexistent/*:z"), "/nonexistent/*:z");
  EXPECT_EQ(qvm::launcher::expandClassPathWildcards("a*:b/c"), "a*:b/c");
  // rmdir removes only an empty directory, so the files that the wildcard ignored have to go as
  // well.
  for (const char* name : {"a.jar", "b.JAR", "c.zip", "d.jar.txt"}) {
    std::remove((dir + "/" + name).c_str());
  }
  ::rmdir(root);
}

// java's texts for jars that cannot run, from real files.
TEST(QrunJar, ResolveTexts) {
  struct Case {
    // These paths are read on the machine that runs the test: a missing file, a directory, a text
    // file, and a jar that must be installed there for its row to pass.
    const char* file;
    Outcome outcome;
    const char* message;
  } cases[] = {
      {"/nonexistent/app.jar", Outcome::kJarError,
       "Error: Unable to access jarfile /nonexistent/app.jar"},
      {"/etc", Outcome::kJarError, "Error: Invalid or corrupt jarfile /etc"},
      {"/etc/passwd", Outcome::kJarError, "Error: Invalid or corrupt jarfile /etc/passwd"},
      {"/usr/share/java/commons-cli.jar", Outcome::kJarError,
       "no main manifest attribute, in /usr/share/java/commons-cli.jar"},
  };
  for (const Case& c : cases) {
    Translation t = translate({"-jar", c.file});
    // Translation alone accepts even a missing jar. The error appears only when
    // resolveJarMainClass changes the outcome and message of t in place.
    ASSERT_EQ(t.outcome, Outcome::kRun) << c.file;
    qvm::launcher::resolveJarMainClass(t);
    EXPECT_EQ(t.outcome, c.outcome) << c.file;
    EXPECT_EQ(t.message, c.message) << c.file;
  }
}

}  // namespace
