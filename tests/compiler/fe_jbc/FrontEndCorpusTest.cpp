// Every class of the javac-built corpora and of three real libraries is
// declared and made through the front end with no internal error, and what
// it made agrees with javap: the class's access flags, and for every field
// and method its name, descriptor, flags and deprecation. A class that
// cannot be used must owe it to a class missing from the test's class path.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "tests/compiler/testing/DriverRequestFixture.h"

namespace qjit::testing {
namespace {

struct JavapMember {
  std::string name;
  std::string descriptor;
  uint32_t flags = 0;
  bool deprecated = false;
};

struct JavapClass {
  uint32_t flags = 0;
  std::vector<JavapMember> fields;
  std::vector<JavapMember> methods;
};

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}

// javap prints standard UTF-8; class files hold modified UTF-8, where a
// character above U+FFFF is a pair of three-byte surrogates.
std::string modifiedUtf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0xF0 || i + 4 > text.size()) {
      out += text[i++];
      continue;
    }
    uint32_t c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
    i += 4;
    c -= 0x10000;
    for (uint32_t unit : {0xD800u + (c >> 10), 0xDC00u + (c & 0x3FFu)}) {
      out += static_cast<char>(0xE0u | (unit >> 12));
      out += static_cast<char>(0x80u | ((unit >> 6) & 0x3Fu));
      out += static_cast<char>(0x80u | (unit & 0x3Fu));
    }
  }
  return out;
}

// The member name of a javap declaration line.
std::string memberName(std::string header, const std::string& descriptor,
                       const std::string& dottedClass) {
  if (!header.empty() && header.back() == ';') header.pop_back();
  if (header == "static {}") return "<clinit>";
  if (descriptor.starts_with("(")) {
    std::string before = header.substr(0, header.find('('));
    std::string token =
        before.substr(before.rfind(' ') == std::string::npos ? 0 : before.rfind(' ') + 1);
    return token == dottedClass ? "<init>" : token;
  }
  return header.substr(header.rfind(' ') == std::string::npos ? 0 : header.rfind(' ') + 1);
}

// javap -p -v over the files, keyed by internal class name.
std::map<std::string, JavapClass> runJavap(const std::vector<std::string>& files) {
  std::map<std::string, JavapClass> out;
  for (size_t from = 0; from < files.size(); from += 400) {
    std::string command =
        "javap -J-Dfile.encoding=UTF-8 -J-Dsun.stdout.encoding=UTF-8 -J-Dstdout.encoding=UTF-8 "
        "-p -v";
    for (size_t i = from; i < std::min(files.size(), from + 400); ++i) {
      command += " '" + files[i] + "'";
    }
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
    JavapClass* current = nullptr;
    uint32_t classFlags = 0;
    std::string dotted;
    bool inMembers = false;
    std::string header;
    JavapMember* member = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = modifiedUtf8(text.substr(pos, end - pos));
      pos = end + 1;
      if (line.starts_with("Classfile ")) {
        current = nullptr;
        inMembers = false;
        continue;
      }
      if (line.starts_with("  this_class: ")) {
        std::string name = line.substr(line.find("// ") + 3);
        current = &out[name];
        dotted = name;
        for (char& c : dotted) c = c == '/' ? '.' : c;
        continue;
      }
      if (current == nullptr) {
        // The class's flags come before this_class.
        if (line.starts_with("  flags: (0x")) {
          classFlags = static_cast<uint32_t>(std::stoul(line.substr(12, 4), nullptr, 16));
        }
        continue;
      }
      if (line == "{") {
        current->flags = classFlags;
        inMembers = true;
        continue;
      }
      if (!inMembers) continue;
      if (line.starts_with("  ") && !line.starts_with("   ") && line.size() > 2) {
        header = trim(line);
        member = nullptr;
        continue;
      }
      if (line.starts_with("    descriptor: ")) {
        std::string descriptor = line.substr(16);
        JavapMember m{memberName(header, descriptor, dotted), descriptor, 0, false};
        auto& list = descriptor.starts_with("(") ? current->methods : current->fields;
        list.push_back(m);
        member = &list.back();
        continue;
      }
      if (member != nullptr && line.starts_with("    flags: (0x")) {
        member->flags = static_cast<uint32_t>(std::stoul(line.substr(14, 4), nullptr, 16));
        continue;
      }
      if (member != nullptr && line == "    Deprecated: true") member->deprecated = true;
    }
  }
  return out;
}

