// Legality of names taken from class files: the class-file rule of version 49
// and later (`isLegalName`) and the older Java-identifier rule
// (`isJavaIdentifier`). Names are read as modified UTF-8.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"

namespace qjit::fe_jbc {

struct JavaIdentifier {
  enum Kind : int32_t { kClassName = 0, kMethodName = 1, kFieldName = 2 };

  // Once per process: the name table's and the character table's set-up.
  static void init();
  // No '.', ';', '['; '/' only in class names; '<', '>' not in method names.
  // Class names must not be empty nor have an empty '/'-separated segment;
  // other names must not be empty.
  static bool isLegalName(fe::Text text, int32_t kind);
  // text[from..to) is one Java identifier or, with allowSlash, several
  // separated by single '/'.
  static bool isJavaIdentifier(fe::Text text, int32_t from, int32_t to, bool allowSlash);
};

}  // namespace qjit::fe_jbc
