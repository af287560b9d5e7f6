// What `javap -c -p -v` prints of a class's methods: the limits, the
// instruction positions and the exception table of each method.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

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
inline std::map<std::string, JavapCode> javapCodes(const std::string& classFile) {
  std::string text = run("javap -c -p -v " + classFile);
  std::map<std::string, JavapCode> out;
  std::istringstream in(text);
  std::string line, current;
  bool inTable = false;
  // A declaration line; a constructor is printed under its class's name.
  std::regex decl(R"(^  [^(]*?([\w$.<>]+)\(.*\);$)");
  std::regex limits(R"(stack=(\d+), locals=(\d+))");
  std::regex pc(R"(^\s+(\d+): [a-z])");
  std::regex row(R"(^\s+(\d+)\s+(\d+)\s+(\d+)\s+(?:Class )?(\S+)\s*$)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, decl)) {
      current = m[1];
      if (current.find('.') != std::string::npos) current = "<init>";
      out[current];
      inTable = false;
    } else if (current.empty()) {
      continue;
    } else if (!inTable && std::regex_search(line, m, pc)) {
      out[current].pcs.push_back(std::stoi(m[1]));
    } else if (std::regex_search(line, m, limits)) {
      out[current].maxStack = std::stoi(m[1]);
      out[current].maxLocals = std::stoi(m[2]);
    } else if (line.find("Exception table:") != std::string::npos) {
      inTable = true;
    } else if (inTable && std::regex_match(line, m, row)) {
      out[current].handlers.emplace_back(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[4]);
    } else if (inTable && line.find("from") == std::string::npos) {
      inTable = false;
    }
  }
  return out;
}

}  // namespace qjit::codegen_testing
