// The import buffer of the cash-register drivers: everything a driver reads
// back from its device (sales per goods, taxes, payment totals, the hourly
// report, currency exchanges, the register's state, receipts and other
// operations), written to the host as one sectioned import file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "baselib/keltools.h"
#include "exchange/hvxparag.h"
#include "exchange/ksexpbuf.h"
#include "rtl/stringlist.h"

class TMDataSet;
class TMField;
class TMFile;

// How a sales entry names its goods.
enum e_identifier : std::uint8_t {
  idDomyslny = 0,  // the buffer's default (IdentKodem)
  idPlu = 1,       // by PLU number
  idKod = 2,       // by barcode
};

// One row of the sales table.
struct KSImpTowRec {
  // Empties plu, zeroes the amounts and sets save; identifier stays.
  void Clear();

  std::string plu;
  long double quantity = 0;
  long double value = 0;
  bool save = true;
  e_identifier identifier = idDomyslny;
};

// One currency exchange of a register.
struct KSWymiana {
  std::string Nazwa;
  int Numer = 0;
  int Kwota = 0;
};

// The exchanges summed per currency name and number, in the order they
// first came. Amounts are summed in 64 bits.
class KSWymiany {
 public:
  struct Pozycja {
    std::string Nazwa;
    int Numer = 0;
    std::int64_t Kwota = 0;
  };

  // Adds w's amount to its currency (the name compared without regard to
  // letter case, as the register lists it), or starts the currency.
  void Dodaj(const KSWymiana& w);
  int Count() const { return static_cast<int>(Pozycje.size()); }
  void Clear() { Pozycje.clear(); }

  std::vector<Pozycja> Pozycje;
};

// A value of the cash-register section with its "is set" mark.
template <class T>
struct KSKasWartosc {
  T Wartosc{};
  bool Ustawiona = false;

  void Ustaw(T v) {
    Wartosc = v;
    Ustawiona = true;
  }
  void Dodaj(T v) {
    Wartosc += v;
    Ustawiona = true;
  }
};

// One currency of the register: its block in the [STAN_KASY] section.
struct KSKasWaluta {
  std::string Nazwa;
  long double Kurs = 0;
  long double Stan = 0;
  long double Bilans = 0;
};

class KSImpBuf : public TLQuickSort {
  RTL_CLASS(KSImpBuf, TLQuickSort)
 public:
  KSImpBuf();
  ~KSImpBuf() override;
  KSImpBuf(const KSImpBuf&) = delete;
  KSImpBuf& operator=(const KSImpBuf&) = delete;

  // Empties the tables and zeroes the totals, counters, hourly report,
  // receipt lines and cash-register section; the sales index is dropped.
  // Parameters, exchanges, receipts, switches, DataSprzedazy and StanKasy
  // stay.
  void Clear();

  // ------------------------------------------------------------ sales
  // A new sales row; the index is kept in "plu" order once it exists.
  void AddPlu(const std::string& plu, long double quantity, long double value,
              e_identifier identifier);
  // Adds to the row of this plu and identifier, or makes one.
  void AddToPlu(const std::string& plu, long double quantity, long double value,
                e_identifier identifier);
  // Adds to the row FindRec finds, whatever its identifier; nothing when none.
  void ExclAddToPlu(const std::string& plu, long double quantity, long double value);
  void GetPlu(int row, KSImpTowRec& rec);
  // Writes the row; the index is built again at the next search.
  void PutPlu(int row, KSImpTowRec& rec);
  void SetSaveFlag(int row, bool save);
  int CountPlu() const;
  // A row whose plu compares equal to `plu`, or -1.
  int FindRec(const std::string& plu);
  // The index over every sales row in row order (not yet sorted).
  void CreateIndex();
  // With FiskZPlu the value of the rows to be written, else the gross taxes.
  long double GetTotalValue();

  int SortCompare(int i, int j) override;
  int ExChange(int i, int j) override;
  int FindCompare(int i) override;

  // ------------------------------------------------------------ taxes
  void AddNetTax(int taxno, long double x);
  void AddVatTax(int taxno, long double x);
  void AddBruTax(int taxno, long double x);

  // ------------------------------------------------------------ totals
  void AddDiscount(long double x, bool absolute);
  void AddPayIn(long double x) { Wplaty += x; }
  void AddPayOut(long double x) { Wyplaty += x; }
  void AddBottlesTurned(long double x);
  void AddBottlesSaled(long double x);
  void AddBony(long double x) { Bony += x; }
  void AddCzeki(long double x) { Czeki += x; }
  void AddKarty(long double x) { Karty += x; }
  void AddInne(long double x) { Inne += x; }
  void AddKoszyk(int n) { IlKoszykow += n; }
  void AddLiniaPar(int n) { IlLiniiPar += n; }
  // Ignored unless 0 <= hour < 24.
  void AddGodzinowy(int hour, long double value, int receipts, int lines);

