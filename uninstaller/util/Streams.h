// Byte streams of the installation kit, and the package codec that copies an
// input stream into an output stream (compressing or expanding).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "uninstaller/util/File.h"

namespace uninstaller::util {

class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual void begin() = 0;
  // Bytes read, 0 at the end.
  virtual int read(void* buffer, int count) = 0;
  // Bytes left; not every stream knows.
  virtual std::int64_t remaining();
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void begin() = 0;
  virtual void write(const void* buffer, int count) = 0;
};

// A byte range of an open file.
class FileInputStream : public InputStream {
 public:
  FileInputStream(File& file, std::uint64_t offset, std::int64_t length)
      : file_(&file), offset_(offset), left_(length) {}
  void begin() override;
  int read(void* buffer, int count) override;

 private:
  File* file_;
  std::uint64_t offset_;
  std::int64_t left_;
};

class FileOutputStream : public OutputStream {
 public:
  explicit FileOutputStream(File& file) : file_(&file) {}
  void begin() override {}
  void write(const void* buffer, int count) override;

 private:
  File* file_;
};

// A buffer of fixed capacity; writing past it is an internal error.
class OutputBuffer : public OutputStream {
 public:
  explicit OutputBuffer(int capacity);
  void begin() override {}
  void write(const void* buffer, int count) override;
  const unsigned char* data() const { return data_.data(); }
  int size() const { return used_; }
  int capacity() const { return static_cast<int>(data_.size()); }

 private:
  std::vector<unsigned char> data_;
  int used_ = 0;
};

// The package codec. Each codec calls begin on both streams before use.
class Compressor {
 public:
  virtual ~Compressor() = default;
  virtual void compress(InputStream& input, OutputStream& output) = 0;
};

class Decompressor {
 public:
  virtual ~Decompressor() = default;
  virtual void decompress(InputStream& input, OutputStream& output) = 0;
};

class CompressorProvider {
 public:
  virtual ~CompressorProvider() = default;
  virtual std::unique_ptr<Compressor> create() = 0;
};

class DecompressorProvider {
 public:
  virtual ~DecompressorProvider() = default;
  virtual std::unique_ptr<Decompressor> create() = 0;
};

// The providers in use; the stored codec (bytes copied unchanged) is the
// default. Setting null restores the default.
void setCompressorProvider(CompressorProvider* provider);
void setDecompressorProvider(DecompressorProvider* provider);
std::unique_ptr<Compressor> createCompressor();
std::unique_ptr<Decompressor> createDecompressor();

// The stored codec, copying in pieces of up to `pieceSize` bytes.
class StoredCompressor : public Compressor {
 public:
  explicit StoredCompressor(int pieceSize = 65536) : pieceSize_(pieceSize) {}
  void compress(InputStream& input, OutputStream& output) override;

 private:
  int pieceSize_;
};

class StoredDecompressor : public Decompressor {
 public:
  explicit StoredDecompressor(int pieceSize = 65536) : pieceSize_(pieceSize) {}
  void decompress(InputStream& input, OutputStream& output) override;

 private:
  int pieceSize_;
};

}  // namespace uninstaller::util
