// A file of random bytes read line by line (TMFile::ReadLine with several
// terminator sets) and whole (ReadStringsFromFile with random buffer sizes),
// while the system answers reads in random chunk sizes. Both readers are
// compared with a straightforward model over the whole text, and so is the
// whole file read at once and split in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/ucstfile.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"

namespace {

// One line as the line reader must answer it, starting at `pos`.
bool ModelLine(const std::string& s, std::size_t& pos, const std::string& terms,
               std::string& line) {
  bool set[256] = {};
  set[0] = true;
  for (char c : terms) set[static_cast<unsigned char>(c)] = true;
  line.clear();
  if (pos >= s.size()) return false;
  while (pos < s.size() && !set[static_cast<unsigned char>(s[pos])]) line += s[pos++];
  if (pos == s.size()) return true;
  set[static_cast<unsigned char>(s[pos++])] = false;
  while (pos < s.size() && set[static_cast<unsigned char>(s[pos])])
    set[static_cast<unsigned char>(s[pos++])] = false;
  // An empty line that the end of the file follows is no line.
  return pos < s.size() || !line.empty();
}

// The strings of a whole file: CR LF, CR, LF and NUL each end one.
std::vector<std::string> ModelStrings(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool afterCR = false;
  for (char c : s) {
    if (c != '\r' && c != '\n' && c != '\0') {
      cur += c;
      afterCR = false;
      continue;
    }
    if (!(c == '\n' && afterCR)) out.push_back(cur);
    cur.clear();
    afterCR = c == '\r';
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

const char* const kTerminators[] = {"\r\n", "\n", "\r", "", ";", "\n\r;", "\n\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  const int bufferSize = static_cast<int>(in.Word()) - 100;
  std::vector<std::uint32_t> chunks;
  for (int i = in.Byte() % 5; i > 0; --i) chunks.push_back(in.Byte());
  const std::string terms = kTerminators[in.Byte() % std::size(kTerminators)];
  const std::string text = in.Rest();
  const std::string path = fuzzing::Dir() + "lines.txt";
  fuzzing::WriteBytes(path, text);

  fuzzing::ChunkedEnv env(chunks);
  platform::ScopedEnv scoped(env);

  TMFile file;
  file.SetReadOnly(true);
  file.SetPath(path);
  file.Open();
  std::size_t pos = 0;
  std::string got, want;
  for (;;) {
    const bool more = file.ReadLine(got, terms);
    const bool wantMore = ModelLine(text, pos, terms, want);
    if (more != wantMore || got != want) __builtin_trap();
    if (!more) break;
    // The read-ahead is invisible: the pointer stands after the line's end.
    if (file.GetPointer() != pos) __builtin_trap();
  }
  file.Close();

  rtl::TStringList strings;
  TMFile::ReadStringsFromFile(path, strings, bufferSize);
  const std::vector<std::string> model = ModelStrings(text);
  if (static_cast<std::size_t>(strings.Count()) != model.size()) __builtin_trap();
  for (std::size_t i = 0; i < model.size(); ++i)
    if (strings[static_cast<int>(i)] != model[i]) __builtin_trap();

  // The whole file in memory, split into views, gives the same strings.
  std::string whole;
  TMFile::ReadWholeFile(path, whole);
  if (whole != text) __builtin_trap();
  TMLineSplitter splitter(whole);
  std::size_t k = 0;
  for (std::string_view line; splitter.Next(line); ++k)
    if (k >= model.size() || line != model[k]) __builtin_trap();
  if (k != model.size()) __builtin_trap();
  return 0;
}
