// The description of an installation package: settings, texts, commands and
// file tables, stored in a package file as one compressed image found through
// a 40-byte package header anywhere in the file.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uninstaller/kernel/FilesPackage.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/kernel/OverwritePolicy.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/Streams.h"
#include "uninstaller/util/unix/Exec.h"

namespace uninstaller::uninstaller {
// Only pointers to UI are stored and passed here, so a forward declaration is enough and the
// header does not depend on the UI's own.
class UI;
}

namespace uninstaller::kernel {

// Package header and image layout.
inline constexpr char kPackageMagic[12] = {'C', 'o', 'r', 'v', 'a', 'n',
                                           't', 'i', 's', 'I', 'I', '1'};
// The magic is an array of exactly 12 characters with no terminating zero, so compare it by this
// length and never as a C string.
inline constexpr std::size_t kPackageMagicSize = 12;
// The magic takes the first 12 of these bytes, which leaves 28 for the other header values.
inline constexpr std::size_t kPackageHeaderSize = 40;
// Ends right after the last field: kStringList2Table is at 228 and takes 4 bytes, 228 + 4 = 232. A
// field added at the end must raise this too.
inline constexpr std::size_t kImageHeaderSize = 232;
// Spacing of the two descriptors in the image header: 96 + 24 = 120 is kFilesPackage2, and 120 +
// 24 = 144 is kValue64.
inline constexpr std::size_t kFilesDescriptorSize = 24;
inline constexpr std::size_t kEntryRowSize = 32;
// A package header may start at any byte, so it can lie across the boundary between two blocks of
// this size.
inline constexpr std::size_t kHeaderScanBlock = 65536;

// Byte offsets inside the image header. They are a stored format, so moving one makes existing
// packages unreadable. The fields from 12 to 24 lie one byte apart, which is why their values must
// fit in 8 bits; bytes 25 to 27 and 184 to 215 have no name here.
struct ImageOffset {
  static constexpr std::size_t kPackageKind = 12;
  static constexpr std::size_t kPackageMode = 13;
  static constexpr std::size_t kOption1 = 14;
  static constexpr std::size_t kOption2 = 15;
  static constexpr std::size_t kOverwriteMode = 16;
  static constexpr std::size_t kRootKind = 17;
  static constexpr std::size_t kFlagA = 18;
  static constexpr std::size_t kLanguageCode = 19;
  static constexpr std::size_t kFlagB = 20;
  static constexpr std::size_t kRootFlag = 21;
  static constexpr std::size_t kFlagC = 22;
  static constexpr std::size_t kRuntimeVariant = 23;
  static constexpr std::size_t kFlagD = 24;
  // Ten offsets of 4 bytes fill 28 to 67, so kText11 follows at 68. Taken in number order, text 3
  // lies at 28 + 2 * 4 = 36.
  static constexpr std::size_t kTexts = 28;  // ten string offsets
  static constexpr std::size_t kText11 = 68;
  static constexpr std::size_t kWebServer = 72;
  static constexpr std::size_t kHttpPort = 76;
  static constexpr std::size_t kSize1 = 80;
  static constexpr std::size_t kSize2 = 88;
  static constexpr std::size_t kFilesPackage1 = 96;
  static constexpr std::size_t kFilesPackage2 = 120;
  static constexpr std::size_t kValue64 = 144;
  static constexpr std::size_t kText12 = 152;
  static constexpr std::size_t kCommandCount = 156;
  static constexpr std::size_t kCommandTable = 160;
  static constexpr std::size_t kMainProgram = 164;
  static constexpr std::size_t kMainArguments = 168;
  static constexpr std::size_t kInstallDirPath = 172;
  static constexpr std::size_t kLogText = 176;
  static constexpr std::size_t kText13 = 180;
  static constexpr std::size_t kStringList1Count = 216;
  static constexpr std::size_t kStringList1Table = 220;
  static constexpr std::size_t kStringList2Count = 224;
  static constexpr std::size_t kStringList2Table = 228;
};

// Root kinds of the installation directory.
inline constexpr int kRootFileSystem = 1;
// The numbering skips 2; these values are stored in the package's kRootKind byte, so they must not
// be renumbered.
inline constexpr int kRootAsGiven = 3;
inline constexpr int kRootCurrent = 4;
inline constexpr int kRootHome = 5;

// The in-memory package image: a chain of chunks written by appending, read
// back as an input stream.
class IIImage : public util::InputStream {
 public:
  IIImage();
  // Appends `count` zero bytes and answers their address.
  unsigned char* allocate(std::size_t count);
  // Appends the text as UTF-16 with its zero unit; answers its offset, 0 for
  // null.
  std::uint32_t addString(const std::optional<std::wstring>& text);
  // wchar_t holds UTF-32 on this platform while the image holds UTF-16, so the stored size cannot
  // be taken from the wide length alone: "abc" needs 8 bytes with its zero unit, but a character
  // above U+FFFF needs two units.
  std::uint32_t addString(const wchar_t* text);
  std::uint64_t size() const { return total_; }

