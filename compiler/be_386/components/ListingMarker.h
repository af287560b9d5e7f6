// Brackets the code of one emitted shape with comments, "[ what detail"
// before it and "]" after it, so that a text listing shows where a
// checkcast, an allocation, a runtime call or a check begins and ends.
// Comments exist only in text listings: the machine-code emitter drops them,
// so the bytes are the same with or without markers.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "assembler/Assembler.h"

namespace qjit::be386 {

class ListingMarker {
 public:
  ListingMarker(qkrn::assembler::Assembler& a, std::string_view what, std::string_view detail = {})
      : a_(a), unwinding_(std::uncaught_exceptions()) {
    std::string text = "[ ";
    text += what;
    if (!detail.empty()) {
      text += ' ';
      text += detail;
    }
    a_.comment(text);
  }
  ListingMarker(const ListingMarker&) = delete;
  ListingMarker& operator=(const ListingMarker&) = delete;
  // A shape left by an exception gets no closing marker: its code is
  // thrown away with the method.
  ~ListingMarker() {
    if (std::uncaught_exceptions() == unwinding_) a_.comment("]");
  }

 private:
  qkrn::assembler::Assembler& a_;
  int unwinding_;
};

}  // namespace qjit::be386
