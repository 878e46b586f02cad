// The goods export of the DIBAL driver: the export file read, the scale
// records built and handed over to DibalCom, DibalCom driven through its
// command file and watched while it marks the lines it has sent, and the
// goods rows decided from those marks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/mfierror.h"
#include "baselib/ucstfile.h"
#include "exchange/ksexpbuf.h"
#include "framework/kspliki.h"
#include "framework/ltools.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"
#include "scale/dbprzygotowanie.h"

namespace {

// DibalCom's commands: the letter and CR LF; the command file adds one more
// CR LF.
const char* const kRozkazInicjalizacja = "R\r\n";
const char* const kRozkazStart = "s\r\n";
const char* const kRozkazStop = "S\r\n";

constexpr std::uint32_t kPrzerwaMs = 1000;
// DibalCom holds the record file while it writes a batch of marks (about
// 1.5 seconds) and lets go of it between batches: a read that finds it held
// is tried again this many times within its second, so that the reads do
// not fall on the held part every time.
constexpr std::uint32_t kProbyWSekundzie = 4;
constexpr std::uint32_t kPrzerwaProbyMs = kPrzerwaMs / kProbyWSekundzie;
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

// The next line of a record text from `od` (without its CR LF); `od` moves
// past it. False when the text is used up.
bool NastepnaLinia(const std::string& tekst, std::size_t& od, std::string& linia) {
  if (od >= tekst.size()) return false;
  std::size_t koniec = tekst.find("\r\n", od);
  if (koniec == std::string::npos) koniec = tekst.size();
  linia.assign(tekst, od, koniec - od);
  od = koniec + 2;
  return true;
}

// Whether a line of the record file is the written line, marked: the same
// text, with "*" in the third character where the written line had none.
bool Oznaczona(const std::string& wPliku, const std::string& zapisana) {
  return zapisana.size() >= 3 && wPliku.size() == zapisana.size() && zapisana[2] != '*' &&
         wPliku[2] == '*' && wPliku.compare(0, 2, zapisana, 0, 2) == 0 &&
         wPliku.compare(3, std::string::npos, zapisana, 3, std::string::npos) == 0;
}

}  // namespace

std::string MorvaneAction::KluczTowaru(const std::string& seria, const std::string& rekord) {
  if (seria == "M") return Kolumny(rekord, 8, 5) + " " + Kolumny(rekord, 15, 14);
  return Kolumny(rekord, 8, 6) + " " + Kolumny(rekord, 17, 24);
}

bool MorvaneAction::KluczRekordu(const std::string& seria, const std::string& linia,
                                 std::string& klucz) {
  if ((seria == "L" || seria == "H") && Kolumny(linia, 3, 2) != "L2") return false;
  klucz = KluczTowaru(seria, linia);
  return true;
}

void MorvaneAction::EksportTowarow() {
  // From here on a failure, whatever its cause, leaves its kasa.log entry.
  eksportTrwa_ = true;
  CzytajUstawienia();
  // Before anything is written for DibalCom or into the exchange folder.
  SprawdzKatalog();
  // A folder the driver cannot write would show only at the end, after
  // DibalCom has sent every goods: no wynik.exp, and the host would send
  // them all again.
  SprawdzZapisKatalogow();
  // Held to the end of the export: another export in the same folder would
  // replace the control and record files under this one's DibalCom, and the
  // marks it counts would no longer be of this export's records.
  std::unique_ptr<TMFile> blokada = dibal::ZablokujKatalog(KatalogDrv);
  // Held as long: another export reading and writing the same exchange
  // folder (a second device or host set up with it) would hand this one's
  // host the other's wynik.exp. A missing folder is told by the read.
  std::unique_ptr<TMFile> blokadaWymiany;
  if (platform::env().DirectoryExists(Katalog)) {
    blokadaWymiany = ZajmijKatalogWymiany();
    // A long list of refused goods goes into the export's kasa.log entry as
    // it grows rather than all waiting in memory for the export's end.
    WpisujOdrzucone([this] { return NaglowekLogu(); });
  }
  if (Zlacze != zlPlik) ZapiszKonfiguracjeDibalCom();
  auto bufor = std::make_unique<KSExpBuf>(nullptr);
  Bufor = bufor.get();
  TekstWyjsciowy.clear();
  // Without a connection nothing reads the records again once they are
  // written: they go on to dibal.tmp as they are built.
  strumienRekordow_ = Zlacze == zlPlik;
  bladRekordow_ = nullptr;
  {
    // What was refused is still told; the failure that ended the export
    // goes on to the host.
    rtl::OnFailure failed([this] {
      PorzucRekordy();
      ZakonczEksport(false);
      Bufor = nullptr;
    });
    UtworzKatalog();
    // Each goods gets its records as its line is read.
    PrzygotowanieTowarow przygotowanie(*this);
    przygotowanie.Wczytaj(*Bufor, PlikEksportu());
    RozpocznijEtap(" - do wysłania", etLicznik, 100);
    UstawPozycje(Wyslane);
    if (Pojemnosc() < Wyslane)
      DodajKomunikat(rkBlad, "Ilość towarów do wysłania przekracza zadeklarowaną pojemność wagi!");
    if (Wyslane != 0) GenerujIWyslij();
    RozstrzygnijWspolneKody();
    Bufor->ZapiszWynikEksp(PlikWyniku(), static_cast<int>(TowaryEksportu.size()),
                           [this](int i, KSWynikTowaru& w) {
                             const TowarEksportu& t = TowaryEksportu[static_cast<std::size_t>(i)];
                             w.plu = t.plu;
                             w.koldod = t.koldod;
                             w.org_status = t.org_status;
                             w.tr_ok = t.tr_ok;
                             w.org_barcode =
                                 std::string_view(KodyEksportu).substr(t.kodOd, t.kodDlugosc);
                           });
    // The archive's flush began with the read; the host gets the result
    // only once the archive is on the disk.
    Bufor->ZamknijArchiwum();
    ZapiszWynikDoBazy();
  }
  strumienRekordow_ = false;
  Bufor = nullptr;
  ZakonczEksport(true);
}

