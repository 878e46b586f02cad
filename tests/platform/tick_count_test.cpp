// The 32-bit tick count carried on as 64 bits: across its wrap every 49.7
// days, and for threads reading it at once, it never steps back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

using platform::detail::ExtendTickCount;

TEST(TickCount, CarriesOnAcrossTheWrap) {
  constexpr std::uint64_t kWrap = 1ull << 32;
  struct Case {
    const char* name;
    // The low 32 bits match an earlier tick count and the high bits count the wraps so far.
    std::uint64_t kept;
    std::uint32_t now;
    std::uint64_t answer;
  } cases[] = {
      {"first reading", 0, 5000, 5000},
      {"ahead", 5000, 7000, 7000},
      {"the same", 7000, 7000, 7000},
      {"across the wrap", 0xFFFFFF00u, 0x10, kWrap + 0x10},
      {"after a wrap", 3 * kWrap + 100, 250, 3 * kWrap + 250},
      {"just behind: another thread kept a later one", kWrap + 9000, 8000, kWrap + 9000},
      {"behind across the wrap", kWrap + 10, 0xFFFFFFF0u, kWrap + 10},
  };
  for (const Case& c : cases) {
    std::atomic<std::uint64_t> last{c.kept};
    EXPECT_EQ(ExtendTickCount(last, c.now), c.answer) << c.name;
    // The kept value must end equal to the answer too, so a late reading such as 8000 after 9000
    // leaves it alone.
    EXPECT_EQ(last.load(), c.answer) << c.name;
  }
}

TEST(TickCount, ThreadsReadingAtOnceNeverSeeItStepBack) {
  // Both start 4096 counts before the wrap, so the 80000 readings cross it once.
  std::atomic<std::uint64_t> last{0xFFFFF000u};
  std::atomic<std::uint32_t> count{0xFFFFF000u};  // wraps while the threads read
  std::vector<std::thread> threads;
  std::atomic<int> backwards{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      std::uint64_t previous = 0;
      for (int i = 0; i < 20000; ++i) {
        // Another thread may overtake between taking the count and extending it, so an older count
        // can arrive after a newer one.
        const std::uint64_t v = ExtendTickCount(last, count.fetch_add(1));
        if (v < previous) ++backwards;
        previous = v;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(backwards.load(), 0);
  // The count ends one past the last reading, at 75904, so the latest kept is 2^32 + 75903.
  EXPECT_EQ(last.load(), (1ull << 32) + count.load() - 1);
}

}  // namespace
