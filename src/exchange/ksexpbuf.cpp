// The export file reader: its tables, the reading of kasa.exp and the row
// copies between the tables and the record classes.
#include "exchange/ksexpbuf.h"

#include <string_view>

#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "exchange/ksexpbuf_parse.h"
#include "exchange/ksexpbuf_tables.h"
#include "framework/ksaction.h"
#include "framework/ltools.h"
#include "platform/bytescan.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

namespace ksexp {

// Cuts blanks and control characters from both ends. The result is still a view into the caller's
// buffer, which CheckEncoding needs for its pointer comparisons. The unsigned cast keeps letters
// above 127 from counting as negative and being cut off.
std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// The delimiter stays on the result, so a file name can be appended directly. A bare file name
// gives "". Where the delimiter is a backslash, a drive colon also ends the folder: "C:kasa.exp"
// gives "C:".
std::string FolderOf(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !platform::IsPathDelimiter(path[i - 1]) &&
         !(platform::PathDelimiter() == '\\' && path[i - 1] == ':'))
    --i;
  return path.substr(0, i);
}

std::string LineInfo(int index, const std::string& line) {
  // The line's number in the file and its start, kept printable and short
  // enough for one line of the host's message window.
  constexpr std::size_t kStart = 60;
  std::string start = rtl::BlankControlChars(line.substr(0, kStart));
  if (line.size() > kStart) start += "...";
  return rtl::Format("Wiersz %d pliku: %s", index + 1, start.c_str());
}

}  // namespace ksexp

using namespace ksexp;

namespace {

// The returned pointer is kept in Columns, so the row copies reach a cell without looking its name
// up.
TMField* AddField(TMDataSet& ds, const char* name, TMFieldType type) {
  TMField* f = ds.Fields().Add();
  f->SetName(name);
  f->SetType(type);
  return f;
}

int B(bool v) { return v ? 1 : 0; }

const char* const kStronaKodowa = "; program musi zapisywać go w stronie kodowej Windows-1250";

// The characters of the Polish letters ąćęłńóśźż and ĄĆĘŁŃÓŚŹŻ, whose UTF-8
// forms are two bytes each.
bool PolskaLitera(char32_t c) {
  switch (c) {
    case 0x0104: case 0x0105: case 0x0106: case 0x0107: case 0x0118: case 0x0119:
    case 0x0141: case 0x0142: case 0x0143: case 0x0144: case 0x00D3: case 0x00F3:
    case 0x015A: case 0x015B: case 0x0179: case 0x017A: case 0x017B: case 0x017C:
      return true;
    default:
      return false;
  }
}

// Refuses an export file that is not code page 1250 text: read as such its
// goods would be lost or garbled without a word. UTF-16 (its byte-order mark
// in either order, or a zero beside every ASCII character) turns every line
// into noise; a UTF-8 byte-order mark makes the line it starts no known kind,
// and one inside a line (a second file appended) cuts the goods after it
// short; a file in UTF-8 would send every Polish letter to the scale as two
// wrong characters, and so would one name pasted in UTF-8 into a file that is
// otherwise code page 1250. The same bytes in a comment line are only text.
// The file is given block by block, each block ending at a line's end (so no
// character is cut between two blocks), and its lines are counted on the way.
class KontrolaKodowania {
 public:
  // `konce`: the line ends in the block (TLDopisywanieArchiwum::Blok).
  void Blok(std::string_view blok, std::uint64_t offset, std::size_t konce) {
    rozmiar_ = offset + blok.size();
    if (offset == 0 && blok.size() >= 2 &&
        ((blok[0] == '\xFF' && blok[1] == '\xFE') || (blok[0] == '\xFE' && blok[1] == '\xFF')))
      znacznikUtf16_ = true;
    PoliczZera(blok, offset);
    // The block's lines are split only when a character needs its line.
    TMLineSplitter wBloku(blok, ostatni_ == '\r');
    std::size_t nr = liczba_;  // the line `biezaca` is
    liczba_ += konce;
    if (!blok.empty()) ostatni_ = blok.back();
    std::string_view biezaca;
    bool jest = wBloku.Next(biezaca);
    // The line that holds the byte at `p`, unless it is a comment or a
    // section that starts before it, or the byte stands in a line end.
    auto wiersz = [&](std::size_t p) {
      const char* at = blok.data() + p;
      while (jest && biezaca.data() + biezaca.size() <= at) {
        jest = wBloku.Next(biezaca);
        ++nr;
      }
      if (!jest || biezaca.data() > at) return false;
      const std::string_view line = TrimView(biezaca);
      if (!line.empty() && (line[0] == '#' || line[0] == '[') && line.data() < at) return false;
      return true;
    };
    auto zapamietaj = [&](Wiersz& w) {
      w.nr = nr;
      w.tekst.assign(biezaca);
    };
    const platform::Utf8Reading odczyt = platform::ScanUtf8(blok, [&](std::size_t p, char32_t c) {
      if (c == 0xFEFF) {
        if (offset + p == 0)
          znacznikNaPoczatku_ = true;
        else if (znacznik_.nr == kBrak && wiersz(p))
          zapamietaj(znacznik_);
      } else if (litera_.nr == kBrak && PolskaLitera(c) && wiersz(p)) {
        zapamietaj(litera_);
      }
    });
    wellFormed_ = wellFormed_ && odczyt.wellFormed;
    western_ = western_ || odczyt.western;
  }
  // The lines of the file: those of TMLineSplitter over the whole text (the
  // last one may have no end).
  std::size_t Linie() const {
    const bool bezKonca = rozmiar_ > 0 && ostatni_ != '\r' && ostatni_ != '\n' && ostatni_ != '\0';
    return liczba_ + (bezKonca ? 1 : 0);
  }
  // Raises what the file is when it is not code page 1250 text.
  void Sprawdz(const std::string& path) const {
    if (znacznikUtf16_ || ZeraCoDrugiBajt())
      throw rtl::Exception("Plik " + path + " jest zapisany w kodowaniu UTF-16" + kStronaKodowa);
    auto wWierszu = [&](const Wiersz& w, const char* co) {
      return rtl::Exception("Plik " + path + " zawiera w wierszu " +
                            rtl::IntToStr(static_cast<long long>(w.nr) + 1) + co + kStronaKodowa +
                            "\r\n" + LineInfo(static_cast<int>(w.nr), w.tekst));
    };
    if (znacznikNaPoczatku_ || (wellFormed_ && western_))
      throw rtl::Exception("Plik " + path + " jest zapisany w kodowaniu UTF-8" + kStronaKodowa);
    if (znacznik_.nr != kBrak)
      throw wWierszu(znacznik_, " znacznik kodowania UTF-8 (dopisany tekst w UTF-8)");
    if (litera_.nr != kBrak)
      throw wWierszu(litera_, " polskie litery w kodowaniu UTF-8 (tekst wklejony z innego programu)");
  }

