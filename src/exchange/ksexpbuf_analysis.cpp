// Work on the goods set once it is read: row marks, the goods index and
// search, the reconciliation with a device's own goods list, unit and VAT
// lookups, and the export result file wynik.exp.
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "baselib/keltools.h"
#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "exchange/ksexpbuf.h"
#include "exchange/ksexpbuf_parse.h"
#include "exchange/ksexpbuf_tables.h"
#include "framework/ksaction.h"
#include "framework/ltools.h"
#include "platform/platform.h"
#include "platform/shortcopy.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

// ------------------------------------------------------------- row marks

void KSExpBuf::ResetFlags(bool v) {
  for (int i = 0, n = CountTowary(); i < n; ++i) SetFlag(i, v);
}

void KSExpBuf::SetFlag(int row, bool v) {
  Towary->SetPosition(row);
  col_->SetTowInt(col_->flag, v ? 1 : 0);
}

bool KSExpBuf::Flag(int row) {
  Towary->SetPosition(row);
  return col_->TowInt(col_->flag) != 0;
}

void KSExpBuf::ResetTrOk(bool v) {
  for (int i = 0, n = CountTowary(); i < n; ++i) SetTrOk(i, v);
}

void KSExpBuf::SetTrOk(int row, bool v) {
  Towary->SetPosition(row);
  col_->SetTowInt(col_->tr_ok, v ? 1 : 0);
}

bool KSExpBuf::TrOk(int row) {
  Towary->SetPosition(row);
  return col_->TowInt(col_->tr_ok) != 0;
}

void KSExpBuf::PrzeliczTowary() {
  IloscTowarow = CountTowary();
  IloscDod = IloscAkt = IloscCen = IloscUsu = IloscOpakowan = 0;
  for (int i = 0; i < IloscTowarow; ++i) {
    Towary->SetPosition(i);
    Count(col_->TowInt(col_->status), 1);
    if (col_->TowInt(col_->opakowanie) != 0) ++IloscOpakowan;
  }
}

// ------------------------------------------------------------ goods index

void KSExpBuf::CreateIndex() {
  Indeks->Clear();
  for (int i = 0, n = CountTowary(); i < n; ++i) {
    Indeks->Append();
    col_->index->SetAsInteger(i);
  }
}

namespace {

int IndexAt(TMDataSet& indeks, TMField* index, int i) {
  indeks.SetPosition(i);
  return index->GetAsInteger();
}

std::string KodAt(TMDataSet& towary, TMField* kod, int row) {
  towary.SetPosition(row);
  return kod->GetAsString();
}

}  // namespace

// Barcodes are ordered by the locale's case-sensitive comparison (on Windows
// CompareStringA of the user's locale; elsewhere the platform's Polish
// ordering: blanks and punctuation, digits, then letters in Polish alphabet
// order, lower case before upper case).
int KSExpBuf::SortCompare(int i, int j) {
  if (sorting_)
    return platform::env().CompareText(sortKod_[sortIndex_[i]], sortKod_[sortIndex_[j]], false);
  std::string a = KodAt(*Towary, col_->kod, IndexAt(*Indeks, col_->index, i));
  std::string b = KodAt(*Towary, col_->kod, IndexAt(*Indeks, col_->index, j));
  return platform::env().CompareText(a, b, false);
}

int KSExpBuf::ExChange(int i, int j) {
  if (sorting_) {
    std::swap(sortIndex_[i], sortIndex_[j]);
    return 0;
  }
  int a = IndexAt(*Indeks, col_->index, i);
  int b = IndexAt(*Indeks, col_->index, j);
  col_->index->SetAsInteger(a);  // the cursor is on row j
  Indeks->SetPosition(i);
  col_->index->SetAsInteger(b);
  return 0;
}

int KSExpBuf::FindCompare(int i) {
  std::string k = KodAt(*Towary, col_->kod, IndexAt(*Indeks, col_->index, i));
  return platform::env().CompareText(SzukanyKod, k, false);
}

