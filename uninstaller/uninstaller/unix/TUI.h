// The console implementation of the user interface: messages, the yes/no
// question and the list notifications; installation dialogs are refused.
#pragma once

#include "uninstaller/uninstaller/unix/UI.h"

namespace uninstaller::uninstaller {

// Holds just a flag and the batch setting; neither changes how the methods of this class print or
// ask. The dialogs must still be overridden although they are refused, because they are pure
// virtual in UI and the class could not be instantiated otherwise.
class TUI : public UI {
 public:
  // Reduces any nonzero argument to 1, so that batch() answers exactly 0 or 1 and a value such as
  // 256 is not cut to 0 by the one-byte field.
  explicit TUI(int batch) : batch_(batch != 0 ? 1 : 0) {}

  int flag() const override { return flag_; }
  void setFlag() override { flag_ = 1; }
  void clearFlag() override { flag_ = 0; }

  void showWelcome() override;
  void showLicense() override;
  void chooseSetupType() override;
  void chooseDestination() override;
  void chooseComponents() override;
  void chooseProgramFolder() override;
  void chooseWebServerPort() override;
  void showSummary() override;
  void showProgress() override;
  void updateProgress() override;
  void closeProgress() override;
  void showFinish() override;
  void askReboot() override;
  void showReadme() override;
  kernel::OverwritePolicy* overwritePolicy() override;
  // Answers 1 without asking the user.
  int confirmDefault() override { return 1; }
  void askOverwrite() override;
  void askRetry() override;
  void showCustomText() override;
  void chooseLanguage() override;
  void showError() override;

  void showMessage(int kind, const std::string& text) override;
  int askQuestion(int kind, const std::string& question) override;
  int notifyUnwritable(const std::wstring& list, const std::wstring& productName) override;
  int notifyUndeletable(const std::wstring& list, const std::wstring& productName) override;
  int notifyRunning(const std::wstring& list, const std::wstring& productName) override;

  // Only the graphical installer shows a splash screen.
  virtual void showSplash();

  int batch() const { return batch_; }

 private:
  // Starts cleared and holds only 0 or 1, through setFlag and clearFlag.
  unsigned char flag_ = 0;
  unsigned char batch_;
};

}  // namespace uninstaller::uninstaller
