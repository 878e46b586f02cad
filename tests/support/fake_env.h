// Test environments: a fake clock whose sleeps return at once, with a hook
// that runs on every sleep so a test can play another program's part.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace testing_support {

class FakeClockEnv : public platform::EnvWrapper {
 public:
  FakeClockEnv();
  explicit FakeClockEnv(platform::Env& target);

  // Each sleep advances the clock and then calls the hook (if any).
  void Sleep(std::uint32_t milliseconds) override;
  platform::LocalTime Now() override;
  std::uint64_t TickMs() override { return ms_; }

  void SetOnSleep(std::function<void(std::uint64_t nowMs)> hook) { onSleep_ = std::move(hook); }
  void Advance(std::uint64_t milliseconds) { ms_ += milliseconds; }
  std::uint64_t ElapsedMs() const { return ms_ - start_; }
  int SleepCount() const { return sleeps_; }

 private:
  std::uint64_t start_;
  std::uint64_t ms_;
  int sleeps_ = 0;
  std::function<void(std::uint64_t)> onSleep_;
};

}  // namespace testing_support
