/*
 * Keeps one mutex-guarded copy of the settings, filled on first use. A replacement counts as
 * loaded, so the system is not asked; a reset only clears that mark, and the next Regional() call
 * reads again.
 */
#include "rtl/regional.h"

#include <mutex>

namespace rtl {

namespace {
std::mutex g_mutex;
bool g_loaded = false;
FormatSettings g_settings;
}  // namespace

const FormatSettings& Regional() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_loaded) {
    g_settings = platform::env().Regional();
    g_loaded = true;
  }
  return g_settings;
}

void SetRegional(const FormatSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
  g_loaded = true;
}

void ResetRegional() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_loaded = false;
}

}  // namespace rtl
