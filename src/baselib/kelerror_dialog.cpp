/*
 * Shows an error to the user, through the application's exception event if one is set and
 * otherwise through a temporary dialog object. The dialog converts the exception into its own
 * EMException copy, and the form pulls texts from that copy through a provider callback, one topic
 * of the cause chain at a time. Clicks change the form's index or details state and call Refresh,
 * which asks the provider again. The event, its owner and the form-showing function are shared
 * globals; the owner pointer lets a dialog recognize its own handler and remove it on destruction.
 */
#include "baselib/kelerror_dialog.h"

#include <utility>
#include <vector>

#include "baselib/kelerror_show.h"

// ---- showing ----

namespace {
TExceptionEvent g_onException;
// Compared by address to tell who installed the event; it is null whenever no handler is set.
const void* g_onExceptionOwner = nullptr;
// While null, forms are shown with ShowFormModal.
kelerror_detail::ShowFormFn g_showForm = nullptr;

// At most `limit` characters of `s`.
std::string Cut(const std::string& s, std::size_t limit) { return s.size() > limit ? s.substr(0, limit) : s; }

int FlagsOfIcon(int icon) {
  switch (icon) {
    case 1: return kelflags::kExclamation;
    case 2: return kelflags::kInformation;
    case 3: return kelflags::kQuestion;
    default: return 0;
  }
}

// The lines of a text split as a string list splits it: at CR LF, CR or
// LF, a final line break adding no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  // "a\r\n\r\nb" gives "a", "" and "b": the pair CR LF counts as one break, and an empty line in
  // the middle is kept. Empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}
}  // namespace

kelerror_detail::ShowFormFn kelerror_detail::SetShowForm(ShowFormFn fn) {
  // The previous function is returned so that the caller can put it back later.
  return std::exchange(g_showForm, fn);
}

void SetApplicationOnException(TExceptionEvent handler, const void* owner) {
  g_onException = std::move(handler);
  // Tests the stored handler, since `handler` has been moved from by now. Clearing the event
  // clears the owner too, whatever was passed.
  g_onExceptionOwner = g_onException ? owner : nullptr;
}
const TExceptionEvent& ApplicationOnException() { return g_onException; }
const void* ApplicationOnExceptionOwner() { return g_onExceptionOwner; }

void EMException::ShowExceptionNow(const std::exception* e) {
  if (!e) return;
  // Whatever a handler or the dialog throws is swallowed here, because this is often called while
  // another error is being dealt with.
  try {
    if (g_onException) {
      TExceptionEvent handler = g_onException;  // the handler may replace the event
      handler(nullptr, e);
    } else {
      TMExceptionDialog dialog;
      dialog.ShowException(e);
    }
  } catch (...) {
  }
}

// ---- TFmKelErrorDetails ----

TFmKelErrorDetails::TPicture KelPictureOf(int flags) {
  // The mask is applied because the same integer also carries the cause and effect flags; without
  // a picture flag the stop picture is used.
  switch (flags & kelflags::kPictureMask) {
    case kelflags::kExclamation: return TFmKelErrorDetails::TPicture::Exclamation;
    case kelflags::kInformation: return TFmKelErrorDetails::TPicture::Information;
    case kelflags::kQuestion: return TFmKelErrorDetails::TPicture::Question;
    default: return TFmKelErrorDetails::TPicture::Stop;
  }
}

TFmKelErrorDetails::TFmKelErrorDetails() { Captions = SplitLines(kEnglishCaptions); }

void TFmKelErrorDetails::Start(const std::string& captionText, TTopicProvider provider) {
  provider_ = std::move(provider);
  Captions = SplitLines(captionText);
  std::vector<std::string> english = SplitLines(kEnglishCaptions);
  // Refresh reads captions 0 to 4 without checking, so a short list is filled up with the English
  // captions at the same positions.
  for (std::size_t i = Captions.size(); i < english.size(); ++i) Captions.push_back(english[i]);
  TopicIndex = 0;
  DetailsShown = false;
  Closed = false;
  Refresh();
}

