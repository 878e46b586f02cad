// The base library's exception family: every error carries an icon kind, a
// short code, a title, a one-line message and a long description, worded in
// English or Polish by EMException::Language, and a chain of inner errors
// (topics) recording what caused it. Foreign exceptions are turned into
// family members by a registry of translators.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/component.h"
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
  // temporary error dialog when none is set. Never raises.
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

// ---- The error dialog ----

// The application's exception event: called for an error that reaches the
// application (sender may be null). `owner` tells whose handler it is.
using TExceptionEvent = std::function<void(rtl::TObject* sender, const std::exception* e)>;
void SetApplicationOnException(TExceptionEvent handler, const void* owner = nullptr);
const TExceptionEvent& ApplicationOnException();
const void* ApplicationOnExceptionOwner();

// Flag bits of one topic as the error form reads them.
namespace kelflags {
constexpr int kExclamation = 0x1;
constexpr int kInformation = 0x11;
constexpr int kQuestion = 0x10;
constexpr int kPictureMask = 0x1111;
constexpr int kHasCause = 0x100000;    // an earlier topic (the cause) exists
constexpr int kHasEffect = 0x1000000;  // a later topic (the effect) exists
}  // namespace kelflags

// A control's place in the form's client area, in pixels.
struct TKelBounds {
  int left, top, width, height;
};

// The error form: what it shows and which buttons it offers, for the topic
// its provider hands over. Both the window on Windows and the text output
// elsewhere render this state; the buttons' clicks change it.
class TFmKelErrorDetails : public rtl::TObject {
  RTL_CLASS(TFmKelErrorDetails, rtl::TObject)
 public:
  // Answers the topic at `index` (it may correct the index).
  using TTopicProvider = std::function<void(int& index, std::string& title, int& flags,
                                            std::string& message, std::string& description)>;
  enum class TPicture { Stop, Exclamation, Information, Question };
  struct TButton {
    std::string Caption;
    bool Visible = true;
    bool Enabled = true;
  };

  // Layout, font and hints of the form.
  static constexpr int kClientWidth = 355;
  static constexpr int kClientHeight = 297;
  static constexpr int kHiddenDetailsHeight = 104;  // the top of the description memo
  static constexpr int kNoNavigationHeight = 257;   // below the description memo plus 8
  static constexpr TKelBounds kPictureBounds{8, 16, 32, 32};
  static constexpr TKelBounds kMessageBounds{48, 8, 297, 49};
  static constexpr TKelBounds kOkBounds{48, 64, 97, 33};
  static constexpr TKelBounds kDetailsBounds{176, 64, 129, 33};
  static constexpr TKelBounds kDescriptionBounds{8, 104, 337, 145};
  static constexpr TKelBounds kPreviousBounds{48, 256, 113, 33};
  static constexpr TKelBounds kNextBounds{192, 256, 113, 33};
  static constexpr const char* kFontName = "Arial";
  static constexpr int kFontHeight = -12;
  static constexpr int kFontCharset = 238;  // East European
  static constexpr const char* kOkHint = "Wyjście";
  static constexpr const char* kDetailsHint = "Pokaż / ukryj opis zdarzenia";
  static constexpr const char* kPreviousHint = "Przyczyna tego zdarzenia";
  static constexpr const char* kNextHint = "Skutek tego zdarzenia";
  // The button captions used where the given list is short.
  static constexpr const char* kEnglishCaptions = "&OK\r\n&Details\r\nNo &details\r\n&Previous\r\n&Next";

  TFmKelErrorDetails();

  // Prepares a run: the caption list from `captionText` (one caption a line:
  // OK, details, no details, previous, next), filled up to five lines with
  // the English captions; topic 0, details hidden; then refreshes.
  void Start(const std::string& captionText, TTopicProvider provider);
  // Asks the provider for the current topic and sets every control from it.
  void Refresh();

  void ClickOk() { Closed = true; }
  void ClickDetails();
  void ClickPrevious();  // to the cause (index + 1)
  void ClickNext();      // to the effect (index - 1)

  std::string Caption = "Wystąpił błąd";
  std::string MessageText;
  std::string DescriptionText;
  bool DescriptionVisible = true;
  TPicture Picture = TPicture::Stop;
  TButton Ok, Previous, Next, Details;
  std::vector<std::string> Captions;
  int ClientHeight = kClientHeight;
  int TopicIndex = 0;
  bool DetailsShown = false;
  bool Closed = false;

 private:
  TTopicProvider provider_;
};

// The picture for a topic's flag bits.
TFmKelErrorDetails::TPicture KelPictureOf(int flags);

// Shows a family member topic by topic in a modal error form.
class TMExceptionDialog : public rtl::TComponent {
  RTL_CLASS(TMExceptionDialog, rtl::TComponent)
 public:
  // May move the form's centre and decide whether it is shown at all.
  using TDlgShowEvent = std::function<void(TMExceptionDialog* sender, int& xCenter, int& yCenter,
                                           const EMException& e, bool& showDialog)>;

  explicit TMExceptionDialog(rtl::TComponent* owner = nullptr);
  ~TMExceptionDialog() override;

  // Converts `e` and shows it, unless it stands for an aborted operation
  // and OnDlgShow does not ask for it. Never raises.
  void ShowException(const std::exception* e);
  // The form's topic provider over the error being shown.
  void ShowSingleError(int& topicIndex, std::string& title, int& flags, std::string& message,
                       std::string& description);
  // ShowException shaped as the application's exception event.
  void ExceptionHandler(rtl::TObject* sender, const std::exception* e) { ShowException(e); }

  // True while the application's exception event is this dialog's handler;
  // setting false clears the application's event whatever it was.
  bool GetUsed() const;
  void SetUsed(bool used);

  TDlgShowEvent OnDlgShow;
  // One page for the whole chain: the description lists every further topic.
  bool SingleDetails = false;

 private:
  std::unique_ptr<EMException> error_;  // the converted error, only during ShowException
};