 private:
  static constexpr std::size_t kBrak = static_cast<std::size_t>(-1);
  struct Wiersz {
    std::size_t nr = kBrak;
    std::string tekst;
  };
  void PoliczZera(std::string_view blok, std::uint64_t offset) {
    const char* p = blok.data();
    const char* const end = p + blok.size();
    while ((p = platform::FirstOf<0>(p, end)) != end) {
      ++zera_[(offset + static_cast<std::uint64_t>(p - blok.data())) % 2];
      ++p;
    }
  }
  // Whether the file has a zero in (nearly) every second byte and (nearly)
  // none in the others: UTF-16 without its byte-order mark, where every
  // ASCII character has a zero beside it. Read as code page 1250 each of
  // those zeros would end a line, so the file would give no goods and no
  // word. Zeros at both places (a file padded with them) are not this.
  bool ZeraCoDrugiBajt() const {
    if (rozmiar_ < 2 || zera_[0] + zera_[1] == 0) return false;
    const std::uint64_t pary = rozmiar_ / 2;
    for (int strona = 0; strona < 2; ++strona)
      if (zera_[strona] * 2 >= pary && zera_[1 - strona] * 16 <= zera_[strona]) return true;
    return false;
  }

  std::size_t liczba_ = 0;  // line ends so far
  char ostatni_ = 0;        // the last byte so far
  std::uint64_t rozmiar_ = 0;
  std::uint64_t zera_[2] = {0, 0};
  bool znacznikUtf16_ = false, znacznikNaPoczatku_ = false;
  bool wellFormed_ = true, western_ = false;
  Wiersz znacznik_, litera_;
};

}  // namespace

