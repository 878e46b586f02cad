#include "framework/ksaction.h"

#include <cstring>
#include <new>

#include "baselib/kelerror.h"
#include "baselib/keltools.h"
#include "baselib/ucstfile.h"
#include "platform/platform.h"
#include "framework/kskatalog.h"
#include "framework/kslib.h"
#include "framework/kspliki.h"
#include "rtl/msgbox.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

namespace {

const std::string kStatus(1, kKolumnaStatusu);

// An operation that ran out of memory says so by name.
const char* const kBrakPamieci = "Brak pamięci do wykonania operacji";

// The percentage of `pozycja` in a stage of `maks` (maks >= 1), truncated.
long long Procent(int pozycja, int maks) { return static_cast<long long>(pozycja) * 100 / maks; }
std::string ProcentTekst(long long procent) { return rtl::IntToStr(procent) + " %"; }

// The kind of a stage's lines in mode `tryb`.
TRodzajKomunikatu RodzajEtapu(TTrybEtapu tryb) {
  return tryb == etBlad ? rkBlad : tryb == etOstrzezenie ? rkOstrzezenie : rkInfo;
}

}  // namespace

// ---------------------------------------------------------------- TKSActionBase

TKSActionBase::TKSActionBase(TKSLibrary& biblioteka, int urzadzenie)
    : Biblioteka(biblioteka), Urzadzenie(urzadzenie) {
  Biblioteka.OpisUrzadzenia(Urzadzenie, InfoLiczba1, InfoLiczba2, InfoTekst1, InfoTekst2,
                            Katalog);
  // The text is the prefix of the exchange file names: without a delimiter
  // at its end they would be "<folder>kasa.exp" in the parent folder. A
  // text that fills the whole buffer was cut by it.
  KatalogObciety = Katalog.size() >= static_cast<std::size_t>(kHostDirBufferSize - 1);
  if (!KatalogObciety) Katalog = rtl::IncludeTrailingPathDelimiter(Katalog);
}

TKSActionBase::~TKSActionBase() = default;

bool TKSActionBase::JakSzukacParagonu(int, int, int) { return false; }

void TKSActionBase::WykonajOperacje(HHVXDLLSRODOWISKO&, int, int) {
  throw rtl::Exception("Urządzenie nie obsługuje zleconego typu operacji");
}

std::string TKSActionBase::WlasciwoscUrzadzenia(int nr) {
  return nr == 1101 || nr == 1103 ? "0" : "";
}

int TKSActionBase::ZapytanieLiczbowe() { return 10; }

std::string TKSActionBase::CzytajParametr(const std::string& klucz) {
  return Biblioteka.Parametr(Urzadzenie, klucz);
}

std::string TKSActionBase::CzytajParametrStr(const std::string& klucz) {
  return CzytajParametr(klucz);
}

int TKSActionBase::CzytajParametrInt(const std::string& klucz) {
  return LiczbaParametru(CzytajParametr(klucz));
}

int TKSActionBase::LiczbaParametru(const std::string& wartosc) {
  // Settings are decimal numbers: "0x10" or "$10" is no number, not 16.
  int v;
  return rtl::TryDecimalToInt(rtl::Trim(wartosc), v) ? v : 0;
}

void TKSActionBase::NiepoprawnaWartosc(const std::string& klucz, const std::string& wartosc,
                                       const std::string& dozwolone) {
  throw rtl::Exception("Niepoprawna wartość parametru " + klucz + ": \"" + wartosc + "\"; " +
                       dozwolone);
}

namespace {

// The parameter's entry in the library's catalogue; null when it has none.
const TParametrOpis* Opis(const TKSLibrary& biblioteka, const std::string& klucz) {
  return biblioteka.KatalogParametrow ? biblioteka.KatalogParametrow->Znajdz(klucz) : nullptr;
}

}  // namespace

std::string TKSActionBase::DomyslnaParametru(const std::string& klucz) const {
  const TParametrOpis* opis = Opis(Biblioteka, klucz);
  return opis ? rtl::Trim(opis->Domyslna) : std::string();
}

int TKSActionBase::CzytajPozycjeListy(const std::string& klucz, const std::string& inaczej) {
  return PozycjaListy(klucz, CzytajParametr(klucz), inaczej);
}

