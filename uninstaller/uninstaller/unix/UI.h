// The abstract user interface through which the uninstaller's flow and the
// install checks talk to the user. Shared with installation, whose dialogs
// the text user interface refuses.
#pragma once

#include <string>

namespace uninstaller::kernel {
class OverwritePolicy;
}

namespace uninstaller::uninstaller {

// Answers of the list notifications.
inline constexpr int kNotifyRetry = 1;
inline constexpr int kNotifyGiveUp = 2;

class UI {
 public:
  virtual ~UI() = default;

  virtual int flag() const = 0;
  virtual void setFlag() = 0;
  virtual void clearFlag() = 0;

  // Installation dialogs.
  virtual void showWelcome() = 0;
  virtual void showLicense() = 0;
  virtual void chooseSetupType() = 0;
  virtual void chooseDestination() = 0;
  virtual void chooseComponents() = 0;
  virtual void chooseProgramFolder() = 0;
  virtual void chooseWebServerPort() = 0;
  virtual void showSummary() = 0;
  virtual void showProgress() = 0;
  virtual void updateProgress() = 0;
  virtual void closeProgress() = 0;
  virtual void showFinish() = 0;
  virtual void askReboot() = 0;
  virtual void showReadme() = 0;

  // The policy that asks the user whether to overwrite an existing file.
  virtual kernel::OverwritePolicy* overwritePolicy() = 0;
  virtual int confirmDefault() = 0;

  virtual void askOverwrite() = 0;
  virtual void askRetry() = 0;
  virtual void showCustomText() = 0;
  virtual void chooseLanguage() = 0;
  virtual void showError() = 0;

  // Kinds: 1 plain line, 2 question, 3 warning, 4 severe error.
  virtual void showMessage(int kind, const std::string& text) = 0;
  // Answers 5 for yes, 6 for no.
  virtual int askQuestion(int kind, const std::string& question) = 0;
  // Each shows the list of paths and answers 1 to check again, 2 to give up.
  virtual int notifyUnwritable(const std::wstring& list, const std::wstring& productName) = 0;
  virtual int notifyUndeletable(const std::wstring& list, const std::wstring& productName) = 0;
  virtual int notifyRunning(const std::wstring& list, const std::wstring& productName) = 0;
};

}  // namespace uninstaller::uninstaller
