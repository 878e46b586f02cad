// The message of the error a piece of code raises, for comparing with the
// system's own texts in one expectation.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// What MessageOf answers when `f` returns normally: no message of the
// system reads so.
extern const char kNothingRaised[];

// The Message of the rtl::Exception `f` raises, or kNothingRaised. Any other
// exception goes on to the test, which fails on it.
std::string MessageOf(const std::function<void()>& f);

}  // namespace testing_support