void MorvaneAction::PrzekazRekordy(bool wszystkie) {
  if (!strumienRekordow_ || bladRekordow_) return;
  if (!wszystkie && TekstWyjsciowy.size() < dibal::kBlokRekordow) return;
  try {
    if (!rekordyWPliku_) {
      // As TLTools::BufToFile opens it: created or emptied.
      auto plik = std::make_unique<TMFile>();
      plik->SetPath(KatalogDrv + dibal::kPlikRekordowTmp);
      plik->Open();
      plik->SetPointer(0);
      plik->SetEof();
      rekordyWPliku_ = std::move(plik);
    }
    rekordyWPliku_->Write(TekstWyjsciowy);
    // On to the disk while the next goods are read.
    rekordyWPliku_->StartFlush();
    TekstWyjsciowy.clear();
  } catch (...) {
    bladRekordow_ = std::current_exception();
  }
}

void MorvaneAction::PorzucRekordy() {
  strumienRekordow_ = false;
  if (!rekordyWPliku_) return;
  rekordyWPliku_.reset();
  platform::env().DeleteFile(KatalogDrv + dibal::kPlikRekordowTmp);
}

void MorvaneAction::GenerujIWyslij() {
  RozpocznijEtap("Generowanie pliku eksportowego", etTekst, 100);
  {
    rtl::OnFailure failed([this] {
      ZwolnijDibalCom();
      UstawTrybEtapu(etBlad);
    });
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
  }
  ZwolnijDibalCom();
}

