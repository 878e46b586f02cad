// The error of every file operation: which operation failed (its code), on
// which file object (class, component name, path), and, for a failed system
// call, the system error as the inner error.
#pragma once

#include <string>

#include "baselib/kelerror.h"

class TMCustomFile;

class EMFileError : public EMException {
  RTL_CLASS(EMFileError, EMException)
 public:
  // The texts are taken from `file` now; with a null file they stay empty.
  EMFileError(const TMCustomFile* file, int code, const std::exception* inner = nullptr);

  // Raises EMFileError for `file`; with a non-blank API name its inner error
  // is the EMWin32LastError of the thread's last system error and that call.
  [[noreturn]] static void Generate(const TMCustomFile* file, int code, const std::string& apiName);

  int Code;
  std::string Type;    // class name of the file object
  std::string Object;  // its component name
  std::string Path;

  int KelIcon() const override { return 1; }
  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  // The same code without a file object; Assign completes the copy.
  std::unique_ptr<EMException> Clone() const override;
  void Assign(const EMException* source) override;

  // The text of a code in the current language ("" for an unknown code).
  static std::string CodeText(int code);
};
