// qjit_compile's printout of a multi-class program against javap -v -p -s
// and java: per class the access flags, class-file version and name hash;
// the ancestor display (the superclass chain from level 1 down to the class
// itself, zero above); all superinterfaces; every field and method javap
// lists, with its modifiers; String constants as the local strings their
// initializers name; every method with a body having code of its own and a
// code-map entry of its length rounded up to 16 (the tool's own checks,
// failing its status); each virtual-table slot the class's own method of
// that number or the nearest superclass's declaration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string commandOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string slashed(std::string name) {
  for (char& c : name) c = c == '.' ? '/' : c;
  return name;
}

// What javap says of one class file.
struct JavapClass {
  int flags = -1, major = -1, minor = -1;
  std::string superName;  // slashed; empty for Object and interfaces
  std::vector<std::string> interfaces;
  std::map<std::string, int> fields, methods;          // name (methods: name + descriptor) -> flags
  std::map<std::string, std::string> stringConstants;  // field -> its ConstantValue text
  std::vector<std::string> methodOrder;                // name + parameters, in class-file order
};

JavapClass javapRead(const std::string& name);

// One javap run per class.
JavapClass javap(const std::string& name) {
  static std::map<std::string, JavapClass> read;
  auto known = read.find(name);
  if (known != read.end()) return known->second;
  return read[name] = javapRead(name);
}

JavapClass javapRead(const std::string& name) {
  std::string file;
  for (const char* dir : {PROGRAM_CLASSES, QVM_BOOT_CLASSES}) {
    std::filesystem::path p = std::filesystem::path(dir) / (name + ".class");
    if (std::filesystem::exists(p)) file = p.string();
  }
  JavapClass out;
  if (file.empty()) return out;
  std::istringstream lines(commandOutput(std::string(QVM_JAVAP) + " -v -p -s '" + file + "'"));
  std::string line, member, descriptor;
  bool members = false, isMethod = false;
  std::string dotted = name;
  for (char& c : dotted) c = c == '/' ? '.' : c;
  while (std::getline(lines, line)) {
    if (!members) {
      if (line.rfind("  flags: (0x", 0) == 0)
        out.flags = std::stoi(line.substr(12, 4), nullptr, 16);
      if (line.rfind("  major version: ", 0) == 0) out.major = std::stoi(line.substr(17));
      if (line.rfind("  minor version: ", 0) == 0) out.minor = std::stoi(line.substr(17));
      if (line.rfind("  super_class: ", 0) == 0) out.superName = line.substr(line.find("// ") + 3);
      size_t at = line.find(" implements ");
      if (line[0] != ' ' && line.find(dotted) != std::string::npos && at != std::string::npos) {
        std::string list = line.substr(at + 12, line.find(" {") - at - 12);
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
          while (!item.empty() && item[0] == ' ') item.erase(0, 1);
          out.interfaces.push_back(slashed(item));
        }
      }
      // An interface's superinterfaces follow "extends".
      at = line.find("interface ");
      size_t ext = line.find(" extends ");
      if (line[0] != ' ' && at != std::string::npos && ext != std::string::npos) {
        std::string list = line.substr(ext + 9, line.find(" {") - ext - 9);
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
          while (!item.empty() && item[0] == ' ') item.erase(0, 1);
          out.interfaces.push_back(slashed(item));
        }
      }
      if (line == "{") members = true;
      continue;
    }
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' &&
        line.back() == ';') {
      std::string decl = line.substr(2, line.size() - 3);
      size_t paren = decl.find('(');
      isMethod = paren != std::string::npos || decl == "static {}";
      if (decl == "static {}") {
        member = "<clinit>";
      } else if (isMethod) {
        size_t b = decl.rfind(' ', paren);
        member = decl.substr(b == std::string::npos ? 0 : b + 1,
                             paren - (b == std::string::npos ? 0 : b + 1));
        if (member == dotted) member = "<init>";
      } else {
        size_t eq = decl.find(" = ");
        if (eq != std::string::npos) decl.erase(eq);
        member = decl.substr(decl.rfind(' ') + 1);
      }
    } else if (line.rfind("    ConstantValue: String ", 0) == 0) {
      out.stringConstants[member] = line.substr(26);
    } else if (line.rfind("    descriptor: ", 0) == 0) {
      descriptor = line.substr(16);
    } else if (line.rfind("    flags: (0x", 0) == 0) {
      int flags = std::stoi(line.substr(14, 4), nullptr, 16);
      if (isMethod) {
        out.methods[member + descriptor.substr(0, descriptor.find(')') + 1)] = flags;
        out.methodOrder.push_back(member + descriptor.substr(0, descriptor.find(')') + 1));
      } else {
        out.fields[member] = flags;
      }
    }
  }
  if (name == "java/lang/Object" || (out.flags & 0x200) != 0) out.superName.clear();
  return out;
}

// One class of the printout: its lines after "class <name>".
struct Printed {
  std::map<std::string, std::string> words;  // "accFlags" -> "0x0021", ...
  std::vector<std::string> display, implements;
  std::map<std::string, int> fields, methods;
  std::map<std::string, std::string> strings;  // field -> its local string
  std::vector<std::string> slots;              // "own m" or "method <class> <index>"
  std::map<std::string, int> virtualOf;        // method name -> virtual number
  std::map<std::string, int> methodCode;
  // Interface method tables: "<interface> <entry> <what>".
  std::vector<std::string> itables;
};

