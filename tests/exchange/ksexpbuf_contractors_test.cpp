// Contractors turned into goods, from a kasa.exp with contractor lines and
// from contractors added directly: the goods rows, the counters, the
// conversion dump, the progress stage and the failures.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "baselib/keltools.h"
#include "baselib/mdataset.h"
#include "exchange/ksexpbuf.h"
#include "framework/ksaction.h"
#include "framework/kslib.h"
#include "rtl/exception.h"
#include "rtl/regional.h"
#include "support/files.h"
#include "support/host.h"
#include "support/tempdir.h"

namespace {

using testing_support::FakeHost;
using testing_support::HostLine;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

const std::string kNaglowek =
    "----------- [DEBUG KONWERSJI DANYCH KONTRAHENTA NA KOD KARTY RABATOWEJ] ------------\r\n";
const std::string kEtap = "Przygotowanie kart stałego klienta...";
const char kSt = '\x01';

// Dates in the dump follow the regional short date; these tests fix it.
class DzienKropkaMiesiac {
 public:
  DzienKropkaMiesiac() : saved_(rtl::Regional()) {
    rtl::FormatSettings s = saved_;
    s.shortDateFormat = "dd.mm.yyyy";
    s.dateSeparator = '.';
    rtl::SetRegional(s);
  }
  ~DzienKropkaMiesiac() { rtl::SetRegional(saved_); }

