/*
 * Moves bytes from an input stream to an output stream and chooses the codec that does it.
 * createCompressor and createDecompressor ask whichever provider the two file-wide pointers hold,
 * initially the stored ones. Both stored codecs run copyStream, which begins each stream once and
 * then hands pieces from read to write until read gives 0. File errors surface as FatalError,
 * broken call contracts as UNINSTALLER_FAIL.
 */
#include "uninstaller/util/Streams.h"

#include <cstring>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"

namespace uninstaller::util {

std::int64_t InputStream::remaining() {
  UNINSTALLER_FAIL();
}

void FileInputStream::begin() {
  if (file_->seek(kSeekStart, static_cast<std::int64_t>(offset_)) != 0)
    throw FatalError(kMsgCannotReadFile, file_->path().c_str());
}

int FileInputStream::read(void* buffer, int count) {
  if (count < 0) UNINSTALLER_FAIL();
  if (left_ <= 0) return 0;
  // Clamping to left_ keeps reads inside the range: with 10 bytes left and count 65536, only 10
  // are requested. A short read lowers left_ by what arrived, so the next call continues from
  // there.
  std::int64_t want = count < left_ ? count : left_;
  long got = file_->read(buffer, static_cast<std::size_t>(want));
  if (got < 0) throw FatalError(kMsgCannotReadFile, file_->path().c_str());
  if (got > want) UNINSTALLER_FAIL();
  left_ -= got;
  return static_cast<int>(got);
}

void FileOutputStream::write(const void* buffer, int count) {
  if (count < 0 || file_->write(buffer, static_cast<std::size_t>(count)) != 0)
    throw FatalError(kMsgCannotWriteFile, file_->path().c_str());
}

OutputBuffer::OutputBuffer(int capacity) : data_(static_cast<std::size_t>(capacity)) {}

void OutputBuffer::write(const void* buffer, int count) {
  // Comparing with the free space avoids an int overflow in used_ + count. With capacity 10 and
  // used_ 8, a count of 2 fits and 3 fails.
  if (count < 0 || count > capacity() - used_) UNINSTALLER_FAIL();
  if (count > 0) std::memcpy(data_.data() + used_, buffer, static_cast<std::size_t>(count));
  used_ += count;
}

namespace {

void copyStream(InputStream& input, OutputStream& output, int pieceSize) {
  input.begin();
  output.begin();
  std::vector<unsigned char> piece(static_cast<std::size_t>(pieceSize));
  for (;;) {
    int got = input.read(piece.data(), pieceSize);
    if (got <= 0) return;
    output.write(piece.data(), got);
  }
}

class StoredCompressorProvider : public CompressorProvider {
 public:
  std::unique_ptr<Compressor> create() override { return std::make_unique<StoredCompressor>(); }
};

class StoredDecompressorProvider : public DecompressorProvider {
 public:
  std::unique_ptr<Decompressor> create() override { return std::make_unique<StoredDecompressor>(); }
};

StoredCompressorProvider gStoredCompressorProvider;
StoredDecompressorProvider gStoredDecompressorProvider;
CompressorProvider* gCompressorProvider = &gStoredCompressorProvider;
DecompressorProvider* gDecompressorProvider = &gStoredDecompressorProvider;

}  // namespace

void StoredCompressor::compress(InputStream& input, OutputStream& output) {
  copyStream(input, output, pieceSize_);
}

void StoredDecompressor::decompress(InputStream& input, OutputStream& output) {
  copyStream(input, output, pieceSize_);
}

// Only the pointer is kept, so the provider must outlive its use here.
void setCompressorProvider(CompressorProvider* provider) {
  gCompressorProvider = provider != nullptr ? provider : &gStoredCompressorProvider;
}

void setDecompressorProvider(DecompressorProvider* provider) {
  gDecompressorProvider = provider != nullptr ? provider : &gStoredDecompressorProvider;
}

std::unique_ptr<Compressor> createCompressor() {
  return gCompressorProvider->create();
}
std::unique_ptr<Decompressor> createDecompressor() {
  return gDecompressorProvider->create();
}

}  // namespace uninstaller::util