std::map<std::string, Printed> parse(const std::string& text) {
  std::map<std::string, Printed> out;
  std::istringstream lines(text);
  std::string line;
  Printed* current = nullptr;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first == "class") {
      std::string name;
      in >> name;
      current = &out[slashed(name)];
      continue;
    }
    if (current == nullptr) continue;
    if (first == "display") {
      // "type X", "own X" or "0", up to six entries.
      std::string word;
      while (in >> word) {
        if (word == "0") {
          current->display.push_back("0");
        } else {
          std::string n;
          in >> n;
          current->display.push_back(slashed(n));
        }
      }
    } else if (first == "slot") {
      std::string number;
      in >> number;
      std::string rest;
      std::getline(in, rest);
      current->slots.push_back(rest.substr(1));
    } else if (first == "itable") {
      std::string rest;
      std::getline(in, rest);
      current->itables.push_back(rest.substr(1));
    } else if (first == "implements") {
      std::string kind, name;
      in >> kind >> name;
      current->implements.push_back(slashed(name));
    } else if (first == "field") {
      // "name type <type> modifiers 0x.... offset n"
      std::string name;
      in >> name;
      size_t m = line.find(" modifiers 0x");
      current->fields[name] = std::stoi(line.substr(m + 13, 4), nullptr, 16);
      size_t text = line.find(" string \"");
      if (text != std::string::npos) {
        current->strings[name] = line.substr(text + 9, line.size() - text - 10);
      }
    } else if (first == "method") {
      // "name(params) result modifiers 0x.... virtual n code n"
      std::string rest = line.substr(line.find("method ") + 7);
      std::string name = rest.substr(0, rest.find('('));
      size_t m = rest.find(" modifiers 0x");
      size_t c = rest.find(" code ");
      std::string key =
          name + "/" +
          std::to_string(std::count(rest.begin(), rest.begin() + long(rest.find(')')), ',') +
                         (rest[rest.find('(') + 1] == ')' ? 0 : 1));
      current->methods[key] = std::stoi(rest.substr(m + 13, 4), nullptr, 16);
      current->methodCode[key] = std::stoi(rest.substr(c + 6));
      size_t v = rest.find(" virtual ");
      current->virtualOf[name] = std::stoi(rest.substr(v + 9));
    } else if (first != "FAIL:") {
      std::string word, value;
      in.clear();
      in.str(line);
      while (in >> word >> value) current->words[word] = value;
    }
  }
  return out;
}

// A method's key as the printout gives it: its name and parameter count.
std::string methodKey(const std::string& nameAndParams) {
  std::string name = nameAndParams.substr(0, nameAndParams.find('('));
  std::string params = nameAndParams.substr(nameAndParams.find('(') + 1);
  params.pop_back();
  int count = 0;
  for (size_t i = 0; i < params.size(); ++i) {
    while (params[i] == '[') ++i;
    if (params[i] == 'L') i = params.find(';', i);
    ++count;
  }
  return name + "/" + std::to_string(count);
}

const std::vector<std::string> kProgram = {"prog/Shape",  "prog/Base", "prog/Rect",
                                           "prog/Square", "prog/Oops", "prog/Main"};

