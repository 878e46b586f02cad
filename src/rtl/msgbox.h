// Message boxes owned by the host's main window.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {

void SetApplicationWindow(std::uintptr_t window);
// A modal box with an OK button (standard error where there are no windows).
void ShowMessageBox(const std::string& text, const std::string& caption);

}  // namespace rtl