void KSExpBuf::BuildIndex(int n) {
  // The sort runs over copies of the index and the barcodes, which give the
  // same order as the tables at a fraction of the cost; the order is then
  // written into the index table.
  CreateIndex();
  sortIndex_.resize(static_cast<std::size_t>(n));
  sortKod_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    sortIndex_[i] = i;
    sortKod_[i] = KodAt(*Towary, col_->kod, i);
  }
  sorting_ = true;
  {
    rtl::OnFailure koniec([this] { sorting_ = false; });
    Sort(0, n - 1);
  }
  sorting_ = false;
  for (int i = 0; i < n; ++i) {
    Indeks->SetPosition(i);
    col_->index->SetAsInteger(sortIndex_[i]);
  }
  std::vector<int>().swap(sortIndex_);
  std::vector<std::string>().swap(sortKod_);
  Sorted = true;
  indexRows_ = n;
}

int KSExpBuf::FindRec(const std::string& kod, int n) {
  const int rows = CountTowary();
  if (n > rows) n = rows;
  if (n <= 0) return -1;
  SzukanyKod = kod;
  // The index covers exactly the first n rows: it is built again whenever a
  // search asks for other rows than those it was sorted over, such as rows
  // appended since.
  if (!Sorted || indexRows_ != n) BuildIndex(n);
  int k = Find(0, n - 1);
  return k < 0 ? -1 : IndexAt(*Indeks, col_->index, k);
}

// -------------------------------------------------------- reconciliation

void KSExpBuf::AddInPlu(const std::string& kod, const std::string& dodinfo) {
  DodInfo->Append();
  col_->di_kod->SetAsString(kod);
  col_->di_dodinfo->SetAsString(dodinfo);
}

void KSExpBuf::ModifyPLUStatus(KSTowRec& rec, KSTowRec& dev) {
  if (rec.status == stDod || rec.status == stCen) rec.status = stAkt;
}

namespace {

// The search key of a device code (without leading zeros) and the code a
// row added for the device gets; false for a code of zeros only.
bool PrepareCode(const std::string& code, bool stripZeros, std::string& key, std::string& added) {
  std::size_t z = code.find_first_not_of('0');
  if (z == std::string::npos) return false;
  key = code.substr(z);
  added = stripZeros ? key : code;
  return true;
}

}  // namespace

// Position updates of the current stage at most every 0.00001 day.
struct KSExpBuf::Progress {
 public:
  explicit Progress(KSAction* action)
      : action_(action), noted_(platform::env().TickMs()) {}
  void Step() {
    ++counter_;
    if (!action_) return;
    std::uint64_t now = platform::env().TickMs();
    if (now - noted_ > kProgressMs) {
      noted_ = now;
      action_->UstawPozycje(counter_);
    }
  }

 private:
  KSAction* action_;
  std::uint64_t noted_;
  int counter_ = 0;
};

void KSExpBuf::ReconcileHostRows(int n, KSTowRec& rec, Progress* progress) {
  for (int i = 0; i < n; ++i) {
    if (progress) progress->Step();
    CzytajRec(i, &rec);
    if (rec.flag) continue;
    // A goods the device does not hold: a change becomes an addition, a
    // deletion has nothing to do.
    if (rec.status == stAkt || rec.status == stCen) {
      rec.status = stDod;
      ZapiszRec(i, &rec);
    } else if (rec.status == stUsu) {
      rec.status = stBrak;
      ZapiszRec(i, &rec);
    }
  }
}

void KSExpBuf::AnalizujCancelBufor(bool stripZeros) {
  const int n = CountTowary();
  ResetFlags(false);
  KSTowRec rec, dev;
  std::string key, added;
  for (int r = 0, m = DodInfo->GetCount(); r < m; ++r) {
    DodInfo->SetPosition(r);
    std::string code = col_->di_kod->GetAsString();
    std::string info = col_->di_dodinfo->GetAsString();
    if (!PrepareCode(code, stripZeros, key, added)) continue;
    int pos = FindRec(key, n);
    if (pos == -1) {
      rec.Clear();
      rec.kod = added;
      rec.status = stUsu;
      rec.fd_from_ecr = true;
      rec.flag = true;
      DodInfo2TowRec(info, &rec);
      DodajRec(&rec);
    } else {
      CzytajRec(pos, &rec);
      dev.kod = added;
      DodInfo2TowRec(info, &dev);
      ModifyPLUStatus(rec, dev);
      rec.flag = true;
      ZapiszRec(pos, &rec);
    }
  }
  ReconcileHostRows(n, rec, nullptr);
  PrzeliczTowary();
}

