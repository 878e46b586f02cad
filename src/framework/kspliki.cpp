#include "framework/kspliki.h"

#include <cstdint>

#include "baselib/kelerror.h"
#include "platform/platform.h"
#include "rtl/exception.h"

namespace {

// Names tried before the trial gives up: each one found taken (a file, a
// link, another operation's trial) moves on to the next.
constexpr std::uint32_t kProbyNazw = 64;

// "~" and the number in base 36, cut or padded to `cyfry` digits.
std::string NazwaProby(std::uint32_t numer, std::size_t cyfry) {
  static const char kCyfry[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string nazwa = "~";
  for (std::size_t i = 0; i < cyfry; ++i) {
    nazwa += kCyfry[numer % 36];
    numer /= 36;
  }
  return nazwa + ".tmp";
}

}  // namespace

bool MoznaZapisac(const std::string& katalog, std::size_t najdluzszaNazwa) {
  platform::Env& e = platform::env();
  // "~", at least one digit, ".tmp".
  const std::size_t cyfry = najdluzszaNazwa > 6 ? najdluzszaNazwa - 5 : 1;
  const std::uint32_t watek = e.ThreadId();
  for (std::uint32_t proba = 0; proba < kProbyNazw; ++proba) {
    // Spread over the names: the next thread's first name is far from this
    // thread's later ones.
    const std::string plik = katalog + NazwaProby(watek * 7919u + proba, cyfry);
    platform::FileHandle f = e.OpenFile(plik, true, platform::Disposition::CreateNew, false);
    if (f == platform::kInvalidFile) {
      const std::uint32_t blad = e.LastError();
      if (blad == platform::err::kFileExists || blad == platform::err::kAlreadyExists) continue;
      return false;
    }
    e.CloseFile(f);
    return e.DeleteFile(plik);
  }
  return false;
}

std::unique_ptr<TMFile> ZajmijKatalog(const std::string& plik, const std::string& zajety) {
  auto blokada = std::make_unique<TMFile>();
  blokada->SetPath(plik);
  try {
    blokada->Open();
  } catch (const EMFileError& e) {
    if (PlikZajety(e)) throw rtl::Exception(zajety);
    throw;
  }
  return blokada;
}

bool PlikZajety(const EMFileError& blad) {
  const auto* przyczyna = dynamic_cast<const EMWin32LastError*>(blad.Inner.get());
  return przyczyna &&
         static_cast<std::uint32_t>(przyczyna->Code) == platform::err::kSharingViolation;
}
