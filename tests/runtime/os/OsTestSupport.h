// Helpers shared by the operating-system layer's tests: a temporary
// directory tree that removes itself, and running a shell command as an
// independent oracle.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qkrn::os::testing {

// A fresh directory below $TMPDIR (or /tmp), removed with its contents when
// the object goes away.
class TempTree {
 public:
  TempTree() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qkrn-os-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    char resolved[PATH_MAX];
    root_ = ::realpath(pattern.c_str(), resolved) != nullptr ? resolved : pattern;
  }
  ~TempTree() { run("chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'"); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Creates the directory and its missing parents.
  std::string dir(const std::string& relative) const {
    run("mkdir -p '" + path(relative) + "'");
    return path(relative);
  }
  // Creates the file (and its missing parent directories) with the content.
  std::string file(const std::string& relative, const std::string& content = "") const {
    const size_t slash = relative.rfind('/');
    if (slash != std::string::npos) dir(relative.substr(0, slash));
    std::ofstream(path(relative), std::ios::binary) << content;
    return path(relative);
  }
  // Creates the symbolic link (and its missing parent directories).
  std::string link(const std::string& relative, const std::string& target) const {
    const size_t slash = relative.rfind('/');
    if (slash != std::string::npos) dir(relative.substr(0, slash));
    if (::symlink(target.c_str(), path(relative).c_str()) != 0) std::abort();
    return path(relative);
  }

 private:
  static void run(const std::string& command) {
    if (std::system(command.c_str()) == -1) std::abort();
  }
  std::string root_;
};

// The standard output of a shell command, with one trailing newline removed.
inline std::string shellOutput(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  ::pclose(pipe);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Quotes text for a POSIX shell.
inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace qkrn::os::testing