  void begin() override;
  int read(void* buffer, int count) override;
  std::int64_t remaining() override;

 private:
  // allocate gives out raw addresses into `bytes`, so the vector must not grow once part of it is
  // in use: a reallocation would leave those addresses dangling.
  struct Chunk {
    std::vector<unsigned char> bytes;
    std::size_t used = 0;
  };
  // An allocation is written through one pointer and so must be contiguous; the capacity has to
  // cover at least the request that opens the chunk.
  void openChunk(std::size_t capacity);
  // A list, because adding a chunk moves no other chunk and leaves the reading_ iterator valid.
  std::list<Chunk> chunks_;
  std::list<Chunk>::iterator reading_;
  std::size_t readPosition_ = 0;
  std::uint64_t total_ = 0;
};

// Holds the settings of one package in memory, together with run-time objects such as logs, source
// files and the overwrite policy, which it owns through unique_ptr. The UI and the owner reference
// are plain pointers. An unset text is nullopt, which is distinct from an empty string.
class InstallInfo {
 public:
  using Text = std::optional<std::wstring>;

  InstallInfo();
  // Loads the package carried in `file`; FatalError 181 when it holds none or
  // a damaged one.
  explicit InstallInfo(util::File& file);
  ~InstallInfo();
  // Deleting the copy also leaves the class without a move, so an object keeps its address;
  // setCurrentInstallInfo relies on that, as it takes a plain pointer.
  InstallInfo(const InstallInfo&) = delete;
  InstallInfo& operator=(const InstallInfo&) = delete;

  // Writes 40 zero bytes at the current position and answers it.
  std::uint64_t reserveHeader(util::File& out);
  // Writes the compressed image at the current position and the package
  // header at `headerPosition`.
  void writeImage(util::File& out, std::uint64_t headerPosition, std::uint32_t callerValue);

  int packageKind() const;
  void setPackageKind(int kind);
  bool isKind1() const { return packageKind() == 1; }
  bool isKind2() const { return packageKind() == 2; }
  int packageMode() const;
  void setPackageMode(int mode);
  bool isMode2() const { return packageMode() == 2; }
  int option1() const { return option1_; }
  int option2() const { return option2_; }
  // Both values are cut to 8 bits without a range check: 256 becomes 0, and -1 reads back as 255.
  void setOptions(int option1, int option2) {
    option1_ = static_cast<std::uint8_t>(option1);
    option2_ = static_cast<std::uint8_t>(option2);
  }
  int overwriteMode() const { return overwriteMode_; }
  void setOverwriteMode(int mode) { overwriteMode_ = static_cast<std::uint8_t>(mode); }
  int rootKind() const { return rootKind_; }
  int flagA() const { return flagA_; }
  // Takes no value: this setter can only raise the flag, not clear it.
  void setFlagA() { flagA_ = 1; }
  int flagB() const { return flagB_; }
  void setFlagB() { flagB_ = 1; }
  int rootFlag() const { return rootFlag_; }
  int flagC() const { return flagC_; }
  // Any nonzero value is stored as 1, so 5 reads back as 1.
  void setFlagC(int value) { flagC_ = value != 0; }
  int targetKind() const;
  void setTargetKind(int kind);
  int languageCode() const { return languageCode_; }
  void setLanguageCode(int code) { languageCode_ = static_cast<std::uint8_t>(code); }
  int runtimeVariant() const { return runtimeVariant_; }
  void setRuntimeVariant(const util::File& source, int variant);
  const Text& runtimeVariantSource() const { return runtimeVariantSource_; }

