// Reads a class file's constant pool into the compiler's class-file record
// and prints what the record answers: the magic, the versions and, per slot,
// the tag and (for class entries) the class name. The check script compares
// this with javap.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/fe/NameTable.h"
#include "compiler/u/ClassFileRecord.h"
#include "tests/compiler/testing/RequestScope.h"

namespace {

using qjit::u::ClassFileRecord;
using qjit::u::ConstantPoolEntry;

// Keeps a reference to the caller's vector, so that vector must outlive the reader. at_ never
// passes the end, since need runs before each advance.
class Input {
 public:
  explicit Input(const std::vector<uint8_t>& b) : b_(b) {}
  uint32_t u1() {
    need(1);
    return b_[at_++];
  }
  uint32_t u2() { return (u1() << 8) | u1(); }
  uint32_t u4() { return (u2() << 16) | u2(); }
  qjit::fe::Text bytes(uint32_t n) {
    need(n);
    qjit::fe::Text t{b_.data() + at_, static_cast<int32_t>(n)};
    at_ += n;
    return t;
  }

 private:
  void need(size_t n) {
    // Compares with the bytes left instead of adding n to at_, so a huge length cannot overflow
    // the sum; the subtraction cannot go below zero because at_ stays within the size.
    if (n > b_.size() - at_) throw std::runtime_error("class file truncated");
  }
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

// Fills the record as the class-file reader does: NameAndType keeps its
// name index in index2 and its descriptor index in index1.
void readPool(Input& in, ClassFileRecord& r) {
  r.magicWord = in.u4();
  r.minorVersion = static_cast<uint16_t>(in.u2());
  r.majorVersion = static_cast<uint16_t>(in.u2());
  r.constantPoolCount = static_cast<uint16_t>(in.u2());
  // Makes one default entry per index, so a slot that the loop skips still exists and can be asked
  // for its tag.
  r.constantPool.assign(r.constantPoolCount, ConstantPoolEntry{});
  if (r.constantPoolCount > 0) r.constantPool[0].tagByte = 3;
  // The counter is wider than the 16-bit count. With count 65535 and a two-slot constant at 65534,
  // i goes to 65535 and then 65536, which ends the loop; a 16-bit counter would wrap to 0.
  for (uint32_t i = 1; i < r.constantPoolCount; ++i) {
    ConstantPoolEntry& e = r.constantPool[i];
    e.tagByte = static_cast<uint8_t>(in.u1());
    switch (e.tagByte) {
      case 1:
        e.textName = qjit::fe::NameTable::intern(in.bytes(in.u2()));
        break;
      case 3:
      case 4:
        e.intValue = static_cast<int32_t>(in.u4());
        break;
      case 5:
      case 6:
        // The high word comes first in the file: words 1 and 2 give highWord 1 and intValue 2.
        e.highWord = static_cast<int32_t>(in.u4());
        e.intValue = static_cast<int32_t>(in.u4());
        ++i;  // the next slot stays empty
        break;
      case 7:
        e.index2Value = static_cast<uint16_t>(in.u2());
        break;
      case 8:
      case 16:
        e.index1Value = static_cast<uint16_t>(in.u2());
        break;
      case 9:
      case 10:
      case 11:
      case 18:
        e.index1Value = static_cast<uint16_t>(in.u2());
        e.index2Value = static_cast<uint16_t>(in.u2());
        break;
      case 12:
        e.index2Value = static_cast<uint16_t>(in.u2());
        e.index1Value = static_cast<uint16_t>(in.u2());
        break;
      case 15:
        e.intValue = static_cast<int32_t>(in.u1());
        e.index1Value = static_cast<uint16_t>(in.u2());
        break;
      default:
        // The size of an entry follows from its tag, so after an unknown tag the start of the next
        // entry cannot be found.
        throw std::runtime_error("unknown constant tag " + std::to_string(e.tagByte));
    }
  }
}

}  // namespace

// Exit status 2 means bad usage or a file that cannot be opened, 1 means contents that could not
// be processed, 0 means success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <class file>\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  // The buffer iterators do not set the stream's end flag, so a file that opened is still good
  // here, while a failed open is neither good nor at its end. An empty file passes and fails later
  // in readPool.
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  try {
    // Declared ahead of the record so that the request stays open for as long as the record and
    // its names are used.
    qjit::testing::RequestScope request;
    ClassFileRecord* r = ClassFileRecord::create();
    Input in(bytes);
    readPool(in, *r);
    // Printing starts only after the whole pool has been read, so a truncated file leaves nothing
    // on standard output.
    std::printf("magic %08X\nminor %u\nmajor %u\n", r->magic(), r->minorVersion, r->majorVersion);
    // Starts at 1 because slot 0 is not read from the file. The empty slot after a long or double
    // gets a line too.
    for (int32_t i = 1; i < r->constantPoolCount; ++i) {
      int32_t tag = r->tagAt(i);
      if (tag == ClassFileRecord::kClassTag) {
        std::printf("#%d %d %s\n", i, tag, r->classNameAt(i).str().c_str());
      } else {
        std::printf("#%d %d\n", i, tag);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
