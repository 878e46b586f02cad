/*
 * Defines the file names shared with DibalCom, derives the longest of them and takes the folder's
 * lock.
 */
#include "scale/dbfiles.h"

#include <algorithm>
#include <string>

#include "framework/kspliki.h"

namespace dibal {

const char* const kPlikKonfiguracji = "dibctrl.txt";
const char* const kPlikKonfiguracjiTmp = "dibctrl.tmp";
const char* const kPlikRekordow = "dibal.exp";
const char* const kPlikRekordowTmp = "dibal.tmp";
const char* const kPlikRozkazu = "rozkaz.txt";
const char* const kPlikRozkazuTmp = "rozkaz.tmp";
const char* const kProgramDibalCom = "dibalcom.exe";
const char* const kPlikBlokady = "dibal.lck";

// Computed at start-up from the names above, here 11 from "dibctrl.txt"; kProgramDibalCom is left
// out.
const std::size_t kNajdluzszaNazwa = [] {
  std::size_t n = 0;
  for (const char* plik : {kPlikKonfiguracji, kPlikKonfiguracjiTmp, kPlikRekordow, kPlikRekordowTmp,
                           kPlikRozkazu, kPlikRozkazuTmp, kPlikBlokady})
    n = std::max(n, std::string(plik).size());
  return n;
}();

std::unique_ptr<TMFile> ZablokujKatalog(const std::string& katalog) {
  // The lock's name is appended as it stands, so `katalog` must already end with its path
  // separator.
  return ZajmijKatalog(katalog + kPlikBlokady, "W katalogu DibalCom trwa inny eksport");
}

}  // namespace dibal
