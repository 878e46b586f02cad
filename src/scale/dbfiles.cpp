#include "scale/dbfiles.h"

#include <algorithm>
#include <cstdint>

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

namespace {

[[noreturn]] void BladZapisu(const std::string& path) {
  platform::Env& e = platform::env();
  throw rtl::Exception("Błąd zapisu pliku " + path + ": " + e.ErrorText(e.LastError()));
}

}  // namespace

void ZapiszPrzezTymczasowy(const std::string& text, const std::string& target,
                           const std::string& temporary) {
  platform::Env& e = platform::env();
  platform::FileHandle f =
      e.OpenFile(temporary, true, platform::Disposition::CreateAlways, false);
  if (f == platform::kInvalidFile) BladZapisu(temporary);
  std::size_t done = 0;
  while (done < text.size()) {
    std::uint32_t n = 0;
    std::size_t chunk = std::min<std::size_t>(text.size() - done, 1u << 20);
    if (!e.WriteFile(f, text.data() + done, static_cast<std::uint32_t>(chunk), &n) || n == 0) {
      std::uint32_t code = e.LastError();
      e.CloseFile(f);
      e.SetLastError(code);
      BladZapisu(temporary);
    }
    done += n;
  }
  if (!e.CloseFile(f)) BladZapisu(temporary);
  if (e.FileExists(target) && !e.DeleteFile(target))
    throw rtl::Exception("Błąd usunięcia pliku " + target);
  if (!e.RenameFile(temporary, target)) throw rtl::Exception("Błąd zmiany nazwy pliku " + target);
}

}  // namespace dibal
