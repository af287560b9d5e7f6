/*
 * Holds the settings of an installation package and converts them to and from their stored form.
 * The stored form is a compressed image: a fixed header at offset 0 whose fields refer by offset
 * to the strings and tables appended after it. To write one, reserveHeader leaves room in the
 * output, the package data follows, and writeImage appends the image and then goes back to fill in
 * the reserved header. load runs the other way: it finds the header by its magic, expands the
 * image into a bounded buffer, and reads each value through ImageReader, which checks the bounds.
 * Accessors raise an assertion when a required value is unset.
 */
#include "uninstaller/kernel/InstallInfo.h"

#include <cstdio>
#include <cstring>

#include "uninstaller/uninstaller/unix/UI.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::kernel {

using util::FatalError;

namespace {

// Null becomes "no text", which stays distinct from an empty text here and in the image.
std::optional<std::wstring> copyText(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  return std::wstring(text);
}

// Writes the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put64(unsigned char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Starts at the highest byte and shifts it up, so 04 03 02 01 gives back 0x01020304.
std::uint32_t get32(const unsigned char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

std::uint64_t get64(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

[[noreturn]] void corruptedPackage() {
  throw FatalError(util::kMsgCorruptedPackage);
}

// Every read from the image is checked against its size in 64 bits.
class ImageReader {
 public:
  ImageReader(const unsigned char* data, std::uint64_t size) : data_(data), size_(size) {}

  void require(std::uint64_t offset, std::uint64_t length) const {
    // Written as a subtraction because offset + length could wrap. With a size of 100, offset 98
    // and length 4, only 2 bytes remain and 4 is refused. Offset 100 with length 0 passes, which
    // allows an empty table at the very end.
    if (offset > size_ || length > size_ - offset) corruptedPackage();
  }
  std::uint8_t u8(std::uint64_t offset) const {
    require(offset, 1);
    return data_[offset];
  }
  std::uint32_t u32(std::uint64_t offset) const {
    require(offset, 4);
    return get32(data_ + offset);
  }
  std::uint64_t u64(std::uint64_t offset) const {
    require(offset, 8);
    return get64(data_ + offset);
  }
  // The string at an offset; offset 0 is no string.
  std::optional<std::wstring> string(std::uint32_t offset) const {
    // The image starts with its header, so no real string can sit at offset 0; addString stores 0
    // for a missing text.
    if (offset == 0) return std::nullopt;
    std::vector<char16_t> units;
    // The position is kept in 64 bits, so it cannot wrap near the top of the 32-bit range. A
    // string without a terminator runs into require and is reported as damage.
    for (std::uint64_t at = offset;; at += 2) {
      require(at, 2);
      char16_t unit = static_cast<char16_t>(data_[at] | (data_[at + 1] << 8));
      units.push_back(unit);
      if (unit == 0) break;
    }
    // A leading mark FF FE is skipped; FE FF makes this string big-endian.
    std::size_t first = 0;
    // Units were put together low byte first, so bytes FE FF read as 0xFFFE. In that case every
    // unit is swapped: bytes 00 41 read as 0x4100 and become 0x0041, the letter A. The zero
    // terminator is the same either way.
    if (units[0] == 0xFEFF) {
      first = 1;
    } else if (units[0] == 0xFFFE) {
      first = 1;
      for (char16_t& unit : units) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
    }
    try {
      return util::utf16ToWide(units.data() + first);
    } catch (const FatalError&) {
      corruptedPackage();  // not text: the image is damaged
    }
  }
  // Checks a table of `count` rows of `rowSize` bytes.
  void requireTable(std::uint32_t offset, std::uint32_t count, std::uint64_t rowSize) const {
    // Checking the whole table up front stops an absurd row count before the caller loops over it.
    require(offset, static_cast<std::uint64_t>(count) * rowSize);
  }

 private:
  const unsigned char* data_;
  std::uint64_t size_;
};

// Collects the expanded image, refusing more bytes than the header promised.
class BoundedImageBuffer : public util::OutputStream {
 public:
  // The buffer has its full size from the start, so nothing is reallocated while data arrives;
  // used() tells how much of it is filled.
  explicit BoundedImageBuffer(std::uint32_t capacity) : data_(capacity) {}
  void begin() override {}
  void write(const void* buffer, int count) override {
    // used_ never exceeds the buffer size, so the subtraction cannot wrap.
    if (count < 0 || static_cast<std::uint64_t>(count) > data_.size() - used_) corruptedPackage();
    std::memcpy(data_.data() + used_, buffer, static_cast<std::size_t>(count));
    used_ += static_cast<std::size_t>(count);
  }
  const unsigned char* data() const { return data_.data(); }
  std::size_t used() const { return used_; }

 private:
  std::vector<unsigned char> data_;
  std::size_t used_ = 0;
};

// An image larger than this is not a package this program made.
constexpr std::uint32_t kMaximumImageLength = 1u << 30;

}  // namespace

IIImage::IIImage() {
  openChunk(kImageHeaderSize);
}

void IIImage::openChunk(std::size_t capacity) {
  Chunk chunk;
  // The bytes get their final size here and are not grown later, which keeps the pointers handed
  // out by allocate valid while more chunks are added.
  chunk.bytes.resize(capacity);
  chunks_.push_back(std::move(chunk));
}

// Returns zeroed space whose image offset is the value of total_ before the call. Offsets count
// used bytes only: if 1000 of 1024 bytes are used and 40 are requested, a new chunk is opened and
// the 24 spare bytes are never part of the image.
unsigned char* IIImage::allocate(std::size_t count) {
  Chunk* current = &chunks_.back();
  // A request that would exactly fill the chunk also opens a new one. The header request in
  // writeImage does this, leaving the first chunk empty; total_ is still 0, so the header keeps
  // offset 0 and read passes over the empty chunk.
  if (current->used + count >= current->bytes.size()) {
    openChunk(count > 1024 ? count : 1024);
    current = &chunks_.back();
  }
  unsigned char* at = current->bytes.data() + current->used;
  // Fields that are never filled in read back as 0, which for a string offset means no string.
  std::memset(at, 0, count);
  current->used += count;
  total_ += count;
  return at;
}

std::uint32_t IIImage::addString(const wchar_t* text) {
  if (text == nullptr) return 0;
  std::u16string units = util::wideToUtf16(text);
  // Taken before allocate, which advances total_ past the new string.
  std::uint64_t offset = total_;
  // The extra unit is the terminator, already zero from allocate.
  unsigned char* at = allocate((units.size() + 1) * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    at[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
    at[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
  }
  return static_cast<std::uint32_t>(offset);
}

std::uint32_t IIImage::addString(const std::optional<std::wstring>& text) {
  return text ? addString(text->c_str()) : 0;
}

// Must be called before read or remaining, once the last string or table has been added.
void IIImage::begin() {
  reading_ = chunks_.begin();
  readPosition_ = 0;
}

// Reading consumes the image: finished chunks are freed, so it can be streamed only once and
// pointers from allocate must not be used afterwards. A call returns bytes from a single chunk, so
// it may deliver fewer than requested before the end.
int IIImage::read(void* buffer, int count) {
  while (reading_ != chunks_.end() && readPosition_ >= reading_->used) {
    reading_ = chunks_.erase(reading_);  // a used-up chunk is freed
    readPosition_ = 0;
  }
  if (reading_ == chunks_.end() || count <= 0) return 0;
  std::size_t take = reading_->used - readPosition_;
  if (take > static_cast<std::size_t>(count)) take = static_cast<std::size_t>(count);
  std::memcpy(buffer, reading_->bytes.data() + readPosition_, take);
  readPosition_ += take;
  return static_cast<int>(take);
}

// Adds the unread part of the current chunk to the used parts of those after it; spare capacity is
// not counted.
std::int64_t IIImage::remaining() {
  if (reading_ == chunks_.end()) return 0;
  std::int64_t left = static_cast<std::int64_t>(reading_->used - readPosition_);
  for (auto it = std::next(reading_); it != chunks_.end(); ++it)
    left += static_cast<std::int64_t>(it->used);
  return left;
}

InstallInfo::InstallInfo()
    : filesPackage1_(std::make_unique<FilesPackage>(0, 0)),
      filesPackage2_(std::make_unique<FilesPackage>(0, 0)) {}

// The default constructor has already completed when load runs, so if load throws, the destructor
// still runs.
InstallInfo::InstallInfo(util::File& file) : InstallInfo() {
  load(file);
}

InstallInfo::~InstallInfo() {
  // Clears the process-wide pointer so that it does not outlive the object it refers to.
  if (currentInstallInfo() == this) setCurrentInstallInfo(nullptr);
}

// Scans the file block by block and returns the position of the first match of the magic that has
// room for a whole header after it. A file without one is reported as a corrupted package.
std::uint64_t findPackageHeader(util::File& file) {
  std::int64_t fileSize = file.size();
  if (fileSize < 0 || file.seek(util::kSeekStart, 0) != 0) corruptedPackage();
  std::vector<unsigned char> buffer(kHeaderScanBlock);
  std::uint64_t base = 0;
  std::uint64_t left = static_cast<std::uint64_t>(fileSize);
  std::size_t kept = 0;
  while (left > kPackageHeaderSize - 1) {
    std::size_t filled = kept;
    // A read may return less than requested, so the block is filled until it is full or the file
    // ends.
    while (filled < buffer.size()) {
      long got = file.read(buffer.data() + filled, buffer.size() - filled);
      if (got < 0) corruptedPackage();
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled < kPackageHeaderSize) break;
    for (std::size_t at = 0; at + kPackageHeaderSize <= filled; ++at)
      if (std::memcmp(buffer.data() + at, kPackageMagic, kPackageMagicSize) == 0) return base + at;
    if (filled == kept) break;  // nothing new was read
    // The last header-sized piece moves to the front of the next block, so a header lying across
    // two blocks is still seen whole. With a header of 40 and a block of 100, positions 0 to 60
    // are tested, the scan advances by 60, and position 60 is tested again as position 0.
    std::size_t advance = filled - kPackageHeaderSize;
    base += advance;
    left = left > advance ? left - advance : 0;
    std::memmove(buffer.data(), buffer.data() + advance, kPackageHeaderSize);
    kept = kPackageHeaderSize;
  }
  corruptedPackage();
}

void InstallInfo::load(util::File& file) {
  if (file.open(util::kOpenRead) != 0) corruptedPackage();
  std::uint64_t headerPosition = findPackageHeader(file);
  unsigned char header[kPackageHeaderSize];
  if (file.seek(util::kSeekStart, static_cast<std::int64_t>(headerPosition)) != 0)
    corruptedPackage();
  std::size_t got = 0;
  while (got < sizeof header) {
    long n = file.read(header + got, sizeof header - got);
    if (n <= 0) corruptedPackage();
    got += static_cast<std::size_t>(n);
  }
  // findPackageHeader has just matched these bytes, so a mismatch is an internal failure and not a
  // damaged package.
  if (std::memcmp(header, kPackageMagic, kPackageMagicSize) != 0) UNINSTALLER_FAIL();
  std::uint32_t compressedLength = get32(header + 12);
  std::uint64_t imagePosition = get64(header + 16);
  std::uint32_t imageLength = get32(header + 24);
  std::uint64_t fileSize = static_cast<std::uint64_t>(file.size());
  // The order matters: imagePosition is known to lie within the file before it is subtracted. The
  // lower limit lets the fixed header fields be read, and the upper one bounds the buffer
  // allocated next.
  if (imageLength < kImageHeaderSize || imageLength > kMaximumImageLength ||
      imagePosition > fileSize || compressedLength > fileSize - imagePosition)
    corruptedPackage();

  BoundedImageBuffer image(imageLength);
  {
    util::FileInputStream input(file, imagePosition, compressedLength);
    std::unique_ptr<util::Decompressor> decompressor = util::createDecompressor();
    decompressor->decompress(input, image);
  }
  file.close();
  // BoundedImageBuffer refuses extra bytes; this catches an image that ended too early.
  if (image.used() != imageLength) corruptedPackage();
  ImageReader reader(image.data(), imageLength);
  if (std::memcmp(image.data(), kPackageMagic, kPackageMagicSize) != 0) corruptedPackage();

  packageKind_ = reader.u8(ImageOffset::kPackageKind);
  packageMode_ = reader.u8(ImageOffset::kPackageMode);
  option1_ = reader.u8(ImageOffset::kOption1);
  option2_ = reader.u8(ImageOffset::kOption2);
  overwriteMode_ = reader.u8(ImageOffset::kOverwriteMode);
  rootKind_ = reader.u8(ImageOffset::kRootKind);
  languageCode_ = reader.u8(ImageOffset::kLanguageCode);
  runtimeVariant_ = reader.u8(ImageOffset::kRuntimeVariant);
  flagA_ = reader.u8(ImageOffset::kFlagA) != 0;
  flagB_ = reader.u8(ImageOffset::kFlagB) != 0;
  rootFlag_ = reader.u8(ImageOffset::kRootFlag) != 0;
  flagC_ = reader.u8(ImageOffset::kFlagC) != 0;
  flagD_ = reader.u8(ImageOffset::kFlagD) != 0;

  for (int i = 0; i < 10; ++i)
    texts_[i] = reader.string(reader.u32(ImageOffset::kTexts + 4 * static_cast<std::size_t>(i)));
  text11_ = reader.string(reader.u32(ImageOffset::kText11));
  webServer_ = reader.string(reader.u32(ImageOffset::kWebServer));
  httpPort_ = reader.string(reader.u32(ImageOffset::kHttpPort));
  size1_ = reader.u64(ImageOffset::kSize1);
  size2_ = reader.u64(ImageOffset::kSize2);
  value64_ = reader.u64(ImageOffset::kValue64);
  text12_ = reader.string(reader.u32(ImageOffset::kText12));
  installDirPath_ = reader.string(reader.u32(ImageOffset::kInstallDirPath));
  logText_ = reader.string(reader.u32(ImageOffset::kLogText));
  text13_ = reader.string(reader.u32(ImageOffset::kText13));

  std::uint32_t commandCount = reader.u32(ImageOffset::kCommandCount);
  std::uint32_t commandTable = reader.u32(ImageOffset::kCommandTable);
  reader.requireTable(commandTable, commandCount, 8);
  for (std::uint32_t i = 0; i < commandCount; ++i) {
    std::uint64_t row = commandTable + 8ull * i;
    auto program = reader.string(reader.u32(row));
    auto arguments = reader.string(reader.u32(row + 4));
    // Both parts of a command are required; an empty argument text is stored as a string of its
    // own and passes.
    if (!program || !arguments) corruptedPackage();
    commands_.emplace_back(program->c_str(), arguments->c_str());
  }
  // Offset 0 means that the package has no main command.
  if (std::uint32_t mainProgram = reader.u32(ImageOffset::kMainProgram); mainProgram != 0) {
    auto program = reader.string(mainProgram);
    auto arguments = reader.string(reader.u32(ImageOffset::kMainArguments));
    if (!arguments) corruptedPackage();
    mainCommand_.emplace(program->c_str(), arguments->c_str());
  }

  // A descriptor holds the count at 0, the table offset at 4, the data offset at 8 and the total
  // size at 16. The stored total is not read, since FilesPackage::add sums it again from the rows.
  auto readPackage = [&](std::size_t descriptor) {
    std::uint32_t count = reader.u32(descriptor);
    std::uint32_t table = reader.u32(descriptor + 4);
    std::uint64_t dataOffset = reader.u64(descriptor + 8);
    reader.requireTable(table, count, kEntryRowSize);
    auto package = std::make_unique<FilesPackage>(dataOffset, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint64_t row = table + kEntryRowSize * i;
      auto name = reader.string(reader.u32(row));
      std::uint32_t permissions = reader.u32(row + 4);
      std::uint64_t time = reader.u64(row + 8);
      auto size = static_cast<std::int64_t>(reader.u64(row + 16));
      std::uint8_t notLogged = reader.u8(row + 24);
      // A size of -1 marks a directory; anything lower is damage.
      if (!name || size < -1) corruptedPackage();
      package->add(
          std::make_unique<FilesPackageEntry>(*name, time, size, permissions, notLogged != 0));
    }
    return package;
  };
  filesPackage1_ = readPackage(ImageOffset::kFilesPackage1);
  filesPackage2_ = readPackage(ImageOffset::kFilesPackage2);

  auto readList = [&](std::size_t countAt, std::size_t tableAt, std::vector<std::wstring>& list) {
    std::uint32_t count = reader.u32(countAt);
    std::uint32_t table = reader.u32(tableAt);
    reader.requireTable(table, count, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto text = reader.string(reader.u32(table + 4ull * i));
      if (!text) corruptedPackage();
      list.push_back(*text);
    }
  };
  readList(ImageOffset::kStringList1Count, ImageOffset::kStringList1Table, stringList1_);
  readList(ImageOffset::kStringList2Count, ImageOffset::kStringList2Table, stringList2_);

  // Needs the path and root kind read above. An unknown root kind raises an assertion here, but
  // only if a path is stored.
  if (std::optional<std::wstring> resolved = resolveInstallDir()) installDir_.emplace(*resolved);
  logTextCopy_ = logText_;
  const Text& name = displayName();
  installLog_ = std::make_unique<Logger>(name ? name->c_str() : nullptr,
                                         logTextCopy_ ? logTextCopy_->c_str() : nullptr);
  installLog2_ = std::make_unique<Logger>(nullptr, nullptr);
  installLog3_ = std::make_unique<Logger>(nullptr, nullptr);
  installLog_->setLanguage(languageCode_);
}

// Returns the position that must later be passed to writeImage, which overwrites these zeros.
std::uint64_t InstallInfo::reserveHeader(util::File& out) {
  std::int64_t position = out.tell();
  unsigned char zeros[kPackageHeaderSize] = {};
  if (position < 0 || out.write(zeros, sizeof zeros) != 0)
    throw FatalError(util::kMsgCannotWriteFile, out.path().c_str());
  return static_cast<std::uint64_t>(position);
}

void InstallInfo::writeImage(util::File& out, std::uint64_t headerPosition,
                             std::uint32_t callerValue) {
  IIImage image;
  // The header is filled through offsets: later appends may move to new
  // chunks but never move bytes already allocated.
  unsigned char* header = image.allocate(kImageHeaderSize);
  std::memcpy(header, kPackageMagic, kPackageMagicSize);
  // packageKind() and packageMode() raise an assertion while unset, so a package without them
  // fails before anything is written to the output.
  header[ImageOffset::kPackageKind] = static_cast<unsigned char>(packageKind());
  header[ImageOffset::kPackageMode] = static_cast<unsigned char>(packageMode());
  header[ImageOffset::kOption1] = option1_;
  header[ImageOffset::kOption2] = option2_;
  header[ImageOffset::kOverwriteMode] = overwriteMode_;
  header[ImageOffset::kRootKind] = rootKind_;
  header[ImageOffset::kFlagA] = static_cast<unsigned char>(flagA_);
  header[ImageOffset::kLanguageCode] = languageCode_;
  header[ImageOffset::kFlagB] = static_cast<unsigned char>(flagB_);
  header[ImageOffset::kRootFlag] = static_cast<unsigned char>(rootFlag_);
  header[ImageOffset::kFlagC] = static_cast<unsigned char>(flagC_);
  header[ImageOffset::kRuntimeVariant] = static_cast<unsigned char>(runtimeVariant_);
  header[ImageOffset::kFlagD] = static_cast<unsigned char>(flagD_);
  put64(header + ImageOffset::kSize1, size1_);
  put64(header + ImageOffset::kSize2, size2_);

  auto writePackage = [&](std::size_t descriptor, FilesPackage& package) {
    put32(header + descriptor, static_cast<std::uint32_t>(package.count()));
    put64(header + descriptor + 16, package.totalSize());
    put64(header + descriptor + 8, package.dataOffset());
    // The size before allocating is the offset the table will get. At 500 bytes with two rows, the
    // table is recorded at 500 and the first name lands right behind both rows.
    put32(header + descriptor + 4, static_cast<std::uint32_t>(image.size()));
    unsigned char* rows = image.allocate(kEntryRowSize * static_cast<std::size_t>(package.count()));
    for (int i = 0; i < package.count(); ++i) {
      const FilesPackageEntry& entry = package.at(i);
      unsigned char* row = rows + kEntryRowSize * static_cast<std::size_t>(i);
      put32(row + 4, entry.permissions());
      put64(row + 8, entry.modificationTime());
      put64(row + 16, static_cast<std::uint64_t>(entry.size()));
      row[24] = static_cast<unsigned char>(entry.notLogged() != 0);
      // Adding the name may open a new chunk, but `rows` stays valid because existing chunks do
      // not grow.
      put32(row, image.addString(entry.name().c_str()));
    }
  };
  writePackage(ImageOffset::kFilesPackage1, *filesPackage1_);
  writePackage(ImageOffset::kFilesPackage2, *filesPackage2_);

  for (int i = 0; i < 10; ++i) {
    // The third text is stored with its fallback applied, so after loading it holds the second
    // text if it had none of its own.
    const Text& value = i == 2 ? displayName() : texts_[i];
    put32(header + ImageOffset::kTexts + 4 * static_cast<std::size_t>(i), image.addString(value));
  }
  put32(header + ImageOffset::kText11, image.addString(text11_));
  put32(header + ImageOffset::kWebServer, image.addString(webServer_));
  put32(header + ImageOffset::kHttpPort, image.addString(httpPort_));
  put64(header + ImageOffset::kValue64, value64_);
  put32(header + ImageOffset::kText12, image.addString(text12_));

  put32(header + ImageOffset::kCommandCount, static_cast<std::uint32_t>(commands_.size()));
  put32(header + ImageOffset::kCommandTable, static_cast<std::uint32_t>(image.size()));
  unsigned char* commandRows = image.allocate(8 * commands_.size());
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    put32(commandRows + 8 * i, image.addString(commands_[i].program().c_str()));
    put32(commandRows + 8 * i + 4, image.addString(commands_[i].arguments().c_str()));
  }
  // Without a main command both offsets keep the zeros from allocate, which is how load recognises
  // its absence.
  if (mainCommand_) {
    put32(header + ImageOffset::kMainProgram, image.addString(mainCommand_->program().c_str()));
    put32(header + ImageOffset::kMainArguments, image.addString(mainCommand_->arguments().c_str()));
  }
  put32(header + ImageOffset::kInstallDirPath, image.addString(installDirPath_));
  put32(header + ImageOffset::kLogText, image.addString(logText_));
  put32(header + ImageOffset::kText13, image.addString(text13_));

  auto writeList = [&](std::size_t countAt, std::size_t tableAt,
                       const std::vector<std::wstring>& list) {
    put32(header + countAt, static_cast<std::uint32_t>(list.size()));
    put32(header + tableAt, static_cast<std::uint32_t>(image.size()));
    unsigned char* table = image.allocate(4 * list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      put32(table + 4 * i, image.addString(list[i].c_str()));
  };
  writeList(ImageOffset::kStringList1Count, ImageOffset::kStringList1Table, stringList1_);
  writeList(ImageOffset::kStringList2Count, ImageOffset::kStringList2Table, stringList2_);

  unsigned char packageHeader[kPackageHeaderSize] = {};
  std::memcpy(packageHeader, kPackageMagic, kPackageMagicSize);
  std::int64_t imagePosition = out.tell();
  if (imagePosition < 0) throw FatalError(util::kMsgCannotWriteFile, out.path().c_str());
  put64(packageHeader + 16, static_cast<std::uint64_t>(imagePosition));
  put32(packageHeader + 24, static_cast<std::uint32_t>(image.size()));
  {
    util::FileOutputStream output(out);
    std::unique_ptr<util::Compressor> compressor = util::createCompressor();
    compressor->compress(image, output);
  }
  std::int64_t end = out.tell();
  // The compressed length is known only after compressing, which is why the package header is
  // built separately and written last.
  put32(packageHeader + 12, static_cast<std::uint32_t>(end - imagePosition));
  put32(packageHeader + 28, callerValue);
  // The first position behind the package header. load reads neither this field nor the caller's
  // value before it.
  put64(packageHeader + 32, headerPosition + kPackageHeaderSize);
  // This leaves the output positioned right behind the package header, not at the end of the file,
  // so a caller that appends more must seek first.
  if (out.seek(util::kSeekStart, static_cast<std::int64_t>(headerPosition)) != 0 ||
      out.write(packageHeader, sizeof packageHeader) != 0)
    throw FatalError(util::kMsgCannotWriteFile, out.path().c_str());
}

// 3 stands for "not set yet", so reading it is a programming error.
int InstallInfo::packageKind() const {
  if (packageKind_ == 3) UNINSTALLER_FAIL();
  return packageKind_;
}

void InstallInfo::setPackageKind(int kind) {
  // The kind can be set just once; after load has stored one, a further call raises an assertion.
  if (packageKind_ != 3) UNINSTALLER_FAIL();
  packageKind_ = static_cast<std::uint8_t>(kind);
}

int InstallInfo::packageMode() const {
  // Here 0 is the unset value, unlike the 3 used for the package kind.
  if (packageMode_ == 0) UNINSTALLER_FAIL();
  return packageMode_;
}

void InstallInfo::setPackageMode(int mode) {
  if (packageMode_ != 0) UNINSTALLER_FAIL();
  packageMode_ = static_cast<std::uint8_t>(mode);
}

int InstallInfo::targetKind() const {
  if (targetKind_ == 3) UNINSTALLER_FAIL();
  return targetKind_;
}

// Unlike the package kind, this may be changed again later, but only to 1 or 2.
void InstallInfo::setTargetKind(int kind) {
  if (kind != 1 && kind != 2) UNINSTALLER_FAIL();
  targetKind_ = static_cast<std::uint8_t>(kind);
}

// Variant 1 clears the choice. The first other variant is kept with the path that asked for it,
// and a different one later is a clash. If one file asks for 2, a second for 2 and a third for 3,
// the error names the first and the third.
void InstallInfo::setRuntimeVariant(const util::File& source, int variant) {
  if (variant == 1) {
    runtimeVariantSource_.reset();
    runtimeVariant_ = 1;
    return;
  }
  if (variant == runtimeVariant_) return;
  if (runtimeVariant_ == 1) {
    runtimeVariant_ = variant;
    runtimeVariantSource_ = source.path();
    return;
  }
  // A variant that came from load has no recorded source, so a clash with it ends here instead of
  // in the message below.
  if (!runtimeVariantSource_) UNINSTALLER_FAIL();
  throw FatalError(util::kMsgRuntimeVariantClash, runtimeVariantSource_->c_str(),
                   source.path().c_str());
}

// Numbers start at 1, so number 3 is texts_[2]; 11 to 13 live in fields of their own.
const InstallInfo::Text& InstallInfo::text(int number) const {
  if (number >= 1 && number <= 10) return texts_[number - 1];
  if (number == 11) return text11_;
  if (number == 12) return text12_;
  if (number == 13) return text13_;
  UNINSTALLER_FAIL();
}

void InstallInfo::setText(int number, const wchar_t* value) {
  if (number >= 1 && number <= 10)
    texts_[number - 1] = copyText(value);
  else if (number == 11)
    text11_ = copyText(value);
  else if (number == 12)
    text12_ = copyText(value);
  else if (number == 13)
    text13_ = copyText(value);
  else
    UNINSTALLER_FAIL();
}

// Falls back to the second text when the third is missing. An empty third text counts as present
// and is returned.
const InstallInfo::Text& InstallInfo::displayName() const {
  return texts_[2] ? texts_[2] : texts_[1];
}

void InstallInfo::addCommand(const util::Command& command) {
  commands_.push_back(command);
}

const util::Command& InstallInfo::commandAt(int index) const {
  if (index < 0 || index >= commandCount()) UNINSTALLER_FAIL();
  return commands_[static_cast<std::size_t>(index)];
}

void InstallInfo::setMainCommand(const util::Command& command) {
  if (mainCommand_) UNINSTALLER_FAIL();
  mainCommand_.emplace(command);
}

// Records the location without touching installDir_; the actual directory comes from load or
// setInstallDir.
void InstallInfo::setInstallLocation(int rootKind, const wchar_t* path, int rootFlag) {
  rootKind_ = static_cast<std::uint8_t>(rootKind);
  installDirPath_ = copyText(path);
  rootFlag_ = rootFlag != 0;
}

void InstallInfo::setLogText(const wchar_t* value) {
  logText_ = copyText(value);
}

// The text must not be null, as a std::wstring is built directly from it.
void InstallInfo::addToStringList1(const wchar_t* text) {
  stringList1_.emplace_back(text);
}
void InstallInfo::addToStringList2(const wchar_t* text) {
  stringList2_.emplace_back(text);
}

const std::wstring& InstallInfo::stringList1At(int index) const {
  if (index < 0 || index >= stringList1Count()) UNINSTALLER_FAIL();
  return stringList1_[static_cast<std::size_t>(index)];
}

const std::wstring& InstallInfo::stringList2At(int index) const {
  if (index < 0 || index >= stringList2Count()) UNINSTALLER_FAIL();
  return stringList2_[static_cast<std::size_t>(index)];
}

// Stores the value as plain ASCII with escapes: a newline becomes \n, quotes and backslashes get a
// backslash, and a character such as é becomes \x00e9. Other control characters below 0x80 pass
// unchanged. A null value is stored as an empty one.
void InstallInfo::addVariable(const char* name, const wchar_t* value) {
  std::string escaped;
  for (const wchar_t* p = value != nullptr ? value : L""; *p != L'\0'; ++p) {
    wchar_t c = *p;
    if (c == L'\n') {
      escaped += "\\n";
    } else if (c == L'"') {
      escaped += "\\\"";
    } else if (c == L'\\') {
      escaped += "\\\\";
    } else if (c < 0x80) {
      escaped.push_back(static_cast<char>(c));
    } else {
      char code[16];
      // Four digits are a minimum: U+1F600 gives \x1f600. Even eight digits fit into the buffer.
      std::snprintf(code, sizeof code, "\\x%04x", static_cast<unsigned>(c));
      escaped += code;
    }
  }
  // Added at the front, so the newest variable comes first.
  variables_.emplace_front(name != nullptr ? name : "", std::move(escaped));
}

void InstallInfo::setSourceFile1(const wchar_t* path) {
  sourceFile1_ = std::make_unique<util::File>(path);
}
void InstallInfo::setSourceFile2(const wchar_t* path) {
  sourceFile2_ = std::make_unique<util::File>(path);
}
void InstallInfo::setSourceFile3(const wchar_t* path) {
  sourceFile3_ = std::make_unique<util::File>(path);
}

// Changes the working copy only. writeImage stores logText_, while load starts the copy off from
// it.
void InstallInfo::setLogTextCopy(const wchar_t* value) {
  logTextCopy_ = copyText(value);
}

void InstallInfo::setInstallDir(const wchar_t* path) {
  // A null path leaves no directory, after which expandRoot raises an assertion on text holding
  // the macro and isIncomplete reports 1.
  installDir_.reset();
  if (path != nullptr) installDir_.emplace(path);
}

// load creates the three logs; asking for one that does not exist raises an assertion.
Logger& InstallInfo::installLog() const {
  if (!installLog_) UNINSTALLER_FAIL();
  return *installLog_;
}

Logger& InstallInfo::installLog2() const {
  if (!installLog2_) UNINSTALLER_FAIL();
  return *installLog2_;
}

Logger& InstallInfo::installLog3() const {
  if (!installLog3_) UNINSTALLER_FAIL();
  return *installLog3_;
}

OverwritePolicy* InstallInfo::overwritePolicy() {
  // In this mode the UI supplies the policy, so it has to be attached beforehand.
  if (overwriteMode_ == kOverwriteAsk) {
    if (ui_ == nullptr) UNINSTALLER_FAIL();
    return ui_->overwritePolicy();
  }
  // Each call replaces the previous policy, so a pointer returned earlier is no longer valid. This
  // object keeps ownership.
  overwritePolicy_ = std::make_unique<ConstantOverwritePolicy>(overwriteMode_);
  return overwritePolicy_.get();
}

const std::wstring& InstallInfo::requiredText() const {
  if (!requiredText_) UNINSTALLER_FAIL();
  return *requiredText_;
}

void InstallInfo::setRequiredText(const wchar_t* value) {
  requiredText_ = copyText(value);
}
void InstallInfo::setWebServer(const wchar_t* value) {
  webServer_ = copyText(value);
}
void InstallInfo::setHttpPort(const wchar_t* value) {
  httpPort_ = copyText(value);
}

// Combines the stored path with the base chosen by the root kind. It only computes: no path gives
// no result, and installDir_ stays unchanged.
std::optional<std::wstring> InstallInfo::resolveInstallDir() const {
  if (!installDirPath_) return std::nullopt;
  switch (rootKind_) {
    case kRootFileSystem:
      return util::File(util::rootDirectory(), *installDirPath_).path();
    case kRootAsGiven:
      return util::File(*installDirPath_).path();
    case kRootCurrent:
      return util::File(util::currentDirectory(), *installDirPath_).path();
    case kRootHome:
      return util::File(util::homeDirectory(), *installDirPath_).path();
    default:
      UNINSTALLER_FAIL();
  }
}

// Replaces each $(Root) with the installation directory: with /opt/app, "$(Root)/bin" becomes
// "/opt/app/bin". Inserted text is not searched again, so a directory name containing the macro
// cannot cause a loop.
std::wstring InstallInfo::expandRoot(const std::wstring& text) const {
  static constexpr std::wstring_view kMacro = L"$(Root)";
  std::wstring result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(kMacro, from)) != std::wstring::npos;
       from = at + kMacro.size()) {
    // The directory is needed only once a macro is found; text without one works before a
    // directory is set.
    if (!installDir_) UNINSTALLER_FAIL();
    result.append(text, from, at - from).append(installDir_->path());
  }
  result.append(text, from, std::wstring::npos);
  return result;
}

std::string InstallInfo::summaryText() const {
  if (!installDir_) UNINSTALLER_FAIL();
  std::string text =
      util::getMessageNarrow(util::kMsgDestinationFolder, installDir_->path().c_str());
  InstallInfo* current = currentInstallInfo();
  if (current != nullptr && current->webServer_) {
    const wchar_t* port = httpPort_ ? httpPort_->c_str() : L"";
    text += util::getMessageNarrow(util::kMsgHttpPort, port);
  }
  return text;
}

int InstallInfo::validateTexts() const {
  // A missing text passes; only text that is present has to be displayable.
  auto ok = [](const Text& text) { return !text || util::isDisplayable(text->c_str()); };
  for (int i = 0; i < 10; ++i)
    if (!ok(texts_[i])) return 0;
  if (!ok(installDirPath_) || !ok(logText_) || !ok(text13_)) return 0;
  for (const util::Command& command : commands_)
    if (!util::isDisplayable(command.program().c_str()) ||
        !util::isDisplayable(command.arguments().c_str()))
      return 0;
  if (mainCommand_ && (!util::isDisplayable(mainCommand_->program().c_str()) ||
                       !util::isDisplayable(mainCommand_->arguments().c_str())))
    return 0;
  for (int i = 0; i < filesPackage2_->count(); ++i)
    if (!util::isDisplayable(filesPackage2_->at(i).name().c_str())) return 0;
  return 1;
}

// Returns 0 only when the sixth text, the log text copy and the installation directory are all
// present and state1_ is 0; otherwise it returns 1. An empty text counts as present.
int InstallInfo::isIncomplete() const {
  return texts_[5] && state1_ == 0 && logTextCopy_ && installDir_ ? 0 : 1;
}

}  // namespace uninstaller::kernel
