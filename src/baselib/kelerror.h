// The base library's exception family: every error carries an icon kind, a
// short code, a title, a one-line message and a long description, worded in
// English or Polish by EMException::Language, and a chain of inner errors
// (topics) recording what caused it. Foreign exceptions are turned into
// family members by a registry of translators.
#pragma once

#include <exception>
#include <memory>
#include <span>
#include <string>

#include "rtl/exception.h"

class EMException;

// Turns a foreign exception into a new family member, or answers null when
// it does not handle that exception.
using TExceptionTranslator = std::unique_ptr<EMException> (*)(const std::exception& e);

// Root of the family. Every constructor of a family member ends with
// AfterConstruction(), which composes Message from the texts of the most
// derived class constructed so far.
class EMException : public rtl::Exception {
  RTL_CLASS(EMException, rtl::Exception)
 public:
  // `inner` (a family member, a foreign exception or null) is converted with
  // ToEMException and the copy becomes the owned Inner; the caller keeps its
  // own object.
  explicit EMException(const std::exception* inner = nullptr);
  // Deep copy: the inner chain is copied too.
  EMException(const EMException& other);
  EMException& operator=(const EMException&) = delete;
  ~EMException() override = default;

  // The language of every text of the library: 1 English, anything else Polish.
  static int Language;
  // `english` when Language is 1, else `polish`.
  static std::string ByLanguage(const std::string& english, const std::string& polish);

  // The error stands for an operation that the user or the program aborted.
  bool Aborted = false;
  // The error that caused this one (owned; null at the end of the chain).
  std::unique_ptr<EMException> Inner;

  // Texts of the error, each class wording its own.
  virtual int KelIcon() const;  // 0 stop, 1 exclamation, 2 information, 3 question
  virtual std::string KelTitle() const;
  virtual std::string KelCode() const;
  virtual std::string KelMessage() const;
  virtual std::string KelDescription() const;
  // A new object of the same class without inner error; Assign completes it.
  virtual std::unique_ptr<EMException> Clone() const;
  // Copies Message, Aborted and a deep copy of the inner chain; a subclass
  // also copies its own data when `source` is of its class or derived from it.
  virtual void Assign(const EMException* source);

  std::string GetCode() const { return KelCode(); }
  std::string GetTitle() const { return KelTitle(); }
  std::string GetDescription() const { return KelDescription(); }

  // 1 + the number of errors in the inner chain.
  int GetTopicCount() const;
  // Topic 0 is this error, 1 its Inner, 2 the inner's inner...; null for a
  // negative index or one past the end.
  const EMException* GetTopics(int index) const;

  // A deep copy of the same class (Clone, then Assign).
  std::unique_ptr<EMException> Copy() const;

  // Any exception (or null) as a new family member owned by the caller:
  // family members are copied deeply, others go through the translators,
  // and what no translator takes becomes a plain EMException ("EAbort"
  // marks it aborted) whose Message gets the foreign message appended.
  static std::unique_ptr<EMException> ToEMException(const std::exception* e);

  // The registry: the most recently registered translator is asked first.
  static void RegisterExceptionTranslator(TExceptionTranslator fn);
  static void UnregisterExceptionTranslator(TExceptionTranslator fn);
  static void UnregisterAllExceptionTranslators();

  // Shows an error through the application's exception event, or through a
  // temporary error dialog when none is set (baselib/kelerror_dialog.h).
  // Never raises.
  static void ShowExceptionNow(const std::exception* e);
  void ShowNow() const { ShowExceptionNow(this); }

 protected:
  // Message := "[" + code + "] " + short message, or just the short message
  // when the code is empty.
  void AfterConstruction();
  // Clone for a class whose copy constructor copies its data: a copy of
  // `self` with the inner chain dropped.
  template <class T>
  static std::unique_ptr<EMException> CloneOf(const T& self) {
    auto c = std::make_unique<T>(self);
    c->Inner.reset();
    return c;
  }
};

// The translator registered when the library is loaded: "EDBEditError" as
// EMMaskEditError, "ERegistryException" as EMRegistryError, every other
// exception but an abort as EMClassicException.
std::unique_ptr<EMException> DefaultExceptionTranslator(const std::exception& e);

