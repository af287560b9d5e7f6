// Runs the stack-map verifier over class files and prints each outcome:
//
//   verifier_split_check [-cp DIR]... FILE...
//
//   ok NAME                     the class verified (with "pairs N" when it
//                               recorded deferred class pairs)
//   skip NAME VERSION           a class file older than version 50
//   fail NAME KIND EXCEPTION    the class failed; the next lines are the
//   <message>                   message, ended by a line "."
//   parse FILE                  the class-file reader refused the file
//
// Classes are looked up in the -cp directories, in order. An internal
// assertion or any other compiler failure is printed as "internal ..." and
// makes the exit status 3; otherwise the status is 0.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/VerifyError.h"
#include "tests/compiler/testing/RequestScope.h"
#include "tests/compiler/verifier/ClassPathModel.h"

using namespace qjit::verifier;

int main(int argc, char** argv) {
  std::vector<std::string> classPath;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-cp" && i + 1 < argc) {
      classPath.emplace_back(argv[++i]);
    } else {
      files.push_back(a);
    }
  }
  qjit::fe_jbc::JavaClassParser::init();
  VerifyError::init();
  testing::ClassPathModel model(classPath);
  int status = 0;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    qjit::testing::RequestScope request;
    if (!qjit::fe_jbc::JavaClassParser::parseClassFile(bytes.data(),
                                                       static_cast<int32_t>(bytes.size()))) {
      std::printf("parse %s\n", file.c_str());
      continue;
    }
    const qjit::u::ClassFileRecord& cf = *qjit::fe_jbc::JavaClassParser::current();
    ClassId self = model.define(bytes);
    std::string name(model.nameOf(self));
    if (self == kNoClass) {
      std::printf("parse %s\n", file.c_str());
      continue;
    }
    if (cf.majorVersion < 50) {
      std::printf("skip %s %d\n", name.c_str(), cf.majorVersion);
      continue;
    }
    VerifyError::reset();
    VerifyError::setFailoverAllowed(false);
    try {
      std::optional<VerifyOutcome> outcome = SplitVerifier::verifyClass(cf, model, self);
      if (outcome) {
        std::printf("fail %s %d %d\n%s\n.\n", name.c_str(),
                    static_cast<int>(VerifyError::outcomeKind()), outcome->exceptionNumber,
                    outcome->message.c_str());
      } else if (!VerifyError::deferredPairs().empty()) {
        std::printf("ok %s pairs %zu\n", name.c_str(), VerifyError::deferredPairs().size());
      } else {
        std::printf("ok %s\n", name.c_str());
      }
    } catch (const qjit::u::CompilerException& e) {
      std::printf("internal %s %s\n", name.c_str(), e.what());
      status = 3;
    }
    VerifyError::clearOutcome();
    VerifyError::clearContext();
  }
  return status;
}
