// Message lookup by number in the selected language, language selection from
// the install log or the locale, console output with captions and console
// input with the yes/no question.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>

namespace uninstaller::util {

// Message numbers the programs use by name.
inline constexpr int kMsgOutOfMemory = 51;
inline constexpr int kMsgAssert = 52;
inline constexpr int kMsgThreadCreation = 53;
inline constexpr int kMsgInvalidLocalizedString = 55;
inline constexpr int kMsgLanguageNotSupported = 56;
inline constexpr int kMsgProbeSecondary = 58;
inline constexpr int kMsgUnwritableList = 60;
inline constexpr int kMsgUndeletableList = 62;
inline constexpr int kMsgRunningList = 64;
inline constexpr int kMsg64BitOn32Bit = 67;
inline constexpr int kMsgOsNotSupported = 68;
inline constexpr int kMsgCannotExecute = 84;
inline constexpr int kMsgExecutionFailed = 85;
inline constexpr int kMsgCannotLoadLibrary = 86;
inline constexpr int kMsgNoPreInstall = 87;
inline constexpr int kMsgNoPostInstall = 88;
inline constexpr int kMsgPreInstallFailed = 89;
inline constexpr int kMsgPostInstallFailed = 90;
inline constexpr int kMsgNoPreUninstall = 91;
inline constexpr int kMsgPreUninstallFailed = 92;
inline constexpr int kMsgCannotOpenFile = 101;
inline constexpr int kMsgCannotReadFile = 102;
inline constexpr int kMsgCannotWriteFile = 103;
inline constexpr int kMsgCannotCreateTempDir = 104;
inline constexpr int kMsgNoCurrentDirectory = 105;
inline constexpr int kMsgDestinationFolder = 161;
inline constexpr int kMsgHttpPort = 166;
inline constexpr int kMsgCorruptedPackage = 181;
inline constexpr int kMsgRuntimeVariantClash = 227;
inline constexpr int kMsgUnrecognizedFormat = 242;
inline constexpr int kMsgInvalidComponent = 243;
inline constexpr int kMsgCorruptedLog = 261;
inline constexpr int kMsgCannotDeleteFile = 265;
inline constexpr int kMsgCannotDeleteDirectory = 266;
inline constexpr int kMsgCannotDeleteRegistryKey = 267;
inline constexpr int kMsgCannotUninstallService = 268;
inline constexpr int kMsgCannotRemovePathEntry = 269;
inline constexpr int kMsgCaptionQuestion = 402;
inline constexpr int kMsgCaptionWarning = 403;
inline constexpr int kMsgCaptionSevereError = 404;
inline constexpr int kMsgYes = 741;
inline constexpr int kMsgNo = 742;
inline constexpr int kMsgConfirmRemoval = 747;
inline constexpr int kMsgRemovalComplete = 748;

// Language codes as install logs store them.
inline constexpr int kLanguageDetect = 1;
inline constexpr int kLanguageEnglish = 2;
inline constexpr int kLanguageRussian = 3;
inline constexpr int kLanguageFrench = 4;
inline constexpr int kLanguageGerman = 5;
inline constexpr int kLanguageJapanese = 6;
inline constexpr int kLanguagePolish = 7;
inline constexpr int kLanguageSpanish = 8;
inline constexpr int kLanguageItalian = 9;
inline constexpr int kLanguageBrazilian = 10;

// Answers of the yes/no question.
inline constexpr int kAnswerYes = 5;
inline constexpr int kAnswerNo = 6;

// Console output kinds.
inline constexpr int kPrintPlain = 1;
inline constexpr int kPrintQuestion = 2;
inline constexpr int kPrintWarning = 3;
inline constexpr int kPrintSevereError = 4;

std::wstring messageText(int number);
std::wstring formatMessageList(int number, va_list args);
std::wstring getMessage(int number, ...);
std::string getMessageNarrow(int number, ...);
std::string substituteProductName(int number, const wchar_t* productName);

int messageBase();
int currentLanguage();
int selectLanguage(int code);
int detectLanguage();
// The language code for a locale name as the C library reports it.
int languageFromLocaleName(const char* localeName);
std::wstring languageName(int code);
int languageBaseFromCode(const char* code);
int selectLanguageByCode(const wchar_t* code, int value);
// Forgets the selected language, so that the next lookup selects again.
void clearLanguageSelection();

// Entry points of windowed platforms; here one refuses and three do nothing.
void showMessageWindow(int number, void* owner);
void initializeConsole();
void setConsoleWindow(int left, int top, int width, int height);
void setConsoleAttributes(int attributes);

void consolePrint(int kind, const std::string& text);
// Reads one line; answers the default for an empty line. End of input or a
// read error raises OperationAbortedException, so that no caller loops.
std::optional<std::wstring> consoleReadLine(const wchar_t* prompt, const wchar_t* defaultValue);
std::optional<std::wstring> consoleAsk(int number, const wchar_t* defaultValue);
// Asks until the answer equals the yes or the no word ignoring case; 5 or 6.
int askYesNo(const wchar_t* question, const wchar_t* yesWord, const wchar_t* noWord);

struct CustomText {
  const wchar_t* key;
  const wchar_t* textName;
  int number;
};
const CustomText* findCustomText(const wchar_t* key);

}  // namespace uninstaller::util
