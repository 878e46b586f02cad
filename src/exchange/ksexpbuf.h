// The reader of the host's export file kasa.exp: goods, contractors,
// cashiers, currencies, VAT rates, units and assortment groups read into
// in-memory tables and lists; the goods index, the reconciliation of the
// host's goods with a device's own list, and the export result wynik.exp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/words.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

class KSAction;
class TMDataSet;
class TMField;

// What a device must do with a goods.
enum stTow : std::uint8_t {
  stDod = 0,   // "DOD": add
  stAkt = 1,   // "AKT": change of name or rate
  stCen = 2,   // "CEN": change of price
  stUsu = 3,   // "USU": delete
  stBrak = 4,  // nothing to do
};

// The text of a status as the export file writes it; "" for stBrak and
// anything else.
const char* StatusText(int status);

// Raised for a line of the export file that the reader cannot take.
extern const char* const kBladFormatuEksportu;  // "Nieprawidłowy format pliku eksportowego"

// One goods: the unit of work between the reader and the device drivers.
struct KSTowRec {
  KSTowRec();
  // Back to the values of a new record, except PKWiU, SWW, TerminW,
  // poziom_cen, ile_w_kodzie and fd_nr_src_buf, which stay.
  void Clear();
  // Parses a "PLU" line (word 0, the kind, is not looked at). The strings
  // keep their storage from line to line.
  void FromLine(std::string_view text);
  // The flag rule: "T"/"t" true, "F"/"f" false, anything else is refused.
  static bool Bool(char c);
  // The price of a price level: 1 wholesale, 2 night, 3 additional, any
  // other level the retail price.
  long double CenaAkt(int level) const;

  int plu = 0;
  int koldod = 0;
  std::string kod;
  long double cena = 0, cena_hurt = 0, cena_noc = 0, cena_dod = 0;
  std::string nazwa;
  int stawka = 0;
  int stawka_prec = 0;  // hundredths of a percent
  int jedn = 0;
  bool czy_wazony = false;
  int precyzja = 0;
  bool wagowo_ilosciowy = false;
  bool opakowanie = false;
  bool cena_otwarta = true;
  std::string kod_opakowania = "0";
  int plu_opakowania = 0;
  int nr_asort = 0;
  stTow status = stBrak;
  int nr_buf = -1;          // the row's own position
  std::string plu_rec;      // device record built for the goods
  bool tr_ok = false;       // the device accepted the goods
  bool flag = false;        // general mark
  bool add_rec = false;     // left out of the export result
  std::string org_barcode;  // barcode as read
  stTow org_status = stBrak;  // status as read
  std::string opis1, opis2;
  std::string PKWiU, SWW;
  int TerminW = 0;
  int fd_nr_src_buf = 0;    // row number in a device's source buffer
  bool fd_from_ecr = false;    // the row came from the device
  bool fd_tow_z_kontr = false;  // goods made from a contractor
  std::string opis3, opis4;
  int poziom_cen = 0;
  int ile_w_kodzie = 0;
  long double fd_dod_rabat_tow = 0;
};

// One contractor of a "KON" or "KONA" line.
struct KSKontrRec {
  KSKontrRec();
  // Clears everything but TermWaznKarty and RabatOdbiorcy.
  void Clear();
  void FromLine(const std::string& text);
  static bool Bool(char c) { return KSTowRec::Bool(c); }

  int KontrId = 0;
  std::string Nazwa, Skrot, Ulica, Kod, Miasto, Telefon, NIP, KodKarty;
  double TermWaznKarty = 0;  // date-time: days since 1899-12-30
  bool KartaAktywna = false;
  int PoziomRabatu = 0;
  long double RabatOdbiorcy = 0;
  int NrBuf = -1;
  int IloscPunktow = 0;
};

// One assortment group of an "ASS" line.
struct KSAsort {
  KSAsort() = default;
  void Clear();
  void FromLine(const std::string& text);

  int as_asno = 0;
  std::string as_name;
};

// A cashier: number, surname, permission level, identifier and card code,
// kept as one text joined with ";" and read on demand.
class KSKasjer : public rtl::TObject {
  RTL_CLASS(KSKasjer, rtl::TObject)
 public:
  explicit KSKasjer(const std::string& tekst);
  KSKasjer(int numer, const std::string& nazwisko, int poziom, const std::string& identyfikator,
           const std::string& kodKarty);

  int GetNumer();
  std::string GetNazwisko();
  int GetPoziomUprawnien();
  std::string GetIdentyfikator();
  std::string GetKodKarty();
  const std::string& Tekst() const { return tekst_; }

  TLJWords Slowa{";"};

 private:
  std::string tekst_;
};

// A currency: code, name, rate, default flag and change flag, kept like a
// cashier.
class KSWaluta : public rtl::TObject {
  RTL_CLASS(KSWaluta, rtl::TObject)
 public:
  explicit KSWaluta(const std::string& tekst);

