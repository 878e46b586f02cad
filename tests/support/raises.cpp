/*
 * Runs a callable and turns the rtl::Exception it throws into that exception's text.
 */
#include "support/raises.h"

#include "rtl/exception.h"

namespace testing_support {

const char kNothingRaised[] = "(nothing raised)";

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.Message;
  }
  return kNothingRaised;
}

}  // namespace testing_support