KSExpBuf::KSExpBuf(KSAction* action)
    : Action(action),
      Towary(std::make_unique<TMDataSet>()),
      DodInfo(std::make_unique<TMDataSet>()),
      Indeks(std::make_unique<TMDataSet>()),
      Asortymenty(std::make_unique<TMDataSet>()),
      Kontrahenci(std::make_unique<TMDataSet>()),
      col_(std::make_unique<Columns>()) {
  Columns& c = *col_;
  TMDataSet& t = *Towary;
  // The row readers and writers made in Columns work on this table, at whichever row is current.
  c.towary = &t;
  c.plu = AddField(t, "plu", mftInteger);
  c.koldod = AddField(t, "koldod", mftInteger);
  c.kod = AddField(t, "kod", mftString);
  c.cena = AddField(t, "cena", mftExtended);
  c.cena_hurt = AddField(t, "cena_hurt", mftExtended);
  c.cena_noc = AddField(t, "cena_noc", mftExtended);
  c.cena_dod = AddField(t, "cena_dod", mftExtended);
  c.nazwa = AddField(t, "nazwa", mftString);
  c.stawka = AddField(t, "stawka", mftInteger);
  c.stawka_prec = AddField(t, "stawka_prec", mftInteger);
  c.jedn = AddField(t, "jedn", mftInteger);
  c.czy_wazony = AddField(t, "czy_wazony", mftInteger);
  c.precyzja = AddField(t, "precyzja", mftInteger);
  c.wagowo_ilosciowy = AddField(t, "wagowo_ilosciowy", mftInteger);
  c.opakowanie = AddField(t, "opakowanie", mftInteger);
  c.cena_otwarta = AddField(t, "cena_otwarta", mftInteger);
  c.kod_opakowania = AddField(t, "kod_opakowania", mftString);
  c.plu_opakowania = AddField(t, "plu_opakowania", mftInteger);
  c.nr_asort = AddField(t, "nr_asort", mftInteger);
  c.status = AddField(t, "status", mftInteger);
  c.nr_buf = AddField(t, "nr_buf", mftInteger);
  c.plu_rec = AddField(t, "plu_rec", mftString);
  c.tr_ok = AddField(t, "tr_ok", mftInteger);
  c.flag = AddField(t, "flag", mftInteger);
  c.add_rec = AddField(t, "add_rec", mftInteger);
  c.org_barcode = AddField(t, "org_barcode", mftString);
  c.org_status = AddField(t, "org_status", mftInteger);
  c.opis1 = AddField(t, "opis1", mftString);
  c.opis2 = AddField(t, "opis2", mftString);
  c.PKWiU = AddField(t, "PKWiU", mftString);
  c.SWW = AddField(t, "SWW", mftString);
  c.TerminW = AddField(t, "TerminW", mftInteger);
  c.fd_nr_src_buf = AddField(t, "fd_nr_src_buf", mftInteger);
  c.fd_from_ecr = AddField(t, "fd_from_ecr", mftInteger);
  c.fd_tow_z_kontr = AddField(t, "fd_tow_z_kontr", mftInteger);
  c.opis3 = AddField(t, "opis3", mftString);
  c.opis4 = AddField(t, "opis4", mftString);
  c.poziom_cen = AddField(t, "poziom_cen", mftInteger);
  c.ile_w_kodzie = AddField(t, "ile_w_kodzie", mftInteger);
  c.fd_dod_rabat_tow = AddField(t, "fd_dod_rabat_tow", mftExtended);

  // This table has a "kod" column of its own, held apart from the goods column by the di_ prefix.
  c.di_kod = AddField(*DodInfo, "kod", mftString);
  c.di_dodinfo = AddField(*DodInfo, "dodinfo", mftString);
  c.index = AddField(*Indeks, "index", mftInteger);
  c.as_asno = AddField(*Asortymenty, "as_asno", mftInteger);
  c.as_name = AddField(*Asortymenty, "as_name", mftString);

  // Some contractor columns differ from goods columns only in case: c.Kod and c.Nazwa belong here,
  // c.kod and c.nazwa to the goods.
  TMDataSet& k = *Kontrahenci;
  c.KontrId = AddField(k, "KontrId", mftInteger);
  c.Nazwa = AddField(k, "Nazwa", mftString);
  c.Skrot = AddField(k, "Skrot", mftString);
  c.Ulica = AddField(k, "Ulica", mftString);
  c.Kod = AddField(k, "Kod", mftString);
  c.Miasto = AddField(k, "Miasto", mftString);
  c.Telefon = AddField(k, "Telefon", mftString);
  c.NIP = AddField(k, "NIP", mftString);
  c.KodKarty = AddField(k, "KodKarty", mftString);
  c.TermWaznKarty = AddField(k, "TermWaznKarty", mftDateTime);
  c.KartaAktywna = AddField(k, "KartaAktywna", mftInteger);
  c.PoziomRabatu = AddField(k, "PoziomRabatu", mftInteger);
  c.RabatOdbiorcy = AddField(k, "RabatOdbiorcy", mftExtended);
  c.NrBuf = AddField(k, "NrBuf", mftInteger);
  c.IloscPunktow = AddField(k, "IloscPunktow", mftInteger);

  // The tables are opened only now, when all their columns are in place.
  for (TMDataSet* ds : {Towary.get(), DodInfo.get(), Indeks.get(), Asortymenty.get(),
                        Kontrahenci.get()})
    ds->Open();
  StawkiVat.SetCaseSensitive(true);
  StawkiVatPrec.SetCaseSensitive(true);
  Jednostki.SetCaseSensitive(true);
}

