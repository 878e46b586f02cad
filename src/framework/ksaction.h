// The operation object of one device call: the device's description, the
// driver's parameters, message lines and progress stages in the host's
// window, the stop check, error reports, the exchange file names and the
// driver's log file kasa.log.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/kslinie.h"
#include "framework/kswpis.h"
#include "framework/ltools.h"
#include "rtl/exception.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

class TKSLibrary;
class KSExpBuf;
class TMFile;

// Kinds of message lines.
enum TRodzajKomunikatu : int { rkInfo = 0, rkOstrzezenie = 1, rkBlad = 2 };

// Modes of a progress stage: how its lines and status column look.
enum TTrybEtapu : std::uint8_t {
  etOK = 0,           // information, "OK" in the status column
  etBlad = 1,         // error lines
  etOstrzezenie = 2,  // warning lines
  etProcent = 3,      // information, ":" and a percentage
  etLicznik = 4,      // information, ":" and a count
  etTekst = 5,        // information, no status
};

// Separates a line's text from its status column.
constexpr char kKolumnaStatusu = '\x01';

// The longest name an export writes in the exchange folder (wynik.exp,
// the archive ARCH2.EXP), to which the folder's write trial keeps its own.
constexpr std::size_t kNajdluzszaNazwaWymiany = 9;

// The environment of one host operation.
struct HHVXDLLSRODOWISKO {
  std::string Tekst;        // in: the host's text; out: the text going back
  int* TypSesji = nullptr;  // the host's session-type integer
  int Wynik = 0;            // result code of the call
};

// Base of every operation object.
class TKSActionBase : public rtl::TObject {
  RTL_CLASS(TKSActionBase, rtl::TObject)
 public:
  // Asks the host for the device description (callback 11); a path
  // delimiter is appended to a directory text that has none.
  TKSActionBase(TKSLibrary& biblioteka, int urzadzenie);
  ~TKSActionBase() override;
  TKSActionBase(const TKSActionBase&) = delete;
  TKSActionBase& operator=(const TKSActionBase&) = delete;

  // The name of the shared resource the device uses.
  virtual std::string NazwaZasobu() = 0;
  virtual bool JakSzukacParagonu(int a, int b, int c);
  // Runs one host operation; the base refuses every code.
  virtual void WykonajOperacje(HHVXDLLSRODOWISKO& srodowisko, int kod, int param);
  // "0" for 1101 and 1103, empty for every other number.
  virtual std::string WlasciwoscUrzadzenia(int nr);
  virtual int ZapytanieLiczbowe();

  // Parameters (callback 6): the raw value, at most 300 characters.
  std::string CzytajParametr(const std::string& klucz);
  std::string CzytajParametrStr(const std::string& klucz);
  // The trimmed value as a decimal integer; 0 when it is not one.
  int CzytajParametrInt(const std::string& klucz);
  // A parameter's value read as CzytajParametrInt reads it.
  static int LiczbaParametru(const std::string& wartosc);

