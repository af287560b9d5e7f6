// The loading record of a class defined at run time is its class-file parser,
// held as the class object's class-file data. install() joins the parser and
// the loading road: class definition creates parsers through
// ClassFileParsing, the parser loads and asks about supertypes through
// SupertypeLoading, and the resolver reads the records through ClassQueries.
#pragma once

#include <cstdint>

namespace qkrn::classload {

namespace classfile {
class ClassFileParser;
}

struct LoadingRecords {
  // Installs the parser's operations for class definition, the road's for
  // the parser, the record queries for the resolver, and the class objects'
  // naming of records. Start-up calls it once, before any class is defined.
  static void install() noexcept;

  // The loading record of a class (a reference), or null for a class that
  // has none (arrays, primitives, precompiled classes).
  static classfile::ClassFileParser* recordOf(uint64_t cls) noexcept;
  // Whether the boot loader defined the class from an entry under the
  // runtime's own home (from its record, or, once compiled, from the mark
  // its class object kept).
  static bool isTrustedClass(uint64_t cls) noexcept;
};

}  // namespace qkrn::classload