TEST(QjitCompile, TheProgramsPlacedDescriptorsMatchJavapAndJava) {
  std::string command =
      std::string(QJIT_COMPILE) + " '" + PROGRAM_CLASSES + ":" + QVM_BOOT_CLASSES + "'";
  std::string dottedNames;
  for (const std::string& c : kProgram) {
    std::string d = c;
    for (char& ch : d) ch = ch == '/' ? '.' : ch;
    command += " " + d;
    dottedNames += " " + d;
  }
  int status = -1;
  std::string printed = commandOutput(command, &status);
  // The tool fails on a method with a body but no code of its own and on a
  // code-map entry that is not its code's length rounded up to 16.
  ASSERT_EQ(status, 0) << printed;
  EXPECT_EQ(printed.find("FAIL"), std::string::npos) << printed;
  std::map<std::string, Printed> classes = parse(printed);
  std::istringstream hashes(
      commandOutput(std::string(QVM_JAVA) + " " + NAME_HASH_SOURCE + dottedNames));

  for (const std::string& name : kProgram) {
    SCOPED_TRACE(name);
    ASSERT_EQ(classes.count(name), 1u) << printed;
    const Printed& p = classes.at(name);
    const JavapClass j = javap(name);
    std::string hash;
    ASSERT_TRUE(hashes >> hash);
    EXPECT_EQ(p.words.at("hash"), hash);
    EXPECT_EQ(std::stoi(p.words.at("accFlags"), nullptr, 16), j.flags & 0x7631);
    EXPECT_EQ(p.words.at("version"), std::to_string(j.major) + "." + std::to_string(j.minor));
    const bool isInterface = (j.flags & 0x200) != 0;
    EXPECT_EQ(p.words.at("tag"), isInterface ? "4" : "3");

    // The ancestors from level 1 down to the class, zeros above the level.
    std::vector<std::string> chain;
    for (std::string c = name; !c.empty() && c != "java/lang/Object"; c = javap(c).superName) {
      chain.insert(chain.begin(), c);
    }
    if (!isInterface) {
      EXPECT_EQ(p.words.at("level"), std::to_string(chain.size()));
      // Six inline slots, zero above the level, then the deep part's.
      std::vector<std::string> display = chain;
      if (display.size() < 6) display.resize(6, "0");
      EXPECT_EQ(p.display, display);
    }

    // All superinterfaces: those of the class and its superclasses, and
    // theirs.
    std::set<std::string> all;
    std::vector<std::string> pending;
    for (const std::string& c : chain) {
      for (const std::string& i : javap(c).interfaces) pending.push_back(i);
    }
    if (isInterface) pending = j.interfaces;
    while (!pending.empty()) {
      std::string i = pending.back();
      pending.pop_back();
      if (!all.insert(i).second) continue;
      for (const std::string& k : javap(i).interfaces) pending.push_back(k);
    }
    EXPECT_EQ(std::set<std::string>(p.implements.begin(), p.implements.end()), all);

    // Fields: every one javap lists, with its modifiers and reference type.
    ASSERT_EQ(p.fields.size(), j.fields.size());
    for (const auto& [field, flags] : j.fields) {
      ASSERT_EQ(p.fields.count(field), 1u) << field;
      EXPECT_EQ(p.fields.at(field) & 0xdf, flags & 0xdf) << field;
    }
    // String constants, read through the initializer list and the local
    // string pool.
    EXPECT_EQ(p.strings, j.stringConstants);
    // Methods: every one javap lists with its modifiers; a class may add
    // copies of the interface methods it leaves abstract (marked 0x200);
    // every method with a body has code.
    std::map<std::string, int> expected;
    for (const auto& [method, flags] : j.methods) expected[methodKey(method)] = flags;
    for (const auto& [key, mods] : p.methods) {
      if (expected.count(key) == 0) {
        EXPECT_EQ(mods & 0x600, 0x600) << key << " is neither javap's nor an interface copy";
        continue;
      }
      EXPECT_EQ(mods & 0xdff, expected.at(key) & 0xdff) << key;
      EXPECT_EQ(p.methodCode.at(key) > 0, (mods & 0x500) == 0) << key;
    }
    for (const auto& [key, flags] : expected) EXPECT_EQ(p.methods.count(key), 1u) << key;

    // The virtual table: a slot holds the class's own method of that
    // virtual number, or the code of the nearest superclass declaring the
    // method (the one java runs), never a method the class overrides.
    std::set<std::string> ownSlots;
    for (size_t slot = 0; slot < p.slots.size(); ++slot) {
      std::istringstream in(p.slots[slot]);
      std::string kind;
      in >> kind;
      if (kind == "own") {
        std::string m;
        in >> m;
        EXPECT_EQ(p.virtualOf.at(m), static_cast<int>(slot)) << m;
        ownSlots.insert(m);
        continue;
      }
      ASSERT_EQ(kind, "method") << p.slots[slot];
      std::string owner;
      size_t index = 0;
      in >> owner >> index;
      const JavapClass declaring = javap(owner);
      ASSERT_LT(index, declaring.methodOrder.size()) << p.slots[slot];
      const std::string method = declaring.methodOrder[index];
      EXPECT_EQ(declaring.methods.at(method) & 0xa, 0) << method << " is private or static";
      // The owner is a superclass, and nothing between declares the method.
      bool reached = false;
      for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if (*c == owner) {
          reached = true;
          break;
        }
        EXPECT_EQ(javap(*c).methods.count(method), 0u) << method << " is overridden in " << *c;
      }
      EXPECT_TRUE(reached || owner == "java/lang/Object") << owner;
    }
    // Every own virtual method with code has its slot.
    if (!isInterface && (j.flags & 0x400) == 0) {
      for (const auto& [m, v] : p.virtualOf) {
        if (v >= 0) {
          EXPECT_EQ(ownSlots.count(m), 1u) << m;
        }
      }
    }
    // The interface method tables of a concrete class: one per
    // superinterface with methods, and entry k holds the code java runs for
    // the interface's method of number k: the class's own method, or the
    // nearest superclass's, or the interface's default.
    std::set<std::string> tabled;
    for (const std::string& entry : p.itables) {
      std::istringstream in(entry);
      std::string iface, kind;
      int k = -1;
      in >> iface >> k >> kind;
      tabled.insert(iface);
      ASSERT_EQ(classes.count(iface), 1u) << entry;
      std::string wanted;
      for (const auto& [m, v] : classes.at(iface).virtualOf) {
        if (v == k) wanted = m;
      }
      ASSERT_FALSE(wanted.empty()) << entry;
      std::string runs;
      for (auto c = chain.rbegin(); c != chain.rend() && runs.empty(); ++c) {
        for (const std::string& m : javap(*c).methodOrder) {
          if (m.substr(0, m.find('(')) == wanted && (javap(*c).methods.at(m) & 0x400) == 0) {
            runs = *c;
          }
        }
      }
      if (runs.empty()) runs = iface;  // the interface's default method
      if (kind == "own") {
        std::string m;
        in >> m;
        EXPECT_EQ(m, wanted) << entry;
        EXPECT_EQ(runs, name) << entry;
        continue;
      }
      ASSERT_EQ(kind, "method") << entry;
      std::string owner;
      size_t index = 0;
      in >> owner >> index;
      EXPECT_EQ(owner, runs) << entry;
      const JavapClass declaring = javap(owner);
      ASSERT_LT(index, declaring.methodOrder.size()) << entry;
      const std::string& m = declaring.methodOrder[index];
      EXPECT_EQ(m.substr(0, m.find('(')), wanted) << entry;
    }
    if (!isInterface && (j.flags & 0x400) == 0) {
      for (const std::string& i : all) {
        // Interfaces of the program (the boot set's are the kernel's).
        if (classes.count(i) != 0 && !classes.at(i).virtualOf.empty()) {
          EXPECT_EQ(tabled.count(i), 1u) << i << " has no table";
        }
      }
    }
  }
}

}  // namespace

namespace {

// The declarations of one class file as the test reads them from the bytes
// themselves, in the printout's line format: thrown lists, signatures, the
// inner-class record, parameter information, annotations and defaults.
class DeclarationReader {
 public:
  explicit DeclarationReader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> lines() {
    std::vector<std::string> out;
    if (bytes_.size() < 10) return {"unreadable"};
    pos_ = 8;
    const uint16_t count = u2();
    pool_.assign(count, Constant{});
    for (uint16_t i = 1; i < count; ++i) {
      Constant& c = pool_[i];
      c.tag = u1();
      switch (c.tag) {
        case 1: {
          const uint16_t n = u2();
          c.text.assign(reinterpret_cast<const char*>(&bytes_[pos_]), n);
          pos_ += n;
          break;
        }
        case 3:
        case 4:
          c.value = u4();
          break;
        case 5:
        case 6:
          c.value = u4();
          c.value = (c.value << 32) | u4();
          ++i;
          break;
        case 7:
        case 8:
        case 16:
          c.index1 = u2();
          break;
        case 15:
          u1();
          c.index1 = u2();
          break;
        default:  // member references, NameAndType, InvokeDynamic
          c.index1 = u2();
          c.index2 = u2();
          break;
      }
    }
    u2();  // access
    self_ = className(u2());
    u2();  // super
    const uint16_t interfaces = u2();
    pos_ += 2u * interfaces;
    for (bool methods : {false, true}) {
      const uint16_t members = u2();
      for (uint16_t m = 0; m < members; ++m) {
        u2();
        const std::string name = utf8(u2());
        const std::string descriptor = utf8(u2());
        attributes((methods ? "method " : "field ") + name, methods, descriptor, out);
      }
    }
    attributes("class", false, "", out);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  struct Constant {
    uint8_t tag = 0;
    std::string text;
    uint16_t index1 = 0, index2 = 0;
    uint64_t value = 0;
  };
  uint8_t u1() { return bytes_.at(pos_++); }
  uint16_t u2() {
    const uint16_t v = static_cast<uint16_t>(u1() << 8);
    return static_cast<uint16_t>(v | u1());
  }
  uint32_t u4() {
    const uint32_t v = static_cast<uint32_t>(u2()) << 16;
    return v | u2();
  }
  std::string utf8(uint16_t i) const { return i == 0 ? "" : pool_.at(i).text; }
  std::string className(uint16_t i) const { return i == 0 ? "" : utf8(pool_.at(i).index1); }
  static std::string hex(uint64_t v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(v));
    return buffer;
  }

