/*
 * Moves whole files through C stdio in binary mode, so bytes pass without newline translation.
 */
#include "support/file_bytes.h"

#include <cstdio>

namespace testing_support {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  // A read error part way drops what was already gathered, so callers never see a partial file.
  if (!ok) bytes.clear();
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may be written out as late as fclose, so its result counts too.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace testing_support