int TKSActionBase::PozycjaListy(const std::string& klucz, const std::string& wartosc,
                                const std::string& inaczej) const {
  const TParametrOpis* opis = Opis(Biblioteka, klucz);
  if (!opis || opis->Lista.empty())
    throw rtl::Exception("Parametr " + klucz + " nie ma listy wartości w katalogu sterownika");
  const int ilosc = static_cast<int>(opis->Lista.size());
  // A text, or a position outside the list, would send the goods somewhere
  // the user never chose (a rate DibalCom does not know, no connection, the
  // retail price for "Hurtowa").
  int pozycja;
  std::string w = rtl::Trim(wartosc);
  if (w.empty()) w = DomyslnaParametru(klucz);
  if (!rtl::TryDecimalToInt(w, pozycja) || pozycja < 0 ||
      pozycja >= ilosc) {
    std::string dozwolone = "dozwolone wartości: ";
    for (int i = 0; i < ilosc; ++i)
      dozwolone += (i > 0 ? ", " : "") + rtl::IntToStr(i) + " (" +
                   opis->Lista[static_cast<std::size_t>(i)] + ")";
    NiepoprawnaWartosc(klucz, wartosc, dozwolone + inaczej);
  }
  return pozycja;
}

int TKSActionBase::CzytajLiczbe(const std::string& klucz, int najmniej, int najwiecej) {
  std::string wartosc = CzytajParametr(klucz);
  if (rtl::Trim(wartosc).empty()) wartosc = DomyslnaParametru(klucz);
  return LiczbaZakresu(klucz, wartosc, najmniej, najwiecej);
}

int TKSActionBase::LiczbaZakresu(const std::string& klucz, const std::string& wartosc,
                                 int najmniej, int najwiecej) {
  int liczba;
  if (rtl::TryDecimalToInt(rtl::Trim(wartosc), liczba) && liczba >= najmniej &&
      liczba <= najwiecej)
    return liczba;
  std::string dozwolone = "dozwolone wartości: liczby całkowite";
  if (najmniej != INT_MIN || najwiecej != INT_MAX)
    dozwolone += " od " + rtl::IntToStr(najmniej) + " do " + rtl::IntToStr(najwiecej);
  NiepoprawnaWartosc(klucz, wartosc, dozwolone);
}

std::string TKSActionBase::CzytajKatalog(const std::string& klucz, bool pustyToWymiany) {
  const std::string k = rtl::Trim(CzytajParametr(klucz));
  if (k.empty()) return pustyToWymiany ? Katalog : k;
  return rtl::IncludeTrailingPathDelimiter(k);
}

void TKSActionBase::SprawdzZapis(const std::string& katalog, const std::string& opis,
                                 std::size_t najdluzszaNazwa) {
  if (!MoznaZapisac(katalog, najdluzszaNazwa))
    throw rtl::Exception("Nie można zapisywać w katalogu " + opis + " " + katalog +
                         ": nie da się w nim utworzyć i usunąć pliku");
}

void TKSActionBase::DodajKomunikat(TRodzajKomunikatu rodzaj, const std::string& tekst) {
  OstatniKomunikat = tekst;
  pokazanyProcent_ = kBezProcentu;
  Biblioteka.NowaLinia(Urzadzenie, rodzaj, rtl::Trim(tekst));
}

std::string TKSActionBase::ZmienKomunikat(TRodzajKomunikatu rodzaj, const std::string& tekst) {
  std::string poprzedni = OstatniKomunikat;
  OstatniKomunikat = tekst;
  pokazanyProcent_ = kBezProcentu;
  Biblioteka.ZmienLinie(Urzadzenie, rodzaj, rtl::Trim(tekst));
  return poprzedni;
}

