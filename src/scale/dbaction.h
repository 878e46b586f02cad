// The DIBAL scale driver: its library object and its operation object, which
// answers the connection test, names the device's resource and (through its
// other parts) exports the goods to the scale through DibalCom.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baselib/ucstfile.h"
#include "exchange/ksexpbuf.h"
#include "exchange/words.h"
#include "framework/ksaction.h"
#include "framework/kslib.h"
#include "platform/platform.h"
#include "rtl/stringlist.h"
#include "scale/dbcodes.h"
#include "scale/dbrecords.h"
#include "scale/dbszablony.h"

class TMFile;

// The title of the driver's only extra window, extra function 0.
extern const char* const kTytulOknaDibalCom;

// The scale driver's library object, created by HVXDLLRejestrujBiblioteke.
class TMorvaneLibrary : public TKSLibrary {
  RTL_CLASS(TMorvaneLibrary, TKSLibrary)
 public:
  using TKSLibrary::TKSLibrary;

  std::unique_ptr<TKSActionBase> UtworzAkcje(int urzadzenie) override;
  // Window 0: copies its title (28 characters and the zero) into `tekst`,
  // stores 0 in *wynik and answers 1. Any other window: 0, nothing written.
  int PokazOkno(TKSActionBase& akcja, int nrOkna, bool flaga, int* wynik, char* tekst) override;
};

// How DibalCom reaches the scale.
enum TZlacze : std::uint8_t {
  zlPlik = 0,   // no connection: the record file is only written
  zlCom = 1,    // serial port
  zlTcpIp = 2,  // TCP/IP
  zlUdp = 3,    // UDP
};

// What the export decides of one goods before any record is written.
enum TWerdykt : std::uint8_t {
  wdDoWagi = 0,      // goes to this scale under its scale code
  wdNieDlaWagi = 1,  // another scale's goods: dealt with here, listed in wynik.exp
  wdOdrzucony = 2,   // refused with a reason line: not sent and left out of
                     // wynik.exp, so the host offers it again next time
  wdPominiety = 3,   // a deletion with nothing to send: its barcode gives no
                     // scale code, or an addition of this export takes its
                     // code; dealt with, listed in wynik.exp
};

// What one export did with its goods, for its closing summary.
struct TLiczbyEksportu {
  int wczytane = 0;      // goods rows of kasa.exp
  int wierszeDanych = 0;  // its lines that are neither blank nor comments
  int doWagi = 0;        // goods the barcode rules give to this scale
  int nieDlaWagi = 0;    // left out without a line: another scale's goods
  int odrzucone = 0;     // refused with a reason line
  int pominieteUsuniecia = 0;  // deletions dealt with without a record (wdPominiety)
  int przekazane = 0;    // goods whose records went into dibal.exp
  int potwierdzone = 0;  // goods whose every line DibalCom marked
  bool sprawdzone = false;  // DibalCom's marks were read
};

// How a wait for DibalCom ended.
enum TKoniecCzekania : std::uint8_t {
  kcGotowe = 0,            // what was awaited has happened
  kcPrzerwanie = 1,        // the host asked to stop
  kcKoniecDibalCom = 2,    // the started DibalCom has ended and nobody took over
};

// What the export keeps of one goods once its records are built: what the
// result check and the result file need of it.
struct TowarEksportu {
  int plu = 0, koldod = 0;
  std::uint32_t kodOd = 0, kodDlugosc = 0;  // its barcode as read, in the export's list of them
  std::size_t rekordOd = 0, rekordDlugosc = 0;  // its records in TekstWyjsciowy; 0: none
  stTow status = stBrak;
  stTow org_status = stBrak;
  TWerdykt werdykt = wdDoWagi;  // what the barcode rules and the capacity decided
  bool tr_ok = false;  // dealt with as far as this scale goes
  // Its scale code, -1 for none: the line that decides the code
  // (KodyWagi) settles the others under it (RozstrzygnijWspolneKody).
  std::int32_t kodWagi = -1;
};

// The scale driver's operation object for one device call.
class MorvaneAction : public KSAction {
  RTL_CLASS(MorvaneAction, KSAction)
 public:
  MorvaneAction(TKSLibrary& biblioteka, int urzadzenie);
  ~MorvaneAction() override;