  // Checked reads, answered from the driver's own catalogue (the library's
  // KatalogParametrow). A value the driver cannot use raises
  // "Niepoprawna wartość parametru <klucz>: "<the value as given>"; <what
  // the parameter takes>", the same words for every driver.
  //
  // The zero-based position of a list parameter's text: the value trimmed
  // is a decimal number within the catalogue's list; empty reads the
  // catalogue's default. The error names every position with its text and
  // then `inaczej` (" albo ..." for a driver that also takes other values).
  int CzytajPozycjeListy(const std::string& klucz, const std::string& inaczej = "");
  // The catalogue's default of `klucz`, trimmed; empty when it has none.
  std::string DomyslnaParametru(const std::string& klucz) const;
  // The same check of a value already read.
  int PozycjaListy(const std::string& klucz, const std::string& wartosc,
                   const std::string& inaczej = "") const;
  // A whole number from `najmniej` to `najwiecej`: the value trimmed, in
  // decimal; empty reads the catalogue's default.
  int CzytajLiczbe(const std::string& klucz, int najmniej = INT_MIN, int najwiecej = INT_MAX);
  // The same check of a value already read (empty is no number).
  static int LiczbaZakresu(const std::string& klucz, const std::string& wartosc, int najmniej,
                           int najwiecej);
  // A folder parameter, trimmed, ending in its path delimiter. Empty reads
  // the exchange folder Katalog, or stays empty without `pustyToWymiany`.
  std::string CzytajKatalog(const std::string& klucz, bool pustyToWymiany = true);
  // Raises "Nie można zapisywać w katalogu <opis> <katalog>: nie da się w
  // nim utworzyć i usunąć pliku" unless MoznaZapisac (framework/kspliki.h)
  // can write there a name of at most `najdluzszaNazwa` characters.
  static void SprawdzZapis(const std::string& katalog, const std::string& opis,
                           std::size_t najdluzszaNazwa);
  // The error of a parameter value the driver cannot use, saying what the
  // parameter takes ("dozwolone wartości: ...").
  [[noreturn]] static void NiepoprawnaWartosc(const std::string& klucz, const std::string& wartosc,
                                              const std::string& dozwolone);

  // Message lines: the text goes out trimmed, OstatniKomunikat keeps it as
  // given. ZmienKomunikat answers the previous OstatniKomunikat.
  void DodajKomunikat(TRodzajKomunikatu rodzaj, const std::string& tekst);
  std::string ZmienKomunikat(TRodzajKomunikatu rodzaj, const std::string& tekst);

  // Progress stages: one line per line of `tekst`, then updates of the last
  // line in place, each sent only when the line's text changes.
  void RozpocznijEtap(const std::string& tekst, TTrybEtapu tryb, int maks);
  void RozpocznijEtap(const char* tekst, TTrybEtapu tryb, int maks);
  void UstawPozycje(int pozycja);
  void UstawTrybEtapu(TTrybEtapu tryb);

  // Stop check (callback 5); true also when the host registered none.
  bool CzyPrzerwac();
  // Raises EAbort when CzyPrzerwac.
  void SprawdzPrzerwanie();
  // Callback 16; raises "Błąd zapisu wyniku eksportu do bazy danych" when
  // the host did not store the result.
  void ZapiszWynikDoBazy();
  // The weighed-barcode formats, fetched from the host on first use.
  rtl::TStringList& PobierzFormatyKodow();

  // Reports a failure of the operation `nazwa` as error lines, then hands
  // them to BladZgloszony. `blad` is null for a failure that is not one of
  // our exceptions. Never raises.
  void ZglosBlad(const std::string& nazwa, const rtl::Exception* blad) noexcept;
  // What a driver does with the lines of a failure once the host was shown
  // them (its log, for one); nothing in the base.
  virtual void BladZgloszony(const std::vector<std::string>& linie);

  TKSLibrary& Biblioteka;
  int Urzadzenie;
  int InfoLiczba1 = -1;
  int InfoLiczba2 = 0;
  std::string InfoTekst1;
  std::string InfoTekst2;
  std::string Katalog;  // exchange directory, ends with a path delimiter (or is empty)
  bool KatalogObciety = false;  // the host's directory text filled its buffer
  std::unique_ptr<rtl::TStringList> FormatyKodowLista;
  std::string EtapTekst;
  TTrybEtapu EtapTryb = etTekst;
  int EtapMaks = 100;  // never below 1
  int EtapPozycja = 0;
  int ParametrOperacji = 0;
  std::string OstatniKomunikat;

 private:
  // The last line of the current stage in mode `tryb` at the current position.
  std::string LiniaEtapu(TTrybEtapu tryb) const;

  // The percentage the host's last line shows while it is the current
  // stage's percentage line, else kBezProcentu: a position that would show
  // the same text again is not sent.
  static constexpr long long kBezProcentu = -1000000000000LL;
  long long pokazanyProcent_ = kBezProcentu;
};

