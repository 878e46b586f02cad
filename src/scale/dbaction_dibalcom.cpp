// The goods export of the DIBAL driver: the export file read, the scale
// records built and handed over to DibalCom, DibalCom driven through its
// command file and watched while it marks the lines it has sent, and the
// goods rows decided from those marks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "baselib/keltools.h"
#include "baselib/ucstfile.h"
#include "exchange/ksexpbuf.h"
#include "framework/ltools.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"

namespace {

// DibalCom's commands: the letter and CR LF; the command file adds one more
// CR LF.
const char* const kRozkazInicjalizacja = "R\r\n";
const char* const kRozkazStart = "s\r\n";
const char* const kRozkazStop = "S\r\n";

constexpr std::uint32_t kPrzerwaMs = 1000;
// Without a new mark for this long DibalCom is taken to have given up.
constexpr std::uint64_t kBezPostepuMs = 30000;

// Characters [from, from + count) of s, counted from 1; shorter (or empty)
// where the line ends first.
std::string Kolumny(const std::string& s, std::size_t from, std::size_t count) {
  if (from - 1 >= s.size()) return std::string();
  return s.substr(from - 1, count);
}

// The next position of one character in a text, each search going on from
// the last one found, so that a walk over all lines reads the text once
// per character.
class Nastepny {
 public:
  Nastepny(const std::string& tekst, char znak) : tekst_(tekst), znak_(znak) {}
  // The first position at or after `od` that holds the character, the
  // text's size when none does.
  std::size_t Od(std::size_t od) {
    if (!znany_ || pozycja_ < od) {
      const void* p = std::memchr(tekst_.data() + od, znak_, tekst_.size() - od);
      pozycja_ = p ? static_cast<std::size_t>(static_cast<const char*>(p) - tekst_.data())
                   : tekst_.size();
      znany_ = true;
    }
    return pozycja_;
  }

 private:
  const std::string& tekst_;
  char znak_;
  std::size_t pozycja_ = 0;
  bool znany_ = false;
};

// Counts the marked lines of a record file's bytes. Lines end at CR, LF or
// NUL; CR LF (or LF CR) ends one line.
int PoliczOznaczone(const std::string& tekst) {
  int n = 0;
  std::size_t start = 0;
  const std::size_t size = tekst.size();
  Nastepny cr(tekst, '\r'), lf(tekst, '\n'), nul(tekst, '\0');
  while (start < size) {
    std::size_t end = std::min({cr.Od(start), lf.Od(start), nul.Od(start)});
    if (end - start >= 3 && tekst[start + 2] == '*') ++n;
    if (end < size) {
      char first = tekst[end++];
      if (end < size && first != '\0' && tekst[end] != first &&
          (tekst[end] == '\r' || tekst[end] == '\n'))
        ++end;
    }
    start = end;
  }
  return n;
}

}  // namespace

bool MorvaneAction::KluczRekordu(const std::string& seria, const std::string& linia,
                                 std::string& klucz) {
  if (seria == "M") {
    klucz = Kolumny(linia, 8, 5) + " " + Kolumny(linia, 15, 14);
    return true;
  }
  if ((seria == "L" || seria == "H") && Kolumny(linia, 3, 2) != "L2") return false;
  klucz = Kolumny(linia, 8, 6) + " " + Kolumny(linia, 17, 24);
  return true;
}

void MorvaneAction::EksportTowarow() {
  CzytajUstawienia();
  if (Zlacze != zlPlik) ZapiszKonfiguracjeDibalCom();
  auto bufor = std::make_unique<KSExpBuf>(nullptr);
  Bufor = bufor.get();
  TekstWyjsciowy.clear();
  try {
    UtworzKatalog();
    Bufor->ReadFromFile(PlikEksportu(), false, -1);
    Wyslane = 0;
    OczekiwaneLinie = 0;
    PrzygotujTowary();
    PodsumowanieOdrzuconych();
    RozpocznijEtap(" - do wysłania", etLicznik, 100);
    UstawPozycje(Wyslane);
    if (CzytajParametrInt("Pojemnosc") < Wyslane)
      DodajKomunikat(rkBlad, "Ilość towarów do wysłania przekracza zadeklarowaną pojemność wagi!");
    if (Wyslane != 0) GenerujIWyslij();
    Bufor->ZapiszWynikEksp(PlikWyniku());
    ZapiszWynikDoBazy();
  } catch (...) {
    PodsumowanieOdrzuconych();
    Bufor = nullptr;
    throw;
  }
  Bufor = nullptr;
}