void KSExpBuf::ComparePLUSets(bool stripZeros) {
  const int n = CountTowary();
  ResetFlags(false);
  Progress progress(Action);
  KSTowRec rec, dev;
  std::string key, added;
  for (int r = 0, m = DodInfo->GetCount(); r < m; ++r) {
    progress.Step();
    DodInfo->SetPosition(r);
    std::string code = col_->di_kod->GetAsString();
    std::string info = col_->di_dodinfo->GetAsString();
    if (!PrepareCode(code, stripZeros, key, added)) continue;
    dev.Clear();
    dev.flag = true;
    dev.status = stUsu;
    dev.fd_from_ecr = true;
    DodInfo2TowRec(info, &dev);
    int pos = FindRec(key, n);
    if (pos == -1) {
      dev.status = stUsu;
      DodajRec(&dev);
    } else {
      CzytajRec(pos, &rec);
      ModifyPLUStatus(rec, dev);
      if (CheckIfDeletePLU(rec, dev)) {
        dev.status = stUsu;
        DodajRec(&dev);
      }
      rec.flag = true;
      ZapiszRec(pos, &rec);
    }
  }
  ReconcileHostRows(n, rec, &progress);
  PrzeliczTowary();
}

// ------------------------------------------------------- units and rates

std::string KSExpBuf::NazwaJedn(int id) {
  if (id == lookups_.jednId) return lookups_.jednNazwa;
  TLJWords w(";");
  for (int i = 0; i < Jednostki.Count(); ++i) {
    w.SetText(Jednostki[i]);
    if (ksexp::Int(w.Word(0)) == id) {
      lookups_.jednId = id;
      lookups_.jednNazwa = w.Word(2);
      return lookups_.jednNazwa;
    }
  }
  return "szt.";
}

namespace {

std::string UnitWord(const rtl::TStringList& units, int i, int n) {
  if (i + 1 > units.Count()) throw rtl::Exception("Indeks jednostki miary poza zakresem");
  TLJWords w(";");
  w.SetText(units[i]);  // a negative index fails in the list
  return w.Word(n);
}

// The 1-based position of the last entry equal to `rate`, or `previous`.
int RateNumber(const rtl::TStringList& rates, int rate, int previous) {
  int nr = previous;
  for (int i = 0; i < rates.Count(); ++i)
    if (ksexp::Int(rates[i]) == rate) nr = i + 1;
  return nr;
}

}  // namespace

int KSExpBuf::IdxJednId(int i) { return ksexp::IntDef(UnitWord(Jednostki, i, 0), 1); }
int KSExpBuf::IdxJednPrec(int i) { return ksexp::IntDef(UnitWord(Jednostki, i, 1), 0); }
std::string KSExpBuf::IdxJednNazwa(int i) { return UnitWord(Jednostki, i, 2); }

// The remembered rate is taken only after a walk that succeeded, so a list
// that could not be searched is searched (and refused) again next time.
int KSExpBuf::NumerStawki(int stawka) {
  if (stawka == lookups_.stawkaArg) return lookups_.stawkaNr;
  lookups_.stawkaNr = RateNumber(StawkiVat, stawka, lookups_.stawkaNr);
  lookups_.stawkaArg = stawka;
  return lookups_.stawkaNr;
}

int KSExpBuf::NumerStawkiPrec(int stawkaPrec) {
  if (stawkaPrec == lookups_.stawkaPrecArg) return lookups_.stawkaPrecNr;
  lookups_.stawkaPrecNr = RateNumber(StawkiVatPrec, stawkaPrec, lookups_.stawkaPrecNr);
  lookups_.stawkaPrecArg = stawkaPrec;
  return lookups_.stawkaPrecNr;
}

// ---------------------------------------------------------- export result

