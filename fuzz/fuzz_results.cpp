// Random record files through the result check of a DibalCom run: the
// count of marked lines that the wait polls, and the check that decides
// every goods row from the record lines written for it. The goods' records
// are the lines of the same file as they were before DibalCom marked them,
// one to three lines a goods, and some goods have lines beyond the file's
// end (lost); a goods is transferred only when each of its lines is there
// and marked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/ucstfile.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"
#include "scale/dbaction.h"

namespace {

const char* const kSerie[] = {"A", "K", "M", "L", "H"};

std::vector<std::string> Lines(const std::string& path) {
  TMFile f;
  f.SetReadOnly(true);
  f.SetPath(path);
  f.Open();
  std::vector<std::string> lines;
  std::string line;
  while (f.ReadLine(line, "\r\n")) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  const std::string seria = kSerie[in.Byte() % 5];
  const std::uint32_t shape = static_cast<std::uint32_t>(in.Word()) << 16 | in.Word();
  const std::string text = in.Rest();
  const std::string dir = fuzzing::Dir();
  const std::string path = dir + "dibal.exp";
  fuzzing::WriteBytes(path, text);
  std::remove((dir + "kasa.log").c_str());

  const std::vector<std::string> lines = Lines(path);
  int marked = 0;
  for (const std::string& l : lines)
    if (l.size() >= 3 && l[2] == '*') ++marked;
  // The wait and the check see the same lines.
  std::string whole;
  if (MorvaneAction::PoliczOznaczoneLinie(path, whole) != marked) __builtin_trap();

  TMorvaneLibrary lib(1);
  MorvaneAction action(lib, 1);
  action.Seria = seria;
  action.KatalogDrv = dir;
  action.Katalog = dir;
  KSExpBuf buf;
  // What the check must find: per goods row, whether it is transferred;
  // and whether a line it reads is too short to hold a mark.
  std::vector<int> expected;  // -1 no record, 0 not sent, 1 sent
  std::size_t next = 0;
  bool shortRead = false;
  for (int i = 0; i < 8; ++i) {
    KSTowRec rec;
    rec.plu = i + 1;
    rec.kod = std::to_string(i + 100);
    rec.status = (shape >> i) & 1 ? stBrak : stDod;
    expected.push_back(-1);
    if (rec.status != stBrak && next < lines.size() + 1) {
      const std::size_t count = 1 + (shape >> (8 + 2 * i) & 3) % 3;
      bool sent = true;
      for (std::size_t k = 0; k < count; ++k, ++next) {
        // The line as written: unmarked; beyond the file's end a line that
        // was lost.
        std::string written = next < lines.size() ? lines[next] : "02L2 lost";
        if (written.size() >= 3 && written[2] == '*') written[2] = 'x';
        rec.plu_rec += written + "\r\n";
        if (next >= lines.size()) {
          sent = false;
          continue;
        }
        const std::string& l = lines[next];
        if (l.size() < 3) shortRead = true;
        if (l.size() < 3 || l[2] != '*') sent = false;
      }
      expected.back() = sent ? 1 : 0;
    }
    buf.DodajRec(&rec);
  }
  action.Bufor = &buf;
  bool raised = false;
  try {
    action.SprawdzWyniki();
  } catch (const rtl::Exception&) {
    raised = true;
  }
  if (raised != shortRead) __builtin_trap();
  if (raised) return 0;
  std::size_t refused = 0;
  for (int j = 0; j < buf.IloscTowarow; ++j) {
    const int e = expected[static_cast<std::size_t>(j)];
    if (e < 0) continue;
    if (buf.TrOk(j) != (e == 1)) __builtin_trap();
    if (e == 0) ++refused;
  }
  // One key in the log entry per goods not sent, between the header's
  // three line ends and the entry's last two.
  std::string log = fuzzing::ReadBytes(dir + "kasa.log");
  std::size_t ends = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  if (ends != refused + 5) __builtin_trap();
  return 0;
}
