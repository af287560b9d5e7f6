// The request's intern table of names, the shared empty name and text, the
// well-known Java names, and conversions between byte texts and names.
//
// The table exists from `loadWellKnown` (first step of a request) to
// `dropTable` (request end). Interned names are unique per byte sequence in
// their request. Modules that keep interned names register an InitOp whose
// `run` renews them for each request.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/base/Name.h"

namespace qjit::u {
struct FormatArg;
}

namespace qjit::fe {

class TextBuffer;

class InitOp {
 public:
  virtual void run() = 0;

 protected:
  ~InitOp() = default;
};

// The well-known names, interned for every request in this order.
struct WellKnownNames {
  Name fakeObject, thisName, finalize, main, clone, init, clinit;
  Name javaLangObject, javaLangString, javaLangClass, javaLangThrowable, javaLangCloneable,
      javaIoSerializable, javaLangRefReference;
  Name objectDescriptor, stringDescriptor, classDescriptor, throwableDescriptor,
      cloneableDescriptor, serializableDescriptor;
  Name voidMethodDescriptor, mainDescriptor;
  Name descZ, descC, descF, descD, descB, descS, descI, descJ, descV;
  Name arrZ, arrC, arrF, arrD, arrB, arrS, arrI, arrJ;
  Name methodType, methodHandle;
};

class InternTable;

struct NameTable {
  static void init();
  static void loadWellKnown();
  static void dropTable();
  static bool hasTable() noexcept;
  static void retain(InitOp* op);

  static Name intern(Text text);
  static Name intern(std::string_view text) { return intern(Text::of(text)); }
  static Name internBytes(Text text, int32_t offset, int32_t len);
  static Name internName(const Name& name);

  static Name makeName(Text text);
  static Name makeName(std::string_view text) { return makeName(Text::of(text)); }
  // Shares the array (which must live in the arena); len 0 gives the empty name.
  static Name nameOrEmpty(Text text, int32_t ignored, int32_t len);
  static Text toBytes(const Name& name);
  static Name mapBytes(Text text);
  static Name formatName(std::string_view format, std::span<const u::FormatArg> args);

  static Name emptyName();
  // Makes the buffer's capacity at least n (a buffer made with a capacity
  // under 56 must never need to grow).
  static void growBuffer(TextBuffer& buffer, int32_t n);
  static Text emptyText() noexcept;
  static std::string_view decimalFormat() noexcept { return "%d"; }
  static const WellKnownNames& wellKnown();
  static int32_t size();
};

}  // namespace qjit::fe