  std::string elementValue() {
    const char tag = static_cast<char>(u1());
    std::string out(1, tag);
    switch (tag) {
      case 'B':
      case 'C':
      case 'I':
      case 'S':
      case 'Z':
        out += std::to_string(static_cast<int32_t>(pool_.at(u2()).value));
        break;
      case 'F':
        out += hex(static_cast<uint32_t>(pool_.at(u2()).value));
        break;
      case 'D':
      case 'J':
        out += hex(pool_.at(u2()).value);
        break;
      case 's':
      case 'c':
        out += "\"" + utf8(u2()) + "\"";
        break;
      case 'e': {
        const std::string type = utf8(u2());
        out += type + "." + utf8(u2());
        break;
      }
      case '@':
        out += annotation();
        break;
      case '[': {
        const uint16_t n = u2();
        out += "{";
        for (uint16_t i = 0; i < n; ++i) out += (i == 0 ? "" : ",") + elementValue();
        out += "}";
        break;
      }
    }
    return out;
  }
  std::string annotation() {
    std::string out = "@" + utf8(u2()) + "(";
    const uint16_t pairs = u2();
    for (uint16_t i = 0; i < pairs; ++i) {
      out += (i == 0 ? "" : ",") + utf8(u2()) + "=";
      out += elementValue();
    }
    return out + ")";
  }
  std::string annotations() {
    const uint16_t n = u2();
    std::string out;
    for (uint16_t i = 0; i < n; ++i) out += (i == 0 ? "" : " ") + annotation();
    return out;
  }
  std::string typeAnnotations() {
    const uint16_t n = u2();
    std::string out;
    for (uint16_t i = 0; i < n; ++i) {
      const uint8_t target = u1();
      out += (i == 0 ? "" : " ") + std::string("target ") + hex(target);
      int width = 0;
      if (target == 0x00 || target == 0x01 || target == 0x16) width = 1;
      if (target == 0x10 || target == 0x11 || target == 0x12 || target == 0x17) width = 2;
      for (int k = 0; k < width; ++k) out += "." + std::to_string(u1());
      const uint8_t path = u1();
      out += " path";
      for (int k = 0; k < 2 * path; ++k) out += "." + std::to_string(u1());
      out += " " + annotation();
    }
    return out;
  }

  // The attributes of one item: lines in the printout's format.
  void attributes(const std::string& item, bool method, const std::string& descriptor,
                  std::vector<std::string>& out) {
    const uint16_t count = u2();
    const std::string name = item.substr(item.find(' ') + 1);
    for (uint16_t a = 0; a < count; ++a) {
      const std::string kind = utf8(u2());
      const uint32_t length = u4();
      const size_t end = pos_ + length;
      if (kind == "Exceptions") {
        const uint16_t n = u2();
        for (uint16_t i = 0; i < n; ++i) out.push_back("throws " + item + " " + className(u2()));
      } else if (kind == "Signature") {
        out.push_back("signature " + item + " " + utf8(u2()));
      } else if (kind == "InnerClasses") {
        const uint16_t n = u2();
        for (uint16_t i = 0; i < n; ++i) {
          const std::string inner = className(u2());
          const std::string outer = className(u2());
          u2();
          const uint16_t flags = u2();
          if (inner == self_ && !outer.empty()) out.push_back("inner outer " + outer);
          if (outer == self_) {
            char line[512];
            std::snprintf(line, sizeof line, "inner member %s flags 0x%04x", inner.c_str(),
                          flags & 0x761f);
            out.push_back(line);
          }
        }
      } else if (kind == "EnclosingMethod") {
        const std::string cls = className(u2());
        const uint16_t nat = u2();
        out.push_back(
            "inner enclosing " + cls + " " +
            (nat == 0 ? "" : utf8(pool_.at(nat).index1) + " " + utf8(pool_.at(nat).index2)));
      } else if (kind == "MethodParameters") {
        const uint8_t n = u1();
        // One entry per parameter of the descriptor, or none usable.
        size_t parameters = 0;
        for (size_t i = 1; i < descriptor.size() && descriptor[i] != ')'; ++i) {
          while (descriptor[i] == '[') ++i;
          if (descriptor[i] == 'L') i = descriptor.find(';', i);
          ++parameters;
        }
        if (n != parameters) out.push_back("parameters " + item + " none");
        for (uint8_t i = 0; i < n; ++i) {
          const std::string parameter = utf8(u2());
          const uint16_t flags = u2();
          if (n != parameters) continue;
          char line[512];
          std::snprintf(line, sizeof line, "parameter %s %u %s flags 0x%04x", item.c_str(), i,
                        parameter.c_str(), flags);
          out.push_back(line);
        }
      } else if (kind == "RuntimeVisibleAnnotations" || kind == "RuntimeInvisibleAnnotations") {
        out.push_back(std::string("annotations ") + (kind[7] == 'V' ? "visible " : "invisible ") +
                      item + " " + annotations());
      } else if (kind == "RuntimeVisibleTypeAnnotations" ||
                 kind == "RuntimeInvisibleTypeAnnotations") {
        out.push_back(std::string("annotations ") +
                      (kind[7] == 'V' ? "visible-type " : "invisible-type ") + item + " " +
                      typeAnnotations());
      } else if (kind == "RuntimeVisibleParameterAnnotations" ||
                 kind == "RuntimeInvisibleParameterAnnotations") {
        const uint8_t n = u1();
        for (uint8_t i = 0; i < n; ++i) {
          const std::string list = annotations();
          if (!list.empty()) {
            out.push_back(std::string("parameter-annotations ") +
                          (kind[7] == 'V' ? "visible " : "invisible ") + item + " " +
                          std::to_string(i) + " " + list);
          }
        }
      } else if (kind == "AnnotationDefault" && method) {
        out.push_back("default " + item + " " + elementValue());
      }
      pos_ = end;
    }
  }

  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  std::vector<Constant> pool_;
  std::string self_;
};

// The printout's declaration lines per class, sorted.
std::map<std::string, std::vector<std::string>> printedDeclarations(const std::string& printed) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream lines(printed);
  std::string line, current;
  const char* kinds[] = {"throws ",   "signature ",   "inner ",
                         "parameter", "annotations ", "default "};
  while (std::getline(lines, line)) {
    if (line.rfind("class ", 0) == 0) {
      current = slashed(line.substr(6));
      out[current];
      continue;
    }
    if (line.rfind("  ", 0) != 0) continue;
    const std::string text = line.substr(2);
    for (const char* k : kinds) {
      if (text.rfind(k, 0) == 0) out[current].push_back(text);
    }
  }
  for (auto& [name, list] : out) std::sort(list.begin(), list.end());
  return out;
}

}  // namespace

