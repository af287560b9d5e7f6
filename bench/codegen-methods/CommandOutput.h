// The standard output of a shell command, for the code-generation
// benchmarks that time a reference (java) or the harness in a process of
// its own.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace qvm::bench {

inline std::string commandOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) text.append(buf, n);
  return text;
}

}  // namespace qvm::bench
