#include "rtl/msgbox.h"

#include "platform/platform.h"

namespace rtl {

void SetApplicationWindow(std::uintptr_t window) { platform::env().SetOwnerWindow(window); }
void ShowMessageBox(const std::string& text, const std::string& caption) {
  platform::env().MessageBox(text, caption);
}

}  // namespace rtl