void TFmKelErrorDetails::Refresh() {
  // Hiding the details returns to the outermost error, as the navigation buttons are hidden with
  // them.
  if (!DetailsShown) TopicIndex = 0;
  std::string title, message, description;
  int flags = 0;
  // The index is passed by reference and the provider may correct it, which is why the click
  // methods change TopicIndex without checking its range.
  if (provider_) provider_(TopicIndex, title, flags, message, description);
  Caption = title;
  MessageText = message;
  DescriptionText = description;
  Picture = KelPictureOf(flags);
  Ok.Caption = Captions[0];
  Previous.Caption = Captions[3];
  Next.Caption = Captions[4];
  // Navigation needs both open details and a neighbouring topic, so a single error shows no
  // buttons and gets the lower of the two layouts meant for open details.
  bool navigate = DetailsShown && (flags & (kelflags::kHasCause | kelflags::kHasEffect));
  Previous.Visible = Next.Visible = navigate;
  Previous.Enabled = navigate && (flags & kelflags::kHasCause);
  Next.Enabled = navigate && (flags & kelflags::kHasEffect);
  DescriptionVisible = DetailsShown;
  Details.Caption = Captions[DetailsShown ? 2 : 1];
  ClientHeight = !DetailsShown ? kHiddenDetailsHeight : navigate ? kClientHeight : kNoNavigationHeight;
}

void TFmKelErrorDetails::ClickDetails() {
  DetailsShown = !DetailsShown;
  Refresh();
}

void TFmKelErrorDetails::ClickPrevious() {
  // Previous means towards the cause, which lies deeper in the chain and has the higher index.
  ++TopicIndex;
  Refresh();
}

void TFmKelErrorDetails::ClickNext() {
  --TopicIndex;
  Refresh();
}

// ---- TMExceptionDialog ----

TMExceptionDialog::TMExceptionDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TMExceptionDialog::~TMExceptionDialog() {
  // The application must not keep calling a handler that is gone.
  if (GetUsed()) SetApplicationOnException(nullptr);
}

void TMExceptionDialog::ShowException(const std::exception* e) {
  try {
    // The copy is a member because the form's provider reads it for as long as the form is open; a
    // null `e` gives a plain unknown error.
    error_ = EMException::ToEMException(e);
    int width = 0, height = 0;
    kelerror_detail::ScreenSize(width, height);
    int xCenter = width / 2, yCenter = height / 2;
    // Aborted errors are not shown by default. OnDlgShow runs afterwards and can reverse that
    // choice either way or move the centre point.
    bool show = !error_->Aborted;
    if (OnDlgShow) OnDlgShow(this, xCenter, yCenter, *error_, show);
    if (show) {
      std::string captions = EMException::ByLanguage(
          "&OK\r\n&Details\r\nNo &details\r\n&Previous\r\n&Next",
          "&OK\r\n&Szczegóły\r\nBez &szczegółów\r\n&Poprzedni\r\n&Następny");
      TFmKelErrorDetails form;
      form.Start(captions, [this](int& index, std::string& title, int& flags, std::string& message,
                                  std::string& description) {
        ShowSingleError(index, title, flags, message, description);
      });
      (g_showForm ? g_showForm : &kelerror_detail::ShowFormModal)(form, xCenter, yCenter);
    }
  } catch (...) {
  }
  // Reached after a failure too, so the copy does not outlive the showing.
  error_.reset();
}

void TMExceptionDialog::ShowSingleError(int& topicIndex, std::string& title, int& flags,
                                        std::string& message, std::string& description) {
  flags = 0;
  if (!error_) return;
  // The index is clamped before use, so GetTopics below cannot return null. With three topics, an
  // index of 5 becomes 2 and has just an effect, 1 has both neighbours, and 0 has just a cause.
  int count = error_->GetTopicCount();
  if (SingleDetails || topicIndex < 0) topicIndex = 0;
  else if (topicIndex > count - 1) topicIndex = count - 1;
  if (!SingleDetails && count > 1) {
    if (topicIndex > 0) flags |= kelflags::kHasEffect;
    if (topicIndex < count - 1) flags |= kelflags::kHasCause;
  }
  const EMException* topic = error_->GetTopics(topicIndex);
  flags |= FlagsOfIcon(topic->KelIcon());
  title = Cut(topic->GetTitle(), 256);
  message = Cut(topic->Message, 1024);
  description = Cut(topic->GetDescription(), 8192);
  // In this mode the index stays 0 without navigation flags, and the causes are appended to the
  // description instead, outermost first.
  if (SingleDetails) {
    for (int i = 1; i < count; ++i) {
      const EMException* t = error_->GetTopics(i);
      description += "\r\n###\r\n[" + t->GetTitle() + "]\r\n" + t->Message + "\r\n" + "(" +
                     t->GetDescription() + ")";
    }
    // Cut again because the appended topics can exceed the limit that the first description
    // already met.
    description = Cut(description, 8192);
  }
}

bool TMExceptionDialog::GetUsed() const { return ApplicationOnExceptionOwner() == this; }

void TMExceptionDialog::SetUsed(bool used) {
  if (used)
    SetApplicationOnException([this](rtl::TObject* sender, const std::exception* e) { ExceptionHandler(sender, e); },
                              this);
  else
    SetApplicationOnException(nullptr);
}
