/*
 * Names the files shared with DibalCom and tests or takes the folder they lie in. Both functions
 * append a bare file name to the folder, so it must already end in its delimiter.
 */
#include "scale/dbfiles.h"

#include <cstdint>
#include <string>

#include "baselib/kelerror.h"
#include "baselib/mfierror.h"
#include "platform/platform.h"
#include "rtl/exception.h"

namespace dibal {

const char* const kPlikKonfiguracji = "dibctrl.txt";
const char* const kPlikKonfiguracjiTmp = "dibctrl.tmp";
const char* const kPlikRekordow = "dibal.exp";
const char* const kPlikRekordowTmp = "dibal.tmp";
const char* const kPlikRozkazu = "rozkaz.txt";
const char* const kPlikRozkazuTmp = "rozkaz.tmp";
const char* const kProgramDibalCom = "dibalcom.exe";
const char* const kPlikBlokady = "dibal.lck";

bool MoznaZapisac(const std::string& katalog) {
  platform::Env& e = platform::env();
  const std::string plik = katalog + "~morvane" + std::to_string(e.ThreadId()) + ".tmp";
  platform::FileHandle f = e.OpenFile(plik, true, platform::Disposition::CreateAlways, false);
  if (f == platform::kInvalidFile) return false;
  e.CloseFile(f);
  // The removal decides the answer: a folder where the file can be created but not deleted counts
  // as unusable.
  return e.DeleteFile(plik);
}

std::unique_ptr<TMFile> ZablokujKatalog(const std::string& katalog) {
  auto blokada = std::make_unique<TMFile>();
  blokada->SetPath(katalog + kPlikBlokady);
  try {
    blokada->Open();
  } catch (const EMFileError& e) {
    // The system's code sits in the inner exception. With no such cause, or another code, the bare
    // throw passes the original exception on unchanged.
    const auto* przyczyna = dynamic_cast<const EMWin32LastError*>(e.Inner.get());
    if (przyczyna &&
        static_cast<std::uint32_t>(przyczyna->Code) == platform::err::kSharingViolation)
      throw rtl::Exception("W katalogu DibalCom trwa inny eksport");
    throw;
  }
  return blokada;
}

}  // namespace dibal