  // The DibalCom directory exactly as the host gives it.
  std::string NazwaZasobu() override;
  // -1 the connection test, -2 and -5 the goods export, -8 the extra
  // function; every other code goes to the base, which refuses it.
  void WykonajOperacje(HHVXDLLSRODOWISKO& srodowisko, int kod, int param) override;
  // The failed export's one kasa.log entry: its refused goods and the
  // error lines the host was shown.
  void BladZgloszony(const std::vector<std::string>& linie) override;

  // For tests only: the steps and the state that the driver's tests, the
  // record benchmarks and the fuzz targets call, set and read directly,
  // without WykonajOperacje around them. In the driver only this class and
  // PrzygotowanieTowarow use them.

  // Reads every setting from the driver's parameters through the checked
  // reads of the catalogue; raises when the DibalCom directory is missing,
  // a list parameter is no position of its list (the series also takes its
  // letter), a number is no number (DibalGrupa: from 0 to 99) or
  // DibalAdres is no scale address. A one-digit address gets its leading
  // zero; an empty list or number parameter reads its default.
  void CzytajUstawienia();
  // Extra function 0 writes the control file while no export holds the
  // DibalCom folder; any other number is refused.
  void FunkcjaDodatkowa(int numer);
  // The goods export of operations -2 and -5.
  void EksportTowarow();
  // TekstWyjsciowy into `tymczasowy`, which then replaces `plik`.
  void ZapiszBufor(const std::string& plik, const std::string& tymczasowy);
  // One pass of CzekajNaDane's wait: the lines of the record file `plik`
  // whose third character is "*", read whole into `tekst` (kept from pass to
  // pass); -1 when the file cannot be opened or read whole.
  static int PoliczOznaczoneLinie(const std::string& plik, std::string& tekst);
  // Decides every goods row from the record file: transferred only when
  // each record line written for it is there, in its place, marked and
  // otherwise as written. Reports the others by key and keeps their keys in
  // Niepotwierdzone for the export's log entry; sets the rows' tr_ok.
  void SprawdzWyniki();
  // The key that matches a record line of `seria` with its goods row; false
  // for a line the result check does not consider (L3, L4).
  static bool KluczRekordu(const std::string& seria, const std::string& linia,
                           std::string& klucz);
  // The name as it goes into the records: cut to the series' width, Polish
  // letters in the chosen code page.
  std::string FormatujNazwe(KSTowRec& towar);
  // Item n (1..3) of opis2 as an integer, 0 when missing or not a number.
  int LiczbaOpisu2(KSTowRec& towar, int n);
  // The five L4 lines from the chosen description as a list of numbers, ""
  // when it is no such list or no description is chosen.
  std::string OpisL4Liczby(KSTowRec& towar, const std::string& kod);

  // The goods of this export in the order of the file, as PrzygotujTowar
  // left them.
  std::vector<TowarEksportu> TowaryEksportu;
  int Wyslane = 0;                 // goods counted for sending in this export
  int OczekiwaneLinie = 0;         // record lines DibalCom has to mark
  TLiczbyEksportu Liczby;          // what this export did with its goods

  // Settings, read anew by every export and extra function.
  TZlacze Zlacze = zlPlik;
  int KodyKD = 0;                  // 0 short codes, 1..9 prefix 20+n, 10 any prefix
  int KodPocz = 0;                 // short-code range
  int KodKonc = 0;
  rtl::TStringList* FormatyKodow = nullptr;  // the host's formats, owned by the base
  int FormatyKodowIlosc = 0;
  int PodgrupaPLU = 0;             // associated subgroup, -1 for none
  bool PluExact = false;           // send only goods of that subgroup
  std::string KatalogDrv;          // DibalCom directory with its trailing delimiter
  int PoziomCen = 0;               // 0 retail, 1 wholesale, 2 night, 3 additional
  std::string Seria;               // scale series letter
  std::string Adres;               // scale address
  int Grupa = 0;
  std::string Port;
  std::string BaudRate;
  std::string DataBits;
  int PlZnaki = 0;                 // 0 Windows, 1 Latin II, 2 ASCII
  std::uint8_t AddTextsFrom = 0;   // L4 texts from: 0 none, 1 opis1, 2 opis3, 3 opis4

 private:
  // Builds the records of an export's goods and keeps what it needs of them here.
  friend class PrzygotowanieTowarow;