void MorvaneAction::GenerujIWyslij() {
  RozpocznijEtap("Generowanie pliku eksportowego", etTekst, 100);
  try {
    ZapiszBufor(KatalogDrv + dibal::kPlikRekordow, KatalogDrv + dibal::kPlikRekordowTmp);
    if (Zlacze != zlPlik) {
      RozpocznijEtap("Uruchamiam DibalCom.exe:", etTekst, 100);
      UruchomDibalCom();
      RozpocznijEtap(" -inicjalizuję DibalCom", etLicznik, 100);
      WyslijRozkaz(kRozkazInicjalizacja);
      RozpocznijEtap(" -uruchamiam komunikację DibalCom", etLicznik, 100);
      WyslijRozkaz(kRozkazStart);
      RozpocznijEtap(" -DibalCom przesyła dane", etProcent, OczekiwaneLinie);
      CzekajNaDane();
      RozpocznijEtap(" -zatrzymuję komunikację DibalCom", etLicznik, 100);
      WyslijRozkaz(kRozkazStop);
      SprawdzWyniki();
    }
    // Without a connection the record file is all there is to do; every
    // accepted goods was already marked transferred.
    UstawTrybEtapu(etOK);
  } catch (...) {
    UstawTrybEtapu(etBlad);
    throw;
  }
}

void MorvaneAction::ZapiszBufor(const std::string& plik, const std::string& tymczasowy) {
  TLTools().BufToFile(TekstWyjsciowy, tymczasowy);
  ZamienPlik(tymczasowy, plik);
}

void MorvaneAction::ZamienPlik(const std::string& zrodlo, const std::string& cel) {
  TLTools().RenFile(zrodlo, cel);
}

void MorvaneAction::UtworzKatalog() {
  platform::Env& e = platform::env();
  if (e.DirectoryExists(KatalogDrv)) return;
  // Every missing level, from the top down.
  for (std::size_t i = 1; i <= KatalogDrv.size(); ++i) {
    if (i < KatalogDrv.size() && !platform::IsPathDelimiter(KatalogDrv[i])) continue;
    std::string poziom = KatalogDrv.substr(0, i);
    if (poziom.back() == ':' || platform::IsPathDelimiter(poziom.back())) continue;
    if (e.DirectoryExists(poziom)) continue;
    if (!e.CreateDirectory(poziom) && !e.DirectoryExists(poziom))
      throw rtl::Exception("Błąd utworzenia katalogu eksportu");
  }
  if (!e.DirectoryExists(KatalogDrv)) throw rtl::Exception("Błąd utworzenia katalogu eksportu");
}

void MorvaneAction::UruchomDibalCom() {
  const std::string program = KatalogDrv + dibal::kProgramDibalCom;
  platform::Env& e = platform::env();
  if (!e.FileExists(program)) throw rtl::Exception("Brak sterownika " + program);
  // A command left over from an earlier run would be the first thing the new
  // DibalCom takes.
  const std::string rozkaz = KatalogDrv + dibal::kPlikRozkazu;
  if (e.FileExists(rozkaz) && !e.DeleteFile(rozkaz))
    throw rtl::Exception("Błąd usunięcia pliku " + rozkaz);
  // DibalCom runs beside the driver: nothing waits for it or keeps it.
  if (!e.StartProcess(program, KatalogDrv))
    throw rtl::Exception("Nie powiodło się uruchomienie DibalCom!");
}

void MorvaneAction::WyslijRozkaz(const std::string& rozkaz) {
  const std::string tymczasowy = KatalogDrv + dibal::kPlikRozkazuTmp;
  const std::string plik = KatalogDrv + dibal::kPlikRozkazu;
  // Emptied first: a longer file left from elsewhere must not trail after
  // the command.
  TLTools().BufToFile(rozkaz + "\r\n", tymczasowy);
  ZamienPlik(tymczasowy, plik);
  if (!CzekajNaPlik(plik, true)) throw rtl::Exception("Wyjście na życzenie użytkownika.");
}

