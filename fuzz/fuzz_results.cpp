// Random record files through the result check of a DibalCom run: the
// count of marked lines that the wait polls, and the check that decides
// every goods row from the lines DibalCom left unmarked. The goods' own
// records are taken from the first lines of the same file, so that marked
// and unmarked lines meet their rows.
#include <cstddef>
#include <cstdint>
#include <set>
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
  const std::string text = in.Rest();
  const std::string dir = fuzzing::Dir();
  const std::string path = dir + "dibal.exp";
  fuzzing::WriteBytes(path, text);
  std::remove((dir + "kasa.log").c_str());

  const std::vector<std::string> lines = Lines(path);
  int marked = 0;
  bool shortLine = false;
  std::set<std::string> unmarked;
  std::string klucz;
  for (const std::string& l : lines) {
    if (l.size() < 3) {
      shortLine = true;
      continue;
    }
    if (l[2] == '*') {
      ++marked;
      continue;
    }
    if (MorvaneAction::KluczRekordu(seria, l, klucz)) unmarked.insert(klucz);
  }
  // The wait and the check see the same lines.
  std::string whole;
  if (MorvaneAction::PoliczOznaczoneLinie(path, whole) != marked) __builtin_trap();

  TMorvaneLibrary lib(1);
  MorvaneAction action(lib, 1);
  action.Seria = seria;
  action.KatalogDrv = dir;
  action.Katalog = dir;
  KSExpBuf buf;
  for (std::size_t i = 0; i < lines.size() && i < 8; ++i) {
    KSTowRec rec;
    rec.plu = static_cast<int>(i) + 1;
    rec.kod = std::to_string(i + 100);
    rec.status = i % 4 == 3 ? stBrak : stDod;
    rec.plu_rec = lines[i] + "\r\n";
    buf.DodajRec(&rec);
  }
  action.Bufor = &buf;
  bool raised = false;
  try {
    action.SprawdzWyniki();
  } catch (const rtl::Exception&) {
    raised = true;
  }
  if (raised != shortLine) __builtin_trap();
  if (raised) return 0;
  for (int j = 0; j < buf.IloscTowarow; ++j) {
    if (buf.CzytajStatus(j) == stBrak) continue;
    std::string rekord = buf.CzytajAnsiPluRec(j);
    rekord.erase(std::min(rekord.find_first_of("\r\n"), rekord.size()));
    // Real records of series L and H begin with their L2 line.
    if (!MorvaneAction::KluczRekordu(seria, rekord, klucz)) continue;
    if (buf.TrOk(j) != (unmarked.count(klucz) == 0)) __builtin_trap();
  }
  return 0;
}
