// qlink: links object modules into one assembly file.
//
//   qlink [--allow-undefined] -o OUT.S FILE.obj...
//
// Status 0 when the output was written, 1 on a refused module (the message
// names the file, the offset or the symbol and the reason), 2 on bad usage.
// The output is written to a temporary file and renamed into place.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfReader.h"

int main(int argc, char** argv) {
  std::string output;
  qvm::link::LinkOptions options;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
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
    std::fprintf(stderr, "usage: qlink [--allow-undefined] -o OUT.S FILE.obj...\n");
    return 2;
  }
  try {
    std::vector<qvm::omf::OmfFile> files;
    for (const std::string& in : inputs) files.push_back(qvm::omf::readOmfFile(in));
    std::string text = qvm::link::linkModules(files, options);
    std::string temp = output + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      if (!out) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "qlink: cannot write %s\n", output.c_str());
        return 1;
      }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
      std::remove(temp.c_str());
      std::fprintf(stderr, "qlink: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qlink: %s\n", e.what());
    return 1;
  }
  return 0;
}
