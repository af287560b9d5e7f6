// Prints the instructions of every method of the given class files as the
// bytecode reader decodes them, one per line, in the normalised form that
// check_javap.py makes of `javap -c -p`:
//   class <file>
//   method <name><descriptor>
//   <pc>: <mnemonic>[_w] <operands>
// Switches print "<low> to <high> <key>:<target>... default:<target>" and
// "<npairs> <key>:<target>... default:<target>". A reader failure prints
// "error <text>" and ends that method, and so does a step of the verifiers'
// cursor (BytecodeStream) that differs from the reader's.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "compiler/fe_jbc/BytecodeStream.h"
#include "tests/compiler/fe_jbc/bytecode/BytecodeTesting.h"
#include "tests/compiler/testing/ClassFileCopy.h"

namespace {

using qjit::fe_jbc::BytecodeReader;
using qjit::fe_jbc::Opcode;
namespace op = qjit::fe_jbc::op;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string operandsOf(const Opcode& o, const BytecodeReader& r) {
  auto at = [&r](int32_t i) { return std::to_string(r.operand(i)); };
  switch (o.ordinal()) {
    case op::TABLESWITCH: {
      int32_t low = r.operand(1);
      std::string s = at(1) + " to " + at(2);
      for (int32_t i = 3; i < r.operandCount(); ++i) {
        s += " " + std::to_string(static_cast<int64_t>(low) + i - 3) + ":" + at(i);
      }
      return s + " default:" + at(0);
    }
    case op::LOOKUPSWITCH: {
      std::string s = at(1);
      for (int32_t i = 2; i < r.operandCount(); i += 2) s += " " + at(i) + ":" + at(i + 1);
      return s + " default:" + at(0);
    }
    case op::NEWARRAY: {
      static const char* names[] = {"boolean", "char",  "float", "double",
                                    "byte",    "short", "int",   "long"};
      int32_t t = r.operand(0);
      return t >= 4 && t <= 11 ? names[t - 4] : "?" + at(0);
    }
    case op::IINC:
      return at(0) + ", " + at(1);
    case op::INVOKEINTERFACE:
    case op::INVOKEDYNAMIC:
    case op::MULTIANEWARRAY:
      return "#" + at(0) + ", " + at(1);
    default:
      break;
  }
  if (o.hasImplicitOperand() || o.operandCount() == 0) return "";
  std::string_view sig = *o.signature();
  char letter = sig[sig[0] == 'w' ? 1 : 0];
  bool cp = letter == 'c' || letter == 'f' || letter == 'm' || letter == 't';
  return (cp ? "#" : "") + at(0);
}

void dumpMethod(const qjit::testing::ClassFileMember& m, const qjit::testing::CodeAttribute& c) {
  std::cout << "method " << m.name << m.descriptor << "\n";
  qjit::fe_jbc::testing::VectorCode code(c.code);
  BytecodeReader reader(code);
  qjit::fe_jbc::BytecodeCursor cursor = qjit::fe_jbc::BytecodeStream::open(c.code);
  try {
    while (reader.hasMore()) {
      int32_t pc = reader.pos();
      // The verifiers' cursor must step exactly as the reader does.
      if (cursor.atEnd() || cursor.next() == -1 || cursor.bci() != pc) {
        std::cout << "error cursor differs at " << pc << "\n";
        return;
      }
      bool wide = c.code[static_cast<size_t>(pc)] == 0xC4;
      const Opcode& o = reader.next();
      std::string ops = operandsOf(o, reader);
      if (cursor.nextBci() != reader.pos()) {
        std::cout << "error cursor length differs at " << pc << "\n";
        return;
      }
      std::cout << pc << ": " << lower(o.name()) << (wide ? "_w" : "")
                << (ops.empty() ? "" : " " + ops) << "\n";
    }
  } catch (const qjit::u::CompilerException& e) {
    std::cout << "error " << e.what() << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths(argv + 1, argv + argc);
  if (paths.empty()) {
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty()) paths.push_back(line);
    }
  }
  for (const std::string& path : paths) {
    std::cout << "class " << path << "\n";
    try {
      qjit::testing::ClassFile cf = qjit::testing::readClassFileAt(path, 65535);
      for (size_t k = 0; k < cf.methods.size(); ++k) {
        if (cf.methodCodes[k]) dumpMethod(cf.methods[k], *cf.methodCodes[k]);
      }
    } catch (const std::exception& e) {
      std::cout << "error " << e.what() << "\n";
    }
  }
  return 0;
}
