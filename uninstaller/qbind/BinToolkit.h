// Opens a compiled component on disk and reads or rewrites what the binding
// tools need: its configuration block, import and export tables and the
// libraries it needs.
#pragma once

#include <cstdint>
#include <memory>

#include "uninstaller/qbind/ConfigBlock.h"
#include "uninstaller/util/File.h"

namespace uninstaller::qbind {

class BinToolkit {
 public:
  virtual ~BinToolkit() = default;
  virtual int isSharedObject() const = 0;
  // 1 for 32-bit, 2 for 64-bit files.
  virtual int elfClass() const = 0;
  virtual int formatCode() const = 0;
  virtual int hasConfig() const = 0;
  // Null when the table is missing or malformed, or the product version is
  // below 3.10.
  virtual std::unique_ptr<StringList> readImports(std::uint32_t minor, std::uint32_t major) = 0;
  virtual std::unique_ptr<StringList> readNeeded() = 0;
  virtual std::unique_ptr<ExportedClasses> readExports(std::uint32_t minor,
                                                       std::uint32_t major) = 0;
  virtual std::unique_ptr<ConfigBlock> readConfig() = 0;
  // Replaces the configuration block. The file changes only as a whole: the
  // new content is built in a copy that replaces the file when complete, so a
  // refusal or failure leaves it byte-identical.
  virtual void writeConfig(const ConfigBlock& block) = 0;
  virtual int reserved1() const { return 0; }
  virtual int reserved2() const { return 0; }
  virtual int reserved3() const { return 0; }
  virtual int reserved4() const { return 0; }

  // The toolkit of the first width that accepts the file, or null.
  static std::unique_ptr<BinToolkit> open(const util::File& file, bool forWriting);
};

// Moves file content in blocks of 1 MiB.
class BlockBuffer {
 public:
  static constexpr std::size_t kSize = 1 << 20;
  explicit BlockBuffer(util::File& file);
  // Reads up to 1 MiB at the position; answers 1 for the file's last block.
  int readAt(std::uint64_t position);
  // Writes the bytes held at the position; the buffer is then empty.
  void writeAt(std::uint64_t position);
  std::uint64_t position() const { return position_; }
  std::size_t length() const { return length_; }

 private:
  util::File* file_;
  std::uint64_t position_ = 0;
  std::size_t length_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

class ComponentBinder {
 public:
  // 242 when no toolkit accepts the file, 243 when it has no configuration.
  ComponentBinder(const util::File& file, bool forWriting);
  // 243 when the block cannot be read; `filtered` drops VMProperty,
  // DLLRedirection and JREHome.
  std::unique_ptr<ConfigBlock> readConfig(bool filtered);
  void writeConfig(const ConfigBlock& block);
  BinToolkit& toolkit() { return *toolkit_; }

 private:
  util::File file_;
  std::unique_ptr<BinToolkit> toolkit_;
};

}  // namespace uninstaller::qbind
