// The error dialog: the form that shows a family member topic by topic, the
// dialog component that feeds it, and the application's exception event
// that errors reaching the application are shown through. Code that only
// raises or catches errors needs baselib/kelerror.h alone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/kelerror.h"
#include "rtl/component.h"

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
  void ExceptionHandler(rtl::TObject* /*sender*/, const std::exception* e) { ShowException(e); }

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
