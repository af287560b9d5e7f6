// Path canonicalisation: absolute paths without ".", ".." or repeated slashes.
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {

namespace {
// True for an absolute path without empty, "." or ".." components and without
// a trailing slash: normalizePath would give it back unchanged.
bool isNormalPath(const std::wstring& path) {
  if (path.empty() || path[0] != L'/') return false;
  // The root has to be accepted early, since the loop would see an empty component after its
  // slash.
  if (path.size() == 1) return true;
  if (path.back() == L'/') return false;
  for (std::size_t slash = 0; slash != std::wstring::npos; slash = path.find(L'/', slash + 1)) {
    std::size_t start = slash + 1;
    std::size_t end = path.find(L'/', start);
    std::size_t length = (end == std::wstring::npos ? path.size() : end) - start;
    if (length == 0) return false;
    // Only whole components count, so ".x" and "..." are ordinary names. The second character is
    // read only when the length is 2.
    if (path[start] == L'.' && (length == 1 || (length == 2 && path[start + 1] == L'.')))
      return false;
  }
  return true;
}
}  // namespace

std::wstring canonicalPath(const std::wstring& path, const Directory* base) {
  std::wstring copy = path;
  trimBlanks(copy);
  // The base is joined before any "~" is looked at, so "~/x" under base "/opt" becomes "/opt/~/x",
  // not a home path. An empty text gives the base itself, because normalizing drops the slash
  // added here.
  if (base != nullptr && (copy.empty() || copy[0] != L'/')) {
    UNINSTALLER_CHECK(!base->path().empty());
    copy = base->path() + L"/" + copy;
  }
  // Logged paths are mostly canonical already.
  if (isNormalPath(copy)) return copy;
  return normalizePath(copy.c_str());
}

static std::wstring workingDirectoryText() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return fromNativePath(buffer);
    }
    // ERANGE means the buffer was too small, so it doubles (256, 512, 1024) and getcwd is tried
    // again. Other errors end the loop.
    if (errno != ERANGE) throw Error(kMsgNoCurrentDirectory);
    buffer.assign(buffer.size() * 2, '\0');
  }
}

namespace {
// "~/x" is below $HOME, "~name/x" below /home.
void expandHome(std::wstring& text) {
  // A lone "~" is left as it is and later counts as a plain name below the working directory.
  if (text.size() < 2 || text[0] != L'~') return;
  if (text[1] == L'/') {
    const char* home = std::getenv("HOME");
    // Without HOME, "~/x" becomes "./x", which normalizePath then resolves against the working
    // directory.
    text = (home != nullptr ? fromNativePath(home) : std::wstring(L".")) + text.substr(1);
  } else {
    text = L"/home/" + text.substr(1);
  }
}
}  // namespace

// Compares whole components, so "a/../b" matches and "a..b" does not.
bool hasDotDotComponent(std::wstring_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L'/', start);
    if (end == std::wstring_view::npos) end = path.size();
    if (path.substr(start, end - start) == L"..") return true;
    start = end + 1;
  }
  return false;
}

// Trims and expands as canonicalPath does without a base, so a ".." that comes from HOME is
// noticed too. The test must precede normalizing, which removes each "..".
bool climbsWhenResolved(const std::wstring& path) {
  std::wstring text = path;
  trimBlanks(text);
  expandHome(text);
  return hasDotDotComponent(text);
}

// Works on the text alone and follows no links: components are stacked, and ".." pops the last
// one. For "/a/./b/../c" the stack goes a, a b, a, a c, giving "/a/c".
std::wstring normalizePath(const wchar_t* path) {
  UNINSTALLER_CHECK(path != nullptr);
  std::wstring text = path;
  expandHome(text);
  if (text.empty() || text[0] != L'/') text = workingDirectoryText() + L"/" + text;

  std::vector<std::wstring_view> components;
  std::size_t expected = 0;
  // The components are views into text, so text must stay unchanged until the result is built.
  std::wstring_view view(text);
  std::size_t start = 0;
  while (start <= view.size()) {
    std::size_t end = view.find(L'/', start);
    if (end == std::wstring_view::npos) end = view.size();
    std::wstring_view component = view.substr(start, end - start);
    if (component.empty() || component == L".") {
      // dropped
    } else if (component == L"..") {
      // At the root there is nothing to pop, so "/../a" gives "/a".
      if (!components.empty()) {
        expected -= components.back().size() + 1;
        components.pop_back();
      }
    } else {
      components.push_back(component);
      expected += component.size() + 1;
    }
    start = end + 1;
  }
  std::wstring result;
  result.reserve(expected);
  for (std::wstring_view component : components) {
    result.push_back(L'/');
    result.append(component);
  }
  if (result.empty()) {
    result = L"/";
    expected = 1;
  }
  // expected grew by name length plus one slash per push and shrank likewise per pop; "/a/c" makes
  // 2 + 2 = 4.
  UNINSTALLER_CHECK(result.size() == expected);
  return result;
}

// Counts how deep the path goes and answers one ".." per level: "a/b/c" gives "../../..", "a/../b"
// gives "..". A path that climbs above its start has no answer, and one that stays at its start
// gives an empty text.
std::optional<std::wstring> relativeUpPath(const std::wstring& path) {
  int levels = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L'/', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring component = path.substr(start, end - start);
    if (component == L"..") {
      if (levels == 0) return std::nullopt;
      --levels;
    } else if (!component.empty() && component != L".") {
      ++levels;
    }
    start = end + 1;
  }
  std::wstring result;
  for (int i = 0; i < levels; ++i) result += i == 0 ? L".." : L"/..";
  return result;
}

}  // namespace uninstaller::util