  std::string GetKod();
  std::string GetNazwa();
  int GetKurs();
  bool GetCzyDomyslna();
  bool GetCzyMoznaWydawacReszte();
  const std::string& Tekst() const { return tekst_; }

  TLJWords Slowa{";"};

 private:
  std::string tekst_;
};

// Sorting and binary search over element indexes; the elements are reached
// only through the virtual compare and exchange operations.
class TLQuickSort : public rtl::TObject {
  RTL_CLASS(TLQuickSort, rtl::TObject)
 public:
  // Sorts elements lo..hi; answers 0.
  int Sort(int lo, int hi);
  // The index of an element equal to the key, or -1 (InsertPlace then holds
  // where the key would go). Sorts lo..hi first when not Sorted.
  int Find(int lo, int hi);
  // Where the key would be inserted, or -1 when it is present.
  int FindInsertPlace(int lo, int hi);

  virtual void SetNumDone(int /*n*/) {}
  // < 0, 0, > 0 as element i sorts before, with or after element j.
  virtual int SortCompare(int /*i*/, int /*j*/) { return 0; }
  virtual int ExChange(int /*i*/, int /*j*/) { return 0; }
  // < 0, 0, > 0 as the searched key sorts before, with or after element i.
  virtual int FindCompare(int /*i*/) { return 0; }

  bool Sorted = false;  // the elements are in sorted order
  int InsertPlace = 0;
};

// Takes each goods of a read as its line is read, in the file's order,
// instead of the goods table: for a driver that needs every goods once and
// keeps of it only what it needs itself.
class KSOdbiorcaTowarow {
 public:
  virtual ~KSOdbiorcaTowarow() = default;
  // Before the first line: the number of lines of the file, at least the
  // number of goods to come.
  virtual void Linie(int /*liczba*/) {}
  // One goods, read and checked as a goods row would be.
  virtual void Towar(KSTowRec& towar) = 0;
};

// What a line of the export result is made of, for one goods.
struct KSWynikTowaru {
  int plu = 0, koldod = 0;
  std::string_view org_barcode;
  int org_status = stBrak;
  bool tr_ok = false, add_rec = false;
};

// The export file in tables. Rows are only appended, so row positions are
// stable; the goods index is a separate table of row numbers.
class KSExpBuf : public TLQuickSort {
  RTL_CLASS(KSExpBuf, TLQuickSort)
 public:
  explicit KSExpBuf(KSAction* action = nullptr);
  ~KSExpBuf() override;
  KSExpBuf(const KSExpBuf&) = delete;
  KSExpBuf& operator=(const KSExpBuf&) = delete;

  // Empties the tables, the rate, unit, cashier and currency lists, and the
  // goods counters.
  void Clear();
  // Archives the file into ARCH2.EXP beside it, then reads its lines into
  // the tables (appending to what is there). `mode` 0..3 names the export
  // mode in the archive. A line that cannot be read ends the read; its
  // number and start are named in a second line of the error.
  void ReadFromFile(const std::string& path, bool sort, int mode);
  // While set, the goods of a read go to `odbiorca` instead of the goods
  // table (which stays as it is); null restores the table.
  void UstawOdbiorceTowarow(KSOdbiorcaTowarow* odbiorca) { odbiorca_ = odbiorca; }
  // Waits until the archive of the last read is on the disk (the read only
  // starts that flush, so that its own work goes on meanwhile); the next
  // read and the buffer's end do the same. Nothing when none is pending.
  void ZamknijArchiwum();
  // The export file is read in blocks of this many bytes (a line longer
  // than a block makes it grow); tests take small ones to reach the edges.
  void UstawRozmiarBloku(std::size_t bajty) { rozmiarBloku_ = bajty; }

  void DodajRec(KSTowRec* rec);
  void DodajRec(KSKontrRec* rec);
  void CzytajRec(int row, KSTowRec* rec);
  void CzytajRec(int row, KSKontrRec* rec);
  // Writes every column of the row and moves the status counters.
  void ZapiszRec(int row, KSTowRec* rec);
  void CzytajPluRec(int row, char* buffer);  // no terminating zero
  std::string CzytajAnsiPluRec(int row);
  int CzytajStatus(int row);
  void UstawStatus(int row, stTow status);  // counters stay

  void DodajAsort(KSAsort* rec);
  void CzytajAsort(int row, KSAsort* rec);
  int CountAsort();
  int CountKontrahents();

  int CountKasjer() const { return Kasjerzy.Count(); }
  KSKasjer* GetKasjer(int i);
  KSKasjer* GetKasjerByNumer(int numer);  // null when none has it
  int CountWaluty() const { return Waluty.Count(); }
  KSWaluta* GetWaluta(int i);

