/*
 * Implements the user interface on the console. The installation dialogs all end in
 * UNINSTALLER_FAIL, while messages, the yes/no question and the three list notifications work. The
 * notifications format a localized message around the list, print it through showMessage as a
 * severe error and answer at once without reading any input.
 */
#include "uninstaller/uninstaller/unix/TUI.h"

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::uninstaller {

using namespace util;

void TUI::showWelcome() {
  UNINSTALLER_FAIL();
}
void TUI::showLicense() {
  UNINSTALLER_FAIL();
}
void TUI::chooseSetupType() {
  UNINSTALLER_FAIL();
}
void TUI::chooseDestination() {
  UNINSTALLER_FAIL();
}
void TUI::chooseComponents() {
  UNINSTALLER_FAIL();
}
void TUI::chooseProgramFolder() {
  UNINSTALLER_FAIL();
}
void TUI::chooseWebServerPort() {
  UNINSTALLER_FAIL();
}
void TUI::showSummary() {
  UNINSTALLER_FAIL();
}
void TUI::showProgress() {
  UNINSTALLER_FAIL();
}
void TUI::updateProgress() {
  UNINSTALLER_FAIL();
}
void TUI::closeProgress() {
  UNINSTALLER_FAIL();
}
void TUI::showFinish() {
  UNINSTALLER_FAIL();
}
void TUI::askReboot() {
  UNINSTALLER_FAIL();
}
void TUI::showReadme() {
  UNINSTALLER_FAIL();
}
// Has no return statement, so it relies on the macro not handing control back.
kernel::OverwritePolicy* TUI::overwritePolicy() {
  UNINSTALLER_FAIL();
}
void TUI::askOverwrite() {
  UNINSTALLER_FAIL();
}
void TUI::askRetry() {
  UNINSTALLER_FAIL();
}
void TUI::showCustomText() {
  UNINSTALLER_FAIL();
}
void TUI::chooseLanguage() {
  UNINSTALLER_FAIL();
}
void TUI::showError() {
  UNINSTALLER_FAIL();
}
void TUI::showSplash() {
  UNINSTALLER_FAIL();
}

void TUI::showMessage(int kind, const std::string& text) {
  consolePrint(kind, text);
}

// Ignores the kind and passes on the answer of askYesNo unchanged.
int TUI::askQuestion(int, const std::string& question) {
  // The question may hold UTF-8 bytes where the locale cannot show a name.
  std::wstring wideQuestion = fromNativePath(question);
  // Named variables keep the texts alive while askYesNo uses their c_str pointers.
  std::wstring yes = messageText(kMsgYes);
  std::wstring no = messageText(kMsgNo);
  return askYesNo(wideQuestion.c_str(), yes.c_str(), no.c_str());
}

// Always gives up, so a caller that repeats its check on kNotifyRetry does not loop here. The
// product name is not used.
int TUI::notifyUnwritable(const std::wstring& list, const std::wstring&) {
  // The message is built from wide text, but showMessage takes a narrow string, hence the
  // conversion.
  showMessage(kPrintSevereError, toNativePath(getMessage(kMsgUnwritableList, list.c_str())));
  return kNotifyGiveUp;
}

int TUI::notifyUndeletable(const std::wstring& list, const std::wstring&) {
  showMessage(kPrintSevereError, toNativePath(getMessage(kMsgUndeletableList, list.c_str())));
  return kNotifyGiveUp;
}

int TUI::notifyRunning(const std::wstring& list, const std::wstring&) {
  showMessage(kPrintSevereError, toNativePath(getMessage(kMsgRunningList, list.c_str())));
  return kNotifyGiveUp;
}

}  // namespace uninstaller::uninstaller
