// cfdump: reads class files with the class-file reader and prints what the
// reader kept in the form check_javap.py makes of `javap -v -p`: versions,
// class flags, every constant-pool tag (with plain Utf8 texts), and per
// field and method its descriptor, flags, and for code its stack, locals and
// exception-table rows.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/testing/RequestScope.h"

namespace {

using qjit::fe_jbc::JavaClassParser;

const char* tagName(int32_t tag) {
  switch (tag) {
    case 1:
      return "Utf8";
    case 3:
      return "Integer";
    case 4:
      return "Float";
    case 5:
      return "Long";
    case 6:
      return "Double";
    case 7:
      return "Class";
    case 8:
      return "String";
    case 9:
      return "Fieldref";
    case 10:
      return "Methodref";
    case 11:
      return "InterfaceMethodref";
    case 12:
      return "NameAndType";
    case 15:
      return "MethodHandle";
    case 16:
      return "MethodType";
    case 18:
      return "InvokeDynamic";
    default:
      return "?";
  }
}

// Texts that both sides print alike: printable ASCII without '\\', not empty
// and not starting with a blank, compared without trailing blanks (which
// javap drops); others print as "?".
std::string plain(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.front() == ' ') return "?";
  for (char c : text)
    if (c < 0x20 || c > 0x7E || c == '\\') return "?";
  return std::string(text);
}

void dumpMember(const char* kind, const qjit::u::MemberInfoRecord& m,
                const qjit::u::ClassFileRecord& r) {
  std::string descriptor = JavaClassParser::cpUtf8(r, m.descriptorIndex).str();
  std::printf("%s %s 0x%04x", kind, descriptor.c_str(), static_cast<unsigned>(m.accessFlags));
  if (m.attributes != nullptr) {
    for (const qjit::u::ParsedAttribute* a : *m.attributes) {
      if (a->code == nullptr) continue;
      size_t handlers = a->code->exceptionTable ? a->code->exceptionTable->size() : 0;
      std::printf(" stack=%u locals=%u handlers=%zu", a->code->maxStack, a->code->maxLocals,
                  handlers);
    }
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  JavaClassParser::init();
  int first = 1;
  // --verify-all: the strict checks of option VerifyAll (identifiers before
  // version 49, no bytes after the last attribute).
  if (argc > 1 && std::string(argv[1]) == "--verify-all") {
    JavaClassParser::setOptions(true, false);
    first = 2;
  }
  int failures = 0;
  for (int i = first; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    qjit::testing::RequestScope request;
    std::printf("== %s\n", argv[i]);
    if (!JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
      qjit::fe::Name e = JavaClassParser::lastError();
      std::printf("error %s\n", e.isNone() ? "(no text)" : e.str().c_str());
      ++failures;
      continue;
    }
    const qjit::u::ClassFileRecord& r = *JavaClassParser::current();
    std::printf("version %u.%u\n", r.majorVersion, r.minorVersion);
    std::printf("flags 0x%04x\n", static_cast<unsigned>(r.accessFlags));
    for (int32_t k = 1; k < r.constantPoolCount; ++k) {
      const auto& e = r.constantPool[static_cast<size_t>(k)];
      if (e.tag() == 0) continue;
      if (e.tag() == 1) {
        std::printf("pool %d Utf8 %s\n", k, plain(e.text().view()).c_str());
      } else {
        std::printf("pool %d %s\n", k, tagName(e.tag()));
      }
    }
    if (r.fields)
      for (const auto* f : *r.fields) dumpMember("field", *f, r);
    if (r.methods)
      for (const auto* m : *r.methods) dumpMember("method", *m, r);
  }
  return failures == 0 ? 0 : 1;
}
