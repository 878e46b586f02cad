// Whole files read and written through an Env in one call.
#include <algorithm>

#include "platform/platform.h"

namespace platform {

namespace {

// Closes `f` and answers `result`, keeping the error of the step that failed
// rather than the close's.
WholeFile Closed(Env& env, FileHandle f, WholeFile result) {
  const std::uint32_t error = env.LastError();
  const bool closed = env.CloseFile(f);
  if (result != WholeFile::Ok) {
    env.SetLastError(error);
    return result;
  }
  return closed ? WholeFile::Ok : WholeFile::NotWritten;
}

}  // namespace

WholeFile ReadWholeFile(Env& env, const std::string& path, std::string& bytes) {
  bytes.clear();
  const FileHandle f = env.OpenFile(path, false, Disposition::OpenExisting, false);
  if (f == kInvalidFile) return WholeFile::NotOpened;
  // Without a version (a system that keeps none) nothing can be compared.
  FileVersion before;
  const bool versioned = env.FileVersionOf(f, &before);
  constexpr std::size_t kBlock = 65536;
  // Room for the whole file and the read that finds its end: growing the
  // text for that last read would copy it into one twice its size.
  bytes.resize(static_cast<std::size_t>(versioned ? before.size : 0) + kBlock / 2);
  std::size_t have = 0;
  for (;;) {
    if (bytes.size() - have < kBlock / 2) bytes.resize(have + kBlock);
    const std::size_t want = std::min<std::size_t>(bytes.size() - have, 1u << 30);
    std::uint32_t got = 0;
    const bool ok = env.ReadFile(f, bytes.data() + have, static_cast<std::uint32_t>(want), &got);
    have += std::min<std::size_t>(got, want);
    if (!ok) {
      bytes.resize(have);
      return Closed(env, f, WholeFile::NotRead);
    }
    // Only an empty read ends the file.
    if (got == 0) break;
  }
  bytes.resize(have);
  FileVersion after;
  if (versioned && (!env.FileVersionOf(f, &after) || !(after == before) || have != before.size))
    return Closed(env, f, WholeFile::Changed);
  return Closed(env, f, WholeFile::Ok);
}

WholeFile WriteWholeFile(Env& env, const std::string& path, std::string_view bytes) {
  const FileHandle f = env.OpenFile(path, true, Disposition::CreateAlways, false);
  if (f == kInvalidFile) return WholeFile::NotOpened;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t want = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    std::uint32_t written = 0;
    if (!env.WriteFile(f, bytes.data() + done, static_cast<std::uint32_t>(want), &written) ||
        written == 0)
      return Closed(env, f, WholeFile::NotWritten);
    done += std::min<std::size_t>(written, want);
  }
  return Closed(env, f, WholeFile::Ok);
}

}  // namespace platform
