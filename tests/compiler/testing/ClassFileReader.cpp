#include "tests/compiler/testing/ClassFileReader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qjit::testing {

namespace {

class Input {
 public:
  explicit Input(const std::vector<uint8_t>& b) : b_(b) {}
  uint8_t u1() {
    need(1);
    return b_[at_++];
  }
  uint16_t u2() {
    need(2);
    uint16_t v = static_cast<uint16_t>((b_[at_] << 8) | b_[at_ + 1]);
    at_ += 2;
    return v;
  }
  uint32_t u4() {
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
    if (n > b_.size() - at_) throw std::runtime_error("class file truncated");
  }
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

struct Constant {
  uint8_t tag = 0;
  std::string utf8;
  uint16_t index = 0;
};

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
  return utf8At(pool, pool[i].index);
}

void skipAttributes(Input& in) {
  for (uint16_t n = in.u2(); n > 0; --n) {
    in.u2();
    in.skip(in.u4());
  }
}

std::vector<ClassFileMember> readMembers(Input& in, const std::vector<Constant>& pool,
                                         uint16_t accessMask) {
  std::vector<ClassFileMember> members;
  for (uint16_t n = in.u2(); n > 0; --n) {
    ClassFileMember m;
    m.access = static_cast<uint16_t>(in.u2() & accessMask);
    m.name = utf8At(pool, in.u2());
    m.descriptor = utf8At(pool, in.u2());
    skipAttributes(in);
    members.push_back(m);
  }
  return members;
}

}  // namespace

ClassFile readClassFile(const std::vector<uint8_t>& bytes) {
  Input in(bytes);
  if (in.u4() != 0xCAFEBABE) throw std::runtime_error("bad magic");
  ClassFile cf;
  in.u2();
  cf.major = in.u2();
  if (cf.major > 52) throw std::runtime_error("class file version above 52");
  uint16_t count = in.u2();
  std::vector<Constant> pool(count);
  for (uint16_t i = 1; i < count; ++i) {
    Constant& c = pool[i];
    c.tag = in.u1();
    switch (c.tag) {
      case 1:
        c.utf8 = in.bytes(in.u2());
        break;
      case 3:
      case 4:
        in.skip(4);
        break;
      case 5:
      case 6:
        in.skip(8);
        ++i;  // takes two entries
        break;
      case 7:
      case 8:
      case 16:
        c.index = in.u2();
        break;
      case 9:
      case 10:
      case 11:
      case 12:
      case 18:
        in.skip(4);
        break;
      case 15:
        in.skip(3);
        break;
      default:
        throw std::runtime_error("bad constant tag " + std::to_string(c.tag));
    }
  }
  cf.access = in.u2();
  cf.name = classAt(pool, in.u2());
  uint16_t super = in.u2();
  if (super != 0) cf.superName = classAt(pool, super);
  for (uint16_t n = in.u2(); n > 0; --n) cf.interfaces.push_back(classAt(pool, in.u2()));
  cf.fields = readMembers(in, pool, 0x50DF);
  cf.methods = readMembers(in, pool, 0x1DFF);
  skipAttributes(in);
  if (!in.atEnd()) throw std::runtime_error("bytes after the class file");
  return cf;
}

ClassFile readClassFileAt(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  return readClassFile(bytes);
}

}  // namespace qjit::testing
