/*
 * Throws marked compiler failures and answers questions about the failure last recorded on the
 * calling thread. The slot is thread-local and raise does not fill it: whoever catches the
 * exception has to pass it to LastFailure::set before the queries can see it. The queries rethrow
 * the stored exception to learn its type and leave the slot as it was.
 */
#include "compiler/base/CompilerErrors.h"

#include <deque>
#include <new>

namespace qjit::u {

namespace {
thread_local std::exception_ptr tLastFailure;
}

void LastFailure::set(std::exception_ptr failure) noexcept {
  tLastFailure = std::move(failure);
}
std::exception_ptr LastFailure::get() noexcept {
  return tLastFailure;
}
void LastFailure::clear() noexcept {
  tLastFailure = nullptr;
}

void CompilerErrors::init() {}

const ErrorMarker* CompilerErrors::newError() {
  // Markers live for the process: a failure may outlive its request.
  static std::deque<ErrorMarker> markers;
  // The size is read before the push, so numbers run 0, 1, 2. A deque keeps its elements in place
  // on push_back, so marker pointers handed out earlier stay valid.
  markers.push_back(ErrorMarker{static_cast<int32_t>(markers.size())});
  return &markers.back();
}

void CompilerErrors::raise(const ErrorMarker* marker, std::string_view message) {
  std::string text;
  text.reserve(message.size());
  for (char c : message) text.push_back(static_cast<unsigned char>(c) <= 0x7F ? c : '?');
  throw CompilerFailure(marker, text);
}

bool CompilerErrors::pendingError(const ErrorMarker* marker) {
  std::exception_ptr failure = LastFailure::get();
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const CompilerFailure& f) {
    // Markers match by address; an equal number is not enough.
    return f.marker() == marker;
  } catch (...) {
    return false;
  }
}

bool CompilerErrors::isOutOfMemory() {
  std::exception_ptr failure = LastFailure::get();
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::string CompilerErrors::messageOf() {
  std::exception_ptr failure = LastFailure::get();
  Assert::check(failure != nullptr, "src/u/CompilerErrors", 60);
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    std::string text;
    for (const char* p = e.what(); *p != 0; ++p) {
      text.push_back(static_cast<unsigned char>(*p) <= 0x7F ? *p : '?');
    }
    return text;
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace qjit::u
