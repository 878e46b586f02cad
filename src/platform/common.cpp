// Parts of the platform layer shared by both implementations.
#include "platform/platform.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Env*> g_env{nullptr};

// Primary sort weight of a CP1250 byte, and whether it is an upper-case letter.
struct Weight {
  int primary;
  bool upper;
};

Weight WeightOf(unsigned char c) {
  // Polish alphabet: each letter gets 10 slots apart so diacritics fall between.
  static const char* kLower = "abcdefghijklmnopqrstuvwxyz";
  if (c >= 'a' && c <= 'z') return {1000 + (c - 'a') * 10, false};
  if (c >= 'A' && c <= 'Z') return {1000 + (c - 'A') * 10, true};
  (void)kLower;
  switch (c) {
    case 0xB9: return {1000 + 0 * 10 + 5, false};   // ą
    case 0xA5: return {1000 + 0 * 10 + 5, true};    // Ą
    case 0xE6: return {1000 + 2 * 10 + 5, false};   // ć
    case 0xC6: return {1000 + 2 * 10 + 5, true};    // Ć
    case 0xEA: return {1000 + 4 * 10 + 5, false};   // ę
    case 0xCA: return {1000 + 4 * 10 + 5, true};    // Ę
    case 0xB3: return {1000 + 11 * 10 + 5, false};  // ł
    case 0xA3: return {1000 + 11 * 10 + 5, true};   // Ł
    case 0xF1: return {1000 + 13 * 10 + 5, false};  // ń
    case 0xD1: return {1000 + 13 * 10 + 5, true};   // Ń
    case 0xF3: return {1000 + 14 * 10 + 5, false};  // ó
    case 0xD3: return {1000 + 14 * 10 + 5, true};   // Ó
    case 0x9C: return {1000 + 18 * 10 + 5, false};  // ś
    case 0x8C: return {1000 + 18 * 10 + 5, true};   // Ś
    case 0x9F: return {1000 + 25 * 10 + 5, false};  // ź
    case 0x8F: return {1000 + 25 * 10 + 5, true};   // Ź
    case 0xBF: return {1000 + 25 * 10 + 7, false};  // ż
    case 0xAF: return {1000 + 25 * 10 + 7, true};   // Ż
    default: break;
  }
  if (c >= '0' && c <= '9') return {500 + (c - '0'), false};
  // Blanks, punctuation and everything else come first, in byte order.
  return {c, false};
}
}  // namespace

Env& env() {
  Env* e = g_env.load(std::memory_order_acquire);
  return e ? *e : DefaultEnv();
}

void SetEnv(Env* e) { g_env.store(e, std::memory_order_release); }

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

namespace detail {
int PolishCompare(const std::string& a, const std::string& b, bool ignoreCase) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  int caseDiff = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Weight wa = WeightOf(static_cast<unsigned char>(a[i]));
    Weight wb = WeightOf(static_cast<unsigned char>(b[i]));
    if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
    if (caseDiff == 0 && wa.upper != wb.upper) caseDiff = wa.upper ? 1 : -1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return ignoreCase ? 0 : caseDiff;
}
}  // namespace detail

}  // namespace platform