void MorvaneAction::ZapiszBufor(const std::string& plik, const std::string& tymczasowy) {
  // On a failure the old record file stays as it was; a partly written
  // temporary is of no use.
  rtl::OnFailure porzuc([&] {
    rekordyWPliku_.reset();
    platform::env().DeleteFile(tymczasowy);
  });
  if (strumienRekordow_) {
    PrzekazRekordy(true);
    strumienRekordow_ = false;
    if (bladRekordow_) {
      std::exception_ptr blad = bladRekordow_;
      bladRekordow_ = nullptr;
      rekordyWPliku_.reset();
      std::rethrow_exception(blad);
    }
    if (rekordyWPliku_) {
      std::unique_ptr<TMFile> gotowy = std::move(rekordyWPliku_);
      // These files go to other programs: data the disk did not take is an error.
      gotowy->FlushAndClose();
      ZamienPlik(tymczasowy, plik);
      return;
    }
  }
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

void MorvaneAction::SprawdzZapisKatalogow() {
  SprawdzZapis(KatalogDrv, "DibalCom", dibal::kNajdluzszaNazwa);
  // A missing exchange folder is told by the read of kasa.exp.
  if (platform::env().DirectoryExists(Katalog))
    SprawdzZapis(Katalog, "wymiany", kNajdluzszaNazwaWymiany);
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
  // DibalCom runs beside the driver; the process is kept only to see
  // whether it is still there to take a command or mark a line.
  ZwolnijDibalCom();
  if (!e.StartProcess(program, KatalogDrv, &dibalcom_))
    throw rtl::Exception("Nie powiodło się uruchomienie DibalCom!");
}

void MorvaneAction::ZwolnijDibalCom() {
  if (dibalcom_ == platform::kNoProcess) return;
  platform::env().ReleaseProcess(dibalcom_);
  dibalcom_ = platform::kNoProcess;
}

bool MorvaneAction::DibalComZakonczony() {
  // A DibalCom that was running already took the start over: it is not
  // ours to watch, and the waits go on as they always have.
  return dibalcom_ != platform::kNoProcess && platform::env().ProcessExited(dibalcom_);
}

void MorvaneAction::WyslijRozkaz(const std::string& rozkaz) {
  const std::string tymczasowy = KatalogDrv + dibal::kPlikRozkazuTmp;
  const std::string plik = KatalogDrv + dibal::kPlikRozkazu;
  // Emptied first: a longer file left from elsewhere must not trail after
  // the command.
  TLTools().BufToFile(rozkaz + "\r\n", tymczasowy);
  ZamienPlik(tymczasowy, plik);
  switch (CzekajNaPlik(plik, true)) {
    case kcGotowe:
      return;
    case kcPrzerwanie:
      throw rtl::Exception("Wyjście na życzenie użytkownika.");
    case kcKoniecDibalCom:
      break;
  }
  // Nobody is left to take the command; the next DibalCom must not find it.
  platform::env().DeleteFile(plik);
  if (rozkaz == kRozkazStop) {
    // DibalCom has stopped by itself: its marks are all there is to check.
    UstawTrybEtapu(etOK);
    return;
  }
  throw rtl::Exception("DibalCom zakończył pracę przed przyjęciem polecenia '" +
                       rozkaz.substr(0, 1) + "'");
}

TKoniecCzekania MorvaneAction::CzekajNaPlik(const std::string& plik, bool doZnikniecia) {
  platform::Env& e = platform::env();
  // The end of the DibalCom started for the export does not end the wait by
  // itself: it may have handed the work over to another process (a launcher
  // that starts the real program, a running instance that takes the start
  // over). From then on that other process has 30 seconds to take the
  // command.
  bool zakonczony = false;
  std::uint64_t od = 0;
  for (int licznik = 1;; ++licznik) {
    if (e.FileExists(plik) != doZnikniecia) {
      UstawTrybEtapu(etOK);
      return kcGotowe;
    }
    SprawdzPrzerwanie();
    if (CzyPrzerwac()) return kcPrzerwanie;
    if (!zakonczony && DibalComZakonczony()) {
      zakonczony = true;
      od = e.TickMs();
    }
    if (zakonczony && e.TickMs() - od >= kBezPostepuMs) {
      // It may have taken the command just now.
      if (e.FileExists(plik) != doZnikniecia) {
        UstawTrybEtapu(etOK);
        return kcGotowe;
      }
      return kcKoniecDibalCom;
    }
    UstawPozycje(licznik);
    e.Sleep(kPrzerwaMs);
  }
}

int MorvaneAction::PoliczOznaczoneLinie(const std::string& plik, std::string& tekst) {
  // The whole file in one read; while DibalCom holds it for writing the
  // open fails, and a part of the file says nothing about the whole, so
  // such a pass has no count at all. The text keeps its size from the last
  // pass, so a file of the same size is read over it unfilled.
  std::size_t mam = 0;
  bool wCalosci = false;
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
    wCalosci = mam == tekst.size();
  } catch (const rtl::Exception&) {
  }
  tekst.resize(mam);
  return wCalosci ? PoliczOznaczone(tekst) : -1;
}

void MorvaneAction::CzekajNaDane() {
  platform::Env& e = platform::env();
  const std::string plik = KatalogDrv + dibal::kPlikRekordow;
  // The 30 seconds run from the last new mark, and from the start of the
  // wait while there is none. Only a count that was read moves them: a
  // pass that finds the file held by DibalCom knows nothing new, and a
  // count below the best one is no progress.
  int najwiecej = 0;
  std::uint64_t od = e.TickMs();
  bool zakonczony = false;
  std::string tekst;
  while (!CzyPrzerwac()) {
    int ile = PoliczOznaczoneLinie(plik, tekst);
    std::uint32_t czekano = 0;
    for (std::uint32_t proba = 1; ile < 0 && proba < kProbyWSekundzie; ++proba) {
      e.Sleep(kPrzerwaProbyMs);
      czekano += kPrzerwaProbyMs;
      ile = PoliczOznaczoneLinie(plik, tekst);
    }
    const std::uint64_t teraz = e.TickMs();
    if (ile >= 0) {
      UstawPozycje(ile);
      if (ile >= OczekiwaneLinie) break;
      if (ile > najwiecej) {
        najwiecej = ile;
        od = teraz;
      }
    }
    // The end of the started DibalCom restarts the 30 seconds: whatever it
    // handed the work to may still be marking.
    if (!zakonczony && DibalComZakonczony()) {
      zakonczony = true;
      od = teraz;
    }
    if (teraz - od >= kBezPostepuMs) break;
    e.Sleep(kPrzerwaMs - czekano);
  }
}

