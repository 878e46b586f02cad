// The error of the in-memory data sets, their fields, parameter lists and
// database links: a numeric code and one text parameter, worded in English
// or Polish by EMException::Language.
#pragma once

#include <memory>
#include <string>

#include "baselib/kelerror.h"

class EMDataError : public EMException {
  RTL_CLASS(EMDataError, EMException)
 public:
  EMDataError(int code, const std::string& param, const std::exception* inner = nullptr);

  int Code;
  std::string Param;

  int KelIcon() const override { return 0; }
  std::string KelCode() const override;     // "DT/" + Code
  std::string KelMessage() const override;  // "Data management error"
  // The text of Code with Param in it; "" for an unknown code.
  std::string KelDescription() const override;
  // Same code and parameter, no inner error.
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};
