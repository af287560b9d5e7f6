/*
 * Finds the toolkit that accepts a component file and wraps it so that callers meet a FatalError
 * instead of a null. The binder's constructor establishes that a toolkit exists and reports a
 * configuration, which its other methods then rely on. The block buffer works apart from this: one
 * readAt fills it and one writeAt empties it.
 */
#include "uninstaller/qbind/BinToolkit.h"

#include "uninstaller/qbind/ElfToolkit.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"

namespace uninstaller::qbind {

using util::FatalError;

std::unique_ptr<BinToolkit> BinToolkit::open(const util::File& file, bool forWriting) {
  if (auto toolkit = ELFToolkit32::open(file, forWriting)) return toolkit;
  if (auto toolkit = ELFToolkit64::open(file, forWriting)) return toolkit;
  return nullptr;
}

BlockBuffer::BlockBuffer(util::File& file)
    : file_(&file), buffer_(std::make_unique<std::uint8_t[]>(kSize)) {}

int BlockBuffer::readAt(std::uint64_t position) {
  if (file_->seek(util::kSeekStart, static_cast<std::int64_t>(position)) != 0)
    throw FatalError(util::kMsgCannotReadFile, file_->path().c_str());
  std::size_t filled = 0;
  // One read may deliver less than asked, so the loop runs until the block is full or the file
  // ends. A file of exactly 1 MiB answers 0 at position 0, then 1 with length() 0 at the next
  // block, which writeAt would refuse.
  while (filled < kSize) {
    long got = file_->read(buffer_.get() + filled, kSize - filled);
    if (got < 0) throw FatalError(util::kMsgCannotReadFile, file_->path().c_str());
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  position_ = position;
  length_ = filled;
  return filled < kSize ? 1 : 0;
}

void BlockBuffer::writeAt(std::uint64_t position) {
  if (length_ == 0) UNINSTALLER_FAIL();
  if (file_->seek(util::kSeekStart, static_cast<std::int64_t>(position)) != 0 ||
      file_->write(buffer_.get(), length_) != 0)
    throw FatalError(util::kMsgCannotWriteFile, file_->path().c_str());
  // Marks the block as spent, so a second writeAt without a new readAt fails.
  position_ = 0;
  length_ = 0;
}

ComponentBinder::ComponentBinder(const util::File& file, bool forWriting)
    : file_(file), toolkit_(BinToolkit::open(file, forWriting)) {
  if (!toolkit_) throw FatalError(util::kMsgUnrecognizedFormat, file_.path().c_str());
  if (toolkit_->hasConfig() == 0)
    throw FatalError(util::kMsgInvalidComponent, file_.path().c_str());
}

std::unique_ptr<ConfigBlock> ComponentBinder::readConfig(bool filtered) {
  std::unique_ptr<ConfigBlock> block = toolkit_->readConfig();
  if (!block) throw FatalError(util::kMsgInvalidComponent, file_.path().c_str());
  if (filtered) return block->filteredCopy();
  return block;
}

void ComponentBinder::writeConfig(const ConfigBlock& block) {
  toolkit_->writeConfig(block);
}

}  // namespace uninstaller::qbind
