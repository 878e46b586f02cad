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

}  // namespace platform