 private:
  rtl::FormatSettings saved_;
};

double Dzien(int y, int m, int d) {
  double v = 0;
  if (!TdtTools::TryEncodeDateTime(y, m, d, 0, 0, 0, 0, v)) ADD_FAILURE() << "no such date";
  return v;
}

class TestAction : public KSAction {
 public:
  using KSAction::KSAction;
  std::string NazwaZasobu() override { return "zasob"; }
};

class TestLibrary : public TKSLibrary {
 public:
  explicit TestLibrary(FakeHost& host) : TKSLibrary(host.Kontekst()) {
    for (int n : FakeHost::Numery()) RejestrujCallback(n, FakeHost::Funkcja(n));
  }
  std::unique_ptr<TKSActionBase> UtworzAkcje(int) override { return nullptr; }
};

// A host and an operation that shows its stages in the host's window.
struct Operacja {
  FakeHost host;
  TestLibrary lib{host};
  TestAction action{lib, 1};
};

// The lines of a text (split at CR LF).
std::vector<std::string> Linie(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0, q;
  while ((q = text.find("\r\n", p)) != std::string::npos) {
    out.push_back(text.substr(p, q - p));
    p = q + 2;
  }
  if (p < text.size()) out.push_back(text.substr(p));
  return out;
}

// The fixture read into a reader the way a driver reads the exchange
// folder's kasa.exp (its archive goes beside it, into a temporary folder).
// Lines that begin with `without` are left out of the file.
struct ReaderFromFixture {
  TempDir dir;
  KSExpBuf buf{nullptr};
  explicit ReaderFromFixture(const std::string& without = "") {
    const std::string text =
        ReadFileBytes(std::string(MORVANE_SOURCE_DIR) + "/tests/exchange/fixtures/kasa.exp");
    std::string kept;
    for (const std::string& line : Linie(text))
      if (without.empty() || line.compare(0, without.size(), without) != 0) kept += line + "\r\n";
    WriteFileBytes(dir / "kasa.exp", kept);
    buf.ReadFromFile(dir / "kasa.exp", false, -1);
  }
};

void DodajKontrahenta(KSExpBuf& b, int id, const std::string& kodKarty, int punkty = 0,
                      const std::string& nazwa = "Klient", double termin = Dzien(2031, 7, 5)) {
  KSKontrRec k;
  k.KontrId = id;
  k.Nazwa = nazwa;
  k.KodKarty = kodKarty;
  k.TermWaznKarty = termin;
  k.PoziomRabatu = 1;
  k.IloscPunktow = punkty;
  b.DodajRec(&k);
}

// A reader with one unit and one VAT rate and no goods.
std::unique_ptr<KSExpBuf> PustyBufor(KSAction* action = nullptr) {
  auto b = std::make_unique<KSExpBuf>(action);
  b->Jednostki.Add("3;0;szt.");
  b->StawkiVat.Add("23");
  b->StawkiVatPrec.Add("2300");
  return b;
}

KSTowRec Towar(KSExpBuf& b, int row) {
  KSTowRec r;
  b.CzytajRec(row, &r);
  return r;
}

TEST(KSExpBufContractors, FixtureContractorsBecomeGoodsAfterTheHostsGoods) {
  ReaderFromFixture f;
  KSExpBuf& b = f.buf;
  ASSERT_EQ(b.IloscTowarow, 2);
  ASSERT_EQ(b.CountKontrahents(), 3);
  std::string dump = "stary tekst";
  // The third contractor's id plus the offset is beyond the PLU range.
  EXPECT_EQ(b.UtworzTowaryZKontrahentow(100000, "29kkkkkkkkkkx", dump), 2);

  EXPECT_EQ(b.IloscTowZKontr, 2);
  EXPECT_EQ(b.IloscTowarow, 4);
  EXPECT_EQ(b.Towary->GetCount(), 4);
  EXPECT_EQ(b.IloscDod, 3);
  EXPECT_EQ(b.IloscCen, 1);
  EXPECT_EQ(b.IloscAkt + b.IloscUsu + b.IloscOpakowan, 0);

  KSTowRec t = Towar(b, 2);
  EXPECT_EQ(t.plu, 100017);
  EXPECT_EQ(t.kod, "2900000123458");
  EXPECT_EQ(t.nazwa, "Piekarnia Żytnia");
  EXPECT_EQ(t.cena, 500);
  EXPECT_EQ(t.cena_hurt, 500);
  EXPECT_EQ(t.cena_noc, 500);
  EXPECT_EQ(t.cena_dod, 500);
  EXPECT_EQ(t.status, stDod);
  EXPECT_TRUE(t.fd_tow_z_kontr);
  EXPECT_EQ(t.jedn, 3);  // the first unit's id
  EXPECT_EQ(t.stawka, 23);
  EXPECT_EQ(t.stawka_prec, 2300);
  EXPECT_EQ(t.nr_buf, 2);
  // Everything else as a cleared goods record.
  EXPECT_TRUE(t.cena_otwarta);
  EXPECT_EQ(t.kod_opakowania, "0");
  EXPECT_EQ(t.koldod, 0);
  EXPECT_EQ(t.org_barcode, "");
  EXPECT_EQ(t.org_status, stBrak);
  EXPECT_FALSE(t.czy_wazony || t.opakowanie || t.tr_ok || t.flag || t.add_rec || t.fd_from_ecr);
  EXPECT_EQ(t.poziom_cen, 0);
  EXPECT_EQ(t.ile_w_kodzie, 0);
  EXPECT_EQ(t.opis1 + t.opis2 + t.opis3 + t.opis4 + t.PKWiU + t.SWW + t.plu_rec, "");

  t = Towar(b, 3);
  EXPECT_EQ(t.plu, 100018);
  EXPECT_EQ(t.kod, "2959012341237");  // a 12-digit card cut to its 10-wide field
  EXPECT_EQ(t.nazwa, "Jan Kowalski");
  EXPECT_EQ(t.cena, 0);  // a line without points
  EXPECT_EQ(t.status, stDod);

  // The host's goods are left as they were.
  for (int row : {0, 1}) EXPECT_FALSE(Towar(b, row).fd_tow_z_kontr);
  EXPECT_EQ(Towar(b, 1).status, stCen);

  // Scanning the card finds its goods.
  EXPECT_EQ(b.FindRec("2900000123458", b.IloscTowarow), 2);
}

TEST(KSExpBufContractors, TheDumpShowsEveryConversionWithTheCodeUnderTheFormat) {
  DzienKropkaMiesiac regional;
  ReaderFromFixture f;
  std::string dump;
  f.buf.UtworzTowaryZKontrahentow(100000, "29kkkkkkkkkkx", dump);
  const std::string under(92, ' ');
  const std::string expected =
      kNaglowek +
      " 0(przedrostek) + 05.07.2031(termin ważn.) + 2(poziom rab.) +         12345(kod karty) "
      "---> 29kkkkkkkkkkx (format)\r\n" +
      under + "2900000123458 (kod po konwersji)\r\n\r\n" +
      " 0(przedrostek) + 31.12.2031(termin ważn.) + 1(poziom rab.) +  590123412345(kod karty) "
      "---> 29kkkkkkkkkkx (format)\r\n" +
      under + "2959012341237 (kod po konwersji)\r\n\r\n" +
      " 0(przedrostek) + 01.01.2030(termin ważn.) + 0(poziom rab.) +             9(kod karty) "
      "---> 29kkkkkkkkkkx (format)\r\n" +
      under + "2900000000094 (kod po konwersji)\r\n" +
      "Kontrahent 2147483600 pominięty: numer PLU (2147483600 + 100000) poza zakresem\r\n\r\n";
  EXPECT_EQ(dump, expected);

  // Each code stands right under its format (texts that fit their columns).
  std::vector<std::string> lines = Linie(dump);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::size_t arrow = lines[i].find(" ---> ");
    if (arrow == std::string::npos) continue;
    EXPECT_EQ(arrow + 6, lines[i + 1].find_first_not_of(' ')) << "line " << i;
  }
}

