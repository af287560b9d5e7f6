// Opens a compilation request outside the compiler's own requests (a test's,
// or the host's reading of class files): the class-file reader's module
// set-up (before the first name table, so that the reader's names enter it),
// the request arena and the name table with its well-known names; ends it in
// the order the driver uses.
#pragma once

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/JavaClassParser.h"

namespace qvm::aot {

namespace fe = qjit::fe;
namespace fe_jbc = qjit::fe_jbc;

class ReaderRequest {
 public:
  ReaderRequest() {
    fe_jbc::JavaClassParser::init();
    fe::RequestArena::current().begin();
    fe::NameTable::init();
    fe::NameTable::loadWellKnown();
  }
  ~ReaderRequest() { end(); }
  void end() {
    if (!open_) return;
    open_ = false;
    fe::NameTable::dropTable();
    fe::RequestArena::current().release();
  }
  ReaderRequest(const ReaderRequest&) = delete;
  ReaderRequest& operator=(const ReaderRequest&) = delete;

 private:
  bool open_ = true;
};

}  // namespace qvm::aot