// An exception that left a destructor would end the program, so whatever closing and clearing
// throw stops here.
KSExpBuf::~KSExpBuf() {
  try {
    ZamknijArchiwum();
    Clear();
  } catch (...) {
  }
}

void KSExpBuf::Clear() {
  for (TMDataSet* ds : {Towary.get(), DodInfo.get(), Indeks.get(), Asortymenty.get(),
                        Kontrahenci.get()})
    ds->Clear();
  StawkiVat.Clear();
  StawkiVatPrec.Clear();
  Jednostki.Clear();
  Kasjerzy.Clear();
  Waluty.Clear();
  IloscTowarow = IloscDod = IloscAkt = IloscCen = IloscUsu = IloscOpakowan = 0;
  // The index and the remembered answers spoke of the rows and lists just
  // emptied.
  Sorted = false;
  indexRows_ = -1;
  lookups_ = Lookups();
}

int KSExpBuf::CountTowary() const { return Towary->GetCount(); }

void KSExpBuf::ZamknijArchiwum() {
  // As closing the archive did: a failed flush is no failure of the read.
  if (!archiwum_.empty()) TMFile::WaitForFlush(archiwum_);
  // With the name forgotten, a second call has nothing left to wait for.
  archiwum_.clear();
}

// ------------------------------------------------------------- reading

