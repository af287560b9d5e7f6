// The configuration block "CPB" of a compiled component as the binding tools
// read, walk and rebuild it, and the lists the component toolkit answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "startup/ComponentFormats.h"
#include "uninstaller/util/File.h"

namespace uninstaller::qbind {

// Value types of the record identifiers.
inline constexpr int kRecordNumber = 1;
inline constexpr int kRecordString = 2;
inline constexpr int kRecordStringList = 3;

struct ConfigRecordInfo {
  std::uint32_t id;
  const char* name;
  int type;  // 0 for the unnamed entry 0
};

// The identifier table, beginning with the entry for identifier 0.
extern const ConfigRecordInfo kConfigRecordTable[];
extern const std::size_t kConfigRecordTableSize;
// The table entry of an identifier, or null when it has none.
const ConfigRecordInfo* findConfigRecord(std::uint32_t id);

class CPBIterator {
 public:
  virtual ~CPBIterator() = default;
  // Each answers nonzero to go on, 0 to stop the walk.
  virtual int visitString(std::uint32_t id, const char* text) = 0;
  virtual int visitNumber(std::uint32_t id, std::uint32_t value) = 0;
  virtual int visitStringList(std::uint32_t id, const char* text, std::uint32_t listValue) = 0;
};

struct ProductVersion {
  std::uint32_t minor;
  std::uint32_t major;
};

class ConfigBlock {
 public:
  // Takes the bytes of a section and validates them; FatalError 243 naming
  // the file when the header is not a version-4 block. Records cut off by the
  // end of the bytes are dropped with those after them.
  ConfigBlock(const util::File& file, std::vector<std::uint8_t> bytes);
  // An empty block with the source's header.
  explicit ConfigBlock(const ConfigBlock& source);
  ConfigBlock& operator=(const ConfigBlock&) = delete;

  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint32_t size() const { return used_; }
  std::uint32_t capacity() const { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t recordCount() const;
  // The data of the last record with the identifier, or null.
  const std::uint8_t* recordData(std::uint32_t id, std::uint32_t* length = nullptr) const;
  ProductVersion productVersion() const;
  std::uint32_t javaVersionCode() const;
  void forEach(CPBIterator& iterator) const;
  std::unique_ptr<ConfigBlock> filteredCopy() const;

  void addNumber(std::uint32_t id, std::uint32_t value);
  void addString(std::uint32_t id, const char* text);
  void addStringList(std::uint32_t id, const char* text, std::uint32_t listValue);

 private:
  std::uint32_t word(std::uint32_t offset) const;
  void setWord(std::uint32_t offset, std::uint32_t value);
  bool isVersion4() const;
  void append(const void* bytes, std::uint32_t count);
  void appendRecord(std::uint32_t id, const void* data, std::uint32_t length,
                    std::uint32_t paddedLength);

  std::vector<std::uint8_t> bytes_;
  std::uint32_t used_ = 0;
};

// Copies every record but VMProperty, DLLRedirection and JREHome.
class CPBFilter : public CPBIterator {
 public:
  explicit CPBFilter(ConfigBlock& target) : target_(&target) {}
  int visitString(std::uint32_t id, const char* text) override;
  int visitNumber(std::uint32_t id, std::uint32_t value) override;
  int visitStringList(std::uint32_t id, const char* text, std::uint32_t listValue) override;

 private:
  ConfigBlock* target_;
};

class StringList {
 public:
  void append(const char* text) { items_.emplace_back(text); }
  int count() const { return static_cast<int>(items_.size()); }
  const std::string& at(int index) const;

 private:
  std::vector<std::string> items_;
};

// Class names of an export table, unmasked, in a list of fixed capacity.
class ExportedClasses {
 public:
  explicit ExportedClasses(int capacity);
  // Stores the plain form of a name as an export table stores it.
  void add(const char* storedName);
  bool isComplete() const { return static_cast<std::size_t>(count_) == names_.size(); }
  int count() const;
  const std::string& at(int index) const;

 private:
  std::vector<std::string> names_;
  int count_ = 0;
};

// The plain form of a masked name.
std::string unmaskName(const char* storedName, std::uint8_t key);

}  // namespace uninstaller::qbind
