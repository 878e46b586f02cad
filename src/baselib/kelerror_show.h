// How the error form reaches the user on this platform: a modal window on
// Windows, the topics on standard error elsewhere.
#pragma once

#include "baselib/kelerror_dialog.h"

namespace kelerror_detail {

// Runs the form until it is closed, its centre at (xCenter, yCenter).
void ShowFormModal(TFmKelErrorDetails& form, int xCenter, int yCenter);
// The size of the screen in pixels.
void ScreenSize(int& width, int& height);

// Replaces the presentation of the form (tests drive the form themselves);
// null restores the platform's own. Answers the one it replaced, null for
// the platform's own.
using ShowFormFn = void (*)(TFmKelErrorDetails& form, int xCenter, int yCenter);
ShowFormFn SetShowForm(ShowFormFn fn);

}  // namespace kelerror_detail
