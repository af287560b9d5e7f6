// Runs the class-file reader in a request of its own for the reader's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/fe_jbc/ReaderRows.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::testing {

struct ParserInit {
  ParserInit() { fe_jbc::JavaClassParser::init(); }
};

// A request for the reader: its module set-up (which must come before the
// first name table of the process), then the request's arena and names.
class ParserRequest : private ParserInit, public RequestScope {};

// "ACCEPT", the reader's last error, or "(no text)" for a failure without one.
inline std::string outcomeOf(const Bytes& bytes) {
  fe_jbc::JavaClassParser::init();
  bool ok =
      fe_jbc::JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (ok) return "ACCEPT";
  fe::Name error = fe_jbc::JavaClassParser::lastError();
  return error.isNone() ? "(no text)" : error.str();
}

// Sets the reader's options for one scope and restores the defaults after.
class ParserOptions {
 public:
  ParserOptions(bool verifyAll, bool verifyNone) {
    fe_jbc::JavaClassParser::setOptions(!verifyNone, !verifyAll);
  }
  ~ParserOptions() { fe_jbc::JavaClassParser::setOptions(true, true); }
  ParserOptions(const ParserOptions&) = delete;
  ParserOptions& operator=(const ParserOptions&) = delete;
};

// Builds and reads every row in a request of its own.
inline void runRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ParserRequest request;
    ClassFileBuilder b("p/A", static_cast<uint16_t>(row.major));
    row.change(b);
    EXPECT_EQ(outcomeOf(b.build()), row.expected);
  }
}

}  // namespace qjit::testing
