// The root exception class and the run-time library's own errors.
#pragma once

#include <exception>
#include <string>

#include "rtl/object.h"

namespace rtl {

// Root of every error the driver raises: carries a message.
class Exception : public TObject, public std::exception {
  RTL_CLASS(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// The silent abort: a stop the user asked for.
class EAbort : public Exception {
  RTL_CLASS(EAbort, Exception)
 public:
  using Exception::Exception;
  EAbort() : Exception("Operation aborted") {}
};

// A text that is not a valid number or date.
class EConvertError : public Exception {
  RTL_CLASS(EConvertError, Exception)
 public:
  using Exception::Exception;
};

// A list index outside the list.
class EListError : public Exception {
  RTL_CLASS(EListError, Exception)
 public:
  using Exception::Exception;
};

// Raises EConvertError "'s' is not a valid integer value".
[[noreturn]] void RaiseInvalidInteger(const std::string& s);
// Raises EListError "List index out of bounds (i)".
[[noreturn]] void RaiseListIndex(long long index);

// Raises the silent abort.
[[noreturn]] void Abort();

}  // namespace rtl