TEST(KSExpBufContractors, StageCountsInHundredsAndEndsOK) {
  Operacja op;
  auto b = PustyBufor(&op.action);
  for (int i = 1; i <= 250; ++i) DodajKontrahenta(*b, i, std::to_string(i));
  std::string dump;
  EXPECT_EQ(b->UtworzTowaryZKontrahentow(0, "kkkkkk", dump), 250);
  EXPECT_EQ(op.host.Linie, (std::vector<HostLine>{
                               {12, 0, kEtap + ":" + kSt + "0"},
                               {13, 0, kEtap + ":" + kSt + "100"},
                               {13, 0, kEtap + ":" + kSt + "200"},
                               {13, 0, kEtap + kSt + "OK"},
                           }));
  EXPECT_EQ(Towar(*b, 249).kod, "000250");
  EXPECT_EQ(Towar(*b, 249).plu, 250);

  // Called again, the count starts from 0 and the goods are added again.
  EXPECT_EQ(b->UtworzTowaryZKontrahentow(1000, "kkkkkk", dump), 250);
  EXPECT_EQ(b->IloscTowZKontr, 250);
  EXPECT_EQ(b->IloscTowarow, 500);
  EXPECT_EQ(Towar(*b, 250).plu, 1001);
}

// Without contractors nothing is converted and the format is not looked at.
TEST(KSExpBufContractors, NoContractorsNoFormatCheck) {
  Operacja op;
  auto b = PustyBufor(&op.action);
  b->IloscTowZKontr = 7;
  std::string dump = "stary";
  EXPECT_EQ(b->UtworzTowaryZKontrahentow(0, "", dump), 0);
  EXPECT_EQ(dump, kNaglowek);
  EXPECT_EQ(b->IloscTowZKontr, 0);
  EXPECT_EQ(op.host.TekstyOkna(), (std::vector<std::string>{kEtap + kSt + "OK"}));
}

