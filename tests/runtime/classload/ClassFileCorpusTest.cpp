// Every fixture class (the boot stand-ins and the feature corpus) parses with
// format checks on and off; members and class-reference records agree with
// javap; checksums with java.util.zip.Adler32; every strict prefix is
// "Truncated class file" and one byte more is "Extra bytes".
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/classload/classfile/ConstantTag.h"
#include "tests/runtime/classload/CorpusFiles.h"

namespace classfile_testing {
namespace {

using qkrn::classload::classfile::ConstantTag;

// Returns what the command writes to its standard output; its error stream is not captured. If the
// pipe cannot be opened the result is empty, with no test failure raised here, so callers notice
// only through the missing output.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // Reading to end of file comes first, so the child is never cut off while it still has output to
  // write. A non-zero exit status marks the test failed but does not stop it, and the text read so
  // far is still returned.
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// Modified UTF-8 (surrogates written one by one) as standard UTF-8, the form
// javap prints.
std::string standardUtf8(const std::string& m) {
  // Works in two passes: the bytes become 16-bit units, then the units become code points that are
  // written out again. Continuation bytes are read without a length check, so the input must be
  // well-formed modified UTF-8.
  std::vector<uint32_t> units;
  for (size_t i = 0; i < m.size();) {
    const uint8_t b = static_cast<uint8_t>(m[i]);
    if (b < 0x80) {
      units.push_back(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      // This form also carries the zero character: C0 80 gives unit 0, which the second pass
      // writes as a single zero byte.
      units.push_back(((b & 0x1F) << 6) | (m[i + 1] & 0x3F));
      i += 2;
    } else {
      units.push_back(((b & 0x0F) << 12) | ((m[i + 1] & 0x3F) << 6) | (m[i + 2] & 0x3F));
      i += 3;
    }
  }
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair and steps over its low half. D83D DE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600, written as four bytes. A surrogate without its partner skips this and
      // is written as three bytes.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Adds each class named in a field or method descriptor, without the L and the semicolon;
// primitives and array brackets are passed over. "(I[Lp/A;)Lp/B;" adds p/A and p/B.
void addDescriptorNames(const std::string& descriptor, std::set<std::string>* names) {
  for (size_t l = descriptor.find('L'); l != std::string::npos; l = descriptor.find('L', l)) {
    const size_t semi = descriptor.find(';', l);
    if (semi == std::string::npos) break;
    names->insert(descriptor.substr(l + 1, semi - l - 1));
    // The search resumes after the semicolon, so a capital L inside a class name, as in
    // "Lp/List;", does not start another name.
    l = semi + 1;
  }
}

// What javap -v says of one class: the names the class-reference records
// must cover, and the numbers of fields and methods.
struct JavapFacts {
  std::set<std::string> names;
  int fields = 0;
  int methods = 0;
  std::map<uint32_t, std::string> kinds;  // pool index -> javap's kind
};

// Runs javap once for the whole list and splits its output by class. The keys are the paths as
// javap prints them, so a lookup by ClassFile::path works only if both are spelled alike.
std::map<std::string, JavapFacts> javapFacts(const std::vector<ClassFile>& files) {
  std::string command = std::string(QVM_JAVAP_PROGRAM) +
                        " -J-Dfile.encoding=UTF-8 -J-Dsun.stdout.encoding=UTF-8 -v -p";
  for (const ClassFile& f : files) command += " '" + f.path + "'";
  const std::string out = run(command);
  std::map<std::string, JavapFacts> facts;
  std::istringstream in(out);
  std::string line;
  JavapFacts* current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("Classfile ", 0) == 0) {
      // Later insertions do not move the elements of a std::map, so this pointer stays valid while
      // further classes are added.
      current = &facts[line.substr(10)];
      continue;
    }
    if (current == nullptr) continue;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string t = line.substr(first);
    if (t.rfind("descriptor: ", 0) == 0) {
      const std::string d = t.substr(12);
      addDescriptorNames(d, &current->names);
      // Only a method descriptor starts with a parenthesis, so this one character tells methods
      // from fields.
      if (d[0] == '(') {
        ++current->methods;
      } else {
        ++current->fields;
      }
      continue;
    }
    // "#12 = Kind   operands   // comment"
    if (t[0] != '#') continue;
    // For "#7 = Class   #8   // p/A", eq is 2, the index is the text from 1 up to eq, "7", and the
    // kind runs from position 5 to the next space, "Class".
    const size_t eq = t.find(" = ");
    if (eq == std::string::npos) continue;
    const uint32_t index = static_cast<uint32_t>(std::stoul(t.substr(1, eq - 1)));
    const size_t kindEnd = t.find(' ', eq + 3);
    const std::string kind = t.substr(eq + 3, kindEnd - eq - 3);
    // Stored before the comment is looked for, because entries without one still need their tag
    // compared.
    current->kinds[index] = kind;
    const size_t comment = t.find("// ");
    if (comment == std::string::npos) continue;
    std::string c = t.substr(comment + 3);
    if (kind == "Class") {
      // javap puts quotes around some class names, array types among them. They must go first, or
      // the test for '[' below would miss arrays.
      if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
      if (c[0] == '[') {
        addDescriptorNames(c, &current->names);
      } else {
        current->names.insert(c);
      }
    } else if (kind == "Fieldref" || kind == "Methodref" || kind == "InterfaceMethodref") {
      // In "p/A.f:Lp/B;" the descriptor follows the last colon. The owner is not taken here, since
      // it has a Class entry of its own.
      addDescriptorNames(c.substr(c.rfind(':') + 1), &current->names);
    }
  }
  return facts;
}

TEST(ClassFileCorpus, EveryClassParsesAndAgreesWithJavap) {
  const std::vector<ClassFile> files = fixtureClasses();
  // Keeps the test from passing on an empty or mostly missing fixture set.
  ASSERT_GE(files.size(), 50u);
  const auto facts = javapFacts(files);
  ParserHarness h(fixtureShape);
  for (const ClassFile& f : files) {
    SCOPED_TRACE(f.path);
    for (bool checks : {true, false}) {
      auto r = h.parse(f.bytes, checks, f.internalName.c_str());
      ASSERT_NE(r.parser, nullptr) << r.error;
      ClassFileParser* p = r.parser;
      EXPECT_EQ(text(p->name()), f.internalName);
      for (uint32_t i = 0; i < p->methodCount(); ++i) {
        const ParsedMethod& m = p->methods()[i];
        // Compares addresses: the lookup must find this very record, not merely one with an equal
        // name and descriptor.
        EXPECT_EQ(p->findMethod(m.name, m.descriptor), &m) << text(m.name) << text(m.descriptor);
      }
      auto fact = facts.find(f.path);
      ASSERT_NE(fact, facts.end());
      EXPECT_EQ(static_cast<int>(p->methodCount()), fact->second.methods);
      EXPECT_EQ(static_cast<int>(p->fieldCount()), fact->second.fields);
      std::set<std::string> ours;
      for (uint32_t i = 0; i < p->parseState().size(); ++i)
        ours.insert(standardUtf8(text(p->parseState().get(i)->name)));
      // Set equality checks both directions: a name the parser missed fails, and so does one that
      // javap does not show.
      EXPECT_EQ(ours, fact->second.names);
      // Every entry's tag is the one its kind has, for the kinds that
      // ConstantTag names.
      for (const auto& [index, kind] : fact->second.kinds) {
        ConstantTag::Value v;
        const bool named = ConstantTag::valueOf(("CONSTANT_" + kind).c_str(), &v);
        if (named) {
          EXPECT_EQ(p->constantPool().tagAt(index), ConstantTag::tag(v)) << index << " " << kind;
        } else {
          // A kind that ConstantTag cannot name must be one of these three, so a misread kind or
          // an unexpected gap in the table fails instead of being skipped.
          EXPECT_TRUE(kind == "MethodHandle" || kind == "MethodType" || kind == "InvokeDynamic")
              << kind;
        }
      }
    }
  }
}

TEST(ClassFileCorpus, ChecksumsEqualJavaAdler32) {
  const std::vector<ClassFile> files = fixtureClasses();
  // The program must print one number per file in argument order, because the loop below reads
  // them back in that same order.
  std::string command = std::string(QVM_JAVA_PROGRAM) + " " + QVM_ADLER_SOURCE;
  for (const ClassFile& f : files) command += " '" + f.path + "'";
  std::istringstream out(run(command));
  ParserHarness h(fixtureShape);
  for (const ClassFile& f : files) {
    uint64_t expected = 0;
    ASSERT_TRUE(out >> expected) << f.path;
    auto r = h.parse(f.bytes, false, f.internalName.c_str());
    ASSERT_NE(r.parser, nullptr) << r.error;
    EXPECT_EQ(r.parser->checksum(), expected) << f.path;
  }
}

TEST(ClassFileCorpus, EveryStrictPrefixIsTruncatedAndOneMoreByteIsExtra) {
  const std::vector<ClassFile> files = fixtureClasses();
  ParserHarness h(fixtureShape);
  for (const ClassFile& f : files) {
    SCOPED_TRACE(f.path);
    for (bool checks : {true, false}) {
      size_t wrong = 0;
      // Starts at the empty file and stops one byte short of the whole.
      for (size_t n = 0; n < f.bytes.size(); ++n) {
        const std::vector<uint8_t> prefix(f.bytes.begin(), f.bytes.begin() + static_cast<long>(n));
        const auto r = h.parse(prefix, checks);
        if (r.error != "java.lang.ClassFormatError: Truncated class file") {
          // Reports at most two prefixes per file and mode in detail; the count checked after the
          // loop still covers the rest.
          if (++wrong < 3) ADD_FAILURE() << "prefix " << n << ": " << r.error;
        }
      }
      EXPECT_EQ(wrong, 0u);
      std::vector<uint8_t> longer = f.bytes;
      longer.push_back(0);
      // The message carries the class's name although none is passed to parse here.
      EXPECT_EQ(
          h.parse(longer, checks).error,
          "java.lang.ClassFormatError: Extra bytes at the end of class file " + f.internalName);
    }
  }
}

}  // namespace
}  // namespace classfile_testing