void TKSActionBase::RozpocznijEtap(const std::string& tekst, TTrybEtapu tryb, int maks) {
  std::vector<std::string> linie = rtl::SplitLines(tekst);
  if (linie.empty()) return;
  // Lines before the last carry no status; a counting stage shows its "0"
  // on each of them, without the colon.
  for (std::size_t i = 0; i + 1 < linie.size(); ++i)
    DodajKomunikat(RodzajEtapu(tryb), tryb == etLicznik ? linie[i] + kStatus + "0" : linie[i]);
  EtapTekst = linie.back();
  EtapTryb = tryb;
  EtapMaks = maks <= 0 ? 1 : maks;
  EtapPozycja = 0;
  DodajKomunikat(RodzajEtapu(tryb), LiniaEtapu(tryb));
  // The stage's last line went out showing "0 %".
  if (tryb == etProcent) pokazanyProcent_ = 0;
}

void TKSActionBase::RozpocznijEtap(const char* tekst, TTrybEtapu tryb, int maks) {
  RozpocznijEtap(std::string(tekst ? tekst : ""), tryb, maks);
}

void TKSActionBase::UstawPozycje(int pozycja) {
  if (pozycja == EtapPozycja) return;
  EtapPozycja = pozycja;
  if (EtapTryb == etProcent) {
    // A thousand goods may share one percentage: the host hears of a new one.
    const long long procent = Procent(EtapPozycja, EtapMaks);
    if (procent == pokazanyProcent_) return;
    ZmienKomunikat(rkInfo, LiniaEtapu(EtapTryb));
    pokazanyProcent_ = procent;
  } else if (EtapTryb == etLicznik) {
    ZmienKomunikat(rkInfo, LiniaEtapu(EtapTryb));
  }
}

void TKSActionBase::UstawTrybEtapu(TTrybEtapu tryb) {
  if (tryb == EtapTryb) return;
  EtapTryb = tryb;
  ZmienKomunikat(RodzajEtapu(tryb), LiniaEtapu(tryb));
  if (tryb == etProcent) pokazanyProcent_ = Procent(EtapPozycja, EtapMaks);
}

std::string TKSActionBase::LiniaEtapu(TTrybEtapu tryb) const {
  switch (tryb) {
    case etOK: return EtapTekst + kStatus + "OK";
    case etProcent: return EtapTekst + ":" + kStatus + ProcentTekst(Procent(EtapPozycja, EtapMaks));
    case etLicznik: return EtapTekst + ":" + kStatus + rtl::IntToStr(EtapPozycja);
    default: return EtapTekst;
  }
}

void ZakonczEtapBledem(TKSActionBase* akcja) noexcept {
  if (!akcja) return;
  try {
    akcja->UstawTrybEtapu(etBlad);
  } catch (...) {
  }
}

bool TKSActionBase::CzyPrzerwac() { return Biblioteka.Przerwij(Urzadzenie); }

void TKSActionBase::SprawdzPrzerwanie() {
  if (CzyPrzerwac()) rtl::Abort();
}

void TKSActionBase::ZapiszWynikDoBazy() {
  if (!Biblioteka.ZapiszWynik(Urzadzenie))
    throw rtl::Exception("Błąd zapisu wyniku eksportu do bazy danych");
}

rtl::TStringList& TKSActionBase::PobierzFormatyKodow() {
  if (!FormatyKodowLista) {
    auto lista = std::make_unique<rtl::TStringList>();
    Biblioteka.FormatyKodow(Urzadzenie, *lista);
    FormatyKodowLista = std::move(lista);
  }
  return *FormatyKodowLista;
}

void TKSActionBase::ZglosBlad(const std::string& nazwa, const rtl::Exception* blad) noexcept {
  try {
    std::string m;
    if (!blad) {
      m = "Podczas wykonywania operacji '" + nazwa + "' wystąpił nierozpoznawalny błąd";
    } else if (rtl::IsNameOfClassOrAncestor(blad, "EAbort")) {
      m = "Operacja '" + nazwa + "' została przerwana";
    } else {
      m = "Podczas wykonywania operacji '" + nazwa + "' wystąpił błąd:\r\n";
      if (rtl::IsNameOfClassOrAncestor(blad, "EMException")) {
        // Topic 0 is the error itself, then its chain of inner errors.
        for (auto* t = static_cast<const EMException*>(blad); t; t = t->Inner.get()) {
          m += '[';
          m += t->GetCode();
          m += "] ";
          m += t->GetTitle();
          m += "\r\n";
          m += t->GetDescription();
          m += "\r\n";
        }
      } else {
        m += blad->Message;
      }
    }
    // A message may quote the host's files and settings; only its own line
    // ends stay.
    m = rtl::BlankControlChars(m, true);
    RozpocznijEtap(m, etBlad, 100);
    BladZgloszony(rtl::SplitLines(m));
  } catch (...) {
  }
}

