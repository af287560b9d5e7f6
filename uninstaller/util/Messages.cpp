/*
 * Turns message numbers into text in one selected language and runs the console dialogue on top of
 * that. The selection is process-wide state: the first lookup detects the language from the locale
 * unless a caller has already selected one, and later lookups reuse it until it is cleared. The
 * formatting functions fetch a text and expand its arguments through formatMessage, while console
 * output takes captions from the same catalogue. Console input turns unreadable lines into a
 * marker character instead of an error, but leaves by exception when input ends.
 */
#include "uninstaller/util/Messages.h"

#include <strings.h>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/MessageCatalogue.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {

namespace {

// Selection state: both 0 until a language is selected.
int gLanguageCode = 0;
// Zero doubles as the sign that nothing is selected, so no language may have base 0.
int gMessageBase = 0;

struct Language {
  int code;
  int base;
  const char* threeLetterCode;
  const wchar_t* displayName;
};

// Each base must equal the one its block has in kMessageBlocks; otherwise every lookup in that
// language fails and selection falls back to English.
constexpr Language kLanguages[] = {
    {kLanguageEnglish, 1000, "ENG", L"English"},
    {kLanguageRussian, 3000, "RUS", L"Russian"},
    {kLanguageFrench, 4000, "FRN", L"French"},
    {kLanguageGerman, 2000, "GER", L"German"},
    {kLanguageJapanese, 5000, "JAP", L"Japanese"},
    {kLanguagePolish, 6000, "POL", L"Polish"},
    {kLanguageSpanish, 7000, "SPA", L"Spanish"},
    {kLanguageItalian, 8000, "ITA", L"Italian"},
    {kLanguageBrazilian, 9000, "BRA", L"Portuguese (Brazilian)"},
};

const Language* languageOfCode(int code) {
  for (const Language& language : kLanguages)
    if (language.code == code) return &language;
  return nullptr;
}

// The record with number base + number; the first one of a block wins.
const wchar_t* findRecord(int base, int number) {
  // The scan goes on after a matching block that lacks the number, so a second block with the same
  // base would supplement the first.
  for (std::size_t b = 0; b < kMessageBlockCount; ++b) {
    const MessageBlock& block = kMessageBlocks[b];
    if (block.base != base) continue;
    for (std::size_t i = 0; i < block.count; ++i)
      if (block.entries[i].number == number) return block.entries[i].text;
  }
  return nullptr;
}

constexpr CustomText kCustomTextTable[] = {
    {L"customInstallerTitle", L"USRMSG_INSTALLER_TITLE", 10},
    {L"customWelcomeHeader", L"USRMSG_WELCOME_HEADER", 11},
    {L"customWelcomeSubheader", L"USRMSG_WELCOME_SUBHEADER", 12},
    {L"customWelcomeHeaderSecondary", L"USRMSG_WELCOME_HEADER_SECONDARY", 13},
    {L"customWelcomeSubheaderSecondary", L"USRMSG_WELCOME_SUBHEADER_SECONDARY", 14},
    {L"customRebootAction", L"USRMSG_FINISH_REBOOT_NOW", 19},
    {L"customPostInstallAction1", L"USRMSG_POSTINSTALL_CHECKBOX1", 15},
    {L"customPostInstallAction2", L"USRMSG_POSTINSTALL_CHECKBOX2", 16},
    {L"customPostInstallAction3", L"USRMSG_POSTINSTALL_CHECKBOX3", 17},
    {L"customPostInstallAction4", L"USRMSG_POSTINSTALL_CHECKBOX4", 18},
};

}  // namespace

// Throws FatalError when the selected language lacks the number; there is no fallback to the
// English text for a single message.
std::wstring messageText(int number) {
  int base = messageBase();
  const wchar_t* text = findRecord(base, number);
  if (text == nullptr) throw FatalError(format(L"Message %d not found (error %d)", number, base));
  return text;
}

std::wstring formatMessageList(int number, va_list args) {
  std::wstring text = messageText(number);
  return formatMessage(text.c_str(), args);
}

