/*
 * Decodes a class file directly from its bytes, without calling the compiler's parser. A single
 * cursor, Input, moves forward through the vector, so the order of the reads is the file format
 * itself and each skipped part must be consumed in full. The constant pool is read completely
 * before names are resolved, since its entries may refer to later ones. Truncated input, wrong
 * constant kinds, unknown tags and leftover bytes raise std::runtime_error.
 */
#include "tests/compiler/testing/ClassFileReader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qjit::testing {

namespace {

// Holds a reference to the vector, which must outlive the cursor. at_ never passes the end,
// because each read calls need() before it advances.
class Input {
 public:
  explicit Input(const std::vector<uint8_t>& b) : b_(b) {}
  uint8_t u1() {
    need(1);
    return b_[at_++];
  }
  uint16_t u2() {
    need(2);
    // Values are big-endian: the bytes 0x12 0x34 give 0x1234.
    uint16_t v = static_cast<uint16_t>((b_[at_] << 8) | b_[at_ + 1]);
    at_ += 2;
    return v;
  }
  uint32_t u4() {
    // The high half is read in its own statement, because the order of two u2() calls within one
    // expression is not fixed.
    uint32_t hi = u2();
    return (hi << 16) | u2();
  }
  std::string bytes(size_t n) {
    need(n);
    std::string s(b_.begin() + static_cast<long>(at_), b_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return s;
  }
  void skip(size_t n) {
    need(n);
    at_ += n;
  }
  bool atEnd() const { return at_ == b_.size(); }

 private:
  void need(size_t n) {
    // Comparing with the bytes that remain avoids at_ + n, which could wrap for a huge n.
    if (n > b_.size() - at_) throw std::runtime_error("class file truncated");
  }
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

using Constant = ClassFileConstant;

std::string utf8At(const std::vector<Constant>& pool, uint16_t i) {
  if (i == 0 || i >= pool.size() || pool[i].tag != 1) {
    throw std::runtime_error("constant " + std::to_string(i) + " is not a UTF8 entry");
  }
  return pool[i].utf8;
}

std::string classAt(const std::vector<Constant>& pool, uint16_t i) {
  if (i == 0 || i >= pool.size() || pool[i].tag != 7) {
    throw std::runtime_error("constant " + std::to_string(i) + " is not a class entry");
  }
  // A class entry holds only the index of its name, so two lookups are needed, and utf8At checks
  // the second.
  return utf8At(pool, pool[i].index1);
}

void skipAttributes(Input& in) {
  for (uint16_t n = in.u2(); n > 0; --n) {
    // Drops the name index; the length that follows tells how far to jump.
    in.u2();
    in.skip(in.u4());
  }
}

CodeAttribute readCode(Input& in, uint32_t length) {
  CodeAttribute code;
  code.maxStack = in.u2();
  code.maxLocals = in.u2();
  uint32_t codeLength = in.u4();
  if (codeLength > length) throw std::runtime_error("code longer than its attribute");
  std::string bytes = in.bytes(codeLength);
  code.code.assign(bytes.begin(), bytes.end());
  for (uint16_t n = in.u2(); n > 0; --n) {
    ExceptionTableEntry e;
    e.startPc = in.u2();
    e.endPc = in.u2();
    e.handlerPc = in.u2();
    e.catchType = in.u2();
    code.exceptionTable.push_back(e);
  }
  // The attributes nested in Code must be consumed too, or the caller would take them for the
  // method's next attribute.
  skipAttributes(in);
  return code;
}

std::vector<ClassFileMember> readMembers(Input& in, const std::vector<Constant>& pool,
                                         uint16_t accessMask,
                                         std::vector<std::optional<CodeAttribute>>* codes) {
  std::vector<ClassFileMember> members;
  for (uint16_t n = in.u2(); n > 0; --n) {
    ClassFileMember m;
    // Bits outside the mask are dropped: 0x8001 under the field mask 0x50DF becomes 0x0001.
    m.access = static_cast<uint16_t>(in.u2() & accessMask);
    m.name = utf8At(pool, in.u2());
    m.descriptor = utf8At(pool, in.u2());
    std::optional<CodeAttribute> code;
    for (uint16_t a = in.u2(); a > 0; --a) {
      std::string attribute = utf8At(pool, in.u2());
      uint32_t length = in.u4();
      // Callers that pass no codes vector, as for fields, have even an attribute named Code
      // skipped by its length.
      if (attribute == "Code" && codes != nullptr) {
        code = readCode(in, length);
      } else {
        in.skip(length);
      }
    }
    members.push_back(m);
    // Pushed for each member, with or without a body, to keep the codes parallel to the members.
    if (codes != nullptr) codes->push_back(std::move(code));
  }
  return members;
}

}  // namespace

ClassFile readClassFile(const std::vector<uint8_t>& bytes, uint16_t maxMajor) {
  Input in(bytes);
  if (in.u4() != 0xCAFEBABE) throw std::runtime_error("bad magic");
  ClassFile cf;
  // Reads past the minor version, which is not kept.
  in.u2();
  cf.major = in.u2();
  if (cf.major > maxMajor) {
    throw std::runtime_error("class file version above " + std::to_string(maxMajor));
  }
  uint16_t count = in.u2();
  std::vector<Constant> pool(count);
  // The count is one more than the highest index, and slot 0 stays empty with tag 0.
  for (uint16_t i = 1; i < count; ++i) {
    Constant& c = pool[i];
    c.tag = in.u1();
    switch (c.tag) {
      case 1:
        c.utf8 = in.bytes(in.u2());
        break;
      case 3:
        c.intValue = static_cast<int32_t>(in.u4());
        break;
      case 4: {
        uint32_t bits = in.u4();
        std::memcpy(&c.floatValue, &bits, 4);
        break;
      }
      case 5:
      case 6: {
        // The high word comes first in the file. The bits are then stored both as an integer and
        // as a double.
        uint64_t bits = static_cast<uint64_t>(in.u4()) << 32;
        bits |= in.u4();
        c.longValue = static_cast<int64_t>(bits);
        std::memcpy(&c.doubleValue, &bits, 8);
        // Together with the loop's own step this leaves the following slot at tag 0: after a Long
        // at 5 the next entry is 7.
        ++i;  // takes two entries
        break;
      }
      case 7:
      case 8:
      case 16:
        c.index1 = in.u2();
        break;
      case 9:
      case 10:
      case 11:
      case 18:
        c.index1 = in.u2();
        c.index2 = in.u2();
        break;
      case 12:
        // NameAndType stores the name first, so the two indices are swapped here to keep the
        // descriptor in index1.
        c.index2 = in.u2();  // name
        c.index1 = in.u2();  // descriptor
        break;
      case 15:
        c.intValue = in.u1();
        c.index1 = in.u2();
        break;
      default:
        throw std::runtime_error("bad constant tag " + std::to_string(c.tag));
    }
  }
  cf.access = in.u2();
  // From here on names are looked up in the finished pool, so an entry may point forward as well
  // as back.
  cf.name = classAt(pool, in.u2());
  uint16_t super = in.u2();
  if (super != 0) cf.superName = classAt(pool, super);
  for (uint16_t n = in.u2(); n > 0; --n) cf.interfaces.push_back(classAt(pool, in.u2()));
  cf.fields = readMembers(in, pool, 0x50DF, nullptr);
  cf.methods = readMembers(in, pool, 0x1DFF, &cf.methodCodes);
  skipAttributes(in);
  // The pool is moved only now, because the interfaces and members above still resolve their names
  // through it.
  cf.pool = std::move(pool);
  if (!in.atEnd()) throw std::runtime_error("bytes after the class file");
  return cf;
}

ClassFile readClassFileAt(const std::string& path, uint16_t maxMajor) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  return readClassFile(bytes, maxMajor);
}

}  // namespace qjit::testing
