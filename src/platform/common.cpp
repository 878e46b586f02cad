// Parts of the platform layer shared by both implementations.
#include "platform/platform.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Env*> g_env{nullptr};
}  // namespace

Env& env() {
  Env* e = g_env.load(std::memory_order_acquire);
  return e ? *e : DefaultEnv();
}

Env* SetEnv(Env* e) { return g_env.exchange(e, std::memory_order_acq_rel); }

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

std::string WithTrailingDelimiter(std::string path) {
  if (!path.empty() && !IsPathDelimiter(path.back())) path += PathDelimiter();
  return path;
}

std::uint64_t detail::ExtendTickCount(std::atomic<std::uint64_t>& last, std::uint32_t now) {
  std::uint64_t seen = last.load();
  for (;;) {
    // How far the reading is ahead of the kept one, modulo 2^32: across a
    // wrap the sum carries into the upper half by itself.
    const std::uint32_t ahead = now - static_cast<std::uint32_t>(seen);
    if (ahead > 0xFFFFFFFFu - 60000u) return seen;
    if (last.compare_exchange_weak(seen, seen + ahead)) return seen + ahead;
  }
}

}  // namespace platform
