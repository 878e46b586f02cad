// An Env that records, for each file by its name, the writes, the flushes
// started and the flushes waited for, in the order they happen, so that a
// test can tell whether a file reached the disk before something else.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace testing_support {

class FlushLogEnv : public platform::EnvWrapper {
 public:
  FlushLogEnv() : platform::EnvWrapper(platform::DefaultEnv()) {}

  platform::FileHandle OpenFile(const std::string& p, bool w, platform::Disposition d,
                                bool r) override {
    platform::FileHandle h = target_.OpenFile(p, w, d, r);
    if (h != platform::kInvalidFile) names_[h] = p.substr(p.find_last_of("/\\") + 1);
    return h;
  }
  bool WriteFile(platform::FileHandle f, const void* b, std::uint32_t n,
                 std::uint32_t* w) override {
    Note(f, "write");
    return target_.WriteFile(f, b, n, w);
  }
  bool StartFlush(platform::FileHandle f) override {
    Note(f, "start");
    return target_.StartFlush(f);
  }
  bool FlushFile(platform::FileHandle f) override {
    Note(f, "flush");
    return target_.FlushFile(f);
  }
  bool CloseFile(platform::FileHandle f) override {
    names_.erase(f);
    return target_.CloseFile(f);
  }
  // Marks a moment (such as the host getting the result) among the events.
  void Mark(const std::string& what) { events.push_back(what); }

  // "NAME write", "NAME start", "NAME flush" and the marks, in order; a run
  // of writes to one file counts once.
  std::vector<std::string> events;

 private:
  void Note(platform::FileHandle f, const char* what) {
    auto it = names_.find(f);
    std::string e = (it == names_.end() ? std::string("?") : it->second) + " " + what;
    if (events.empty() || events.back() != e) events.push_back(e);
  }
  std::map<platform::FileHandle, std::string> names_;
};

}  // namespace testing_support