std::string failureText(fe::JClass* cls) {
  // A class whose supertype has no class file is special by it, directly or
  // through supertypes special by it.
  if (cls->stateBit19()) {
    fe::JClass* target = cls->specialTarget();
    while (target->stateBit19()) target = target->specialTarget();
    return "special by " + target->className().str();
  }
  const fe::NodeTriple* body = cls->classAttrBody();
  if (body == nullptr) return "special";
  return std::to_string(body->code) + " " + body->message.str();
}

struct CorpusCase {
  const char* name;
  const char* dir;
  bool allUsable;
};

// Test names and their listing show the set's name.
void PrintTo(const CorpusCase& c, std::ostream* os) {
  *os << c.name;
}

class FrontEndCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(FrontEndCorpus, EveryClassAgreesWithJavap) {
  const std::string dir = GetParam().dir;
  std::vector<std::string> files;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".class") continue;
    std::string rel = std::filesystem::relative(e.path(), dir).string();
    if (rel == "module-info.class" || rel.ends_with("/package-info.class")) continue;
    files.push_back(e.path().string());
    names.push_back(rel.substr(0, rel.size() - 6));
  }
  ASSERT_FALSE(files.empty()) << dir;
  std::map<std::string, JavapClass> javap = runJavap(files);
  ASSERT_EQ(javap.size(), files.size());

  DriverRequestFixture front;
  front.addClassDir(QVM_BOOT_CLASSES);
  front.addClassDir(dir);
  int usable = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fe::JClass* cls = front.get(name);
    if (!cls->isOrdinary() || cls->stateBits18or19()) {
      std::string why = failureText(cls);
      EXPECT_FALSE(GetParam().allUsable) << why;
      // The only reason allowed: a supertype missing from the class path
      // (the driver's special class), directly or through another
      // supertype.
      ASSERT_TRUE(why.starts_with("special by ")) << why;
      std::string missing = why.substr(11);
      EXPECT_FALSE(
          std::filesystem::exists(std::string(QVM_BOOT_CLASSES) + "/" + missing + ".class"))
          << why;
      EXPECT_FALSE(std::filesystem::exists(dir + "/" + missing + ".class")) << why;
      continue;
    }
    ++usable;
    const JavapClass& expected = javap.at(name);
    EXPECT_EQ(cls->access, expected.flags & 0x7631u);
    auto check = [&](const JavapMember& m, fe::JMember* found, uint32_t mask) {
      SCOPED_TRACE(m.name + " " + m.descriptor);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->access & mask, m.flags & mask);
      EXPECT_EQ((found->access & 0x2000u) != 0, m.deprecated);
    };
    for (const JavapMember& f : expected.fields) {
      check(f, cls->findField(fe::NameTable::intern(f.name), fe::NameTable::intern(f.descriptor)),
            fe_jbc::jbcFront::kFieldMask);
    }
    for (const JavapMember& m : expected.methods) {
      check(m, cls->findMethod(fe::NameTable::intern(m.name), fe::NameTable::intern(m.descriptor)),
            fe_jbc::jbcFront::kMethodMask);
    }
  }
  // A good part of each set is usable (the rest extends classes outside the
  // test's class path): a failure of the fixture would otherwise pass unseen.
  EXPECT_GT(usable * 4, static_cast<int>(names.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Corpora, FrontEndCorpus,
    ::testing::Values(CorpusCase{"boot", QVM_BOOT_CLASSES, true},
                      CorpusCase{"corpus8", QVM_CORPUS8_CLASSES, false},
                      CorpusCase{"corpus7", QVM_CORPUS7_CLASSES, true},
                      CorpusCase{"commonsIo", QVM_LIBRARY_CLASSES "/commons-io", false},
                      CorpusCase{"commonsLang3", QVM_LIBRARY_CLASSES "/commons-lang3", false},
                      CorpusCase{"guava", QVM_LIBRARY_CLASSES "/guava", false}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qjit::testing