// Annotations of every element tag (visible, invisible, type and parameter
// annotations, defaults), generic signatures, thrown lists, parameter names
// and the inner-class records of member, inner and anonymous classes: the
// placed reflection records, decoded, say what the class files say.
TEST(QjitCompile, DeclarationsBeyondTheMembersMatchTheClassFiles) {
  const std::vector<std::string> classes = {"a.Mark", "a.Use",  "a.Color",
                                            "a.Tag",  "a.Oops", "a.Outer"};
  std::string command =
      std::string(QJIT_COMPILE) + " '" + ANNOTATED_CLASSES + ":" + QVM_BOOT_CLASSES + "'";
  for (const std::string& c : classes) command += " " + c;
  int status = -1;
  const std::string printed = commandOutput(command, &status);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_EQ(printed.find("FAIL"), std::string::npos) << printed;
  const std::map<std::string, std::vector<std::string>> seen = printedDeclarations(printed);
  // Every class file of the program was placed, the nested ones by the
  // request of their outer class.
  size_t files = 0;
  size_t annotated = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(ANNOTATED_CLASSES) + "/a")) {
    if (e.path().extension() != ".class") continue;
    ++files;
    const std::string name = "a/" + e.path().stem().string();
    std::vector<std::string> expected = DeclarationReader(e.path().string()).lines();
    ASSERT_EQ(seen.count(name), 1u) << name << "\n" << printed;
    EXPECT_EQ(seen.at(name), expected) << name;
    for (const std::string& line : expected) annotated += line.rfind("annotations", 0) == 0;
  }
  EXPECT_EQ(files, 10u);
  // The fixture holds visible, invisible and type annotations.
  EXPECT_GE(annotated, 8u);
}

namespace {

// The classes a class file's constant pool names (arrays left out).
std::set<std::string> poolClasses(const std::string& name) {
  std::set<std::string> out;
  const std::string file = std::string(PROGRAM_CLASSES) + "/" + name + ".class";
  std::istringstream lines(commandOutput(std::string(QVM_JAVAP) + " -v -p '" + file + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" = Class ");
    const size_t comment = line.find("// ");
    if (at == std::string::npos || comment == std::string::npos) continue;
    std::string cls = line.substr(comment + 3);
    if (!cls.empty() && cls[0] == '"') cls = cls.substr(1, cls.size() - 2);
    if (!cls.empty() && cls[0] != '[' && cls != name) out.insert(cls);
  }
  return out;
}

}  // namespace

// With "semistuball" every class that refers to another class that is not
// its super type takes part in activation: its descriptor's activation word
// is its own size (0xaa for an interface, the class header and code table
// otherwise), where the stub data starts, and its imported types begin with
// the counts of the super types and marked references, super types first.
// Without the option no descriptor has stub data.
TEST(QjitCompile, WithSemistuballTheStubDataFollowsEachDescriptor) {
  std::string command = "QJIT_COMPILE_OPTIONS=+semistuball " + std::string(QJIT_COMPILE) + " '" +
                        PROGRAM_CLASSES + ":" + QVM_BOOT_CLASSES + "'";
  for (const std::string& c : kProgram) command += " " + c.substr(0, 4) + "." + c.substr(5);
  int status = -1;
  const std::string printed = commandOutput(command, &status);
  ASSERT_EQ(status, 0) << printed;
  std::map<std::string, Printed> classes = parse(printed);
  std::istringstream lines(printed);
  std::string line, current;
  int activated = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("class ", 0) == 0) current = slashed(line.substr(6));
    if (line.rfind("  activation at ", 0) != 0) continue;
    ++activated;
    std::istringstream in(line.substr(16));
    std::string at, word;
    uint32_t supers = 0, marked = 0;
    in >> at >> word >> supers >> word >> marked >> word;
    std::vector<std::string> types;
    while (in >> word) types.push_back(word);
    const JavapClass expected = javap(current);
    const bool interface = (expected.flags & 0x200) != 0;
    const int codeTable = interface ? 0 : std::stoi(classes[current].words["codeTableLen"]);
    EXPECT_EQ(std::stoul(at, nullptr, 16), interface ? 0xaau : 0x130u + 8u * codeTable) << current;
    std::vector<std::string> superTypes;
    if (!expected.superName.empty()) superTypes.push_back(expected.superName);
    for (const std::string& i : expected.interfaces) superTypes.push_back(i);
    ASSERT_GE(types.size(), supers) << current;
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + supers), superTypes)
        << current;
    EXPECT_EQ(marked, 0u) << current;
    // Every class the constant pool names is imported.
    const std::set<std::string> listed(types.begin(), types.end());
    for (const std::string& c : poolClasses(current)) {
      EXPECT_EQ(listed.count(c), 1u) << current << " imports no " << c;
    }
  }
  EXPECT_GE(activated, 2) << printed;

  std::string plain =
      std::string(QJIT_COMPILE) + " '" + PROGRAM_CLASSES + ":" + QVM_BOOT_CLASSES + "'";
  for (const std::string& c : kProgram) plain += " " + c.substr(0, 4) + "." + c.substr(5);
  const std::string without = commandOutput(plain, &status);
  ASSERT_EQ(status, 0) << without;
  EXPECT_EQ(without.find("activation"), std::string::npos);
}

