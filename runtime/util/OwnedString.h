// Holds its own NUL-terminated copy of a text (runtime allocator), or null.
#pragma once

namespace qkrn::util {

struct OwnedString {
  char* text;

  // A holder with a copy of text (null text: an empty holder), or null when
  // an allocation fails.
  static OwnedString* create(const char* text) noexcept;
  // Releases the copy and the holder made by create.
  static void destroy(OwnedString* holder) noexcept;

  // Releases the previous copy and stores a copy of text (null stores null).
  // False, with the holder empty, when the copy cannot be allocated.
  bool set(const char* newText) noexcept;
  // Releases the copy.
  void free() noexcept;
};

}  // namespace qkrn::util