  // Tells the host that the scale cannot be tested.
  void TestPolaczenia();
  // Writes DibalCom's control file dibctrl.txt (through a temporary name);
  // raises "Niewłaściwy typ złącza!" without a connection.
  void ZapiszKonfiguracjeDibalCom();
  // Writes the record file and, with a connection, runs DibalCom through
  // its commands and decides the goods rows from its marks.
  void GenerujIWyslij();
  // Replaces `cel` by `zrodlo`; raises "Błąd usunięcia pliku <cel>" or
  // "Błąd zmiany nazwy pliku <cel>".
  void ZamienPlik(const std::string& zrodlo, const std::string& cel);
  // Creates every missing level of KatalogDrv.
  void UtworzKatalog();
  // Raises, naming the folder, when no file can be created and removed in
  // the DibalCom folder or in the exchange folder (when there is one).
  void SprawdzZapisKatalogow();
  // Starts KatalogDrv's dibalcom.exe in that folder and returns at once,
  // keeping hold of the process it started until ZwolnijDibalCom.
  void UruchomDibalCom();
  // Lets go of the DibalCom process (it runs on).
  void ZwolnijDibalCom();
  // True once the DibalCom process started by this export has ended; false
  // while it runs and when the start created no process of its own.
  bool DibalComZakonczony();
  // Hands DibalCom one command ("R\r\n", "s\r\n", "S\r\n") and waits until it
  // has taken it; raises "Wyjście na życzenie użytkownika." when the host
  // asks to stop. When nobody takes it within 30 seconds of the end of the
  // started DibalCom the command is withdrawn: before "R" or "s" that ends
  // the export, before "S" there is nothing left to stop.
  void WyslijRozkaz(const std::string& rozkaz);
  // Polls once a second until the file is gone (doZnikniecia) or exists, the
  // host asks to stop (EAbort through SprawdzPrzerwanie) or 30 seconds have
  // passed since the started DibalCom was seen ended.
  TKoniecCzekania CzekajNaPlik(const std::string& plik, bool doZnikniecia);
  // Polls the record file once a second (a pass that finds it held by
  // DibalCom tries again within its second) until DibalCom has marked
  // OczekiwaneLinie lines, 30 seconds pass without a new mark (the end of
  // the started DibalCom counts as one) or the host asks to stop.
  void CzekajNaDane();
  // Opens the record file for reading in `f`; while DibalCom holds it the
  // open is tried again several times a second, asking the host about a
  // stop each time, for up to 30 seconds.
  void OtworzRekordy(TMFile& f);
  // The close of every export: the refused goods and the warnings in the
  // host's window, then (for an export that ended well) what became of the
  // goods and the export's one kasa.log entry; a failed export leaves the
  // entry's lines for BladZgloszony.
  void ZakonczEksport(bool udany);
  // The key of a goods from the first line of its record text (L2 for
  // series L and H).
  static std::string KluczTowaru(const std::string& seria, const std::string& rekord);
  // The records of one goods appended to TekstWyjsciowy (a refused goods
  // gets none, its refusal line goes to Odrzucone); what is kept of it goes
  // to the end of TowaryEksportu. The goods of an export come here through
  // PrzygotowanieTowarow, which starts them afresh.
  void PrzygotujTowar(KSTowRec& towar);
  // Makes room in TekstWyjsciowy for the records of up to n goods.
  void MiejsceNaRekordy(long long n);
  // While the records of an export stream to dibal.tmp (no connection: no
  // result check needs them afterwards): TekstWyjsciowy goes on to the file
  // once a block of it has gathered (all of it with `wszystkie`). A failure
  // is kept for ZapiszBufor, where writing the whole text would have met it.
  void PrzekazRekordy(bool wszystkie);
  // wdDoWagi with the scale code of a goods (as text and as a number),
  // wdNieDlaWagi when the rules leave it to another scale, or wdOdrzucony
  // (through OdrzucTowar) when they refuse it with a reason; a deletion they
  // refuse with a reason is wdPominiety, with a warning in
  // OstrzezeniaTowarow that nothing was deleted on the scale.
  TWerdykt SprawdzKod(KSTowRec& towar, std::string& kod, std::uint32_t& numer);
  // Refuses a goods for `powod`: its line "PLU: …; KOD: …<powod>" in
  // Odrzucone, counted. Its row is left as the preparation started it, not
  // transferred, so wynik.exp leaves it out. Answers wdOdrzucony.
  TWerdykt OdrzucTowar(const KSTowRec& towar, std::string_view powod);
  // FormatujNazwe into `nazwa`, whose room is kept from goods to goods.
  void FormatujNazwe(KSTowRec& towar, std::string& nazwa);
  // teksty_ for the five L4 lines of a goods: from the chosen description
  // as a list of numbers where it is one, else as plain text.
  void WybierzTekstyL4(KSTowRec& towar);
  // The barcodes the goods of TowaryEksportu were read with, one after
  // another: the first kodyUzyte_ characters, room for more after them.
  std::string KodyEksportu;
  std::size_t kodyUzyte_ = 0;
  // The scale codes given in this export so far, with the goods that
  // decides each.
  dibal::NadaneKody KodyWagi;
  // Once the goods sent are decided: every goods under a scale code that a
  // later line decides (a deletion beside an addition, the earlier line of
  // a goods given again) is dealt with only as that line is. Refused goods
  // stay refused.
  void RozstrzygnijWspolneKody();
  // Warnings about single goods (a deletion that sends nothing), for the
  // export's close.
  TListaLinii OstrzezeniaTowarow;
  rtl::TStringList Niepotwierdzone;  // keys of the goods DibalCom left unconfirmed