void MorvaneAction::OtworzRekordy(TMFile& f) {
  platform::Env& e = platform::env();
  const std::string plik = KatalogDrv + dibal::kPlikRekordow;
  f.SetReadOnly(true);
  f.SetPath(plik);
  // DibalCom may still be writing its last marks after it took the stop
  // command; the file is read once it lets go of it, tried several times a
  // second to catch the moment between its batches.
  const std::uint64_t od = e.TickMs();
  for (;;) {
    try {
      f.Open();
      return;
    } catch (const EMFileError& blad) {
      if (!PlikZajety(blad)) throw;
    }
    if (e.TickMs() - od >= kBezPostepuMs)
      throw rtl::Exception("DibalCom wciąż trzyma otwarty plik " + plik +
                           "; nie wiadomo, które towary trafiły do wagi");
    SprawdzPrzerwanie();
    e.Sleep(kPrzerwaProbyMs);
  }
}

void MorvaneAction::SprawdzWyniki() {
  TMFile f;
  OtworzRekordy(f);
  Niepotwierdzone.Clear();
  // The record file holds the goods' record texts one after the other in
  // row order, as they were written; DibalCom only marks lines in it. So
  // one walk over the rows and the file side by side finds, for every
  // goods, whether each of its lines is in its place and marked. A line
  // changed, lost or left unmarked keeps its goods from the scale.
  enum : char { kBezRekordu = 0, kPrzeslany = 1, kNieprzeslany = 2 };
  const int n = static_cast<int>(TowaryEksportu.size());
  std::vector<char> wynik(static_cast<std::size_t>(n), kBezRekordu);
  bool koniecPliku = false;
  std::string rekord, zapisana, wPliku;
  for (int j = 0; j < n; ++j) {
    const TowarEksportu& t = TowaryEksportu[static_cast<std::size_t>(j)];
    if (t.status == stBrak) continue;
    rekord.assign(TekstWyjsciowy, t.rekordOd, t.rekordDlugosc);
    // A goods that got no record keeps what the record builder decided:
    // dealt with when the scale is not meant to have it, not transferred
    // when it did not fit.
    if (rekord.empty()) continue;
    bool wszystkie = true;
    for (std::size_t od = 0; NastepnaLinia(rekord, od, zapisana);) {
      if (!koniecPliku && !f.ReadLine(wPliku, "\r\n")) koniecPliku = true;
      if (koniecPliku) {
        wszystkie = false;
        continue;
      }
      if (wPliku.size() < 3) throw rtl::Exception("Range check error");
      if (!Oznaczona(wPliku, zapisana)) wszystkie = false;
    }
    wynik[static_cast<std::size_t>(j)] = wszystkie ? kPrzeslany : kNieprzeslany;
    if (wszystkie) {
      ++Liczby.potwierdzone;
    } else {
      // Named by its first line (L2 for series L and H).
      rekord.erase(std::min(rekord.find_first_of("\r\n"), rekord.size()));
      Niepotwierdzone.Add(KluczTowaru(Seria, rekord));
    }
  }
  Liczby.sprawdzone = true;

  const int ile = Niepotwierdzone.Count();
  RozpocznijEtap(" - towary odrzucone przez dibalcom: ", etLicznik, 100);
  UstawPozycje(ile);
  // The keys hold the goods' names; kasa.log keeps them as they are.
  for (int i = 0; i < ile; ++i)
    DodajKomunikat(rkBlad, "..." + rtl::BlankControlChars(Niepotwierdzone[i]));

  RozpocznijEtap("Sprawdzam wyniki eksportu: ", etLicznik, 100);
  for (int j = 0; j < n; ++j) {
    UstawPozycje(j);
    const char w = wynik[static_cast<std::size_t>(j)];
    if (w == kBezRekordu) continue;
    TowaryEksportu[static_cast<std::size_t>(j)].tr_ok = w == kPrzeslany;
  }
  UstawTrybEtapu(etOK);
  f.Close();
}
