// The Java-level half of the property table: the copy into java.lang.System's
// properties and the platform strings it needs.
#include <cstring>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/os/OSVersion.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

namespace {

// The bytes are read as unsigned because char can be signed; 0xE9 would then compare as a negative
// number and pass for ASCII. An empty string counts as ASCII.
bool isAscii(const char* text) noexcept {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p >= 0x80) return false;
  }
  return true;
}

bool platformIsUtf8() noexcept {
  // The name is compared exactly, so "utf-8" does not match. With the property undefined the
  // answer is false and platformString widens single bytes instead.
  const char* encoding = VMOptions::getProperty("sun.jnu.encoding");
  return encoding != nullptr &&
         (std::strcmp(encoding, "UTF-8") == 0 || std::strcmp(encoding, "UTF8") == 0);
}

// Decodes UTF-8 into UTF-16; a malformed sequence gives U+FFFD for its
// first byte, as the platform decoder replaces it.
void decodeUtf8(const unsigned char* p, size_t n, std::vector<uint16_t>* out) noexcept {
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    // These defaults stand unless a branch accepts a whole sequence, so a bad lead byte uses up
    // one byte and decoding resumes at the next. The truncated input E2 82 therefore gives U+FFFD
    // twice.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    // The bounds test comes first, so a sequence cut off at the end of the text does not read past
    // n.
    auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b < 0xE0 && cont(1)) {
      // C3 A9 gives (3 << 6) | 0x29 = 0xE9. Lead bytes C0 and C1 are refused by the range test
      // because they could encode nothing but overlong forms.
      cp = ((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(1) && cont(2)) {
      cp = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      // Refuses overlong forms, such as E0 80 80 for 0, and the surrogate range, which is not
      // valid in UTF-8.
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        len = 3;
      } else {
        cp = 0xFFFD;
      }
    } else if (b >= 0xF0 && b < 0xF5 && cont(1) && cont(2) && cont(3)) {
      cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
           (p[i + 3] & 0x3Fu);
      // F4 90 80 80 computes to 0x110000, past the last code point, and is refused here although
      // its lead byte is in range.
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        len = 4;
      } else {
        cp = 0xFFFD;
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits 0x200
      // give DE00.
      cp -= 0x10000;
      out->push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<uint16_t>(cp));
    }
    i += len;
  }
}

}  // namespace

std::uint64_t VMOptions::platformString(thread::ExecEnv* ee, const char* bytes) noexcept {
  // A null input gives 0 with no exception raised here, while a failed allocation below gives 0
  // with one pending. Callers that may pass null must tell the two apart.
  if (bytes == nullptr) return 0;
  const size_t n = std::strlen(bytes);
  std::vector<uint16_t> chars;
  // Neither decoding yields more UTF-16 units than there are bytes, since even a four-byte
  // sequence becomes two, so this capacity suffices.
  chars.reserve(n);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  if (platformIsUtf8()) {
    decodeUtf8(p, n, &chars);
  } else {
    // Each byte becomes the character of the same number, as in ISO-8859-1: 0xE9 becomes U+00E9.
    for (size_t i = 0; i < n; ++i) chars.push_back(p[i]);
  }
  // An empty text is the empty String, not null.
  static constexpr uint16_t kNoChars[1] = {0};
  // data() of an empty vector may be null, so the static array supplies a real pointer to go with
  // the length 0.
  const uint64_t s = jobject::JavaString::newString(ee, chars.empty() ? kNoChars : chars.data(),
                                                    static_cast<int32_t>(chars.size()));
  // An exception that newString already left pending is kept; an out-of-memory error is raised
  // when there is none.
  if (s == 0 && excepts::StandardExceptions::pending(ee) == 0) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
  }
  return s;
}

bool VMOptions::copyPropertiesToJava(thread::ExecEnv* ee, std::uint64_t props, int pass,
                                     PutProperty put) noexcept {
  bool ok = true;
  properties().forEach([&](const PropertyEntry& e) {
    // The walk is not broken off after a failure; this test turns the remaining visits into
    // no-ops, so no further Java calls are made with an exception pending.
    if (!ok || !e.specified) return;
    const char* value = e.value != nullptr ? e.value : "";
    const bool ascii = isAscii(e.name) && isAscii(value);
    // Pass 1 takes the entries whose name and value are both ASCII and any other pass number takes
    // the rest. One non-ASCII byte in the value sends the name through platformString too.
    if (ascii != (pass == 1)) return;
    const uint64_t name =
        ascii ? jobject::JavaString::newStringUTF(ee, e.name) : platformString(ee, e.name);
    if (name == 0) {
      ok = false;
      return;
    }
    const uint64_t text =
        ascii ? jobject::JavaString::newStringUTF(ee, value) : platformString(ee, value);
    if (text == 0) {
      ok = false;
      return;
    }
    ok = put(ee, props, name, text);
  });
  return ok;
}

bool VMOptions::initSystemProperties(thread::ExecEnv* ee, std::uint64_t props,
                                     PutProperty put) noexcept {
  PropertyTable& table = properties();
  // The lock is entered and left by hand, so nothing between here and leave() may return early;
  // failures are carried in ok instead.
  table.lock().enter();
  // The operating system's and the graphics defaults of this platform.
  m2DefineProperty("os.name",
                   os::OSVersion::sysname() != nullptr ? os::OSVersion::sysname() : "Linux");
  // Unlike os.name, the version has no substitute text and stays as it was when the release is
  // unknown.
  if (os::OSVersion::release() != nullptr) m2DefineProperty("os.version", os::OSVersion::release());
  m2DefineProperty("sun.os.patch.level", "unknown");
  m2DefineProperty("java.awt.graphicsenv", "sun.awt.X11GraphicsEnvironment");
  m2DefineProperty("awt.toolkit", "sun.awt.X11.XToolkit");
  m2DefineProperty("java.awt.printerjob", "sun.print.PSPrinterJob");
  bool ok = true;
  if (table.registrationFailed()) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    ok = false;
  }
  // The ASCII entries go first, and the second pass is skipped if the first failed.
  ok = ok && copyPropertiesToJava(ee, props, 1, put) && copyPropertiesToJava(ee, props, 0, put);
  table.lock().leave();
  return ok;
}

}  // namespace qkrn::vmopts
