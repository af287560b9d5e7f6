/*
 * Parses class-file headers into records and answers the verifier's questions about hierarchy,
 * members and packages from them. A ClassId is the record's position in classes_, and records are
 * only appended, so an id stays valid for the model's lifetime. Both define and loadClass go
 * through readHeader and then enter, which keeps one record per name. Superclasses and interfaces
 * are held as names and loaded when asked for, so a plain query can read further files and add
 * records.
 */
#include "tests/compiler/verifier/ClassPathModel.h"

#include <fstream>
#include <iterator>

namespace qjit::verifier::testing {

namespace {

// A bounds-checked big-endian reader; a read past the end sets failed.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  bool failed = false;
  uint32_t u1() {
    // Returns 0 without advancing, so callers may go on reading and check failed later.
    if (pos + 1 > bytes.size()) {
      failed = true;
      return 0;
    }
    return bytes[pos++];
  }
  uint32_t u2() {
    // The high byte is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated. Bytes 01 02 give 0x0102, which is 258.
    uint32_t hi = u1();
    return (hi << 8) | u1();
  }
  uint32_t u4() {
    uint32_t hi = u2();
    return (hi << 16) | u2();
  }
  void skip(size_t n) {
    if (pos + n > bytes.size()) {
      failed = true;
      pos = bytes.size();
      return;
    }
    pos += n;
  }
};

}  // namespace

bool ClassPathModel::readHeader(std::span<const uint8_t> bytes, Header& out) {
  Reader r{bytes};
  if (r.u4() != 0xCAFEBABEu) return false;
  // Passes over the minor and major version.
  r.skip(4);
  uint32_t count = r.u2();
  // Both tables are indexed by constant pool index. Slots of other kinds keep an empty text or a
  // 0, and slot 0 stays empty, so a lookup through a wrong entry ends in an empty name.
  std::vector<std::string> utf8(count);
  std::vector<uint32_t> classNameIndex(count, 0);
  for (uint32_t i = 1; i < count && !r.failed; ++i) {
    uint32_t tag = r.u1();
    switch (tag) {
      case 1: {
        uint32_t n = r.u2();
        // Checked here because the copy below takes the bytes straight from the span, past the
        // reader's own bounds check.
        if (r.pos + n > bytes.size()) return false;
        utf8[i].assign(reinterpret_cast<const char*>(bytes.data() + r.pos), n);
        r.skip(n);
        break;
      }
      case 7:
        classNameIndex[i] = r.u2();
        break;
      case 8:
      case 16:
      case 19:
      case 20:
        r.skip(2);
        break;
      case 15:
        r.skip(3);
        break;
      case 3:
      case 4:
      case 9:
      case 10:
      case 11:
      case 12:
      case 17:
      case 18:
        r.skip(4);
        break;
      case 5:
      case 6:
        r.skip(8);
        // A long or double takes two indexes: one at 3 puts the next entry at 5.
        ++i;
        break;
      default:
        return false;
    }
  }
  auto className = [&](uint32_t index) -> std::string {
    // Index 0 is normal for a class without a superclass, such as java/lang/Object; it and any
    // index out of range give an empty name.
    if (index == 0 || index >= count || classNameIndex[index] >= count) return {};
    return utf8[classNameIndex[index]];
  };
  out.flags = static_cast<int32_t>(r.u2());
  out.name = className(r.u2());
  out.superName = className(r.u2());
  uint32_t interfaces = r.u2();
  for (uint32_t i = 0; i < interfaces && !r.failed; ++i)
    out.interfaceNames.push_back(className(r.u2()));
  // Fields come first and methods second, in the same layout, so one loop reads both and kind 1
  // marks the methods.
  for (int kind = 0; kind < 2 && !r.failed; ++kind) {
    uint32_t members = r.u2();
    for (uint32_t i = 0; i < members && !r.failed; ++i) {
      Member m;
      m.flags = static_cast<int32_t>(r.u2());
      uint32_t name = r.u2();
      uint32_t descriptor = r.u2();
      if (name >= count || descriptor >= count) return false;
      m.name = utf8[name];
      m.descriptor = utf8[descriptor];
      m.isMethod = kind == 1;
      out.members.push_back(std::move(m));
      uint32_t attributes = r.u2();
      for (uint32_t a = 0; a < attributes && !r.failed; ++a) {
        r.skip(2);
        // The attribute's length covers only its body, so skipping that many bytes lands on the
        // next attribute.
        r.skip(r.u4());
      }
    }
  }
  // Read failures are gathered into this one test. On false, out may be partly filled and must be
  // dropped, as both callers do.
  return !r.failed && !out.name.empty();
}