void TKSActionBase::BladZgloszony(const std::vector<std::string>&) {}

// ---------------------------------------------------------------- KSAction

KSAction::KSAction(TKSLibrary& biblioteka, int urzadzenie)
    : TKSActionBase(biblioteka, urzadzenie) {}

KSAction::~KSAction() = default;

void KSAction::SprawdzKatalog() const {
  if (Katalog.empty())
    throw rtl::Exception(
        "Host nie podał katalogu wymiany urządzenia (tam są kasa.exp i wynik.exp); ustaw katalog "
        "wymiany urządzenia w hoście");
  if (KatalogObciety)
    throw rtl::Exception("Katalog wymiany urządzenia \"" + Katalog + "\" wypełnia cały bufor (" +
                         rtl::IntToStr(kHostDirBufferSize - 1) +
                         " znaków), więc został obcięty; skróć ścieżkę katalogu wymiany urządzenia w hoście");
}

std::unique_ptr<TMFile> KSAction::ZajmijKatalogWymiany() {
  SprawdzKatalog();
  return ZajmijKatalog(Katalog + "kasa.lck",
                       "W katalogu wymiany " + Katalog +
                           " trwa inny eksport; jeśli to katalog wymiany także innego urządzenia "
                           "albo innego hosta, ustaw każdemu urządzeniu własny katalog wymiany");
}

std::string KSAction::PlikLogu() {
  SprawdzKatalog();
  return Katalog + "kasa.log";
}
std::string KSAction::PlikEksportu() {
  SprawdzKatalog();
  return Katalog + "kasa.exp";
}
std::string KSAction::PlikWyniku() {
  SprawdzKatalog();
  return Katalog + "wynik.exp";
}

int KSAction::DodajOdrzucony(const std::string& kod, const std::string& nazwa, int status) {
  std::string& linia = Odrzucone.NowaLinia(nazwa.size() + kod.size() + 3);
  linia += nazwa;
  linia += " (";
  linia += kod;
  linia += ')';
  Odrzucone.ZakonczLinie();
  switch (status & 0x0F) {
    case 0:
    case 1: return 1;
    case 2: return 5;
    case 3:
    case 5:
    case 6: return 2;
    case 4: return 7;
    default: return 0;
  }
}

void KSAction::WpisujOdrzucone(std::function<std::string()> naglowek, std::size_t zatrzymane) {
  odplyw_ = std::make_unique<TOdplywDoLogu>([this] { return PlikLogu(); }, std::move(naglowek));
  Odrzucone.UstawOdplyw(odplyw_.get(), zatrzymane);
}

void KSAction::DopiszDoLogu(const std::string& naglowek) {
  try {
    // The lines that went out took the entry with them when it failed: it
    // is told as any failed entry is.
    if (odplyw_)
      if (std::exception_ptr blad = odplyw_->WezBlad()) std::rethrow_exception(blad);
    std::unique_ptr<TWpisLogu> wpis =
        odplyw_ && odplyw_->Trwa() ? odplyw_->Przejmij() : std::make_unique<TWpisLogu>(PlikLogu(), naglowek);
    // The refused goods go out in the blocks they were gathered in: a list
    // of a million of them needs no second copy of itself in one piece.
    for (const std::string& blok : Odrzucone.Bloki()) wpis->Dopisz(blok);
    wpis->Zakoncz();
    Odrzucone.Wyczysc();
  } catch (...) {
    // The entry is lost, not the word of it: the user hears where to look.
    try {
      std::string powod;
      try {
        throw;
      } catch (const rtl::Exception& e) {
        powod = e.Message;
      } catch (...) {
      }
      DodajKomunikat(rkOstrzezenie, rtl::BlankControlChars(
                                        "Nie udało się dopisać wpisu do pliku " + Katalog +
                                        "kasa.log" + (powod.empty() ? "" : ": " + powod)));
    } catch (...) {
    }
  }
}

