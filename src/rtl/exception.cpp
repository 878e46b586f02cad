/*
 * Throws the run-time library's errors from one place, so their message texts are built only here.
 */
#include "rtl/exception.h"

namespace rtl {

void RaiseInvalidInteger(const std::string& s) {
  throw EConvertError("'" + s + "' is not a valid integer value");
}

void RaiseListIndex(long long index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void Abort() { throw EAbort(); }

}  // namespace rtl