void KSExpBuf::ReadFromFile(const std::string& path, bool sort, int mode) {
  platform::Env& env = platform::env();
  {
    rtl::OnFailure etap([this] { ZakonczEtapBledem(Action); });
    if (Action) Action->RozpocznijEtap("Wczytywanie listy towarów", etTekst, 100);
    ZamknijArchiwum();
    // Read twice in blocks through one opening, never whole: first for the
    // archive, the count of lines and the encoding, then for the lines.
    TMBlockReader plik(path, rozmiarBloku_);
    KontrolaKodowania kontrola;
    // Where the first reading found the lines' ends, block by block, so that
    // the second need not look for them again. Only a block of the same
    // place and length is the same block: one grown for a long line may
    // leave the next reading's blocks cut elsewhere.
    struct Blok {
      std::uint64_t od;
      std::size_t rozmiar, konce;
    };
    std::vector<std::uint32_t> konce;
    std::vector<Blok> bloki;
    {
      const std::string archiwum = FolderOf(path) + "ARCH2.EXP";
      TLDopisywanieArchiwum dopisywanie(archiwum, true, mode, true, "");
      for (std::string_view blok; plik.Next(blok);) {
        const std::size_t byly = konce.size();
        kontrola.Blok(blok, plik.Offset(), dopisywanie.Blok(blok, &konce));
        bloki.push_back({plik.Offset(), blok.size(), konce.size() - byly});
      }
      dopisywanie.Zakoncz();
      archiwum_ = archiwum;
    }
    kontrola.Sprawdz(path);
    const int n = static_cast<int>(kontrola.Linie());
    if (Action) {
      Action->UstawTrybEtapu(etOK);
      Action->RozpocznijEtap("Analiza listy towarów", etProcent, n);
    }
    if (odbiorca_) odbiorca_->Linie(n);

    plik.Rewind();
    TMLineSplitter linie;
    TLJWords words(";");
    KSTowRec tow;
    std::uint64_t noted = env.TickMs();
    int i = 0;
    std::size_t blokNr = 0, odKonca = 0;
    for (std::string_view blok; plik.Next(blok); ++blokNr) {
      const bool znany = blokNr < bloki.size() && bloki[blokNr].od == plik.Offset() &&
                         bloki[blokNr].rozmiar == blok.size();
      if (znany)
        linie.Continue(blok, konce.data() + odKonca, bloki[blokNr].konce);
      else
        linie.Continue(blok);
      if (blokNr < bloki.size()) odKonca += bloki[blokNr].konce;
      for (std::string_view raw; linie.Next(raw); ++i) {
        // More lines than counted: the file changed between the readings.
        if (i == n) plik.Changed();
        // About once a second the host's window gets the position and a
        // moment to repaint.
        std::uint64_t now = env.TickMs();
        if (now - noted > kProgressReadMs) {
          noted = now;
          if (Action) Action->UstawPozycje(i);
          env.Sleep(20);
        }
        std::string_view line = TrimView(raw);
        if (line.empty() || line[0] == '#' || line[0] == '[') continue;
        ++IloscWierszyDanych;
        try {
          // The block stays in place while its line is read.
          words.UstawWidok(line);
          ReadLine(words, tow);
        } catch (rtl::Exception& e) {
          e.Message += "\r\n" + LineInfo(i, std::string(raw));
          throw;
        }
      }
    }
    if (i != n) plik.Changed();
    if (Action) Action->UstawPozycje(n);

    const int rows = CountTowary();
    if (sort && rows > 0 && !Sorted) BuildIndex(rows);
  }
  if (Action) Action->UstawTrybEtapu(etOK);
}

void KSExpBuf::ReadLine(TLJWords& w, KSTowRec& tow) {
  // A goods line is read whole in one pass; the other kinds by their words.
  const std::string_view text = w.Tekst();
  if (text.size() >= 3 && text.compare(0, 3, "PLU") == 0 && (text.size() == 3 || text[3] == ';')) {
    tow.FromLine(text);
    if (odbiorca_)
      odbiorca_->Towar(tow);
    else
      DodajRec(&tow);
    return;
  }
  const std::string_view kind = w.View(0);
  auto joined = [&w](int from, int to) {
    std::string s = w.Word(from);
    for (int i = from + 1; i <= to; ++i) s += ";" + w.Word(i);
    return s;
  };
  if (kind == "KON" || kind == "KONA") {
    bool kon = kind == "KON";
    KSKontrRec k;
    k.FromLine(joined(0, w.Count() - 1));
    DodajRec(&k);
    KontrKON = kon;
  } else if (kind == "VAT") {
    const std::string& rate = w.Word(1);
    std::string prec;
    if (w.Count() < 3) {
      int v = IntDef(rate, 0);
      prec = v < 0 ? std::string("-1") : rtl::IntToStr(static_cast<long long>(v) * 100);
    } else {
      prec = w.Word(2);
    }
    StawkiVat.Add(rate);
    StawkiVatPrec.Add(prec);
  } else if (kind == "JM") {
    Jednostki.Add(joined(1, 3));
  } else if (kind == "OPER") {
    std::string s = joined(1, 5);
    auto k = std::make_unique<KSKasjer>(s);
    Kasjerzy.AddObject(s, k.get());
    k.release();
  } else if (kind == "WAL") {
    std::string s = joined(1, 5);
    auto k = std::make_unique<KSWaluta>(s);
    Waluty.AddObject(s, k.get());
    k.release();
  } else if (kind == "ASS") {
    KSAsort a;
    a.FromLine(joined(0, w.Count() - 1));
    DodajAsort(&a);
  } else if (kind.compare(0, 3, "EUR") == 0) {
    KursEUR = EuroRate(w.Word(1));
  }
}

// ---------------------------------------------------------- goods rows