bool MorvaneAction::CzekajNaPlik(const std::string& plik, bool doZnikniecia) {
  platform::Env& e = platform::env();
  for (int licznik = 1;; ++licznik) {
    if (e.FileExists(plik) != doZnikniecia) {
      UstawTrybEtapu(etOK);
      return true;
    }
    SprawdzPrzerwanie();
    if (CzyPrzerwac()) return false;
    UstawPozycje(licznik);
    e.Sleep(kPrzerwaMs);
  }
}

int MorvaneAction::PoliczOznaczoneLinie(const std::string& plik, std::string& tekst) {
  // The whole file in one read; while DibalCom holds it for writing the
  // open fails and this pass counts nothing. The text keeps its size from
  // the last pass, so a file of the same size is read over it unfilled.
  std::size_t mam = 0;
  try {
    TMFile f;
    f.SetReadOnly(true);
    f.SetPath(plik);
    f.Open();
    tekst.resize(static_cast<std::size_t>(f.GetSize()));
    while (mam < tekst.size()) {
      int n = f.Read(tekst.data() + mam, static_cast<int>(tekst.size() - mam));
      if (n <= 0) break;
      mam += static_cast<std::size_t>(n);
    }
    f.Close();
  } catch (const rtl::Exception&) {
    // What was read before the failure still counts.
  }
  tekst.resize(mam);
  return PoliczOznaczone(tekst);
}

void MorvaneAction::CzekajNaDane() {
  platform::Env& e = platform::env();
  const std::string plik = KatalogDrv + dibal::kPlikRekordow;
  int ostatnio = 0;
  bool bezPostepu = false;
  std::uint64_t od = 0;
  std::string tekst;
  while (!CzyPrzerwac()) {
    const int ile = PoliczOznaczoneLinie(plik, tekst);
    UstawPozycje(ile);
    if (ile >= OczekiwaneLinie) break;
    const std::uint64_t teraz = e.TickMs();
    if (ile != ostatnio) {
      ostatnio = ile;
      bezPostepu = false;
    } else if (!bezPostepu) {
      bezPostepu = true;
      od = teraz;
    } else if (teraz - od >= kBezPostepuMs) {
      break;
    }
    e.Sleep(kPrzerwaMs);
  }
}

void MorvaneAction::SprawdzWyniki() {
  TMFile f;
  f.SetReadOnly(true);
  f.SetPath(KatalogDrv + dibal::kPlikRekordow);
  f.Open();
  Odrzucone.Clear();
  std::unordered_set<std::string> nieprzeslane;
  std::string linia, klucz;
  while (f.ReadLine(linia, "\r\n")) {
    if (linia.size() < 3) throw rtl::Exception("Range check error");
    if (linia[2] == '*') continue;
    if (!KluczRekordu(Seria, linia, klucz)) continue;
    Odrzucone.Add(klucz);
    nieprzeslane.insert(klucz);
  }

  const int ile = Odrzucone.Count();
  RozpocznijEtap(" - towary odrzucone przez dibalcom: ", etLicznik, 100);
  UstawPozycje(ile);
  for (int i = 0; i < ile; ++i) DodajKomunikat(rkBlad, "..." + Odrzucone[i]);
  const std::string naglowek =
      "Eksport danych z dnia " + TdtTools().ToString(fmtDateTime) + "\n\rTowary odrzucone:";

  RozpocznijEtap("Sprawdzam wyniki eksportu: ", etLicznik, 100);
  for (int j = 0; j < Bufor->IloscTowarow; ++j) {
    UstawPozycje(j);
    if (Bufor->CzytajStatus(j) == stBrak) continue;
    std::string rekord = Bufor->CzytajAnsiPluRec(j);
    // A goods that got no record keeps what the record builder decided:
    // dealt with when the scale is not meant to have it, not transferred
    // when it did not fit.
    if (rekord.empty()) continue;
    rekord.erase(std::min(rekord.find_first_of("\r\n"), rekord.size()));
    KluczRekordu(Seria, rekord, klucz);
    Bufor->SetTrOk(j, nieprzeslane.find(klucz) == nieprzeslane.end());
  }
  UstawTrybEtapu(etOK);
  DopiszDoLogu(naglowek);
  f.Close();
}
