// qlink: links object modules into one assembly file.
//
//   qlink [--allow-undefined] [--kernel] [--self COMPONENT]... [--kit OUT.spec] -o OUT.S
//   FILE.obj...
//
// --kit writes the component description lines the modules need (their
// imports' `import` and `class` lines, `export` and an `eclass` line per
// class), for the kit's description of the component. --kernel links for
// libqkrn itself: runtime entries are the kernel's own symbols, and imports
// of "libqkrn.so" its own symbols; --self names another component whose
// imports are the output's own image.
// Status 0 when the output was written, 1 on a refused module (the message
// names the file, the offset or the symbol and the reason), 2 on bad usage.
// Each output is written to a temporary file and renamed into place; on a
// refusal neither is written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfReader.h"

namespace {

bool writeTemporary(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::string kit;
  qvm::link::LinkOptions options;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--kit" && i + 1 < argc) {
      kit = argv[++i];
    } else if (a == "--kernel") {
      options.inKernel = true;
      options.selfComponents.insert("libqkrn.so");
    } else if (a == "--self" && i + 1 < argc) {
      options.selfComponents.insert(argv[++i]);
    } else if (a == "--allow-undefined") {
      options.allowUndefined = true;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "qlink: unknown option %s\n", a.c_str());
      return 2;
    } else {
      inputs.push_back(a);
    }
  }
  if (output.empty() || inputs.empty()) {
    std::fprintf(stderr,
                 "usage: qlink [--allow-undefined] [--kernel] [--self COMPONENT]... [--kit "
                 "OUT.spec] -o OUT.S FILE.obj...\n");
    return 2;
  }
  try {
    std::vector<qvm::omf::OmfFile> files;
    for (const std::string& in : inputs) files.push_back(qvm::omf::readOmfFile(in));
    qvm::link::LinkResult result = qvm::link::link(files, options);
    std::vector<std::pair<std::string, const std::string*>> outputs = {{output, &result.assembly}};
    if (!kit.empty()) outputs.emplace_back(kit, &result.kitLines);
    for (const auto& [path, text] : outputs) {
      if (!writeTemporary(path + ".tmp", *text)) {
        for (const auto& [done, unused] : outputs) std::remove((done + ".tmp").c_str());
        std::fprintf(stderr, "qlink: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    for (const auto& [path, text] : outputs) {
      if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
        const int error = errno;
        for (const auto& [done, unused] : outputs) std::remove((done + ".tmp").c_str());
        std::fprintf(stderr, "qlink: cannot write %s: %s\n", path.c_str(), std::strerror(error));
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qlink: %s\n", e.what());
    return 1;
  }
  return 0;
}