void KSExpBuf::Count(int status, int delta) {
  // A status other than these four has no counter and changes nothing.
  switch (status) {
    case stDod: IloscDod += delta; break;
    case stAkt: IloscAkt += delta; break;
    case stCen: IloscCen += delta; break;
    case stUsu: IloscUsu += delta; break;
    default: break;
  }
}

namespace {

stTow AsStatus(int v) {
  // The table holds plain integers. A number outside the range from stDod to stBrak becomes
  // stBrak, so no invalid enum value reaches a record.
  return v >= stDod && v <= stBrak ? static_cast<stTow>(v) : stBrak;
}

}  // namespace

// Writes the whole record to the current row, so the caller has to append or select the row first.
// The buffer number comes separately because a new row gets its own position, while a rewritten
// one keeps the number in the record.
void KSExpBuf::Columns::PutTow(const KSTowRec& r, int nrBuf, bool fresh) const {
  const TMRowWriter w(*towary);
  // A text column of a fresh row already reads "", so empty texts need no
  // writing there (numbers are written: an empty number reads "" as text).
  auto Str = [&w, fresh](TMField* f, const std::string& v) {
    // In an existing row an empty text has to be written too, or the old text would stay.
    if (!fresh || !v.empty()) w.String(f, v);
  };
  w.Integer(plu, r.plu);
  w.Integer(koldod, r.koldod);
  Str(kod, r.kod);
  w.Extended(cena, r.cena);
  w.Extended(cena_hurt, r.cena_hurt);
  w.Extended(cena_noc, r.cena_noc);
  w.Extended(cena_dod, r.cena_dod);
  Str(nazwa, r.nazwa);
  w.Integer(stawka, r.stawka);
  w.Integer(stawka_prec, r.stawka_prec);
  w.Integer(jedn, r.jedn);
  w.Integer(czy_wazony, B(r.czy_wazony));
  w.Integer(precyzja, r.precyzja);
  w.Integer(wagowo_ilosciowy, B(r.wagowo_ilosciowy));
  w.Integer(opakowanie, B(r.opakowanie));
  w.Integer(cena_otwarta, B(r.cena_otwarta));
  Str(kod_opakowania, r.kod_opakowania);
  w.Integer(plu_opakowania, r.plu_opakowania);
  w.Integer(nr_asort, r.nr_asort);
  w.Integer(status, r.status);
  w.Integer(nr_buf, nrBuf);
  Str(plu_rec, r.plu_rec);
  w.Integer(tr_ok, B(r.tr_ok));
  w.Integer(flag, B(r.flag));
  w.Integer(add_rec, B(r.add_rec));
  Str(org_barcode, r.org_barcode);
  w.Integer(org_status, r.org_status);
  Str(opis1, r.opis1);
  Str(opis2, r.opis2);
  Str(PKWiU, r.PKWiU);
  Str(SWW, r.SWW);
  w.Integer(TerminW, r.TerminW);
  w.Integer(fd_nr_src_buf, r.fd_nr_src_buf);
  w.Integer(fd_from_ecr, B(r.fd_from_ecr));
  w.Integer(fd_tow_z_kontr, B(r.fd_tow_z_kontr));
  Str(opis3, r.opis3);
  Str(opis4, r.opis4);
  w.Integer(poziom_cen, r.poziom_cen);
  w.Integer(ile_w_kodzie, r.ile_w_kodzie);
  w.Extended(fd_dod_rabat_tow, r.fd_dod_rabat_tow);
}

