/*
 * Compares names by content and makes process-lived copies of texts. The comparisons first check
 * that each name's generation is 0 or that of the open request, and raise "stale name" otherwise.
 * Copies go into one mutex-guarded pool and carry generation 0, so that check always passes for
 * them.
 */
#include "compiler/base/Name.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"

namespace qjit::fe {

void Name::stale() {
  throw u::InternalError("stale name");
}

void Name::outOfBounds(int32_t i) const {
  u::Traps::indexOutOfBounds(i, length_);
}

bool Name::equals(const Name& other) const {
  checkLive();
  other.checkLive();
  if (bytes_ == other.bytes_ && length_ == other.length_) return true;
  // Two none names were already equal above, so here just one is none.
  if (bytes_ == nullptr || other.bytes_ == nullptr) return false;
  return length_ == other.length_ && hash_ == other.hash_ &&
         std::memcmp(bytes_, other.bytes_, static_cast<size_t>(length_)) == 0;
}

// A none name equals no text, not even the empty one.
bool Name::equals(std::string_view text) const {
  checkLive();
  return bytes_ != nullptr && static_cast<size_t>(length_) == text.size() &&
         std::memcmp(bytes_, text.data(), text.size()) == 0;
}

int32_t Name::compareTo(const Name& other) const {
  checkLive();
  other.checkLive();
  return qkrn::common::byteStringCompare(bytes_, static_cast<size_t>(length_), other.bytes_,
                                         static_cast<size_t>(other.length_));
}

namespace {

// Process-lived and never freed while the library is loaded; kept reachable
// so that leak checkers see them as owned.
struct ProcessPool {
  std::mutex lock;
  std::vector<std::unique_ptr<uint8_t[]>> copies;
};

ProcessPool& processPool() {
  static ProcessPool pool;
  return pool;
}

}  // namespace

size_t ProcessNames::count() {
  ProcessPool& p = processPool();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.copies.size();
}

// Each call adds a new copy, even for a text copied before.
Name ProcessNames::copy(std::string_view text) {
  ProcessPool& p = processPool();
  std::lock_guard<std::mutex> guard(p.lock);
  std::vector<std::unique_ptr<uint8_t[]>>& pool = p.copies;
  // The extra byte holds the closing 0 and gives an empty text a real address, so its name is not
  // none.
  auto bytes = std::make_unique<uint8_t[]>(text.size() + 1);
  if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
  bytes[text.size()] = 0;
  Name n = Name::over(bytes.get(), static_cast<int32_t>(text.size()), 0);
  // Moving the pointer, or growing the vector later, leaves the bytes in place, so the name stays
  // valid.
  pool.push_back(std::move(bytes));
  return n;
}

}  // namespace qjit::fe
