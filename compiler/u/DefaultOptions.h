// The settings every request starts from: the default option and equation
// lines and the further defaults, the Java-version switches derived from
// "jre_version", and the end-of-request reset of other modules' state.
#pragma once

#include <string>
#include <string_view>

namespace qjit::u {

struct DefaultOptions {
  static constexpr std::string_view kOptionLine =
      "_QVR_SHELL__-MAKEFILE-GCAUTO+XDEBUG-XTEST-NOF-FROM_BODY+GEN_FROM_BODY-DEOBFUSCATION+";
  static constexpr std::string_view kEquationLine =
      "JAVABC=class;SYM=sym;HEADER=h;BODY=bod;RDF=rdf;BSDEF=odf;BSTYLE=DEF;BATEXT=bat;"
      "BATWIDTH=128;ATTENTION;MKFEXT=mkf;PRJEXT=prj;OBJEXT=obj;ASMEXT=asm;EMFEXT=emf;EFSEXT=efs;"
      "PROJECT;GCTHRESHOLD;ANALYZERHEAP;COMPILE;ERRORLEVEL;TABSTOP;BACKEND=X86;FILE;MODULE;"
      "newTCFDecomp=ASBACKUPPATH;";
  // The error-line format: quoted formats with their field names; "\r" and
  // "\n" are written as a backslash and a letter.
  static std::string errorFormat();
  static constexpr std::string_view kTemplate = "qvm.tem";
  static constexpr std::string_view kLink = "'qlink @\"%s\"', RSPFILENAME";

  static void init();
  // Declares the defaults in the current store (at its level 0).
  static void apply();
  // Checks "jre_version" (fault 612 when invalid) and sets SinceJava6..8.
  static void applyJreVersion();
  // Applies the kernel's option text: cut at blanks, each token that is a
  // setting text applied as an option line, every other token ignored.
  static void applyKernelText(std::string_view text);
  // End of request: clears the per-request state of the object model.
  static void reset();
  // Whether a version text is one that applyJreVersion accepts.
  static bool isValidJreVersion(std::string_view version);
};

}  // namespace qjit::u
