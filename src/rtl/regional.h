// The regional settings that date and number conversions follow: read from
// the system once (Polish defaults where the system has none); tests may
// replace them.
#pragma once

#include "platform/platform.h"

namespace rtl {

using FormatSettings = platform::RegionalSettings;

const FormatSettings& Regional();
void SetRegional(const FormatSettings& settings);
// Forgets a replacement and reads the system's settings again.
void ResetRegional();

}  // namespace rtl