void KSAction::PodsumowanieOdrzuconych() {
  if (!PokazOdrzucone()) return;
  // The entry's header names the warnings too: they follow the refused goods.
  Odrzucone.Dopisz(Ostrzezenia);
  DopiszDoLogu("Eksport danych z dnia " + TdtTools().ToString(fmtDateTime) + "\n\rTowary odrzucone i ostrzeżenia:");
}

bool KSAction::PokazOdrzucone() {
  if (!PodsumowanieWlaczone || podsumowanieWykonane_) return false;
  podsumowanieWykonane_ = true;
  if (Odrzucone.Pusta() && Ostrzezenia.Pusta()) return false;
  struct Lista {
    const TListaLinii& linie;
    const char* etap;
    TRodzajKomunikatu rodzaj;
  };
  for (const Lista& l : {Lista{Odrzucone, " - towary odrzucone", rkBlad},
                         Lista{Ostrzezenia, " - ostrzeżenia", rkOstrzezenie}}) {
    if (l.linie.Pusta()) continue;
    RozpocznijEtap(l.etap, etLicznik, 100);
    UstawPozycje(l.linie.Ilosc());
    // The lines hold texts of the host's files: a byte 0x01 in a name would
    // split the line into a step and a status; kasa.log keeps them as they are.
    for (int i = 0; i < l.linie.Ilosc() && i < TListaLinii::kPokazywane; ++i)
      DodajKomunikat(l.rodzaj, "..." + rtl::BlankControlChars(l.linie.Pierwsza(i)));
    if (l.linie.Ilosc() > TListaLinii::kPokazywane) DodajKomunikat(l.rodzaj, "i tak dalej...");
  }
  return true;
}

// ---------------------------------------------------------------- dispatch

std::string NazwaOperacji(int kod) {
  switch (kod) {
    case -1: return "test połączenia";
    case -2: return "eksport";
    case -3: return "import sprzedaży";
    case -4: return "import paragonu";
    case -5: return "eksport automatyczny";
    case -6: return "import automatyczny";
    case -7: return "nasłuch";
    case -9: return "import licznika";
    default: return "operacja [" + rtl::IntToStr(kod) + "]";
  }
}

int SerKasOperacja(TKSLibrary* biblioteka, int urzadzenie, int* typSesji, char* tekst, int kod,
                   int param) noexcept {
  try {
    if (!biblioteka) throw rtl::Exception("Brak obiektu biblioteki");
    std::unique_ptr<TKSActionBase> akcja = biblioteka->UtworzAkcje(urzadzenie);
    std::string t = tekst ? std::string(tekst, strnlen(tekst, kHostTextMax)) : std::string();

    try {
      biblioteka->SprawdzTypSesji(typSesji ? *typSesji : 0, t);
    } catch (...) {
      akcja->DodajKomunikat(rkInfo, "Oczekiwanie na zamknięcie sesji '" + t + "'");
      platform::env().Sleep(1000);
      return 1;
    }

    akcja->ParametrOperacji = param;
    std::string nazwa = NazwaOperacji(kod);
    HHVXDLLSRODOWISKO srodowisko;
    srodowisko.Tekst = t;
    srodowisko.TypSesji = typSesji;
    srodowisko.Wynik = 0;
    try {
      akcja->WykonajOperacje(srodowisko, kod, param);
    } catch (const rtl::Exception& e) {
      akcja->ZglosBlad(nazwa, &e);
      srodowisko.Wynik = 0;
    } catch (const std::bad_alloc&) {
      // What the operation held is freed by now: enough is left to say so.
      const rtl::Exception brak(kBrakPamieci);
      akcja->ZglosBlad(nazwa, &brak);
      srodowisko.Wynik = 0;
    } catch (...) {
      akcja->ZglosBlad(nazwa, nullptr);
      srodowisko.Wynik = 0;
    }
    akcja.reset();

    KopiujDoBufora(tekst, srodowisko.Tekst);
    return srodowisko.Wynik;
  } catch (...) {
    try {
      rtl::ShowMessageBox("Wyjątek w HVXDLLSerKasOperacja", "Uwaga!!!");
    } catch (...) {
    }
    return 0;
  }
}
