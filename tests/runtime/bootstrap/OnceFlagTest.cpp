// The once-guard: one caller runs the work, every caller gets its result.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/common/OnceFlag.h"

namespace {

using qkrn::common::OnceFlag;

TEST(OnceFlag, RacingCallersRunTheWorkOnceAndShareItsResult) {
  for (bool outcome : {true, false}) {
    constinit static OnceFlag flag;
    flag = OnceFlag{};
    std::atomic<int> runs{0};
    std::atomic<int> agreeing{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
      threads.emplace_back([&] {
        const bool result = flag.run([&]() noexcept {
          runs.fetch_add(1);
          // Long enough that the others find the lock word taken and wait.
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          return outcome;
        });
        if (result == outcome) agreeing.fetch_add(1);
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1) << outcome;
    EXPECT_EQ(agreeing.load(), 6) << outcome;
    EXPECT_TRUE(flag.isDone());
    EXPECT_EQ(flag.result, outcome ? 1 : 0);
    EXPECT_EQ(flag.lock, 0u);
    // A later caller takes the stored result without running anything.
    EXPECT_EQ(flag.run([&]() noexcept {
      runs.fetch_add(1);
      return !outcome;
    }),
              outcome);
    EXPECT_EQ(runs.load(), 1);
  }
}

}  // namespace