// A class whose metadata outgrows 15-bit record offsets: the header's arrays
// beyond 0x7fff are reached through the far-offset table, and the table of
// parameter-type lists is widened to 32-bit offsets (with a zero entry for
// the constructor, which has no parameters). Each method's name is its
// number, whose base-8 digits chose its four parameter types: every method
// must read back the types of its own digits.
TEST(QjitCompile, AClassBeyondFifteenBitOffsetsReadsBackThroughTheFarTable) {
  int status = -1;
  const std::string printed = commandOutput(
      std::string(QJIT_COMPILE) + " '" + WIDE_CLASSES + ":" + QVM_BOOT_CLASSES + "' wide.Wide",
      &status);
  ASSERT_EQ(status, 0) << printed.substr(0, 4000);
  EXPECT_EQ(printed.find("FAIL"), std::string::npos);
  std::istringstream lines(printed);
  std::string line;
  int methods = 0, far = 0;
  bool wide = false;
  // Per parameter position, the printed type of each digit.
  std::map<int, std::string> typeOf[4];
  bool consistent = true;
  while (std::getline(lines, line)) {
    if (line.rfind("  far header offsets ", 0) == 0) far = std::stoi(line.substr(21));
    wide = wide || line == "  wide parameter lists";
    if (line.rfind("  method m", 0) != 0) continue;
    const size_t open = line.find('('), close = line.find(')');
    int n = std::stoi(line.substr(10, open - 10));
    std::vector<std::string> params;
    std::istringstream list(line.substr(open + 1, close - open - 1));
    std::string p;
    while (std::getline(list, p, ',')) {
      while (!p.empty() && p[0] == ' ') p.erase(0, 1);
      params.push_back(p);
    }
    ++methods;
    if (params.size() != 4) {
      consistent = false;
      continue;
    }
    for (int k = 0; k < 4; ++k, n /= 8) {
      auto [slot, added] = typeOf[k].emplace(n % 8, params[static_cast<size_t>(k)]);
      if (!added && slot->second != params[static_cast<size_t>(k)]) consistent = false;
    }
  }
  EXPECT_EQ(methods, 3000);
  EXPECT_TRUE(consistent);
  for (int k = 0; k < 4; ++k) {
    std::set<std::string> distinct;
    for (const auto& [digit, type] : typeOf[k]) distinct.insert(type);
    EXPECT_EQ(distinct.size(), typeOf[k].size()) << "position " << k;
  }
  EXPECT_EQ(typeOf[0].size(), 8u);
  EXPECT_GT(far, 0);
  EXPECT_TRUE(wide);
}

// The same 3,000 methods (whose metadata needs the far-offset table, as the
// test above shows) in a class the kernel compiles, loads and runs: every
// seventh method and the last return their own number through their code
// table entries, and the class's name, modifiers, superclass and interfaces
// read back from its descriptor as java reports them.
TEST(QjitCompile, AClassNeedingTheFarTableRunsUnderTheKernelAsUnderJava) {
  int javaStatus = -1, qrunStatus = -1;
  const std::string java = commandOutput(
      std::string(QVM_JAVA) + " -cp " + WIDERUN_CLASSES + " WideRun 2>&1", &javaStatus);
  // The kernel's fault handlers stay in charge under the sanitizers' runtime.
  const std::string qrun = commandOutput(
      "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0:"
      "detect_stack_use_after_return=0 " +
          std::string(QVM_QRUN) + " -cp " + WIDERUN_CLASSES + " WideRun 2>&1",
      &qrunStatus);
  ASSERT_EQ(javaStatus, 0) << java;
  // The sum of every seventh number below 3,000 and 2,999.
  int64_t sum = 2999;
  for (int64_t n = 0; n < 3000; n += 7) sum += n;
  EXPECT_EQ(java.substr(0, java.find('\n')), std::to_string(sum)) << java;
  EXPECT_NE(java.find("java.io.Serializable\njava.lang.Cloneable\n"), std::string::npos) << java;
  EXPECT_EQ(qrunStatus, 0) << qrun;
  EXPECT_EQ(qrun, java);
}

