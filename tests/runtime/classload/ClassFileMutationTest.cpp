// The bad-input table: our exact result with format checks on and off, in
// the class path's relaxed-name mode, and java 17's decision on the same
// bytes (DefineProbe, one JVM for all rows).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/runtime/classload/MutationTable.h"
#include "tests/runtime/classload/ParserHarness.h"

namespace classfile_testing {
namespace {

std::string classOf(const std::string& result) {
  if (result.empty()) return "ACCEPT";
  return result.substr(0, result.find(':'));
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

TEST(ClassFileMutations, ExactResultsWithFormatChecksOnAndOff) {
  ParserHarness h;
  for (const MutationRow& row : mutationRows()) {
    SCOPED_TRACE(row.id);
    const Bytes bytes = row.make();
    EXPECT_EQ(h.parse(bytes, true, row.requestedName).error, row.on);
    EXPECT_EQ(h.parse(bytes, false, row.requestedName).error, row.off);
  }
}

// The class path's loaders parse with relaxed names (the parser's trusted
// flag, format checks on): every row decides as with format checks on but for
// the refusals of a name the format forbids, which that mode skips.
TEST(ClassFileMutations, RelaxedNamesSkipTheNameChecksAlone) {
  ParserHarness h;
  auto isNameRefusal = [](const std::string& result) {
    for (const char* what : {"Illegal class name", "Illegal field name", "Illegal method name"}) {
      if (result.rfind(CFE + what, 0) == 0) return true;
    }
    return false;
  };
  size_t skipped = 0;
  for (const MutationRow& row : mutationRows()) {
    SCOPED_TRACE(row.id);
    const std::string relaxed = h.parse(row.make(), true, row.requestedName, true).error;
    if (isNameRefusal(row.on)) {
      ++skipped;
      EXPECT_NE(relaxed, row.on);
    } else {
      EXPECT_EQ(relaxed, row.on);
    }
  }
  EXPECT_GT(skipped, 0u);
}

TEST(ClassFileMutations, DecisionsAgreeWithJava17ButForListedDivergences) {
  const std::vector<MutationRow> rows = mutationRows();
  char pattern[] = "/tmp/qvm-mutations-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir(pattern);
  // One probe run per requested name (most rows have none).
  std::map<std::string, std::vector<size_t>> byName;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Bytes bytes = rows[i].make();
    std::ofstream(dir / (std::to_string(i) + ".class"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    byName[rows[i].requestedName ? rows[i].requestedName : ""].push_back(i);
  }
  size_t divergences = 0;
  for (const auto& [name, indexes] : byName) {
    std::string command = std::string(QVM_JAVA_PROGRAM) + " " + QVM_DEFINE_PROBE_SOURCE;
    if (!name.empty()) {
      std::string binary = name;
      for (char& c : binary)
        if (c == '/') c = '.';
      command += " --name " + binary;
    }
    for (size_t i : indexes) command += " " + (dir / (std::to_string(i) + ".class")).string();
    const std::string out = run(command);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
      lines.push_back(out.substr(from, nl - from));
    ASSERT_EQ(lines.size(), indexes.size()) << out;
    for (size_t k = 0; k < indexes.size(); ++k) {
      const MutationRow& row = rows[indexes[k]];
      SCOPED_TRACE(row.id + " -> java 17: " + lines[k]);
      const std::string java = lines[k] == "ACCEPT" ? "ACCEPT" : classOf(lines[k]);
      if (!row.javaDiffers.empty()) {
        ++divergences;
        EXPECT_FALSE(row.why.empty());
        EXPECT_EQ(java, row.javaDiffers);
        EXPECT_NE(java, classOf(row.on));
      } else {
        EXPECT_EQ(java, classOf(row.on));
      }
    }
  }
  EXPECT_GT(divergences, 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace classfile_testing
