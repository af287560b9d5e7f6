/*
 * Fills the current option store with a request's starting values and later refines them. init
 * starts the option modules once per process, while apply, applyJreVersion and applyKernelText
 * work on whichever store CompilerEnv holds and assert that there is one. apply declares
 * jre_version without a value, and applyJreVersion later reads it to derive the Java switches.
 * reset clears object-model state but leaves the once flag alone, so init does not run again.
 */
#include "compiler/u/DefaultOptions.h"
#include "compiler/known/KnownNames.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/Utf8Stream.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/OptionStore.h"

namespace qjit::u {

namespace {

bool gInitialised = false;

OptionStore& currentStore() {
  OptionStore* store = CompilerEnv::store();
  Assert::check(store != nullptr, "src/u/DefaultOptions", 60);
  return *store;
}

// Declares an equation and, with a value, sets it.
void equation(OptionStore& store, std::string_view name, std::optional<std::string_view> value) {
  OptionDecl::declareEquation(store, name);
  if (value) OptionAccess::setEquationText(store, name, *value);
}

}  // namespace

std::string DefaultOptions::errorFormat() {
  return "\"\\r* [ %s\",file;\" %d\",line;\".%02d\",column;\" %.1s\",mode;\"%03d ]" +
         std::string(49, ' ') + "\\n\",errno;\"%S\",inlinecontext;\"*  %s\\n\",errmsg";
}

void DefaultOptions::init() {
  if (gInitialised) return;
  // Set before the two calls, so a nested call to init returns at once.
  gInitialised = true;
  qmConfig::init();
  qOptions::init();
}

void DefaultOptions::apply() {
  OptionStore& store = currentStore();
  CompilerEnv::applyOptions(kOptionLine);
  CompilerEnv::applyEquations(kEquationLine);
  equation(store, "STACKLIMIT", "900000");
  equation(store, "LOOKUP", std::nullopt);
  equation(store, "COMPILERHEAP", std::nullopt);
  equation(store, "vcode", std::nullopt);
  equation(store, "jre_version", std::nullopt);
  equation(store, "errlim", "100");
  std::string errfmt = errorFormat();
  equation(store, "errfmt", errfmt);
  equation(store, "template", kTemplate);
  equation(store, "link", kLink);
  equation(store, "decor", "rhtp");
  equation(store, "environments", "");
  // The option is declared, switched on, before defineAlias names it.
  OptionDecl::declareOption(store, "inline", true);
  store.defineAlias("inline", "procinline");
  equation(store, "inlinelimit", "100");
  equation(store, "inlinetolimit", "1000");
  OptionAccess::setOption(store, "UseJavaBaseline", true);
  equation(store, "target_platform_cpu", "amd64");
  OptionAccess::setOption(store, "amd64", true);
  equation(store, "target_platform_os", "linux");
}

bool DefaultOptions::isValidJreVersion(std::string_view v) {
  // At least six characters are needed, so "1.8.0" is refused and "1.8.0_" passes; nothing after
  // the fifth is looked at. The size test comes first and keeps the indexing in range.
  return v.size() > 5 && v[0] == '1' && v[1] == '.' && v[2] >= '3' && v[2] <= '9' && v[3] == '.' &&
         (v[4] == '0' || v[4] == '1' || v[4] == '2');
}

void DefaultOptions::applyJreVersion() {
  OptionStore& store = currentStore();
  fe::Name version = store.equation("jre_version");
  if (version.isNone() || !isValidJreVersion(version.view())) {
    fe::Name shown = version.isNone() ? fe::NameTable::emptyName() : version;
    FormatArg args[] = {shown};
    CompilerEnv::fault(612, args);
    // After the fault the SinceJava switches keep the values they had.
    return;
  }
  // The check above guarantees a digit from 3 to 9 here. For "1.7.0_80" d is 7, so SinceJava6 and
  // SinceJava7 go on and SinceJava8 is set off; a 9 turns on all three.
  int32_t d = version.at(2) - '0';
  for (int32_t java = 6; java <= 8; ++java) {
    bool on = d >= java;
    OptionAccess::setOption(store, "SinceJava" + std::to_string(java), on);
    CompilerEnv::setSinceJava(java, on);
  }
}

void DefaultOptions::applyKernelText(std::string_view text) {
  OptionStore& store = currentStore();
  OptionText scanner(fe::Text::of(text));
  int32_t end = static_cast<int32_t>(text.size());
  while (true) {
    scanner.nextToken(true);
    int32_t start = scanner.position();
    // Tested after the blanks are passed, so an empty text or trailing blanks end the loop without
    // yielding an empty token.
    if (start >= end) return;
    scanner.nextToken(false);
    std::string_view token =
        text.substr(static_cast<size_t>(start), static_cast<size_t>(scanner.position() - start));
    if (OptionStore::isSettingText(token)) store.applyLine(token);
  }
}

void DefaultOptions::reset() {
  fe::pcK::clearExts();
  fe::pcO::resetFormClassTable();
  fe::pcO::reset();
  known::KnownNames::resetCaches();
  fe::pcK::dropObjectTable();
}

}  // namespace qjit::u