  // The ten texts of the image header, by number 1 to 10 (2 is the product
  // name, 3 the display name as stored), and texts 11, 12 and 13.
  const Text& text(int number) const;
  void setText(int number, const wchar_t* value);
  const Text& productName() const { return text(2); }
  void setProductName(const wchar_t* value) { setText(2, value); }
  // The display name, or the product name when it is unset.
  const Text& displayName() const;
  void setDisplayName(const wchar_t* value) { setText(3, value); }

  void addCommand(const util::Command& command);
  // The commands live in a vector, so a reference to one must not be kept across addCommand, which
  // may reallocate them.
  const util::Command& commandAt(int index) const;
  int commandCount() const { return static_cast<int>(commands_.size()); }
  void setMainCommand(const util::Command& command);
  // Null when no main command is set. The pointer leads into this object and must not be used
  // after the object is gone.
  const util::Command* mainCommand() const { return mainCommand_ ? &*mainCommand_ : nullptr; }

  // Root kind, path and flag are set together because the path has a meaning only relative to its
  // root; rootKind takes one of the kRoot constants.
  void setInstallLocation(int rootKind, const wchar_t* path, int rootFlag);
  const Text& installDirPath() const { return installDirPath_; }
  const Text& logText() const { return logText_; }
  void setLogText(const wchar_t* value);
  std::uint64_t size1() const { return size1_; }
  std::uint64_t size2() const { return size2_; }
  void setSizes(std::uint64_t size1, std::uint64_t size2) {
    size1_ = size1;
    size2_ = size2;
  }
  // Dereferences without a check, so the package object must already exist when this is called.
  FilesPackage& filesPackage1() { return *filesPackage1_; }
  FilesPackage& filesPackage2() { return *filesPackage2_; }

  void addToStringList1(const wchar_t* text);
  const std::wstring& stringList1At(int index) const;
  int stringList1Count() const { return static_cast<int>(stringList1_.size()); }
  void addToStringList2(const wchar_t* text);
  const std::wstring& stringList2At(int index) const;
  int stringList2Count() const { return static_cast<int>(stringList2_.size()); }

  int flagD() const { return flagD_; }
  void setFlagD(int value) { flagD_ = value != 0; }
  std::uint64_t value64() const { return value64_; }
  void setValue64(std::uint64_t value) { value64_ = value; }

  void addVariable(const char* name, const wchar_t* value);
  // Name and escaped ASCII value, newest first.
  const std::list<std::pair<std::string, std::string>>& variables() const { return variables_; }

  void setSourceFile1(const wchar_t* path);
  void setSourceFile2(const wchar_t* path);
  void setSourceFile3(const wchar_t* path);
  // Null while no file is set. The object keeps ownership, so the caller must not delete the
  // result or hold it past a new setSourceFile1.
  const util::File* sourceFile1() const { return sourceFile1_.get(); }
  const util::File* sourceFile2() const { return sourceFile2_.get(); }
  const util::File* sourceFile3() const { return sourceFile3_.get(); }

  const Text& logTextCopy() const { return logTextCopy_; }
  void setLogTextCopy(const wchar_t* value);
  const std::optional<util::Directory>& installDir() const { return installDir_; }
  void setInstallDir(const wchar_t* path);

  // An untyped pointer handed back exactly as given; the caller must cast it to the type it was
  // set from.
  void* ownerRef() const { return ownerRef_; }
  void setOwnerRef(void* value) { ownerRef_ = value; }

  // The method is const but the log it returns can be changed, because constness does not pass
  // through unique_ptr.
  Logger& installLog() const;
  Logger& installLog2() const;
  Logger& installLog3() const;