  // ------------------------------------------------------------ texts
  // One "PAR" line into LiniePar; a negative number is left out.
  void AddLiniaParEx(const std::string& plu, long double kwota1, long double kwota2,
                     long double kwota3, const std::string& tekst, const TdtTools& data,
                     int numer1, int numer2, e_identifier identifier);
  // LiniePar as the whole file at path.
  void SaveOneParag(const std::string& path);
  void AddLinieStanuKasy(const std::string& line);
  // An empty value removes the parameter.
  void AddParameter(const std::string& name, const std::string& value);

  // -------------------------------------------- cash-register section
  void Kas_Clear();
  void Kas_ActiveKasjerSection() { KasAktywna = true; }
  bool Kas_IsActiveKasjerSection() const { return KasAktywna; }
  void Kas_SetNumer(int v) { KasNumer = v; }
  void Kas_SetNrKasjera(int v) { KasNrKasjera.Ustaw(v); }
  void Kas_SetNazwisko(const std::string& v) { KasNazwisko.Ustaw(v); }
  void Kas_SetUprawn(int v) { KasUprawn.Ustaw(v); }
  void Kas_SetZmstart(const TdtTools& v) { KasZmstart.Ustaw(v.Value()); }
  void Kas_SetBiez(const TdtTools& v) { KasBiez.Ustaw(v.Value()); }
  void Kas_SetStankasy(long double v) { KasStankasy.Ustaw(v); }
  void Kas_SetKarty(long double v) { KasKarty.Ustaw(v); }
  void Kas_SetBony(long double v) { KasBony.Ustaw(v); }
  void Kas_SetCzeki(long double v) { KasCzeki.Ustaw(v); }
  void Kas_SetPrzelewy(long double v) { KasPrzelewy.Ustaw(v); }
  void Kas_SetDodfplat(long double v) { KasDodfplat.Ustaw(v); }
  void Kas_SetInnefplat(long double v) { KasInnefplat.Ustaw(v); }
  void Kas_SetParagonow(int v) { KasParagonow.Ustaw(v); }
  void Kas_SetIlParAnulowanych(int v) { KasIlParAnulowanych.Ustaw(v); }
  void Kas_SetWartParAnulowanych(long double v) { KasWartParAnulowanych.Ustaw(v); }
  void Kas_SetIlStorno(int v) { KasIlStorno.Ustaw(v); }
  void Kas_SetWartStorno(long double v) { KasWartStorno.Ustaw(v); }
  void Kas_AddStankasy(long double v) { KasStankasy.Dodaj(v); }
  void Kas_AddKarty(long double v) { KasKarty.Dodaj(v); }
  void Kas_AddBony(long double v) { KasBony.Dodaj(v); }
  void Kas_AddCzeki(long double v) { KasCzeki.Dodaj(v); }
  void Kas_AddPrzelewy(long double v) { KasPrzelewy.Dodaj(v); }
  void Kas_AddDodfplat(long double v) { KasDodfplat.Dodaj(v); }
  void Kas_AddInnefplat(long double v) { KasInnefplat.Dodaj(v); }
  void Kas_AddParagonow(int v) { KasParagonow.Dodaj(v); }
  void Kas_AddIlParAnulowanych(int v) { KasIlParAnulowanych.Dodaj(v); }
  void Kas_AddWartParAnulowanych(long double v) { KasWartParAnulowanych.Dodaj(v); }
  void Kas_AddIlStorno(int v) { KasIlStorno.Dodaj(v); }
  void Kas_AddWartStorno(long double v) { KasWartStorno.Dodaj(v); }
  // Adds stock and balance to the currency of this name (the rate replaced
  // only by a positive one), or starts the currency.
  void Kas_AddWaluta(const std::string& name, long double kurs, long double stan,
                     long double bilans);
  // StanKasy := the section body from the cash-register values.
  void MakeStanKasyStr();

  // ------------------------------------------------------------ receipts
  // The buffer owns the receipt from the call on, also when the call fails.
  void AddReceipt(HVXParagon* r);
  void AddReceiptOtherInfo(HVXOther* o);
  // Null for a slot already written by Save.
  HVXParagon* GetReceipts(int i) const;
  HVXOther* GetReceiptsOther(int i) const;
  int GetReceiptsCount() const { return static_cast<int>(Paragony.size()); }
  int GetReceiptsOtherCount() const { return static_cast<int>(InneOperacje.size()); }
  KSImpBuf& operator+=(const HVXPosition* p);
  KSImpBuf& operator+=(const HVXPosition& p);
  KSImpBuf& operator+=(const HVXPayment* m);
  KSImpBuf& operator+=(const HVXPayment& m);
  KSImpBuf& operator+=(const KSWymiana& w);