ClassId ClassPathModel::enter(Header header) {
  auto found = byName_.find(header.name);
  // The first record entered under a name wins; a later header of the same name is discarded and
  // the existing id returned.
  if (found != byName_.end()) return found->second;
  ClassId id = static_cast<ClassId>(classes_.size());
  // Must come before the move below, which empties header.name.
  byName_.emplace(header.name, id);
  classes_.push_back(std::move(header));
  return id;
}

ClassId ClassPathModel::define(std::span<const uint8_t> bytes) {
  Header h;
  if (!readHeader(bytes, h)) return kNoClass;
  return enter(std::move(h));
}

ClassId ClassPathModel::loadClass(std::string_view name) {
  auto found = byName_.find(std::string(name));
  if (found != byName_.end()) return found->second;
  // Array names have no class file.
  if (name.empty() || name[0] == '[') return kNoClass;
  for (const std::string& dir : directories_) {
    std::ifstream in(dir + "/" + std::string(name) + ".class", std::ios::binary);
    if (!in) continue;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Header h;
    // A file whose header cannot be read or names another class is passed over, and the search
    // goes on in the next directory.
    if (readHeader(bytes, h) && h.name == name) return enter(std::move(h));
  }
  return kNoClass;
}

bool ClassPathModel::isInterface(ClassId cls) {
  return valid(cls) && (classes_[static_cast<size_t>(cls)].flags & 0x0200) != 0;
}

ClassId ClassPathModel::superclass(ClassId cls) {
  if (!valid(cls)) return kNoClass;
  // The answer is remembered even when it is kNoClass, so a superclass that was not found is not
  // searched for again.
  if (!classes_[static_cast<size_t>(cls)].superLoaded) {
    std::string superName = classes_[static_cast<size_t>(cls)].superName;
    ClassId s = superName.empty() ? kNoClass : loadClass(superName);
    classes_[static_cast<size_t>(cls)].super = s;
    classes_[static_cast<size_t>(cls)].superLoaded = true;
  }
  return classes_[static_cast<size_t>(cls)].super;
}

std::string_view ClassPathModel::nameOf(ClassId cls) {
  return valid(cls) ? std::string_view(classes_[static_cast<size_t>(cls)].name) : "";
}

std::vector<ClassId> ClassPathModel::interfacesOf(ClassId cls) {
  std::vector<ClassId> out;
  if (!valid(cls)) return out;
  std::vector<std::string> names = classes_[static_cast<size_t>(cls)].interfaceNames;
  for (const std::string& n : names) {
    ClassId i = loadClass(n);
    // Interfaces that cannot be loaded are left out, so the list may be shorter than the one
    // declared.
    if (i != kNoClass) out.push_back(i);
  }
  return out;
}

VerifierClassModel::MemberInfo ClassPathModel::findMemberInSupers(ClassId cls,
                                                                  std::string_view name,
                                                                  std::string_view descriptor,
                                                                  bool isMethod) {
  // Starts with cls itself and follows superclasses only, not interfaces. The limit of 65536 steps
  // ends the walk when classes name each other as superclass in a circle.
  for (int32_t steps = 0; valid(cls) && steps < (1 << 16); ++steps) {
    for (const Member& m : classes_[static_cast<size_t>(cls)].members) {
      if (m.isMethod == isMethod && m.name == name && m.descriptor == descriptor) {
        // 0x0004 is the protected flag, and cls is by now the declaring class, not necessarily the
        // one asked about.
        return MemberInfo{true, (m.flags & 0x0004) != 0, cls};
      }
    }
    cls = superclass(cls);
  }
  return {};
}

// Compares the text before the last slash: java/lang/String gives java/lang. Names without a slash
// give an empty package and so match each other.
bool ClassPathModel::samePackage(ClassId a, ClassId b) {
  std::string_view x = nameOf(a);
  std::string_view y = nameOf(b);
  size_t i = x.rfind('/');
  size_t j = y.rfind('/');
  std::string_view px = i == std::string_view::npos ? std::string_view() : x.substr(0, i);
  std::string_view py = j == std::string_view::npos ? std::string_view() : y.substr(0, j);
  return px == py;
}

}  // namespace qjit::verifier::testing