// The counterpart of PutTow: it reads the current row, and flags are true for any number but 0. A
// column added to one of the two has to be added to the other, or its value is lost on the way.
void KSExpBuf::Columns::GetTow(KSTowRec& r) const {
  const TMRowReader g(*towary);
  r.plu = g.Integer(plu);
  r.koldod = g.Integer(koldod);
  g.String(kod, r.kod);
  r.cena = g.Extended(cena);
  r.cena_hurt = g.Extended(cena_hurt);
  r.cena_noc = g.Extended(cena_noc);
  r.cena_dod = g.Extended(cena_dod);
  g.String(nazwa, r.nazwa);
  r.stawka = g.Integer(stawka);
  r.stawka_prec = g.Integer(stawka_prec);
  r.jedn = g.Integer(jedn);
  r.czy_wazony = g.Integer(czy_wazony) != 0;
  r.precyzja = g.Integer(precyzja);
  r.wagowo_ilosciowy = g.Integer(wagowo_ilosciowy) != 0;
  r.opakowanie = g.Integer(opakowanie) != 0;
  r.cena_otwarta = g.Integer(cena_otwarta) != 0;
  g.String(kod_opakowania, r.kod_opakowania);
  r.plu_opakowania = g.Integer(plu_opakowania);
  r.nr_asort = g.Integer(nr_asort);
  r.status = AsStatus(g.Integer(status));
  r.nr_buf = g.Integer(nr_buf);
  g.String(plu_rec, r.plu_rec);
  r.tr_ok = g.Integer(tr_ok) != 0;
  r.flag = g.Integer(flag) != 0;
  r.add_rec = g.Integer(add_rec) != 0;
  g.String(org_barcode, r.org_barcode);
  r.org_status = AsStatus(g.Integer(org_status));
  g.String(opis1, r.opis1);
  g.String(opis2, r.opis2);
  g.String(PKWiU, r.PKWiU);
  g.String(SWW, r.SWW);
  r.TerminW = g.Integer(TerminW);
  r.fd_nr_src_buf = g.Integer(fd_nr_src_buf);
  r.fd_from_ecr = g.Integer(fd_from_ecr) != 0;
  r.fd_tow_z_kontr = g.Integer(fd_tow_z_kontr) != 0;
  g.String(opis3, r.opis3);
  g.String(opis4, r.opis4);
  r.poziom_cen = g.Integer(poziom_cen);
  r.ile_w_kodzie = g.Integer(ile_w_kodzie);
  r.fd_dod_rabat_tow = g.Extended(fd_dod_rabat_tow);
}

// This and the two methods below touch a single cell of the current row, which spares copying a
// whole record. The caller sets the position first.
int KSExpBuf::Columns::TowInt(const TMField* f) const { return TMRowReader(*towary).Integer(f); }

void KSExpBuf::Columns::SetTowInt(TMField* f, int v) const { TMRowWriter(*towary).Integer(f, v); }

std::string KSExpBuf::Columns::TowStr(const TMField* f) const { return TMRowReader(*towary).String(f); }

void KSExpBuf::DodajRec(KSTowRec* rec) {
  Towary->Append();
  // The row stores its own position as nr_buf. The caller's record is not changed and may hold
  // another number.
  col_->PutTow(*rec, Towary->GetPosition(), true);
  ++IloscTowarow;
  Count(rec->status, 1);
  if (rec->opakowanie) ++IloscOpakowan;
  if (rec->fd_tow_z_kontr) ++IloscTowZKontr;
}

void KSExpBuf::CzytajRec(int row, KSTowRec* rec) {
  Towary->SetPosition(row);
  col_->GetTow(*rec);
}

void KSExpBuf::ZapiszRec(int row, KSTowRec* rec) {
  Towary->SetPosition(row);
  int old = col_->TowInt(col_->status);
  col_->PutTow(*rec, rec->nr_buf, false);
  Count(old, -1);
  Count(rec->status, 1);
}

// The buffer needs room for the whole text that CzytajAnsiPluRec returns for this row. No closing
// NUL is written.
void KSExpBuf::CzytajPluRec(int row, char* buffer) {
  std::string s = CzytajAnsiPluRec(row);
  s.copy(buffer, s.size());
}

std::string KSExpBuf::CzytajAnsiPluRec(int row) {
  Towary->SetPosition(row);
  return col_->TowStr(col_->plu_rec);
}

int KSExpBuf::CzytajStatus(int row) {
  Towary->SetPosition(row);
  return col_->TowInt(col_->status);
}

// Changes the cell alone. The status counters are not adjusted here, as they are in ZapiszRec. The
// given row becomes the current one.
void KSExpBuf::UstawStatus(int row, stTow status) {
  Towary->SetPosition(row);
  col_->SetTowInt(col_->status, status);
}

// ------------------------------------------------------------ contractors