namespace {

// The name the result file is written under before it replaces the old
// one: its extension changed to ".tmp" ("wynik.tmp").
std::string NazwaTymczasowa(const std::string& path) {
  std::string::size_type kropka = path.rfind('.');
  std::string::size_type katalog = path.find_last_of("\\/");
  std::string t = path;
  if (kropka != std::string::npos && (katalog == std::string::npos || kropka > katalog))
    t.erase(kropka);
  t += ".tmp";
  return t == path ? path + ".tmp" : t;
}

}  // namespace

void KSExpBuf::ZapiszWynikEksp(const std::string& path) {
  const Columns& c = *col_;
  std::string kod;
  ZapiszWynikEksp(path, CountTowary(), [this, &c, &kod](int i, KSWynikTowaru& t) {
    Towary->SetPosition(i);
    const TMRowReader row(*Towary);
    t.tr_ok = row.Integer(c.tr_ok) != 0;
    t.add_rec = row.Integer(c.add_rec) != 0;
    if (!t.tr_ok || t.add_rec) return;
    t.plu = row.Integer(c.plu);
    t.koldod = row.Integer(c.koldod);
    t.org_status = row.Integer(c.org_status);
    row.String(c.org_barcode, kod);
    t.org_barcode = kod;
  });
}

void KSExpBuf::ZapiszWynikEksp(const std::string& path, int n,
                               const std::function<void(int, KSWynikTowaru&)>& towar) {
  // The host reads the result file as the list of goods on the device: it
  // is written whole under a temporary name and then takes the place of
  // the old one, so no failure leaves a partial or missing list.
  const std::string tymczasowy = NazwaTymczasowa(path);
  platform::Env& env = platform::env();
  std::uint64_t noted = env.TickMs();
  if (Action) Action->RozpocznijEtap("Zapis wyniku eksportu:", etProcent, n);
  auto file = std::make_unique<TMFile>();
  // The lines are put together in place in a block of their own, which goes
  // to the file once full.
  constexpr std::size_t kBlok = 65536;
  std::string buffer(kBlok, '\0');
  std::size_t used = 0;
  KSWynikTowaru t;
  auto flush = [&] {
    if (used != 0) file->Write(buffer.data(), static_cast<int>(used));
    used = 0;
  };
  // On a failure the old result file stays as it was and the partial list
  // goes (the guards run last first).
  rtl::OnFailure etap([this] { ZakonczEtapBledem(Action); });
  rtl::OnFailure usun([&] { env.DeleteFile(tymczasowy); });
  rtl::OnFailure zamknij([&] { file->Close(); });
  file->SetPath(tymczasowy);
  file->SetReadOnly(false);
  file->Open();
  file->SetPointer(0);
  file->SetEof();
  for (int i = 0; i < n; ++i) {
    // The clock is looked at every few goods: a position a few goods late
    // is never seen, a clock read per goods is.
    if (Action && (i & 63) == 0) {
      std::uint64_t now = env.TickMs();
      if (now - noted > kProgressMs) {
        noted = now;
        Action->UstawPozycje(i + 1);
      }
    }
    t = KSWynikTowaru();
    towar(i, t);
    if (!t.tr_ok || t.add_rec) continue;
    const char* status = StatusText(t.org_status);
    if (t.plu == 0 || !*status) continue;
    ++IloscWynikow;
    // "PLU;" plu ";" koldod ";" barcode ";" status CR LF.
    const std::size_t line = 4 + 12 + 12 + t.org_barcode.size() + 1 + 3 + 2;
    if (buffer.size() - used < line) {
      flush();
      if (buffer.size() < line) buffer.resize(line);
    }
    char* w = buffer.data() + used;
    std::memcpy(w, "PLU;", 4);
    w = numtext::PutInt(w + 4, t.plu);
    *w++ = ';';
    w = numtext::PutInt(w, t.koldod);
    *w++ = ';';
    platform::CopyShort(w, t.org_barcode.data(), t.org_barcode.size());
    w += t.org_barcode.size();
    *w++ = ';';
    while (*status) *w++ = *status++;
    *w++ = '\r';
    *w++ = '\n';
    used = static_cast<std::size_t>(w - buffer.data());
  }
  flush();
  file->FlushAndClose();
  TLTools().RenFile(tymczasowy, path);
  if (Action) {
    Action->UstawPozycje(n);
    Action->UstawTrybEtapu(etOK);
  }
}