  // Row marks.
  void ResetFlags(bool v);
  void SetFlag(int row, bool v);
  bool Flag(int row);
  void ResetTrOk(bool v);
  void SetTrOk(int row, bool v);
  bool TrOk(int row);
  int PluStatus(int row) { return CzytajStatus(row); }

  // Reconciliation with a device's goods list (filled with AddInPlu).
  void AddInPlu(const std::string& kod, const std::string& dodinfo);
  void AnalizujCancelBufor(bool stripZeros);
  void ComparePLUSets(bool stripZeros);
  // Recounts the goods rows and the rows by status and packaging.
  void PrzeliczTowary();

  // The goods index over `kod` in the locale's order.
  void CreateIndex();
  int SortCompare(int i, int j) override;
  int ExChange(int i, int j) override;
  int FindCompare(int i) override;
  // The goods row among the first n whose kod equals `kod`, or -1.
  int FindRec(const std::string& kod, int n);

  // Units ("id;precision;name") and VAT rate numbers (1-based).
  std::string NazwaJedn(int id);
  int IdxJednId(int i);
  int IdxJednPrec(int i);
  std::string IdxJednNazwa(int i);
  int NumerStawki(int stawka);
  int NumerStawkiPrec(int stawkaPrec);

  // Writes wynik.exp: one line per goods that reached the device.
  void ZapiszWynikEksp(const std::string& path);
  // The same for n goods kept outside the goods table, goods i given by
  // towar(i, what): in order, by the same rule and in the same lines.
  void ZapiszWynikEksp(const std::string& path, int n,
                       const std::function<void(int, KSWynikTowaru&)>& towar);

  // Appends one goods row per contractor, its barcode the contractor's
  // discount-card code made by `format` (TKartaRab), its PLU the
  // contractor's id + pluOffset; a contractor whose PLU would not fit is
  // left out. `dump` becomes a text of every conversion. Answers the
  // goods made (IloscTowZKontr, counted from 0).
  int UtworzTowaryZKontrahentow(int pluOffset, const std::string& format, std::string& dump);

  // Reconciliation hooks.
  virtual void DodInfo2TowRec(const std::string& /*dodinfo*/, KSTowRec* /*rec*/) {}
  virtual void ModifyPLUStatus(KSTowRec& rec, KSTowRec& dev);
  virtual bool CheckIfDeletePLU(KSTowRec& /*rec*/, KSTowRec& /*dev*/) { return false; }

  KSAction* Action;  // receives progress; not owned
  std::unique_ptr<TMDataSet> Towary;
  std::unique_ptr<TMDataSet> DodInfo;
  std::unique_ptr<TMDataSet> Indeks;
  std::unique_ptr<TMDataSet> Asortymenty;
  std::unique_ptr<TMDataSet> Kontrahenci;
  rtl::TStringList Kasjerzy{true};  // owns its KSKasjer objects
  rtl::TStringList Waluty{true};    // owns its KSWaluta objects
  rtl::TStringList StawkiVat;
  rtl::TStringList StawkiVatPrec;
  rtl::TStringList Jednostki;
  int IloscTowarow = 0;
  int IloscDod = 0, IloscAkt = 0, IloscCen = 0, IloscUsu = 0;
  int IloscOpakowan = 0;
  int IloscTowZKontr = 0;
  int IloscKontrahentow = 0;
  int IloscWynikow = 0;
  // Lines read that are neither blank nor a comment nor a section, of any
  // kind: a file that has them and gives no goods is not what the host
  // writes for goods.
  int IloscWierszyDanych = 0;
  bool KontrKON = false;
  long double KursEUR = 0;
  std::string SzukanyKod;

 private:
  struct Columns;
  struct Progress;
  void ReadLine(TLJWords& words, KSTowRec& tow);
  void Count(int status, int delta);
  // The host rows the device does not hold, after a reconciliation.
  void ReconcileHostRows(int n, KSTowRec& rec, Progress* progress);
  int CountTowary() const;

  // The size of the blocks the export file is read in.
  std::size_t rozmiarBloku_ = 1 << 20;
  // The path of the archive ARCH2.EXP of the last read while its flush runs.
  std::string archiwum_;
  KSOdbiorcaTowarow* odbiorca_ = nullptr;

  std::unique_ptr<Columns> col_;
  // Lookup caches: last argument and last answer.
  struct Lookups {
    int jednId = -1;
    std::string jednNazwa;
    int stawkaArg = 9999, stawkaNr = 1;
    int stawkaPrecArg = 99999, stawkaPrecNr = 1;
  } lookups_;
  // Builds the index over the first n goods rows and sorts it.
  void BuildIndex(int n);
  // The number of goods rows the index was sorted over (-1: never).
  int indexRows_ = -1;
  // While BuildIndex sorts: the index and the barcodes it orders.
  bool sorting_ = false;
  std::vector<int> sortIndex_;
  std::vector<std::string> sortKod_;
};