// Table entries that no longer link once second versions are served: an
// interface method whose implementation is no longer public, a method that
// became abstract, an interface method whose implementation became static,
// a method with two default implementations (its virtual-table slot).
// Each entry holds the kernel's procedure that throws what java throws for
// the call (java runs the calls over the same class files): in memory the
// kernel's own symbol of the catalogue procedure, named in the kernel's
// table of runtime entries.
TEST(QjitCompile, EntriesThatNoLongerLinkHoldTheProceduresThrowingJavasErrors) {
  const std::string path =
      std::string(SLOTS_V2) + ":" + SLOTS_V1 + ":" + QVM_BOOT_CLASSES + ":" + PROGRAM_CLASSES;
  int status = -1;
  const std::string printed =
      commandOutput(std::string(QJIT_COMPILE) + " '" + path +
                        "' s.Face s.Helper s.Impl s.AbsBase s.Concrete s.Helper2 s.Impl2 s.One "
                        "s.Two s.Both",
                    &status);
  ASSERT_EQ(status, 0) << printed;
  std::map<std::string, Printed> classes = parse(printed);
  std::istringstream thrown(commandOutput(std::string(QVM_JAVA) + " -cp " + SLOTS_V2 + ":" +
                                          SLOTS_V1 + ":" + SLOTS_PROBE + " Probe"));
  // The catalogue: number to name, from the table of runtime entries
  // ("<slot> <no> <name> ...").
  std::map<int, std::string> catalogue;
  {
    std::ifstream def(RUNTIME_ENTRIES);
    std::string line;
    while (std::getline(def, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string slot, number, name;
      words >> slot >> number >> name;
      if (!number.empty() && std::isdigit(static_cast<unsigned char>(number[0]))) {
        catalogue[std::stoi(number)] = name;
      }
    }
  }
  ASSERT_FALSE(catalogue.empty());
  // The entry of each call, in the probe's order.
  const std::vector<std::string> entries = {
      classes["s/Impl"].itables.empty() ? "" : classes["s/Impl"].itables[0],
      classes["s/Concrete"].slots.size() < 2 ? "" : "s/AbsBase 1 " + classes["s/Concrete"].slots[1],
      classes["s/Impl2"].itables.empty() ? "" : classes["s/Impl2"].itables[0],
      classes["s/Both"].slots.size() < 2 ? "" : "s/Both 1 " + classes["s/Both"].slots[1]};
  for (const std::string& entry : entries) {
    std::string error;
    ASSERT_TRUE(std::getline(thrown, error));
    ASSERT_EQ(error.rfind("java.lang.", 0), 0u) << error;
    std::istringstream in(entry);
    std::string table, k, kind;
    int number = 0;
    in >> table >> k >> kind >> number;
    ASSERT_EQ(kind, "rts") << entry;
    ASSERT_EQ(catalogue.count(number), 1u) << entry;
    EXPECT_EQ(catalogue[number], "VR_Throw" + error.substr(10) + "0") << entry;
  }
}

namespace {

// The member uses of the classes in `gone` that javap -c shows in a class
// file's code, as "name descriptor tag": the kernel's tag of the bytecode
// (0 to 7 for invokevirtual, invokespecial, invokestatic, invokeinterface,
// putfield, getfield, putstatic, getstatic), bit 7 for an interface member.
std::set<std::string> absentUses(const std::string& file, const std::set<std::string>& gone) {
  static const std::map<std::string, int> kTags = {
      {"invokevirtual", 0}, {"invokespecial", 1}, {"invokestatic", 2}, {"invokeinterface", 3},
      {"putfield", 4},      {"getfield", 5},      {"putstatic", 6},    {"getstatic", 7}};
  std::set<std::string> out;
  std::istringstream lines(commandOutput(std::string(QVM_JAVAP) + " -c -p '" + file + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string pc, op;
    words >> pc >> op;
    auto tag = kTags.find(op);
    const size_t comment = line.find("// ");
    if (tag == kTags.end() || comment == std::string::npos) continue;
    std::istringstream refWords(line.substr(comment + 3));
    std::string kind, ref;
    refWords >> kind >> ref;
    const size_t dot = ref.find('.'), colon = ref.find(':');
    const std::string cls = ref.substr(0, dot);
    if (gone.count(cls) == 0) continue;
    std::string name = ref.substr(dot + 1, colon - dot - 1);
    if (name.size() > 1 && name[0] == '"') name = name.substr(1, name.size() - 2);
    const int value = tag->second | (kind == "InterfaceMethod" ? 0x80 : 0);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", value);
    out.insert(cls + " " + name + " " + ref.substr(colon + 1) + " tag " + hex);
  }
  return out;
}

}  // namespace

// A class whose code uses classes missing from the class path: each missing
// class is an absent descriptor of the request that lists every member use
// javap shows in the code (name, descriptor and the tag of the bytecode),
// once each, with its cell unresolved; the catch of a missing class and
// the type tests compile against the same descriptors.
TEST(QjitCompile, AbsentDescriptorsListTheMemberUsesOfMissingClasses) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qjit-absent-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::copy(PROGRAM_CLASSES, dir, std::filesystem::copy_options::recursive);
  const std::set<std::string> gone = {"prog/Rect", "prog/Square", "prog/Oops"};
  for (const std::string& g : gone) {
    ASSERT_TRUE(std::filesystem::remove(dir / (g + ".class"))) << g;
  }
  int status = -1;
  const std::string printed = commandOutput(
      std::string(QJIT_COMPILE) + " '" + dir.string() + ":" + QVM_BOOT_CLASSES + "' prog.Main",
      &status);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_EQ(printed.find("FAIL"), std::string::npos) << printed;
  std::istringstream lines(printed);
  std::string line, current;
  std::set<std::string> absent, members;
  size_t memberLines = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("absent ", 0) == 0) {
      std::istringstream words(line.substr(7));
      std::string name, tagWord, tag;
      words >> name >> tagWord >> tag;
      EXPECT_EQ(tag, "8") << line;
      current = slashed(name);
      absent.insert(current);
      continue;
    }
    if (line.rfind("  member ", 0) != 0 || current.empty()) continue;
    std::istringstream words(line.substr(9));
    std::string slot, rest;
    words >> slot;
    std::getline(words, rest);
    members.insert(current + rest);
    ++memberLines;
  }
  EXPECT_EQ(absent, gone) << printed;
  const std::set<std::string> uses =
      absentUses(std::string(PROGRAM_CLASSES) + "/prog/Main.class", gone);
  EXPECT_FALSE(uses.empty());
  EXPECT_EQ(members, uses) << printed;
  // Each use once.
  EXPECT_EQ(memberLines, members.size()) << printed;
}