  // The warnings of an export that sends nothing to the scale: no goods
  // for this scale (naming the settings that decide it), or the connection
  // PLIK.
  std::vector<std::string> OstrzezeniaEksportu() const;
  // The counts of the closing summary, each with its label.
  std::vector<std::pair<std::string, int>> LiczbyPodsumowania() const;
  // The series letter DibalSeria gives: its list position or the letter
  // itself; raises naming both kinds of value for anything else.
  std::string CzytajSerie();
  // The description chosen by AddTextsFrom; null for none.
  const std::string* OpisL4(const KSTowRec& towar) const;
  // teksty_ from the chosen description as a list of numbers; false when it
  // is no such list or no description is chosen.
  bool TekstyL4Liczby(KSTowRec& towar);
  // Gives goods `ten` (t, the kept part of `towar`) its scale code `numer`
  // (`kod` as text) to decide from now on; false when it goes no further:
  // refused, as a second goods added under a code an addition holds, or
  // left out, as a deletion after such an addition.
  bool ZajmijKodWagi(const KSTowRec& towar, TowarEksportu& t, int ten, std::uint32_t numer,
                     const std::string& kod);
  // The capacity of the scale, read once per export when first needed.
  int Pojemnosc();
  // The header of the export's kasa.log entry, with the date and time.
  static std::string NaglowekLogu();
  // An export has started and its kasa.log entry is not written yet.
  bool eksportTrwa_ = false;
  // Makes the export's goods ready for PrzygotujTowar: the barcode rules
  // and the series' records from the settings, which stay as they are
  // while the goods are read.
  void RozpocznijTowary();
  dibal::RegulyKodow reguly_;
  dibal::TRodzajSerii rodzajSerii_ = dibal::rsBrak;
  // Scratch of PrzygotujTowar, kept from goods to goods.
  dibal::PolaRekordu pola_;
  // The records stream to dibal.tmp (PrzekazRekordy): the file once opened,
  // the failure that stopped them.
  bool strumienRekordow_ = false;
  std::unique_ptr<TMFile> rekordyWPliku_;
  std::exception_ptr bladRekordow_;
  // After a failed export: the streamed dibal.tmp closed and removed, as
  // the export that writes its records at the end leaves none.
  void PorzucRekordy();

  TLJWords przecinki_{","};  // splits the L4 descriptions
  // Working storage of the L4 lines, kept from goods to goods.
  std::vector<std::string_view> pozycje_;  // views into przecinki_
  dibal::TekstyL4 teksty_;
  dibal::SzablonRekordowL szablonL_;  // the L and H lines of a goods
  dibal::SzablonRekordu22 szablon22_;  // the M line
  int pojemnosc_ = 0;
  bool pojemnoscCzytana_ = false;
  // The DibalCom process started by this export, while it is kept.
  platform::ProcessHandle dibalcom_ = platform::kNoProcess;
};
