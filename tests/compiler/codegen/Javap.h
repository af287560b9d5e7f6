// What `javap -c -p -v` prints of a class's methods: the limits, the
// instruction positions and the exception table of each method.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tests/assembler/differential/Gas.h"

namespace qjit::codegen_testing {

inline std::string classesDir() {
  const char* d = std::getenv("QVM_CODEGEN_CLASSES");
  return d == nullptr ? std::string() : std::string(d);
}

inline std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// What javap prints of one method's Code attribute.
struct JavapCode {
  int maxStack = -1;
  int maxLocals = -1;
  // from, to, target, and the caught class ("any" for catch-all).
  std::vector<std::tuple<int, int, int, std::string>> handlers;
  // The position of every instruction.
  std::vector<int> pcs;
};

// javap's methods by name (the corpus has no overloads).
// The method a declaration line names ("  static int f(int);"); a
// constructor is printed under its class's name. Empty for other lines.
inline std::string declaredMethod(const std::string& line) {
  if (line.size() < 5 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') return "";
  if (line.compare(line.size() - 2, 2, ");") != 0) return "";
  size_t open = line.find('(');
  if (open == std::string::npos) return "";
  size_t start = line.rfind(' ', open);
  std::string name = line.substr(start + 1, open - start - 1);
  return name.find('.') != std::string::npos ? "<init>" : name;
}

// The position of an instruction line ("      12: iload_1"), or -1.
inline int instructionPosition(const std::string& line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos || i == 0) return -1;
  size_t digits = i;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  if (digits == i || line.compare(digits, 2, ": ") != 0 || digits + 2 >= line.size()) return -1;
  if (!std::islower(static_cast<unsigned char>(line[digits + 2]))) return -1;
  return std::stoi(line.substr(i, digits - i));
}

inline std::map<std::string, JavapCode> javapCodes(const std::string& classFile) {
  std::string text = run("javap -c -p -v " + classFile);
  std::map<std::string, JavapCode> out;
  std::istringstream in(text);
  std::string line, current;
  bool inTable = false;
  while (std::getline(in, line)) {
    std::string declared = declaredMethod(line);
    if (!declared.empty()) {
      current = declared;
      out[current];
      inTable = false;
      continue;
    }
    if (current.empty()) continue;
    size_t limits = line.find("stack=");
    int pc = instructionPosition(line);
    if (!inTable && pc >= 0) {
      out[current].pcs.push_back(pc);
    } else if (limits != std::string::npos && line.find("locals=") != std::string::npos) {
      int stack = 0, locals = 0;
      std::sscanf(line.c_str() + limits, "stack=%d, locals=%d", &stack, &locals);
      out[current].maxStack = stack;
      out[current].maxLocals = locals;
    } else if (line.find("Exception table:") != std::string::npos) {
      inTable = true;
    } else if (inTable) {
      // "    from    to  target type" or "     0     5     8   Class java/lang/X".
      std::istringstream row(line);
      int from, to, target;
      std::string type;
      if (row >> from >> to >> target >> type) {
        if (type == "Class") row >> type;
        out[current].handlers.emplace_back(from, to, target, type);
      } else if (line.find("from") == std::string::npos) {
        inTable = false;
      }
    }
  }
  return out;
}

// objdump's text of each instruction; a jump keeps only its mnemonic, and
// a RIP-relative operand (a symbol the test leaves unplaced) shows no
// displacement.
inline std::vector<std::string> normalizedListing(
    const std::vector<std::pair<uint64_t, std::string>>& disassembly) {
  std::vector<std::string> out;
  for (auto [at, text] : disassembly) {
    (void)at;
    size_t rip = text.find("[rip+0x");
    if (rip != std::string::npos) {
      size_t close = text.find(']', rip);
      text = text.substr(0, rip) + "[rip]" + text.substr(close + 1);
      size_t comment = text.find('#');
      if (comment != std::string::npos) text = text.substr(0, comment);
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    bool jump = text.rfind("j", 0) == 0 || text.rfind("call", 0) == 0;
    if (jump && text.find("0x") != std::string::npos) text = text.substr(0, text.find(' '));
    out.push_back(text);
  }
  return out;
}

// The one GNU as and objdump of the program's tests, and the normalised
// objdump text of machine code.
inline qkrn::assembler::testing::Gas& gas() {
  static qkrn::assembler::testing::Gas g(true);
  return g;
}

inline std::vector<std::string> listing(const std::vector<uint8_t>& bytes) {
  return normalizedListing(gas().disassemble(bytes));
}

}  // namespace qjit::codegen_testing
