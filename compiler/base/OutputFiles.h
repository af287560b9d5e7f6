// The compiler's own output files. Failures are not thrown: they are kept as
// the last error text ("Unable to open file \"...\"", "Unable to write file
// \"...\""), which callers may read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "compiler/base/Name.h"

namespace qjit::u {

// POSIX file access of the compiler.
struct FileIOImpl {
  static int32_t openFileOutputStream(const fe::Name& name);
  static bool write(int32_t handle, const uint8_t* bytes, int32_t offset, int32_t count);
  static bool close(int32_t handle);
};

class OutputFile {
 public:
  OutputFile(int32_t handle, std::string_view name) : handle_(handle), name_(name) {}
  void write(std::span<const uint8_t> bytes, int32_t offset, int32_t count);
  void close();
  int32_t handle() const noexcept { return handle_; }
  int32_t bytesWritten() const noexcept { return bytesWritten_; }

 private:
  int32_t handle_;
  std::string name_;  // the file's own copy, freed with it
  int32_t bytesWritten_ = 0;
};

struct OutputFiles {
  static std::optional<OutputFile> open(const fe::Name& name);
  // The text lives until it is replaced: one buffer, however many failures.
  static fe::Name lastError();
  static void setLastError(std::string_view text);
  static std::string_view writeErrorFormat() { return "Unable to write file \"%S\""; }
};

}  // namespace qjit::u
