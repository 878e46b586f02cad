// Cleanup that runs only when its scope is left by an exception: the place
// of catch (...) { cleanup; throw; }. The cleanup cannot throw: whatever it
// raises is dropped, so the error on its way out is the one that leaves.
#pragma once

#include <exception>
#include <utility>

namespace rtl {

template <class F>
class OnFailure {
 public:
  explicit OnFailure(F cleanup) : cleanup_(std::move(cleanup)), unwinding_(std::uncaught_exceptions()) {}
  OnFailure(const OnFailure&) = delete;
  OnFailure& operator=(const OnFailure&) = delete;

  ~OnFailure() {
    // More errors on their way than at the start: this scope is failing.
    if (std::uncaught_exceptions() <= unwinding_) return;
    try {
      cleanup_();
    } catch (...) {
    }
  }

 private:
  F cleanup_;
  int unwinding_;  // errors already on their way when the scope began
};

}  // namespace rtl