TEST(KSExpBufContractors, FailuresEndTheStageWithAnErrorAndKeepWhatWasAdded) {
  struct Case {
    const char* name;
    bool jednostki, stawki;
    std::string format;
    double badDate;  // a third contractor with this date when not 0
    std::string message;
    int kept;
  } cases[] = {
      {"no units", false, true, "kkk", 0, "Indeks jednostki miary poza zakresem", 0},
      {"no VAT rates", true, false, "kkk", 0,
       "Konwersja kontrahentów na towary - błąd stawki VAT", 0},
      {"units and rates missing: the unit first", false, false, "kkk", 0,
       "Indeks jednostki miary poza zakresem", 0},
      {"format", true, true, "kk-", 0,
       "TKartaRab: niedopuszczalne znaki w formacie karty - używaj tylko 0-9 oraz skymdYMDrx", 0},
      {"date outside the calendar", true, true, "kkyy", 1e12,
       "TKartaRab: nieprawidłowy termin ważności karty", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Operacja op;
    KSExpBuf b(&op.action);
    if (c.jednostki) b.Jednostki.Add("1;0;szt.");
    if (c.stawki) b.StawkiVat.Add("8");
    DodajKontrahenta(b, 1, "11");
    DodajKontrahenta(b, 2, "22");
    if (c.badDate != 0) DodajKontrahenta(b, 3, "33", 0, "Klient", c.badDate);
    std::string dump;
    try {
      b.UtworzTowaryZKontrahentow(0, c.format, dump);
      ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    EXPECT_EQ(b.Towary->GetCount(), c.kept);
    EXPECT_EQ(b.IloscTowZKontr, c.kept);
    EXPECT_EQ(dump.compare(0, kNaglowek.size(), kNaglowek), 0);
    ASSERT_FALSE(op.host.Linie.empty());
    EXPECT_EQ(op.host.Linie.back(), (HostLine{13, 2, kEtap}));
  }
}

// The fixture without its units, or without its VAT rates: the first
// contractor fails, the host's goods stay and the stage ends as an error.
TEST(KSExpBufContractors, FixtureWithoutUnitsOrRatesFailsAtTheFirstContractor) {
  struct Case {
    const char* without;
    const char* message;
  } cases[] = {
      {"JM;", "Indeks jednostki miary poza zakresem"},
      {"VAT;", "Konwersja kontrahentów na towary - błąd stawki VAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.without);
    ReaderFromFixture f(c.without);
    ASSERT_EQ(f.buf.CountKontrahents(), 3);
    Operacja op;
    f.buf.Action = &op.action;
    std::string dump;
    try {
      f.buf.UtworzTowaryZKontrahentow(100000, "29kkkkkkkkkkx", dump);
      ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    EXPECT_EQ(f.buf.Towary->GetCount(), 2);
    EXPECT_EQ(f.buf.IloscTowarow, 2);
    EXPECT_EQ(f.buf.IloscTowZKontr, 0);
    EXPECT_EQ(op.host.Linie, (std::vector<HostLine>{{12, 0, kEtap + ":" + kSt + "0"},
                                                    {13, 2, kEtap}}));
  }
}

// A PLU is the contractor's id plus the offset; one that would not fit is
// named in the dump and left out, and the others are converted.
TEST(KSExpBufContractors, APluOutOfRangeLeavesOnlyThatContractorOut) {
  struct Case {
    int id, offset;
    bool fits;
  } cases[] = {
      {INT_MAX, 0, true},         {INT_MAX, 1, false},      {INT_MIN, 0, true},
      {INT_MIN, -1, false},       {2147483600, 100000, false}, {-5, 5, true},
      {INT_MAX, INT_MIN, true},   {INT_MIN, INT_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " + " + std::to_string(c.offset));
    auto b = PustyBufor();
    DodajKontrahenta(*b, c.id, "1");
    DodajKontrahenta(*b, 0, "2");
    std::string dump;
    const int made = b->UtworzTowaryZKontrahentow(c.offset, "kk", dump);
    EXPECT_EQ(made, c.fits ? 2 : 1);
    ASSERT_EQ(b->Towary->GetCount(), made);
    const std::string refusal = "Kontrahent " + std::to_string(c.id) +
                                " pominięty: numer PLU (" + std::to_string(c.id) + " + " +
                                std::to_string(c.offset) + ") poza zakresem\r\n";
    EXPECT_EQ(dump.find(refusal) != std::string::npos, !c.fits);
    if (c.fits) {
      EXPECT_EQ(Towar(*b, 0).plu, static_cast<long long>(c.id) + c.offset);
    }
    KSTowRec last = Towar(*b, made - 1);
    EXPECT_EQ(last.kod, "02");
    EXPECT_EQ(last.plu, c.offset);
  }
}

// With an operation, each contractor left out reaches the host's window as
// a warning after the stage; more than ten are summed up.
TEST(KSExpBufContractors, AContractorLeftOutIsAWarningOnTheStage) {
  for (int out : {0, 1, 10, 12}) {
    SCOPED_TRACE(out);
    Operacja op;
    auto b = PustyBufor(&op.action);
    DodajKontrahenta(*b, 1, "1");
    for (int i = 0; i < out; ++i) DodajKontrahenta(*b, INT_MAX - i, "2");
    std::string dump;
    EXPECT_EQ(b->UtworzTowaryZKontrahentow(1000, "kk", dump), 1);
    std::vector<HostLine> expected = {{12, 0, kEtap + ":" + kSt + "0"}, {13, 0, kEtap + kSt + "OK"}};
    for (int i = 0; i < out && i < 10; ++i) {
      const std::string id = std::to_string(INT_MAX - i);
      expected.push_back({12, 1, "Kontrahent " + id + " pominięty: numer PLU (" + id + " + 1000) poza zakresem"});
    }
    if (out > 10) expected.push_back({12, 1, "i tak dalej..."});
    EXPECT_EQ(op.host.Linie, expected);
    EXPECT_EQ(static_cast<int>(Linie(dump).size()), 4 + 4 * out);  // the dump as before
  }
}

TEST(KSExpBufContractors, PointsOfAnyIntBecomeExactPrices) {
  auto b = PustyBufor();
  DodajKontrahenta(*b, 1, "1", INT_MAX);
  DodajKontrahenta(*b, 2, "2", INT_MIN);
  DodajKontrahenta(*b, 3, "3", 5);
  std::string dump;
  ASSERT_EQ(b->UtworzTowaryZKontrahentow(0, "k", dump), 3);
  EXPECT_EQ(Towar(*b, 0).cena, 214748364700.0L);
  EXPECT_EQ(Towar(*b, 0).cena_dod, 214748364700.0L);
  EXPECT_EQ(Towar(*b, 1).cena_hurt, -214748364800.0L);
  EXPECT_EQ(Towar(*b, 2).cena_noc, 500);
}

// The precise rate is derived from the first rate as the reader derives it
// for a goods line that has none.
TEST(KSExpBufContractors, ThePreciseRateFollowsTheRate) {
  struct Case {
    const char* first;
    int stawka, stawkaPrec;
  } cases[] = {
      {"23", 23, 2300}, {"8", 8, 800}, {"0", 0, 0}, {"-1", -1, -1}, {"-7", -7, -1}, {"zw", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    KSExpBuf b(nullptr);
    b.Jednostki.Add("1;0;szt.");
    b.StawkiVat.Add(c.first);
    b.StawkiVat.Add("5");
    b.StawkiVatPrec.Add("1234");
    DodajKontrahenta(b, 1, "1");
    std::string dump;
    b.UtworzTowaryZKontrahentow(0, "k", dump);
    EXPECT_EQ(Towar(b, 0).stawka, c.stawka);
    EXPECT_EQ(Towar(b, 0).stawka_prec, c.stawkaPrec);
  }
}

// Names, card codes and formats of any length reach the goods and the dump
// whole.
TEST(KSExpBufContractors, LongHostTextsReachTheDumpWhole) {
  auto b = PustyBufor();
  const std::string nazwa(3000, 'N');
  const std::string karta = std::string(2999, '7') + "1";
  const std::string format(500, 'k');
  DodajKontrahenta(*b, 1, karta, 0, nazwa);
  std::string dump;
  ASSERT_EQ(b->UtworzTowaryZKontrahentow(0, format, dump), 1);
  EXPECT_EQ(Towar(*b, 0).nazwa, nazwa);
  EXPECT_EQ(Towar(*b, 0).kod, std::string(500, '7'));
  std::vector<std::string> lines = Linie(dump);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(" + " + karta + "(kod karty) ---> " + format + " (format)"),
            std::string::npos);
  EXPECT_EQ(lines[2], std::string(92, ' ') + std::string(500, '7') + " (kod po konwersji)");
}

// A reader emptied and filled again converts the contractors it holds, not
// as many as its contractor counter has seen.
TEST(KSExpBufContractors, AReaderFilledAgainAfterClear) {
  ReaderFromFixture f;
  f.buf.Clear();
  f.buf.ReadFromFile(f.dir / "kasa.exp", false, -1);
  ASSERT_EQ(f.buf.CountKontrahents(), 3);
  std::string dump;
  EXPECT_EQ(f.buf.UtworzTowaryZKontrahentow(0, "kkkkkkkkkkkk", dump), 3);
  EXPECT_EQ(f.buf.Towary->GetCount(), 5);
  EXPECT_EQ(Towar(f.buf, 4).plu, 2147483600);
}

}  // namespace