// The class name of any exception: the run-time class name for our own
// classes, the C++ type name for others.
std::string ExceptionClassName(const std::exception& e);
// The message of any exception (Message for our own classes, what() else).
std::string ExceptionMessage(const std::exception& e);

// One entry of a catalogue of error descriptions by code: the codes `first`
// to `last` share a text in each language. "%s" in a text stands for the
// error's parameter.
struct EMCodeText {
  int first;
  int last;
  const char* english;
  const char* polish;
};

// The text of `code` in `catalogue` in the language of the messages, its
// "%s" replaced by `param`; "" for a code no entry holds.
std::string EMCodeDescription(std::span<const EMCodeText> catalogue, int code,
                              const std::string& param = "");

// A failed system call: its Win32 error number and the function's name.
class EMWin32LastError : public EMException {
  RTL_CLASS(EMWin32LastError, EMException)
 public:
  EMWin32LastError(int code, const std::string& apiName, const std::exception* inner = nullptr);
  // Raises the error for the thread's last system error.
  [[noreturn]] static void Generate(const std::string& apiName);

  int Code;
  std::string ApiName;

  int KelIcon() const override { return 1; }
  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// A masked input that does not fit its format.
class EMMaskEditError : public EMException {
  RTL_CLASS(EMMaskEditError, EMException)
 public:
  EMMaskEditError();

  int KelIcon() const override { return 1; }
  std::string KelCode() const override { return "Mask"; }
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
};

// A failed registry read or write.
class EMRegistryError : public EMException {
  RTL_CLASS(EMRegistryError, EMException)
 public:
  explicit EMRegistryError(const std::string& details);

  std::string Details;

  int KelIcon() const override { return 1; }
  std::string KelCode() const override { return "Reg"; }
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// Any foreign exception, keeping its class name (the code) and its message.
class EMClassicException : public EMException {
  RTL_CLASS(EMClassicException, EMException)
 public:
  explicit EMClassicException(const std::exception* source = nullptr);

  std::string SourceClassName;
  std::string SourceMessage;

  std::string KelCode() const override { return SourceClassName; }
  std::string KelMessage() const override;
  std::string KelDescription() const override { return SourceMessage; }
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// An error of the value tools.
class EMToolsError : public EMException {
  RTL_CLASS(EMToolsError, EMException)
 public:
  EMToolsError(int code, const std::string& param, const std::exception* inner = nullptr);

  int Code;
  std::string Param;

  int KelIcon() const override { return 1; }
  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override { return ""; }
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// A DDE conversation error of a server or a client.
class EMDDEError : public EMException {
  RTL_CLASS(EMDDEError, EMException)
 public:
  EMDDEError(bool server, int code, int ddeError, const std::exception* inner = nullptr);

  bool Server;
  int Code;
  int DdeError;  // a DDEML error number (0x4000...)

  int KelIcon() const override { return 1; }
  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// A serial communication port error.
class EMPortError : public EMException {
  RTL_CLASS(EMPortError, EMException)
 public:
  EMPortError(int code, const std::string& port, const std::exception* inner = nullptr);
  // Raises EMPortError; with an API name its inner error is the
  // EMWin32LastError of that call.
  [[noreturn]] static void Generate(int code, const std::string& port, const std::string& apiName);

  int Code;
  std::string Port;

  int KelIcon() const override { return 1; }
  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// A worker thread error.
class EMThreadError : public EMException {
  RTL_CLASS(EMThreadError, EMException)
 public:
  EMThreadError(int code, const std::exception* inner = nullptr);
  // Raises EMThreadError; with an API name its inner error is the
  // EMWin32LastError of that call.
  [[noreturn]] static void Generate(int code, const std::string& apiName);

  int Code;

  int KelIcon() const override { return 1; }
  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};

// An error of the shell's folder selection dialog.
class EMFolderDlgError : public EMException {
  RTL_CLASS(EMFolderDlgError, EMException)
 public:
  EMFolderDlgError(int code, const std::exception* inner = nullptr);

  int Code;

  std::string KelCode() const override;
  std::string KelMessage() const override;
  std::string KelDescription() const override;
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }
  void Assign(const EMException* source) override;
};