  // ------------------------------------------------------------ output
  // Writes the import file through a temporary file beside it, renamed over
  // path once complete: a failed save leaves path as it was and no
  // temporary behind. The receipts and other operations are consumed
  // (their slots emptied) once the file is in place.
  void Save(const std::string& path, bool stripZeros);
  // Writes every section into an open file; on success the receipts and
  // other operations are consumed. On a failure the lines written so far
  // stay in the file.
  void WriteToFile(TMFile* file, bool stripZeros);

  // Tables.
  std::unique_ptr<TMDataSet> Sprzedaz;
  std::unique_ptr<TMDataSet> Podatki;
  std::unique_ptr<TMDataSet> Indeks;

  // Totals and counters.
  long double Rabaty = 0;
  long double Bony = 0, Czeki = 0, Karty = 0, Inne = 0;
  long double Wplaty = 0, Wyplaty = 0;
  long double ZwrotOpakowan = 0, SprzedazOpakowan = 0;
  int IlKoszykow = 0;
  int IlLiniiPar = 0;
  long double GodzWartosc[24] = {};
  int GodzParagony[24] = {};
  int GodzLinie[24] = {};

  // Texts, lists and dates.
  rtl::TStringList Parametry;  // name=value: the "KASPAR" lines
  KSWymiany Wymiany;
  std::vector<std::unique_ptr<HVXParagon>> Paragony;
  std::vector<std::unique_ptr<HVXOther>> InneOperacje;
  std::string LiniePar;
  std::string StanKasy;
  TdtTools DataSprzedazy;
  std::string SzukanyKod;

  // Switches: the [FLAGI] lines, the default identifier, the receipts in
  // the totals and in the file.
  bool FiskZPlu = false;
  bool NadpiszFisk = false;
  bool NadpiszOpak = true;
  bool PodsumujOpak = false;
  bool NadpiszPlu = false;
  bool DoklejPlu = false;
  bool IdentKodem = false;
  bool LiczParagony = false;
  bool ZapiszParagony = false;

  // Cash-register section.
  bool KasAktywna = false;
  int KasNumer = 0;
  KSKasWartosc<int> KasNrKasjera;
  KSKasWartosc<std::string> KasNazwisko;
  KSKasWartosc<int> KasUprawn;
  KSKasWartosc<double> KasZmstart;
  KSKasWartosc<double> KasBiez;
  KSKasWartosc<long double> KasStankasy, KasKarty, KasBony, KasCzeki, KasPrzelewy, KasDodfplat,
      KasInnefplat;
  KSKasWartosc<int> KasParagonow, KasIlParAnulowanych;
  KSKasWartosc<long double> KasWartParAnulowanych;
  KSKasWartosc<int> KasIlStorno;
  KSKasWartosc<long double> KasWartStorno;
  std::vector<KSKasWaluta> KasWaluty;

 private:
  struct Columns;
  class Sink;
  void AddTax(int taxno, TMField* column, long double x);
  // The sections into the sink, receipts included; nothing is consumed.
  void WriteSections(Sink& out, bool stripZeros);
  void WriteSales(Sink& out, bool stripZeros);
  // Frees the receipts and other operations, leaving their slots empty.
  void ConsumeReceipts();
  // The copies of plu and identifier brought back to the table's rows when
  // the table was changed past this buffer.
  void SyncCopies();
  // Whether the sales index covers every row and can be searched.
  bool IndexUsable() const;
  // CreateIndex, the sort and Sorted.
  void BuildIndex();
  // The index positions [first, last) of the entries equal to SzukanyKod,
  // and the smallest row number among them (-1 when there are none).
  void EqualRange(int& first, int& last, int& smallest);
  int CompareKey(int row) const;
  // A new sales row at position p of the index, in the table and its copy.
  void InsertIndex(int p, int row);

  // The index's row numbers in blocks of bounded size, so that an insertion
  // moves at most one block and a search reaches any position without
  // walking the table's rows.
  class Order {
   public:
    int Size() const { return size_; }
    int At(int pos) const;
    void Set(int pos, int row);
    void Insert(int pos, int row);
    void Assign(const std::vector<int>& rows);
    void Clear();
    // The first position whose entry `before` does not hold for; `before`
    // holds for a prefix of the positions.
    template <class Pred>
    int Partition(Pred before) const;
    // The end of the run of positions from `pos` whose entries `same` holds
    // for, and the smallest entry in it (-1 for an empty run).
    template <class Pred>
    int Run(int pos, Pred same, int& smallest) const;

   private:
    static constexpr std::size_t kBlock = 512;
    // Block and offset of a position.
    void Locate(int pos, std::size_t& block, std::size_t& offset) const;
    std::vector<std::vector<int>> blocks_;
    int size_ = 0;
  };

  std::unique_ptr<Columns> col_;
  // Copies of the sales rows' plu and identifier and of the index column,
  // kept with the tables, so that a search compares texts without walking
  // the tables' rows.
  std::vector<std::string> plu_;
  std::vector<std::uint8_t> ident_;
  Order order_;
  // While BuildIndex sorts: the index being sorted.
  bool sorting_ = false;
  std::vector<int> sortIndex_;
};
