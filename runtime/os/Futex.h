// Sleeping on a 32-bit word of this process: the wait returns when the word
// no longer holds the expected value, on a wake, or on a signal; callers read
// the word again in every case. A wait or wake that the kernel refuses for
// another reason is a fatal OS failure naming the caller's module.
#pragma once

#include <cstdint>

namespace qkrn::os::Futex {

// Sleeps while *word == expected (EAGAIN and EINTR are normal returns).
void wait(std::uint32_t* word, std::uint32_t expected, const char* module, int line) noexcept;
// Wakes up to `count` threads sleeping on the word; answers how many woke.
int wake(std::uint32_t* word, int count) noexcept;

}  // namespace qkrn::os::Futex