void KSExpBuf::DodajRec(KSKontrRec* r) {
  Columns& c = *col_;
  // The new row becomes the current one, and the field setters below write to it.
  Kontrahenci->Append();
  c.KontrId->SetAsInteger(r->KontrId);
  c.Nazwa->SetAsString(r->Nazwa);
  c.Skrot->SetAsString(r->Skrot);
  c.Ulica->SetAsString(r->Ulica);
  c.Kod->SetAsString(r->Kod);
  c.Miasto->SetAsString(r->Miasto);
  c.Telefon->SetAsString(r->Telefon);
  c.NIP->SetAsString(r->NIP);
  c.KodKarty->SetAsString(r->KodKarty);
  c.TermWaznKarty->SetAsDateTime(r->TermWaznKarty);
  c.KartaAktywna->SetAsInteger(B(r->KartaAktywna));
  c.PoziomRabatu->SetAsInteger(r->PoziomRabatu);
  c.RabatOdbiorcy->SetAsExtended(r->RabatOdbiorcy);
  // As with goods, the row's own position is stored, not the number in the record.
  c.NrBuf->SetAsInteger(Kontrahenci->GetPosition());
  c.IloscPunktow->SetAsInteger(r->IloscPunktow);
  ++IloscKontrahentow;
}

void KSExpBuf::CzytajRec(int row, KSKontrRec* r) {
  Columns& c = *col_;
  Kontrahenci->SetPosition(row);
  r->KontrId = c.KontrId->GetAsInteger();
  r->Nazwa = c.Nazwa->GetAsString();
  r->Skrot = c.Skrot->GetAsString();
  r->Ulica = c.Ulica->GetAsString();
  r->Kod = c.Kod->GetAsString();
  r->Miasto = c.Miasto->GetAsString();
  r->Telefon = c.Telefon->GetAsString();
  r->NIP = c.NIP->GetAsString();
  r->KodKarty = c.KodKarty->GetAsString();
  r->TermWaznKarty = c.TermWaznKarty->GetAsDateTime();
  // Only 1 means active here, whereas the goods flags take any number but 0 as true.
  r->KartaAktywna = c.KartaAktywna->GetAsInteger() == 1;
  r->PoziomRabatu = c.PoziomRabatu->GetAsInteger();
  r->RabatOdbiorcy = c.RabatOdbiorcy->GetAsExtended();
  r->NrBuf = c.NrBuf->GetAsInteger();
  r->IloscPunktow = c.IloscPunktow->GetAsInteger();
}

int KSExpBuf::CountKontrahents() { return Kontrahenci->GetCount(); }

// ------------------------------------------------------------ assortment

void KSExpBuf::DodajAsort(KSAsort* rec) {
  Asortymenty->Append();
  col_->as_asno->SetAsInteger(rec->as_asno);
  col_->as_name->SetAsString(rec->as_name);
}

void KSExpBuf::CzytajAsort(int row, KSAsort* rec) {
  Asortymenty->SetPosition(row);
  rec->as_asno = col_->as_asno->GetAsInteger();
  rec->as_name = col_->as_name->GetAsString();
}

int KSExpBuf::CountAsort() { return Asortymenty->GetCount(); }

// ------------------------------------------------- cashiers, currencies

KSKasjer* KSExpBuf::GetKasjer(int i) {
  if (i < 0 || i >= Kasjerzy.Count()) throw rtl::Exception("Nieprawidłowy numer kasjera");
  // The cast holds because ReadLine puts nothing but KSKasjer objects into this list. The object
  // stays with the list, so the caller must not delete it.
  return static_cast<KSKasjer*>(Kasjerzy.Objects(i));
}

KSKasjer* KSExpBuf::GetKasjerByNumer(int numer) {
  // The list is searched from the start, so the first of several cashiers with the same number is
  // returned. Without a match the result is null, which callers have to check.
  for (int i = 0; i < Kasjerzy.Count(); ++i) {
    auto* k = static_cast<KSKasjer*>(Kasjerzy.Objects(i));
    if (k->GetNumer() == numer) return k;
  }
  return nullptr;
}

KSWaluta* KSExpBuf::GetWaluta(int i) {
  // The range is checked here, so a wrong index gives a message about currencies. Unlike the
  // search by cashier number, this never reports a missing entry as null.
  if (i < 0 || i >= Waluty.Count()) throw rtl::Exception("Nieprawidłowy numer waluty");
  return static_cast<KSWaluta*>(Waluty.Objects(i));
}