  void setUI(uninstaller::UI* ui) { ui_ = ui; }
  OverwritePolicy* overwritePolicy();

  int counter1() const { return counter1_; }
  void setCounter1(int value) { counter1_ = value; }
  int state1() const { return state1_; }
  void setState1(std::uint8_t value) { state1_ = value; }
  // Returns a plain string reference, which cannot express "unset" as the other text getters do.
  const std::wstring& requiredText() const;
  void setRequiredText(const wchar_t* value);
  int value2() const { return value2_; }
  void setValue2(int value) { value2_ = value; }
  const Text& webServer() const { return webServer_; }
  void setWebServer(const wchar_t* value);
  const Text& httpPort() const { return httpPort_; }
  void setHttpPort(const wchar_t* value);

  // The full path of the installation directory, or nothing without one.
  std::optional<std::wstring> resolveInstallDir() const;
  // The text with every "$(Root)" replaced by the installation directory.
  std::wstring expandRoot(const std::wstring& text) const;
  std::string summaryText() const;
  int validateTexts() const;
  int isIncomplete() const;

 private:
  void load(util::File& file);

  // Starts at 3, which is neither of the values that isKind1 and isKind2 test for.
  std::uint8_t packageKind_ = 3;
  std::uint8_t packageMode_ = 0;
  std::uint8_t option1_ = 0;
  std::uint8_t option2_ = 0;
  std::uint8_t overwriteMode_ = 1;
  // The starting value equals kRootFileSystem.
  std::uint8_t rootKind_ = 1;
  int flagA_ = 0;
  int flagB_ = 0;
  int rootFlag_ = 0;
  int flagC_ = 0;
  std::uint8_t targetKind_ = 3;
  std::uint8_t languageCode_ = 1;
  int runtimeVariant_ = 1;
  Text texts_[10];
  Text text13_;
  std::vector<util::Command> commands_;
  std::optional<util::Command> mainCommand_;
  Text installDirPath_;
  Text logText_;
  std::uint64_t size1_ = 0;
  std::uint64_t size2_ = 0;
  std::unique_ptr<FilesPackage> filesPackage1_;
  std::unique_ptr<FilesPackage> filesPackage2_;
  std::vector<std::wstring> stringList1_;
  std::vector<std::wstring> stringList2_;
  int flagD_ = 0;
  std::uint64_t value64_ = 0;
  Text text12_;
  std::list<std::pair<std::string, std::string>> variables_;
  std::unique_ptr<util::File> sourceFile1_;
  std::unique_ptr<util::File> sourceFile2_;
  std::unique_ptr<util::File> sourceFile3_;
  Text text11_;
  Text logTextCopy_;
  std::optional<util::Directory> installDir_;
  void* ownerRef_ = nullptr;
  // Each Logger has its own index, so a path added to one log is no duplicate in another. Logger
  // puts new items at the head and rollback goes through directories from the head: logging
  // directory d and then file d/f lists d/f first, so d is empty when its turn comes. A product
  // name must be set before Logger::save, which fails without one.
  std::unique_ptr<Logger> installLog_;
  std::unique_ptr<Logger> installLog2_;
  std::unique_ptr<Logger> installLog3_;
  uninstaller::UI* ui_ = nullptr;
  std::unique_ptr<OverwritePolicy> overwritePolicy_;
  int counter1_ = 0;
  int state1_ = 0;
  Text requiredText_;
  Text runtimeVariantSource_;
  int value2_ = 1;
  Text webServer_;
  // The port is kept as text, so a caller that needs a number has to parse it and handle the unset
  // case.
  Text httpPort_;
};

// Position of the first package header in the file; FatalError 181 when
// there is none.
std::uint64_t findPackageHeader(util::File& file);

// May be null; callers that cannot work without a current object use requireCurrentInstallInfo
// instead.
InstallInfo* currentInstallInfo();
// Takes a plain pointer, so the object must stay alive for as long as it is the current one.
void setCurrentInstallInfo(InstallInfo* info);
// The current package information; AssertionFailedError when there is none.
InstallInfo& requireCurrentInstallInfo();

}  // namespace uninstaller::kernel