// For a catch block that ends a stage of `akcja` (none: nothing to do) as
// failed before the failure goes on: a second failure while the stage line
// is changed is dropped, so the caller rethrows the one that ended the stage.
void ZakonczEtapBledem(TKSActionBase* akcja) noexcept;

// The operation object of the exporting drivers: exchange files, rejected
// goods and the log file.
class KSAction : public TKSActionBase {
  RTL_CLASS(KSAction, TKSActionBase)
 public:
  KSAction(TKSLibrary& biblioteka, int urzadzenie);
  ~KSAction() override;

  // Appends an entry to kasa.log: dashes, the header, the rejected goods and
  // an empty line; then empties Odrzucone. A failure leaves Odrzucone as it
  // was and is shown as a warning line naming the file; it never raises.
  // Once lines of Odrzucone went into their entry (WpisujOdrzucone), this
  // ends that entry, whose header was made when it began.
  virtual void DopiszDoLogu(const std::string& naglowek);
  // From here on, once Odrzucone holds more than `zatrzymane` bytes, its
  // lines go into their kasa.log entry as they come (its header made by
  // `naglowek` then) instead of all waiting in memory for DopiszDoLogu. The
  // entry stays the file's or nothing: emptying Odrzucone, a failed write
  // or the object's end before DopiszDoLogu takes it back out of the file;
  // a failed write is told by DopiszDoLogu.
  void WpisujOdrzucone(std::function<std::string()> naglowek,
                       std::size_t zatrzymane = kZatrzymaneOdrzucone);
  static constexpr std::size_t kZatrzymaneOdrzucone = 1 << 20;
  virtual std::string PlikLogu();
  // Records a rejected goods as "nazwa (kod)"; answers the code the host
  // family uses for the goods status.
  virtual int DodajOdrzucony(const std::string& kod, const std::string& nazwa, int status);

  // The exchange files; raise what SprawdzKatalog raises.
  std::string PlikEksportu();
  std::string PlikWyniku();
  // Raises when the host gave no exchange folder (the files would go to
  // whatever folder the host runs in) or when its directory text filled its
  // whole buffer: it was cut there and names some other folder.
  void SprawdzKatalog() const;
  // Holds the exchange folder for one export through its lock file kasa.lck
  // until the returned file is dropped: two devices or hosts set up with
  // one folder would read each other's kasa.exp and store each other's
  // wynik.exp. Raises naming the folder while another export holds it.
  std::unique_ptr<TMFile> ZajmijKatalogWymiany();

  // Shows the rejected goods and the warnings (at most ten lines of each)
  // in the host's window; runs once per object and only while
  // PodsumowanieWlaczone. True when it showed them, false when it did not
  // run or both Odrzucone and Ostrzezenia are empty.
  bool PokazOdrzucone();
  // PokazOdrzucone, and when it showed anything an entry of the rejected
  // goods and the warnings in kasa.log.
  void PodsumowanieOdrzuconych();

  std::string TekstWyjsciowy;      // output the running operation builds
  KSExpBuf* Bufor = nullptr;       // export-file reader, owned by whoever creates it
  bool Automatyczny = false;       // the automatic export is running
  TListaLinii Odrzucone;           // one line per rejected goods
  TListaLinii Ostrzezenia;         // warnings of the summary
  bool PodsumowanieWlaczone = true;
  TLTools Narzedzia;               // the driver's toolbox for this operation

 private:
  bool podsumowanieWykonane_ = false;
  std::unique_ptr<TOdplywDoLogu> odplyw_;  // where Odrzucone's lines go, once WpisujOdrzucone
};

// Answers a host operation through the operation object: session check,
// the operation's name, dispatch and error report. Returns the result code.
// Never raises: a failure outside the operation shows the message box
// "Wyjątek w HVXDLLSerKasOperacja" and answers 0.
// A null library is such a failure.
int SerKasOperacja(TKSLibrary* biblioteka, int urzadzenie, int* typSesji, char* tekst, int kod,
                   int param) noexcept;
// The name under which failures of operation `kod` are reported.
std::string NazwaOperacji(int kod);