std::wstring getMessage(int number, ...) {
  va_list args;
  va_start(args, number);
  std::wstring result;
  // The argument list must be ended on the failure path too, since a missing message or a bad
  // conversion in its text throws.
  try {
    result = formatMessageList(number, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return result;
}

std::string getMessageNarrow(int number, ...) {
  va_list args;
  va_start(args, number);
  std::wstring result;
  try {
    result = formatMessageList(number, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  // A text the locale cannot show (a product name in another script) is
  // shown as UTF-8, as paths are, rather than lost with the run's status.
  return toNativePath(result);
}

// The search resumes behind each replaced macro in the original text, so a product name that
// itself contains the macro is not expanded again. A null name removes the macro.
std::string substituteProductName(int number, const wchar_t* productName) {
  static constexpr std::wstring_view kMacro = L"$(PRODUCT_NAME)";
  std::wstring text = messageText(number);
  std::wstring name = productName != nullptr ? productName : L"";
  std::wstring result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(kMacro, from)) != std::wstring::npos;
       from = at + kMacro.size())
    result.append(text, from, at - from).append(name);
  result.append(text, from, std::wstring::npos);
  return toNarrow(result);
}

// Selects on first use, so lookups work without any prior setup call.
int messageBase() {
  if (gMessageBase == 0) selectLanguage(kLanguageDetect);
  return gMessageBase;
}

int currentLanguage() {
  return gLanguageCode;
}

void clearLanguageSelection() {
  gLanguageCode = 0;
  gMessageBase = 0;
}

// Reduces the name in steps: "de_DE.UTF-8" loses its encoding, then its territory, and "de" gives
// German. Brazilian is tested while the territory is still there, as "pt" alone has no alias:
// "pt_PT" ends as English, like any other unlisted language. Aliases are compared with case.
int languageFromLocaleName(const char* localeName) {
  std::string name = localeName != nullptr ? localeName : "";
  if (name.empty() || name == "C" || name == "POSIX") name = "en_US";
  // An encoding comes before a modifier, so cutting at the dot drops both; the at sign matters
  // only for names such as "de_DE@euro".
  std::size_t cut = name.find('.');
  if (cut == std::string::npos) cut = name.find('@');
  if (cut != std::string::npos) name.resize(cut);
  // glibc spells the Brazilian locale pt_BR; the match ignores case.
  if (strcasecmp(name.c_str(), "pt_br") == 0) return kLanguageBrazilian;
  std::string language = name.substr(0, name.find('_'));
  struct Alias {
    const char* name;
    int code;
  };
  static constexpr Alias kAliases[] = {
      {"en", kLanguageEnglish},
      {"ru", kLanguageRussian},
      {"russian", kLanguageRussian},
      {"fr", kLanguageFrench},
      {"french", kLanguageFrench},
      {"fran\xe7"
       "ais",
       kLanguageFrench},
      {"de", kLanguageGerman},
      {"german", kLanguageGerman},
      {"deutsch", kLanguageGerman},
      {"ja", kLanguageJapanese},
      {"japanese", kLanguageJapanese},
      {"pl", kLanguagePolish},
      {"polish", kLanguagePolish},
      {"es", kLanguageSpanish},
      {"spanish", kLanguageSpanish},
      {"it", kLanguageItalian},
      {"italian", kLanguageItalian},
  };
  for (const Alias& alias : kAliases)
    if (language == alias.name) return alias.code;
  return kLanguageEnglish;
}

// setlocale answers null when the environment names a locale that is not installed; the name is
// then read as en_US.
int detectLanguage() {
  const char* name = std::setlocale(LC_CTYPE, "");
  return languageFromLocaleName(name);
}

// Sets the character type locale first, because the display probe below has to run under the
// user's locale. An unknown code fails before the selection changes. The result is 0 even after
// the fallback to English, so a caller learns the effective language from currentLanguage.
int selectLanguage(int code) {
  std::setlocale(LC_CTYPE, "");
  if (code == kLanguageDetect) code = detectLanguage();
  const Language* language = languageOfCode(code);
  if (language == nullptr) UNINSTALLER_FAIL();
  gLanguageCode = code;
  gMessageBase = language->base;
  if (code != kLanguageEnglish) {
    // One sample text stands for the whole language: if it is missing or cannot be displayed,
    // English replaces the selection. Spanish and Italian are judged by a different message than
    // the rest.
    int probe = (code == kLanguageSpanish || code == kLanguageItalian) ? kMsgProbeSecondary
                                                                       : kMsgOutOfMemory;
    const wchar_t* text = findRecord(gMessageBase, probe);
    if (text == nullptr || !isDisplayable(text)) {
      gLanguageCode = kLanguageEnglish;
      // Must stay equal to the English base in kLanguages.
      gMessageBase = 1000;
    }
  }
  return 0;
}

std::wstring languageName(int code) {
  const Language* language = languageOfCode(code);
  if (language == nullptr) UNINSTALLER_FAIL();
  return language->displayName;
}

// Exact, case-sensitive match: "GER" gives 2000, "ger" gives -1.
int languageBaseFromCode(const char* code) {
  if (code == nullptr) return -1;
  for (const Language& language : kLanguages)
    if (std::strcmp(code, language.threeLetterCode) == 0) return language.base;
  return -1;
}

int selectLanguageByCode(const wchar_t* code, int /*value*/) {
  if (code == nullptr) return -1;
  std::string narrow;
  for (const wchar_t* p = code; *p != L'\0'; ++p) {
    // Only ASCII passes, so the cast below loses nothing.
    if (*p > 0x7F) return -1;
    narrow.push_back(static_cast<char>(*p));
  }
  if (languageBaseFromCode(narrow.c_str()) < 0) return -1;
  // Choosing a language by name is not available on this platform.
  UNINSTALLER_FAIL();
}

void showMessageWindow(int, void*) {
  UNINSTALLER_FAIL();
}
void initializeConsole() {}
void setConsoleWindow(int, int, int, int) {}
void setConsoleAttributes(int) {}

void consolePrint(int kind, const std::string& text) {
  if (kind == kPrintPlain) {
    std::printf("%s\n", text.c_str());
  } else if (kind >= kPrintQuestion && kind <= kPrintSevereError) {
    // Caption numbers run parallel to the kinds: a warning, kind 3, gives 402 + (3 - 2) = 403.
    // Inserting a kind or renumbering a caption breaks this.
    std::string caption = getMessageNarrow(kMsgCaptionQuestion + (kind - kPrintQuestion));
    std::printf("%s: %s\n", caption.c_str(), text.c_str());
  } else {
    UNINSTALLER_FAIL();
  }
  std::fflush(stdout);
}

std::optional<std::wstring> consoleReadLine(const wchar_t* prompt, const wchar_t* defaultValue) {
  UNINSTALLER_CHECK(prompt != nullptr);
  if (defaultValue == nullptr)
    std::printf("%s: ", toNativePath(prompt).c_str());
  else
    std::printf("%s[%s]: ", toNativePath(prompt).c_str(), toNativePath(defaultValue).c_str());
  // The prompt has no newline, so without the flush it could stay buffered while the program
  // waits.
  std::fflush(stdout);

  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length = getline(&line, &capacity, stdin);
  if (length < 0) {
    // getline may have allocated the buffer even when it fails, so it is freed before the throw.
    std::free(line);
    throw OperationAbortedException(L"end of input");
  }
  // Built from the length, not as a C string, so that an embedded NUL survives for the check
  // below.
  std::string bytes(line, static_cast<std::size_t>(length));
  std::free(line);
  // The last line of the input may lack its newline.
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  // A line holding a NUL is no answer: cut there, it would read as another.
  if (bytes.find('\0') != std::string::npos) return std::wstring(1, L'\xFFFD');
  if (bytes.empty()) {
    // No value means an empty line without a default, which callers can tell from an actual
    // answer.
    if (defaultValue == nullptr) return std::nullopt;
    return std::wstring(defaultValue);
  }
  try {
    return toWide(bytes);
  } catch (const FatalError&) {
    // A line that is not valid text in the locale matches nothing.
    return std::wstring(1, L'\xFFFD');
  }
}

std::optional<std::wstring> consoleAsk(int number, const wchar_t* defaultValue) {
  std::wstring prompt = messageText(number);
  return consoleReadLine(prompt.c_str(), defaultValue);
}

// An empty or unreadable line simply repeats the question. The loop also ends at end of input,
// through the exception from consoleReadLine.
int askYesNo(const wchar_t* question, const wchar_t* yesWord, const wchar_t* noWord) {
  for (;;) {
    std::optional<std::wstring> answer = consoleReadLine(question, nullptr);
    if (!answer) continue;
    if (wcscasecmp(answer->c_str(), yesWord) == 0) return kAnswerYes;
    if (wcscasecmp(answer->c_str(), noWord) == 0) return kAnswerNo;
  }
}

// The match is exact. The answer points into a static table, so it stays valid and is not to be
// freed.
const CustomText* findCustomText(const wchar_t* key) {
  if (key == nullptr) return nullptr;
  for (const CustomText& row : kCustomTextTable)
    if (std::wcscmp(row.key, key) == 0) return &row;
  return nullptr;
}

}  // namespace uninstaller::util
