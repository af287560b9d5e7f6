// The platform half of the string module: conversions through the C library's
// locale functions and iconv.
#include <iconv.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {

std::string toNarrow(const wchar_t* text) {
  UNINSTALLER_CHECK(text != nullptr);
  // ASCII is encoded alike in every locale encoding: it is copied as it is.
  std::size_t count = std::wcslen(text);
  std::string ascii(count, '\0');
  std::size_t done = 0;
  while (done < count && static_cast<std::uint32_t>(text[done]) < 0x80) {
    ascii[done] = static_cast<char>(text[done]);
    ++done;
  }
  if (done == count) return ascii;
  std::mbstate_t state{};
  const wchar_t* source = text;
  std::size_t length = std::wcsrtombs(nullptr, &source, 0, &state);
  if (length == static_cast<std::size_t>(-1)) throw FatalError(kMsgInvalidLocalizedString);
  std::string result(length, '\0');
  state = std::mbstate_t{};
  source = text;
  if (std::wcsrtombs(result.data(), &source, length + 1, &state) != length)
    throw FatalError(kMsgInvalidLocalizedString);
  return result;
}

std::string toNarrow(const std::wstring& text) {
  return toNarrow(text.c_str());
}

std::string toNarrowChecked(const wchar_t* text) {
  UNINSTALLER_CHECK(text != nullptr);
  return toNarrow(text);
}

std::wstring toWide(const char* text) {
  UNINSTALLER_CHECK(text != nullptr);
  std::mbstate_t state{};
  const char* source = text;
  std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
  if (length == static_cast<std::size_t>(-1)) throw FatalError(kMsgInvalidLocalizedString);
  std::wstring result(length, L'\0');
  state = std::mbstate_t{};
  source = text;
  if (std::mbsrtowcs(result.data(), &source, length + 1, &state) != length)
    throw FatalError(kMsgInvalidLocalizedString);
  return result;
}

std::wstring toWide(const std::string& text) {
  return toWide(text.c_str());
}

int isDisplayable(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return 1;
  try {
    (void)toNarrow(text);
    return 1;
  } catch (const FatalError&) {
    return 0;
  }
}

// Bytes of a native path that are not text in any encoding tried (Latin-1
// names under a UTF-8 locale, say) are held as the code points U+DC80 to
// U+DCFF, which no decoder yields, so the path goes back byte for byte.
constexpr std::uint32_t kEscapedByteBase = 0xDC00;
constexpr std::uint32_t kEscapedByteFirst = 0xDC80;
constexpr std::uint32_t kEscapedByteLast = 0xDCFF;

std::string toUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<std::uint32_t>(wc);
    if (c >= kEscapedByteFirst && c <= kEscapedByteLast) {
      // A byte that no text decoding accepted goes back as it came.
      out.push_back(static_cast<char>(c - kEscapedByteBase));
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      throw FatalError(kMsgInvalidLocalizedString);
    }
  }
  return out;
}

// Decodes the sequence at `i` into `out` and moves past it; false (nothing
// moved) when the bytes there are not one valid UTF-8 sequence.
static bool decodeOne(const std::string& bytes, std::size_t& i, std::wstring& out) {
  auto b = static_cast<unsigned char>(bytes[i]);
  std::uint32_t c;
  int extra;
  if (b < 0x80) {
    c = b;
    extra = 0;
  } else if (b >= 0xC2 && b < 0xE0) {
    c = b & 0x1F;
    extra = 1;
  } else if (b >= 0xE0 && b < 0xF0) {
    c = b & 0x0F;
    extra = 2;
  } else if (b >= 0xF0 && b < 0xF5) {
    c = b & 0x07;
    extra = 3;
  } else {
    return false;
  }
  if (i + static_cast<std::size_t>(extra) >= bytes.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    auto n = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
    if ((n & 0xC0) != 0x80) return false;
    c = (c << 6) | (n & 0x3F);
  }
  if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
      (extra == 3 && (c < 0x10000 || c >= 0x110000)))
    return false;
  out.push_back(static_cast<wchar_t>(c));
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

// UTF-8 decoding; answers false on any invalid sequence, unless `escape`:
// then each byte that starts no valid sequence is kept as an escaped byte.
static bool fromUtf8(const std::string& bytes, std::wstring& out, bool escape = false) {
  out.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t before = out.size();
    if (decodeOne(bytes, i, out)) continue;
    if (!escape) return false;
    out.resize(before);
    out.push_back(static_cast<wchar_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[i])));
    ++i;
  }
  return true;
}

std::string toNativePath(const std::wstring& path) {
  try {
    return toNarrow(path);
  } catch (const FatalError&) {
    return toUtf8(path);
  }
}

std::wstring fromNativePath(const std::string& path) {
  try {
    return toWide(path);
  } catch (const FatalError&) {
    std::wstring decoded;
    if (fromUtf8(path, decoded)) return decoded;
    // Neither: the bytes are kept as they are, escaped.
    fromUtf8(path, decoded, true);
    return decoded;
  }
}

namespace {
// Runs one iconv conversion of a whole input into a buffer of known size.
struct IconvHandle {
  iconv_t handle;
  IconvHandle(const char* to, const char* from) : handle(iconv_open(to, from)) {
    if (handle == reinterpret_cast<iconv_t>(-1)) UNINSTALLER_FAIL();
  }
  ~IconvHandle() noexcept(false) {
    if (iconv_close(handle) != 0 && std::uncaught_exceptions() == 0) UNINSTALLER_FAIL();
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  // Answers the bytes written.
  std::size_t convert(const char* in, std::size_t inBytes, char* out, std::size_t outBytes) {
    char* inPointer = const_cast<char*>(in);
    char* outPointer = out;
    std::size_t outLeft = outBytes;
    if (iconv(handle, &inPointer, &inBytes, &outPointer, &outLeft) == static_cast<std::size_t>(-1))
      throw FatalError(kMsgInvalidLocalizedString);
    return outBytes - outLeft;
  }
};
}  // namespace

std::wstring utf16ToWide(const char16_t* text) {
  UNINSTALLER_CHECK(text != nullptr);
  const char16_t* start = text;
  int littleEndian = utf16ByteOrder(&start);
  std::size_t units = utf16Length(start) + 1;
  std::wstring result(units, L'\0');
  IconvHandle converter("WCHAR_T", littleEndian ? "UCS-2LE" : "UCS-2BE");
  std::size_t written =
      converter.convert(reinterpret_cast<const char*>(start), units * 2,
                        reinterpret_cast<char*>(result.data()), units * sizeof(wchar_t));
  result.resize(written / sizeof(wchar_t));
  if (!result.empty() && result.back() == L'\0') result.pop_back();
  return result;
}

std::u16string wideToUtf16(const wchar_t* text) {
  UNINSTALLER_CHECK(text != nullptr);
  std::size_t length = std::wcslen(text);
  std::u16string result(length + 1, u'\0');
  IconvHandle converter("UCS-2LE", "WCHAR_T");
  std::size_t written =
      converter.convert(reinterpret_cast<const char*>(text), (length + 1) * sizeof(wchar_t),
                        reinterpret_cast<char*>(result.data()), (length + 1) * 2);
  if (written != (length + 1) * 2) UNINSTALLER_FAIL();
  result.pop_back();
  return result;
}

}  // namespace uninstaller::util
