// mutate: writes every row of the reader's tables as a class file for java to
// load, and a manifest with the reader's own outcome of each:
//   <file> TAB <group> TAB <row> TAB <outcome>
#include <cstdio>
#include <fstream>
#include <string>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/fe_jbc/ReaderRows.h"
#include "tests/compiler/testing/RequestScope.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mutate OUTDIR\n");
    return 2;
  }
  using qjit::fe_jbc::JavaClassParser;
  JavaClassParser::init();
  std::string dir = argv[1];
  std::ofstream manifest(dir + "/manifest.tsv");
  for (const qjit::testing::RowGroup& group : qjit::testing::rowGroups()) {
    int n = 0;
    for (const qjit::testing::Row& row : group.rows()) {
      qjit::testing::RequestScope request;
      qjit::testing::ClassFileBuilder b("p/A", static_cast<uint16_t>(row.major));
      row.change(b);
      qjit::testing::Bytes bytes = b.build();
      std::string file = std::string(group.name) + "_" + std::to_string(n++) + ".class";
      std::ofstream(dir + "/" + file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      std::string outcome = "ACCEPT";
      if (!JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
        qjit::fe::Name e = JavaClassParser::lastError();
        outcome = e.isNone() ? "(no text)" : e.str();
      }
      manifest << file << '\t' << group.name << '\t' << row.what << '\t' << outcome << '\n';
    }
  }
  return 0;
}
