/*
 * Parses, walks and builds configuration blocks: a fixed header followed by records of identifier,
 * length and data. The parsing constructor checks the records once and lowers the header's count
 * to those that are whole, so the later walks follow the lengths without bounds checks. A filtered
 * copy starts from the header alone; forEach then feeds the source's records to a filter, which
 * appends the ones it keeps to the copy. The record table decides how the data of each identifier
 * is read.
 */
#include "uninstaller/qbind/ConfigBlock.h"

#include <cstring>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"

namespace uninstaller::qbind {

using startup::ConfigHeaderOffset;

// Identifier 24 has no row, so from there on a row's index is one less than its identifier (row 24
// holds 25). Rows must therefore be found through findConfigRecord, not by index.
const ConfigRecordInfo kConfigRecordTable[] = {
    {0, nullptr, 0},
    {1, "HeapLimit", kRecordNumber},
    {2, "StackLimit", kRecordNumber},
    {3, "EmitHistory", kRecordNumber},
    {4, "GenProfile", kRecordNumber},
    {5, "VMProperty", kRecordString},
    {6, "MainClass", kRecordStringList},
    {7, "Resource", kRecordString},
    {8, "ClassPath", kRecordString},
    {9, "NoStackTrace", kRecordNumber},
    {10, "NoUsageList", kRecordNumber},
    {11, "NTService", kRecordString},
    {12, "SingleComp", kRecordNumber},
    {13, "RTComponent", kRecordString},
    {14, "StandaloneResources", kRecordString},
    {15, "DLLRedirection", kRecordString},
    {16, "JREHome", kRecordString},
    {17, "VEXRuntime", kRecordString},
    {18, "NoSavingClasses", kRecordNumber},
    {19, "VEXProfile", kRecordString},
    {20, "BootClassPath", kRecordString},
    {21, "VersionInfo", kRecordString},
    {22, "SMPRuntimeFlag", kRecordNumber},
    {23, "RuntimeKind", kRecordString},
    {25, "VEXProfileName", kRecordString},
    {26, "CompatibilityString", kRecordString},
    {27, "HaveSplash", kRecordNumber},
    {28, "SplashMinTime", kRecordNumber},
    {29, "SplashCloseOnTitle", kRecordString},
    {30, "PackagingOptions", kRecordString},
    {31, "JITCacheComponent", kRecordNumber},
    {32, "SplashCloseOnAWTWindow", kRecordNumber},
    {33, "SplashCloseOnClick", kRecordNumber},
    {34, "ERCPWindowingSystem", kRecordString},
    {35, "IgnoreVEXVMPROP", kRecordNumber},
    {36, "MultiMain", kRecordNumber},
    {37, "ERCPVersion", kRecordString},
    {38, "ServiceMainClass", kRecordStringList},
};
const std::size_t kConfigRecordTableSize =
    sizeof(kConfigRecordTable) / sizeof(kConfigRecordTable[0]);

const ConfigRecordInfo* findConfigRecord(std::uint32_t id) {
  for (const ConfigRecordInfo& info : kConfigRecordTable)
    if (info.id == id) return &info;
  return nullptr;
}

namespace {
// Assembles little-endian bytes one at a time, which works at any alignment; record lengths read
// from a file need not be multiples of 4. Bytes 78 56 34 12 give 0x12345678.
std::uint32_t read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void write32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A record whose data does not hold what its type needs counts as cut off.
bool recordIsWhole(std::uint32_t id, const std::uint8_t* data, std::uint32_t length) {
  const ConfigRecordInfo* info = findConfigRecord(id);
  // An identifier without a row passes with any length, since the walks can step over it by its
  // length alone.
  if (info == nullptr) return true;
  switch (info->type) {
    case kRecordNumber:
      return length >= 4;
    case kRecordString:
    case kRecordStringList:
      // Readers later treat the data as a C string, so a zero byte must lie within the record; a
      // string record of length 0 fails.
      return std::memchr(data, 0, length) != nullptr;
    default:
      return false;  // identifier 0
  }
}
}  // namespace

ConfigBlock::ConfigBlock(const util::File& file, std::vector<std::uint8_t> bytes)
    : bytes_(std::move(bytes)) {
  std::uint64_t size = bytes_.size();
  // The size test comes first because word() reads without a bounds check. The upper limit lets
  // the later walks keep their offsets in 32 bits.
  if (size < ConfigHeaderOffset::kSize || size > UINT32_MAX ||
      word(ConfigHeaderOffset::kMagic) != startup::kConfigMagic ||
      word(ConfigHeaderOffset::kVersion) != startup::kConfigVersion)
    throw util::FatalError(util::kMsgInvalidComponent, file.path().c_str());
  std::uint32_t promised = word(ConfigHeaderOffset::kRecordCount);
  // The offset is 64 bits wide so that adding a length near 4 GiB cannot wrap and slip past the
  // comparison with size.
  std::uint64_t offset = ConfigHeaderOffset::kSize;
  std::uint32_t seen = 0;
  while (seen < promised) {
    if (offset + startup::kConfigRecordHeadSize > size) break;
    std::uint32_t id = read32(bytes_.data() + offset);
    std::uint64_t length = read32(bytes_.data() + offset + 4);
    std::uint64_t end = offset + startup::kConfigRecordHeadSize + length;
    if (end > size ||
        !recordIsWhole(id, bytes_.data() + offset + 8, static_cast<std::uint32_t>(length)))
      break;
    offset = end;
    ++seen;
  }
  // If the header promises 5 records and the third runs past the end, the count becomes 2 and
  // used_ points just behind the second record. The bytes after it stay in the buffer but belong
  // to no record, and an append overwrites them.
  if (seen < promised) setWord(ConfigHeaderOffset::kRecordCount, seen);
  used_ = static_cast<std::uint32_t>(offset);
}

// Copies the header only, not the records: the result has a record count of 0 and room to append.
// filteredCopy depends on this, and the retained kNameKey word is what lets addStringList accept
// the source's lists.
ConfigBlock::ConfigBlock(const ConfigBlock& source) {
  if (source.bytes_.size() < ConfigHeaderOffset::kSize) UNINSTALLER_FAIL();
  bytes_.assign(256, 0);
  std::memcpy(bytes_.data(), source.bytes_.data(), ConfigHeaderOffset::kSize);
  setWord(ConfigHeaderOffset::kRecordCount, 0);
  used_ = ConfigHeaderOffset::kSize;
}

std::uint32_t ConfigBlock::word(std::uint32_t offset) const {
  return read32(bytes_.data() + offset);
}
void ConfigBlock::setWord(std::uint32_t offset, std::uint32_t value) {
  write32(bytes_.data() + offset, value);
}

bool ConfigBlock::isVersion4() const {
  return bytes_.size() >= ConfigHeaderOffset::kSize &&
         word(ConfigHeaderOffset::kMagic) == startup::kConfigMagic &&
         word(ConfigHeaderOffset::kVersion) == startup::kConfigVersion;
}

std::uint32_t ConfigBlock::recordCount() const {
  return word(ConfigHeaderOffset::kRecordCount);
}

// When an identifier occurs more than once, the last record wins, so the walk does not stop at the
// first match. If none matches, *length is left untouched. The pointer leads into the block's own
// buffer, and a later append may move that buffer. The length includes any padding.
const std::uint8_t* ConfigBlock::recordData(std::uint32_t id, std::uint32_t* length) const {
  if (!isVersion4()) return nullptr;
  const std::uint8_t* found = nullptr;
  std::uint32_t offset = ConfigHeaderOffset::kSize;
  for (std::uint32_t i = 0; i < recordCount(); ++i) {
    std::uint32_t recordLength = word(offset + 4);
    if (word(offset) == id) {
      found = bytes_.data() + offset + 8;
      if (length != nullptr) *length = recordLength;
    }
    offset += startup::kConfigRecordHeadSize + recordLength;
  }
  return found;
}

ProductVersion ConfigBlock::productVersion() const {
  if (bytes_.empty()) UNINSTALLER_FAIL();
  return ProductVersion{word(ConfigHeaderOffset::kProductMinor),
                        word(ConfigHeaderOffset::kProductMajor)};
}

std::uint32_t ConfigBlock::javaVersionCode() const {
  if (bytes_.empty()) UNINSTALLER_FAIL();
  return word(ConfigHeaderOffset::kJavaVersionCode);
}

// Visits records in stored order until the iterator returns 0. The iterator must not append to
// this same block: the text pointers could go stale, and the growing count would extend the walk.
void ConfigBlock::forEach(CPBIterator& iterator) const {
  if (!isVersion4()) return;
  std::uint32_t listValue = word(ConfigHeaderOffset::kNameKey);
  std::uint32_t offset = ConfigHeaderOffset::kSize;
  for (std::uint32_t i = 0; i < recordCount(); ++i) {
    std::uint32_t id = word(offset);
    std::uint32_t length = word(offset + 4);
    const std::uint8_t* data = bytes_.data() + offset + 8;
    // Advances before the lookup, so that the continue for an unknown identifier still moves on to
    // the next record.
    offset += startup::kConfigRecordHeadSize + length;
    const ConfigRecordInfo* info = findConfigRecord(id);
    if (info == nullptr) continue;
    const char* text = reinterpret_cast<const char*>(data);
    int goOn;
    switch (info->type) {
      case kRecordString:
        goOn = iterator.visitString(id, text);
        break;
      case kRecordNumber:
        goOn = iterator.visitNumber(id, read32(data));
        break;
      case kRecordStringList:
        goOn = iterator.visitStringList(id, text, listValue);
        break;
      default:
        UNINSTALLER_FAIL();
    }
    if (goOn == 0) return;
  }
}

// The copy can differ from the source beyond the filtered identifiers: records without a table row
// are never visited and so are lost, and a number record longer than 4 bytes is rewritten with 4.
std::unique_ptr<ConfigBlock> ConfigBlock::filteredCopy() const {
  auto copy = std::make_unique<ConfigBlock>(*this);
  CPBFilter filter(*copy);
  forEach(filter);
  return copy;
}

// Doubles the buffer until the bytes fit: with 250 of 256 used, 8 more make it 512. The buffer
// must not be empty, as doubling zero would never end, and the source must not lie inside it, as
// resizing may move it.
void ConfigBlock::append(const void* bytes, std::uint32_t count) {
  while (static_cast<std::uint64_t>(used_) + count > bytes_.size())
    bytes_.resize(bytes_.size() * 2);
  std::memcpy(bytes_.data() + used_, bytes, count);
  used_ += count;
}

// The stored length is the padded one, so a walk lands directly on the next head. paddedLength
// must be at least length and at most 4 more, which is all that zeros can supply. The count rises
// last, once the record is complete.
void ConfigBlock::appendRecord(std::uint32_t id, const void* data, std::uint32_t length,
                               std::uint32_t paddedLength) {
  std::uint8_t head[8];
  write32(head, id);
  write32(head + 4, paddedLength);
  append(head, sizeof head);
  append(data, length);
  static const std::uint8_t zeros[4] = {};
  append(zeros, paddedLength - length);
  setWord(ConfigHeaderOffset::kRecordCount, recordCount() + 1);
}

void ConfigBlock::addNumber(std::uint32_t id, std::uint32_t value) {
  std::uint8_t data[4];
  write32(data, value);
  appendRecord(id, data, 4, 4);
}

void ConfigBlock::addString(std::uint32_t id, const char* text) {
  auto length = static_cast<std::uint32_t>(std::strlen(text) + 1);
  // Counts the terminating zero, then rounds up to a multiple of 4: "abc" takes 4 bytes and "abcd"
  // takes 8.
  appendRecord(id, text, length, (length + 3) & ~3u);
}

void ConfigBlock::addStringList(std::uint32_t id, const char* text, std::uint32_t listValue) {
  // The record has no place for the list value; forEach takes it from the header for every list. A
  // list with a different value would come back with the wrong one.
  if (listValue != word(ConfigHeaderOffset::kNameKey)) UNINSTALLER_FAIL();
  addString(id, text);
}

namespace {
bool filteredOut(std::uint32_t id) {
  using startup::ConfigRecordId;
  return id == static_cast<std::uint32_t>(ConfigRecordId::VMProperty) ||
         id == static_cast<std::uint32_t>(ConfigRecordId::DLLRedirection) ||
         id == static_cast<std::uint32_t>(ConfigRecordId::JREHome);
}
}  // namespace

int CPBFilter::visitString(std::uint32_t id, const char* text) {
  if (!filteredOut(id)) target_->addString(id, text);
  return 1;
}

int CPBFilter::visitNumber(std::uint32_t id, std::uint32_t value) {
  if (!filteredOut(id)) target_->addNumber(id, value);
  return 1;
}

int CPBFilter::visitStringList(std::uint32_t id, const char* text, std::uint32_t listValue) {
  if (!filteredOut(id)) target_->addStringList(id, text, listValue);
  return 1;
}

const std::string& StringList::at(int index) const {
  if (index < 0 || index >= count()) UNINSTALLER_FAIL();
  return items_[static_cast<std::size_t>(index)];
}

// Creates all slots up front, none for a negative capacity; add fills them in order. count() and
// at() fail until the list is complete, and add fails from then on.
ExportedClasses::ExportedClasses(int capacity)
    : names_(static_cast<std::size_t>(capacity > 0 ? capacity : 0)) {}

std::string unmaskName(const char* storedName, std::uint8_t key) {
  std::string plain;
  // The end is recognised on the stored byte, before unmasking, so the terminating zero itself is
  // stored unmasked.
  for (const char* p = storedName; *p != '\0'; ++p)
    plain.push_back(static_cast<char>(startup::unmaskNameByte(static_cast<std::uint8_t>(*p), key)));
  return plain;
}

void ExportedClasses::add(const char* storedName) {
  if (isComplete()) UNINSTALLER_FAIL();
  names_[static_cast<std::size_t>(count_++)] = unmaskName(storedName, startup::kNameKey);
}

int ExportedClasses::count() const {
  if (!isComplete()) UNINSTALLER_FAIL();
  return count_;
}

const std::string& ExportedClasses::at(int index) const {
  if (!isComplete() || index < 0 || index >= count_) UNINSTALLER_FAIL();
  return names_[static_cast<std::size_t>(index)];
}

}  // namespace uninstaller::qbind
