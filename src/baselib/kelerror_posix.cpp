// Where there are no windows the error form is written to standard error,
// one topic after another from the error itself to its first cause.
#include <cstdio>

#include "baselib/kelerror_show.h"

namespace kelerror_detail {

void ScreenSize(int& width, int& height) {
  width = 1024;
  height = 768;
}

void ShowFormModal(TFmKelErrorDetails& form, int, int) {
  form.ClickDetails();
  for (;;) {
    std::fprintf(stderr, "%s\n%s\n%s\n", form.Caption.c_str(), form.MessageText.c_str(),
                 form.DescriptionText.c_str());
    if (!form.Previous.Enabled) break;
    std::fprintf(stderr, "---\n");
    form.ClickPrevious();
  }
  std::fflush(stderr);
  form.ClickOk();
}

}  // namespace kelerror_detail
