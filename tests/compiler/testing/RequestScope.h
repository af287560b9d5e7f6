// Opens a compilation request for a test: the class-file reader's module
// set-up (before the first name table, so that the reader's names enter it),
// the request arena and the name table with its well-known names; ends it in
// the order the driver uses.
#pragma once

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/JavaClassParser.h"

namespace qjit::testing {

class RequestScope {
 public:
  RequestScope() {
    fe_jbc::JavaClassParser::init();
    fe::RequestArena::current().begin();
    fe::NameTable::init();
    fe::NameTable::loadWellKnown();
  }
  ~RequestScope() { end(); }
  void end() {
    if (!open_) return;
    open_ = false;
    fe::NameTable::dropTable();
    fe::RequestArena::current().release();
  }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  bool open_ = true;
};

}  // namespace qjit::testing