// Nested classes compiled without their outer class on the class path: the
// inner-class record still names the outer class, through its absent
// descriptor, as the class files do.
TEST(QjitCompile, InnerClassRecordsNameAnOuterClassTheCompilerDoesNotHave) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qjit-outer-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::copy(ANNOTATED_CLASSES, dir, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(dir / "a" / "Outer.class"));
  int status = -1;
  const std::string printed =
      commandOutput(std::string(QJIT_COMPILE) + " '" + dir.string() + ":" + QVM_BOOT_CLASSES +
                        "' 'a.Outer$Nested' 'a.Outer$Inner'",
                    &status);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_EQ(printed.find("FAIL"), std::string::npos) << printed;
  const std::map<std::string, std::vector<std::string>> seen = printedDeclarations(printed);
  for (const char* name : {"a/Outer$Nested", "a/Outer$Inner"}) {
    std::vector<std::string> expected =
        DeclarationReader((dir / (std::string(name) + ".class")).string()).lines();
    EXPECT_NE(std::find(expected.begin(), expected.end(), "inner outer a/Outer"), expected.end())
        << name;
    ASSERT_EQ(seen.count(name), 1u) << name << "\n" << printed;
    EXPECT_EQ(seen.at(name), expected) << name;
  }
  std::filesystem::remove_all(dir);
}

namespace {

// The reference types of a descriptor's parts, each as a descriptor ("P"
// for any primitive type): a field's type, or a method's parameters then
// its result.
std::vector<std::string> descriptorTypes(const std::string& descriptor) {
  std::vector<std::string> out;
  for (size_t i = 0; i < descriptor.size();) {
    const char c = descriptor[i];
    if (c == '(' || c == ')') {
      ++i;
      continue;
    }
    size_t end = i;
    while (descriptor[end] == '[') ++end;
    end = descriptor[end] == 'L' ? descriptor.find(';', end) + 1 : end + 1;
    const std::string part = descriptor.substr(i, end - i);
    out.push_back(part.size() == 1 ? "P" : part);
    i = end;
  }
  return out;
}

// A type as the printout names it ("absent g.Gone", "type java/lang/Object",
// "own g.Signatures", "builtin 5", "array <type> N") as a descriptor, "P"
// for a built-in type.
std::string printedTypeDescriptor(const std::string& printed) {
  if (printed.rfind("builtin ", 0) == 0) return "P";
  if (printed.rfind("array ", 0) == 0) {
    const size_t space = printed.rfind(' ');
    const std::string element = printedTypeDescriptor(printed.substr(6, space - 6));
    return std::string(std::stoul(printed.substr(space + 1)), '[') + element;
  }
  for (const char* prefix : {"absent ", "type ", "own "}) {
    if (printed.rfind(prefix, 0) == 0) {
      return "L" + slashed(printed.substr(std::strlen(prefix))) + ";";
    }
  }
  return "?" + printed;
}

}  // namespace

// A class that names classes missing from the class path only in its
// declarations and a handler (field types, parameter, result and thrown
// types, arrays of one and two dimensions, a caught type): every such entry
// of its types table is the request's absent descriptor of that class (or an
// array over it), which decodes to the class's name, and every member's
// types read back what javap says of the class file.
TEST(QjitCompile, TypesNamedOnlyInDeclarationsGetAbsentDescriptors) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qjit-absentsig-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::copy(ABSENTSIG_CLASSES, dir, std::filesystem::copy_options::recursive);
  const std::set<std::string> gone = {"g.Gone", "g.GoneException"};
  for (const std::string& g : gone) {
    ASSERT_TRUE(std::filesystem::remove(dir / (slashed(g) + ".class"))) << g;
  }
  int status = -1;
  const std::string printed = commandOutput(
      std::string(QJIT_COMPILE) + " '" + dir.string() + ":" + QVM_BOOT_CLASSES + "' g.Signatures",
      &status);
  const std::string file = (dir / "g" / "Signatures.class").string();
  const std::string javapText = commandOutput(std::string(QVM_JAVAP) + " -p -s '" + file + "'");
  const std::vector<std::string> declarations = DeclarationReader(file).lines();
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_EQ(printed.find("FAIL"), std::string::npos) << printed;

  // javap's members: name -> descriptor types.
  std::map<std::string, std::vector<std::string>> expected;
  {
    std::istringstream lines(javapText);
    std::string line, name;
    while (std::getline(lines, line)) {
      const size_t at = line.find("descriptor: ");
      if (at != std::string::npos) {
        if (!name.empty()) expected[name] = descriptorTypes(line.substr(at + 12));
        name.clear();
        continue;
      }
      if (line.rfind("  ", 0) != 0 || line.find("static {}") != std::string::npos) continue;
      const size_t open = line.find('(');
      const std::string head = line.substr(0, open == std::string::npos ? line.find(';') : open);
      name = head.substr(head.rfind(' ') + 1);
      if (name == "g.Signatures") name = "<init>";
    }
  }
  ASSERT_EQ(expected.size(), 7u) << javapText;

  std::map<std::string, std::vector<std::string>> seen;
  std::set<std::string> absent;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("absent ", 0) == 0) {
      std::istringstream words(line.substr(7));
      std::string name, tagWord, tag;
      words >> name >> tagWord >> tag;
      EXPECT_EQ(tag, "8") << line;
      EXPECT_TRUE(absent.insert(name).second) << "one descriptor per class: " << line;
    } else if (line.rfind("  field ", 0) == 0) {
      const size_t type = line.find(" type "), mods = line.find(" modifiers ");
      seen[line.substr(8, type - 8)] = {
          printedTypeDescriptor(line.substr(type + 6, mods - type - 6))};
    } else if (line.rfind("  method ", 0) == 0) {
      const size_t open = line.find('('), close = line.find(") ");
      std::vector<std::string> types;
      std::istringstream params(line.substr(open + 1, close - open - 1));
      for (std::string p; std::getline(params, p, ',');) {
        types.push_back(printedTypeDescriptor(p.substr(p[0] == ' ' ? 1 : 0)));
      }
      const size_t mods = line.find(" modifiers ");
      types.push_back(printedTypeDescriptor(line.substr(close + 2, mods - close - 2)));
      seen[line.substr(9, open - 9)] = types;
    }
  }
  EXPECT_EQ(absent, gone) << printed;
  EXPECT_EQ(seen, expected) << printed;
  // The thrown lists name the missing exception class as the class file does.
  EXPECT_EQ(printedDeclarations(printed)["g/Signatures"], declarations) << printed;
}
