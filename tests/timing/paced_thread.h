// A thread of a timing test that runs a step at fixed times on the real clock and keeps the largest
// delay with which it woke: how long a busy machine kept a thread of the test off a core, which no
// program could make up for.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

class PacedThread {
 public:
  // Runs `step` at start + k * period, k = 0, 1, ... until Stop.
  void Start(std::chrono::duration<double> period, std::function<void()> step) {
    running_ = true;
    largestLateUs_ = 0;
    thread_ = std::thread([this, period, step = std::move(step)] {
      using Clock = std::chrono::steady_clock;
      const Clock::time_point start = Clock::now();
      for (long long k = 0; running_; ++k) {
        const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(period * k);
        std::this_thread::sleep_until(due);
        const long long late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
        if (late > largestLateUs_) largestLateUs_ = late;
        step();
      }
    });
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  double LargestLateMs() const { return largestLateUs_ / 1000.0; }

 private:
  std::atomic<bool> running_{false};
  std::atomic<long long> largestLateUs_{0};
  std::thread thread_;
};

}  // namespace
