// Reads a class file with the class-file reader and prints what its record
// answers: the magic, the versions and, per slot, the tag and (for class
// entries) the class name. The check script compares this with javap.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/testing/RequestScope.h"

using qjit::u::ClassFileRecord;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <class file>\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  using qjit::fe_jbc::JavaClassParser;
  JavaClassParser::init();
  try {
    qjit::testing::RequestScope request;
    if (!JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
      qjit::fe::Name error = JavaClassParser::lastError();
      std::fprintf(stderr, "failed: %s\n", error.isNone() ? "(no text)" : error.str().c_str());
      return 1;
    }
    ClassFileRecord* r = JavaClassParser::current();
    std::printf("magic %08X\nminor %u\nmajor %u\n", r->magic(), r->minorVersion, r->majorVersion);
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
