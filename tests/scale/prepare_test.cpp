// The record builder as the export feeds it, one goods at a time: which
// goods get records, what is kept of each, the refused goods and the counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "exchange/ksexpbuf.h"
#include "scale/dbprzygotowanie.h"
#include "rtl/sysutils.h"
#include "scale/dbrecords.h"
#include "scale/scale_host.h"
#include "support/raises.h"

namespace {

using testing_support::MessageOf;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The four prices differ so that a record shows which one was taken, and the three-letter name
// makes the padding easy to count: 11 blanks fill a 14-character field, 21 a 24-character one.
// `plu` and `kod` are separate because the refusal lines quote both while the records carry the
// code.
KSTowRec Towar(int plu, const std::string& kod, stTow status = stDod) {
  KSTowRec t;
  t.plu = plu;
  t.kod = kod;
  t.nazwa = "Ser";
  t.cena = 1299;
  t.cena_hurt = 1100;
  t.cena_noc = 1250;
  t.cena_dod = 1400;
  t.precyzja = 3;
  t.status = status;
  return t;
}

class ScalePrepare : public ::testing::Test, public scale_test::ScaleHost {
 protected:
  ScalePrepare() { Podstawowe(); }
  // Short codes 1 to 500 and address 02 unless a case says otherwise.
  void Podstawowe() {
    // Set alone would leave behind what an earlier case changed, so the settings are reset before
    // the basic ones go in.
    Reset();
    Set({{"DibalKodyKD", "0"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"},
         {"DibalAdres", "02"}});
  }

  // Reads the settings and hands `towary` to the export's preparation, as
  // the reader hands over the goods of kasa.exp. `ustaw` changes settings
  // after the read, for values the read refuses.
  void Przygotuj(const std::vector<KSTowRec>& towary,
                 const std::function<void(MorvaneAction&)>& ustaw = {}) {
    akcja = std::make_unique<MorvaneAction>(lib, 1);
    akcja->CzytajUstawienia();
    if (ustaw) ustaw(*akcja);
    PrzygotowanieTowarow przygotowanie(*akcja);
    przygotowanie.Linie(static_cast<int>(towary.size()));
    for (KSTowRec t : towary) przygotowanie.Towar(t);
    przygotowanie.Etap();
  }
  // The records built for goods i, "" for none.
  std::string Rekord(int i) {
    const TowarEksportu& t = akcja->TowaryEksportu.at(static_cast<std::size_t>(i));
    return akcja->TekstWyjsciowy.substr(t.rekordOd, t.rekordDlugosc);
  }
  // Goods i counts as dealt with for this scale (listed in wynik.exp).
  bool Przeslany(int i) { return akcja->TowaryEksportu.at(static_cast<std::size_t>(i)).tr_ok; }
  std::vector<std::string> Odrzucone() {
    std::vector<std::string> v;
    for (int i = 0; i < akcja->Odrzucone.Count(); ++i) v.push_back(akcja->Odrzucone[i]);
    return v;
  }

  std::unique_ptr<MorvaneAction> akcja;
};

TEST_F(ScalePrepare, OneGoodsOfEachSeries) {
  const std::string l4blank = Blanks(48) + "000123";
  const struct {
    const char* seria;
    std::string rekord;
    int linie;
  } cases[] = {
      {"2", "0222" "03" "M" "00123" "07" "Ser" + Blanks(11) + "01299\r\n", 1},
      {"A", "02X1" "00" "M" "000123" "007" "Ser" + Blanks(21) + Blanks(24) +
                "001299" "001100" "001250" "0" "000015" "000000" "00000" "12"
                "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000\r\n",
       1},
      {"K", "02X1" "00" "M" "000123" "007" "Ser" + Blanks(21) + Blanks(24) +
                "001299" "001100" "001250" "0" "000015" "000000" "00000" "12"
                "00" "0000" "0000" "00" "0" "0" "0" "00" "00000" "000000\r\n",
       1},
      {"H", "02L2" "00" "M" "000123" "007" "Ser" + Blanks(21) + Blanks(48) +
                "00001299" "00001100" "00001250" + Blanks(18) + "\r\n" +
                "02L3" "00" "000123" "0" "000015" "000000" "000000" "00000" "00" "12" "00"
                "00" "0000" "00" "0" "00" "00" "00" "04" "0000" "0" "   \r\n" +
                "02L4" "00" "000123" "0" + l4blank + "1" + Blanks(48) + Blanks(14) + "\r\n" +
                "02L4" "00" "000123" "2" + l4blank + "3" + Blanks(48) + Blanks(14) + "\r\n" +
                "02L4" "00" "000123" "4" + l4blank + "5" + Blanks(48) + Blanks(14) + "\r\n" +
                "02L4" "00" "000123" "6" + l4blank + "7" + Blanks(48) + Blanks(14) + "\r\n" +
                "02L4" "00" "000123" "8" + l4blank + "9" + Blanks(48) + Blanks(14) + "\r\n",
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seria);
    Set({{"DibalSeria", c.seria}, {"DibalGrupa", "3"}});
    KSTowRec t = Towar(1, "123");
    t.opis2 = "7,12,4";
    t.TerminW = 15;
    Przygotuj({t});
    EXPECT_EQ(akcja->TekstWyjsciowy, c.rekord);
    EXPECT_EQ(Rekord(0), c.rekord);
    EXPECT_TRUE(Przeslany(0));  // no connection: nothing more will come
    EXPECT_EQ(akcja->Wyslane, 1);
    EXPECT_EQ(akcja->OczekiwaneLinie, c.linie);
  }
}

TEST_F(ScalePrepare, ActionLettersAndGoodsWithoutWork) {
  Set({{"DibalSeria", "M"}});
  Przygotuj({Towar(1, "1", stDod), Towar(2, "2", stAkt), Towar(3, "3", stCen),
             Towar(4, "4", stUsu), Towar(5, "5", stBrak)});
  const char litery[] = {'M', 'M', 'M', 'B'};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Rekord(i).substr(6, 1), std::string(1, litery[i]));
  EXPECT_EQ(Rekord(4), "");
  EXPECT_FALSE(Przeslany(4));
  EXPECT_EQ(akcja->Wyslane, 4);
  EXPECT_EQ(akcja->TekstWyjsciowy.size(), 4u * 35u);
}

TEST_F(ScalePrepare, PriceLevelsAndOpis2Numbers) {
  const struct {
    const char* poziom;
    const char* opis2;
    std::string poczatek;  // code, N1, name, price of the "22" line
  } cases[] = {
      {"0", "5,12,3", "0012305Ser" + Blanks(11) + "01299"},
      {"1", "", "0012300Ser" + Blanks(11) + "01100"},
      {"2", "x,1", "0012300Ser" + Blanks(11) + "01250"},
      {"3", "99", "0012399Ser" + Blanks(11) + "01400"},
      {"7", "4", "0012304Ser" + Blanks(11) + "01299"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.poziom);
    Set({{"DibalSeria", "M"}});
    KSTowRec t = Towar(1, "123");
    t.opis2 = c.opis2;
    // A level outside the list (which the settings refuse) takes the retail price.
    Przygotuj({t}, [&c](MorvaneAction& a) { a.PoziomCen = rtl::StrToInt(c.poziom); });
    EXPECT_EQ(akcja->TekstWyjsciowy.substr(7), c.poczatek + "\r\n");
  }
}

// A value the fixed columns of its record cannot hold would shift every
// later column, and the scale would read a wrong price: the goods is refused
// with a line naming the field, gets no record and stays out of the result.
// Prices are checked as they print, rounded to whole units.
TEST_F(ScalePrepare, AValueWiderThanItsFieldRefusesTheGoods) {
  const auto za = [](const std::string& wartosc, const std::string& gdzie, const char* seria,
                     const std::string& najwiecej) {
    return "PLU: 1; KOD: 123 (wartość " + wartosc + " " + gdzie +
           " nie mieści się w rekordzie wagi serii " + seria + ": dozwolone od 0 do " + najwiecej +
           ")";
  };
  const struct {
    const char* nazwa;
    const char* seria;
    std::function<void(KSTowRec&)> towar;
    std::function<void(MorvaneAction&)> ustaw;
    std::string odmowa;  // "" when the goods goes to the scale
  } cases[] = {
      {"M price fills its field", "M", [](KSTowRec& t) { t.cena = 99999; }, {}, ""},
      {"M price rounds into its field", "M", [](KSTowRec& t) { t.cena = 99999.4L; }, {}, ""},
      {"M price", "M", [](KSTowRec& t) { t.cena = 123456; }, {},
       za("123456", "w polu cena", "M", "99999")},
      {"M price rounds out of its field", "M", [](KSTowRec& t) { t.cena = 99999.5L; }, {},
       za("100000", "w polu cena", "M", "99999")},
      {"M negative price", "M", [](KSTowRec& t) { t.cena = -1; }, {},
       za("-1", "w polu cena", "M", "99999")},
      {"M price rounding to zero", "M", [](KSTowRec& t) { t.cena = -0.4L; }, {}, ""},
      {"M wholesale level", "M", [](KSTowRec& t) { t.cena_hurt = 100000; },
       [](MorvaneAction& a) { a.PoziomCen = 1; }, za("100000", "w polu cena_hurt", "M", "99999")},
      {"M prints one price only", "M", [](KSTowRec& t) { t.cena = 123456; },
       [](MorvaneAction& a) { a.PoziomCen = 2; }, ""},
      {"M three-digit N1", "M", [](KSTowRec& t) { t.opis2 = "123"; }, {},
       za("123", "w pozycji 1 pola opis2", "M", "99")},
      {"M negative N1", "M", [](KSTowRec& t) { t.opis2 = "-4"; }, {},
       za("-4", "w pozycji 1 pola opis2", "M", "99")},
      {"M has no N2", "M", [](KSTowRec& t) { t.opis2 = "1,123"; }, {}, ""},
      {"M group", "M", {}, [](MorvaneAction& a) { a.Grupa = 100; },
       za("100", "w parametrze DibalGrupa", "M", "99")},
      {"M negative group", "M", {}, [](MorvaneAction& a) { a.Grupa = -1; },
       za("-1", "w parametrze DibalGrupa", "M", "99")},
      {"M deletion", "M",
       [](KSTowRec& t) {
         t.status = stUsu;
         t.cena = 1e6L;
       },
       {}, za("1000000", "w polu cena", "M", "99999")},
      {"A prices fill their fields", "A",
       [](KSTowRec& t) { t.cena = t.cena_hurt = t.cena_noc = 999999; }, {}, ""},
      {"A price", "A", [](KSTowRec& t) { t.cena = 1234567; }, {},
       za("1234567", "w polu cena", "A", "999999")},
      {"A second price", "K", [](KSTowRec& t) { t.cena_hurt = 1000000; }, {},
       za("1000000", "w polu cena_hurt", "K", "999999")},
      {"A negative third price", "A", [](KSTowRec& t) { t.cena_noc = -5; }, {},
       za("-5", "w polu cena_noc", "A", "999999")},
      {"A shelf life", "A", [](KSTowRec& t) { t.TerminW = 1000000; }, {},
       za("1000000", "w polu TerminW", "A", "999999")},
      {"A three-digit N1", "A", [](KSTowRec& t) { t.opis2 = "999"; }, {}, ""},
      {"A four-digit N1", "A", [](KSTowRec& t) { t.opis2 = "1000"; }, {},
       za("1000", "w pozycji 1 pola opis2", "A", "999")},
      {"A N2", "A", [](KSTowRec& t) { t.opis2 = "1,100"; }, {},
       za("100", "w pozycji 2 pola opis2", "A", "99")},
      {"A has no group", "A", {}, [](MorvaneAction& a) { a.Grupa = 100; }, ""},
      {"L prices fill their fields", "L",
       [](KSTowRec& t) { t.cena = t.cena_hurt = t.cena_noc = 99999999; }, {}, ""},
      {"L price", "H", [](KSTowRec& t) { t.cena = 100000000; }, {},
       za("100000000", "w polu cena", "H", "99999999")},
      {"L negative shelf life", "L", [](KSTowRec& t) { t.TerminW = -1; }, {},
       za("-1", "w polu TerminW", "L", "999999")},
      {"L N3", "L", [](KSTowRec& t) { t.opis2 = "1,2,100"; }, {},
       za("100", "w pozycji 3 pola opis2", "L", "99")},
      {"L N3 fills its field", "L", [](KSTowRec& t) { t.opis2 = "999,99,99"; }, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    Podstawowe();
    Set({{"DibalSeria", c.seria}});
    KSTowRec t = Towar(1, "123");
    if (c.towar) c.towar(t);
    // The next goods is sent whatever became of the first, unless a setting
    // is what does not fit.
    Przygotuj({t, Towar(2, "124")}, c.ustaw);
    const bool odrzucony = !c.odmowa.empty();
    const bool ustawienie = c.odmowa.find("DibalGrupa") != std::string::npos;
    std::vector<std::string> odmowy;
    if (odrzucony) odmowy.push_back(c.odmowa);
    if (ustawienie) odmowy.push_back("PLU: 2; KOD: 124" + c.odmowa.substr(16));
    EXPECT_EQ(Odrzucone(), odmowy);
    EXPECT_EQ(akcja->Liczby.odrzucone, static_cast<int>(odmowy.size()));
    EXPECT_EQ(Rekord(0).empty(), odrzucony);
    EXPECT_EQ(Przeslany(0), !odrzucony);
    EXPECT_EQ(Rekord(1).empty(), ustawienie);
    const int wyslane = 2 - static_cast<int>(odmowy.size());
    EXPECT_EQ(akcja->Wyslane, wyslane);
    // What is sent has every line at its length.
    const bool grupaL = c.seria[0] == 'L' || c.seria[0] == 'H';
    const std::size_t towaru = c.seria[0] == 'M' ? 35u : grupaL ? 6u * 132u + 69u : 132u;
    EXPECT_EQ(akcja->TekstWyjsciowy.size(), towaru * static_cast<std::size_t>(wyslane));
  }
}

// Items count from 1. One that is missing, empty or not a number reads as 0 without moving the
// others: "a,7," gives 0, 7, 0, and a fourth item is ignored.
TEST_F(ScalePrepare, Opis2Items) {
  const struct {
    const char* opis2;
    int n1, n2, n3;
  } cases[] = {{"5,12,3", 5, 12, 3}, {"", 0, 0, 0}, {"5", 5, 0, 0}, {"a,7,", 0, 7, 0},
               {"1,2,3,4", 1, 2, 3}, {",,9", 0, 0, 9}};
  MorvaneAction a(lib, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opis2);
    KSTowRec t;
    t.opis2 = c.opis2;
    EXPECT_EQ(a.LiczbaOpisu2(t, 1), c.n1);
    EXPECT_EQ(a.LiczbaOpisu2(t, 2), c.n2);
    EXPECT_EQ(a.LiczbaOpisu2(t, 3), c.n3);
  }
  // Every item reads as the general conversion reads it, the short plain
  // numbers too.
  for (const char* item : {"007", "999999999", "0000000042", "-3", " 7", "7 ", "+5", "2147483648",
                           "1x", "$1F", "0"}) {
    // The expected value comes from rtl::StrToIntDef itself, so signs, blanks, "$1F" and
    // 2147483648, one above the largest 32-bit signed integer, need no literals here. The item
    // stands second so that the search for the comma is covered too.
    SCOPED_TRACE(item);
    KSTowRec t;
    t.opis2 = std::string("1,") + item;
    EXPECT_EQ(a.LiczbaOpisu2(t, 2), rtl::StrToIntDef(item, 0));
  }
}

// Each choice fills the 48 characters in its own way. Choice 1 turns the numbers of opis1 into
// "A0012," groups, 3 times 6 characters and 30 blanks. Choices 2 and 3 put a blank before every
// character of opis3 or opis4, so the 6 characters of "Opis 4" take 12 places and 36 blanks
// follow.
TEST_F(ScalePrepare, L4TextsFromTheChosenDescription) {
  const struct {
    const char* wybor;
    std::string tekst0;  // text 0 of the first L4 line
  } cases[] = {
      {"0", Blanks(48)},
      {"1", "A0012,A0000,A9999," + Blanks(30)},
      {"2", " 1 2 , a b c" + Blanks(36)},
      {"3", " O p i s   4" + Blanks(36)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wybor);
    Set({{"DibalSeria", "L"}, {"DibalAddTextsFrom", c.wybor}});
    KSTowRec t = Towar(1, "123");
    t.opis1 = "12,0,9999";
    t.opis3 = "12,abc";
    t.opis4 = "Opis 4";
    Przygotuj({t});
    // The first L4 line starts after the L2 line of 132 bytes and the L3 line of 69, both with
    // their CR LF. Its own first 13 characters are the header with the code and the text number.
    std::string l4 = akcja->TekstWyjsciowy.substr(132 + 69);
    EXPECT_EQ(l4.substr(0, 13), "02L400000123" "0");
    EXPECT_EQ(l4.substr(13, 48), c.tekst0);
    // Only choice 1 builds the text from numbers; for the others this method must return an empty
    // string.
    EXPECT_EQ(akcja->OpisL4Liczby(t, "000123").empty(), std::string(c.wybor) != "1");
  }
}

// Record space follows what can be sent: a file far larger than the scale
// takes reserves room for the capacity's records, not for every goods.
TEST_F(ScalePrepare, RecordSpaceFollowsTheCapacity) {
  const struct {
    const char* seria;
    std::size_t rekord;  // bytes of one goods' records
  } cases[] = {{"M", 35}, {"L", 7 * 132}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seria);
    // The code range is widened to 5000 so that all 4,000 goods pass the code check and only the
    // capacity of 3 limits them.
    Set({{"DibalSeria", c.seria}, {"Pojemnosc", "3"}, {"DibalKodKonc", "5000"}});
    std::vector<KSTowRec> towary;
    for (int i = 1; i <= 4000; ++i) towary.push_back(Towar(i, std::to_string(i)));
    Przygotuj(towary);
    // Three goods are accepted in both series: one line each in M, seven each in L, which makes
    // 21.
    EXPECT_EQ(akcja->OczekiwaneLinie, c.seria[0] == 'L' ? 21 : 3);
    // Room for far fewer than the 4,000 goods of the file.
    EXPECT_LT(akcja->TekstWyjsciowy.capacity(), 100 * c.rekord);
  }
}

TEST_F(ScalePrepare, CapacityRefusesEveryLaterGoods) {
  const struct {
    const char* pojemnosc;
    int przyjete;
  } cases[] = {{"2", 2}, {"5", 5}, {"0", 0}, {"", 5}};  // empty: the default, 20479
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pojemnosc);
    Set({{"DibalSeria", "M"}, {"Pojemnosc", c.pojemnosc}});
    std::vector<KSTowRec> towary;
    // A deletion beyond the capacity is refused as any other goods.
    for (int i = 1; i <= 5; ++i) towary.push_back(Towar(i, std::to_string(i), i == 4 ? stUsu : stDod));
    Przygotuj(towary);
    EXPECT_EQ(akcja->Wyslane, 5);
    EXPECT_EQ(akcja->OczekiwaneLinie, c.przyjete);
    EXPECT_EQ(akcja->TekstWyjsciowy.size(), 35u * static_cast<std::size_t>(c.przyjete));
    std::vector<std::string> oczekiwane;
    for (int i = 1; i <= 5; ++i) {
      bool przyjety = i <= c.przyjete;
      if (!przyjety)
        oczekiwane.push_back("PLU: " + std::to_string(i) + "; KOD: " + std::to_string(i) +
                             " (towar nie zmieści się w wadze)");
      EXPECT_EQ(Rekord(i - 1).empty(), !przyjety) << i;
      EXPECT_EQ(Przeslany(i - 1), przyjety) << i;
    }
    EXPECT_EQ(Odrzucone(), oczekiwane);
  }
}

TEST_F(ScalePrepare, RefusedCodesAreDealtWithAndTheRestGoesOn) {
  Set({{"DibalSeria", "M"}, {"DibalPort", "3"}});
  Przygotuj({Towar(1, "501"), Towar(2, ""), Towar(3, "7")});
  EXPECT_TRUE(Przeslany(0));   // another scale's goods
  EXPECT_FALSE(Przeslany(1));  // refused with a reason: not sent
  EXPECT_FALSE(Przeslany(2));  // with a connection DibalCom decides
  EXPECT_EQ(Rekord(2).substr(0, 12), "0222" "00" "M" "00007");
  EXPECT_EQ(Odrzucone(), std::vector<std::string>{"PLU: 2; KOD:  (towar bez kodu kreskowego)"});
  EXPECT_EQ(akcja->Wyslane, 1);
}

// Barcodes that give one scale code: the first goods added keeps it, every
// later one added is refused with a line naming the code and the first
// goods' PLU, gets no record and stays out of the result, in both modes. A
// deletion under that code is left out without a line. Goods refused
// otherwise take no code.
TEST_F(ScalePrepare, ASecondGoodsWithAScaleCodeAlreadyGivenIsRefused) {
  host.Formaty = {"21SSSSSxxxxxx"};
  const struct {
    const char* nazwa;
    std::map<std::string, std::string> ustaw;
    std::vector<KSTowRec> towary;
    std::vector<int> przyjete;     // rows with a record
    std::vector<int> powtorzone;   // rows refused for their code
    std::vector<std::string> odrzucone;
  } cases[] = {
      {"short codes", {},
       {Towar(11, "1"), Towar(12, "01"), Towar(13, "2"), Towar(14, "001", stUsu)},
       {0, 2},
       {1},
       {"PLU: 12; KOD: 01 (kod wagi 000001 ma już w tym eksporcie towar PLU: 11)"}},
      {"series M", {{"DibalSeria", "M"}},
       {Towar(11, "7"), Towar(12, "007"), Towar(13, "0007")},
       {0},
       {1, 2},
       {"PLU: 12; KOD: 007 (kod wagi 00007 ma już w tym eksporcie towar PLU: 11)",
        "PLU: 13; KOD: 0007 (kod wagi 00007 ma już w tym eksporcie towar PLU: 11)"}},
      {"long codes", {{"DibalKodyKD", "1"}},
       {Towar(21, "2100042000001"), Towar(22, "2100042999999"), Towar(23, "2100043000001")},
       {0, 2},
       {1},
       {"PLU: 22; KOD: 2100042999999 (kod wagi 000042 ma już w tym eksporcie towar PLU: 21)"}},
      {"a goods without work takes no code", {},
       {Towar(31, "5", stBrak), Towar(32, "05"), Towar(33, "")},
       {1},
       {},
       {"PLU: 33; KOD:  (towar bez kodu kreskowego)"}},
  };
  for (const char* port : {"0", "10"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(port) + " " + c.nazwa);
      Podstawowe();
      Set(c.ustaw);
      Set({{"DibalPort", port}});
      Przygotuj(c.towary);
      EXPECT_EQ(Odrzucone(), c.odrzucone);
      // Counted among the refused in the closing summary.
      EXPECT_EQ(akcja->Liczby.odrzucone, static_cast<int>(c.odrzucone.size()));
      EXPECT_EQ(akcja->Wyslane, static_cast<int>(c.przyjete.size()));
      for (int i = 0; i < static_cast<int>(c.towary.size()); ++i) {
        const bool przyjety =
            std::find(c.przyjete.begin(), c.przyjete.end(), i) != c.przyjete.end();
        EXPECT_EQ(Rekord(i).empty(), !przyjety) << i;
        // Not transferred, whatever the mode.
        if (std::find(c.powtorzone.begin(), c.powtorzone.end(), i) != c.powtorzone.end()) {
          EXPECT_FALSE(Przeslany(i)) << i;
        }
      }
    }
  }
}

TEST_F(ScalePrepare, RefusalLinesOfWeighedCodes) {
  host.Formaty = {"28GGSSSSxxxxx", "29xxxxxxxxxxx", "27GGSSSSSxxxx"};
  Set({{"DibalKodyKD", "10"}, {"DibalPodgrupaPLU", "12"}});
  Przygotuj({Towar(1, "2712345670001"), Towar(2, "28A2345000001"), Towar(3, "2812A45000001"),
             Towar(4, "2900000000001"), Towar(5, "2813345000001"), Towar(6, "2812045000001")});
  EXPECT_EQ(Odrzucone(),
            (std::vector<std::string>{
                "PLU: 1; KOD: 2712345670001 (kody o tym formacie nie mogą być przesane do wagi - "
                "konflikt formatów)",
                "PLU: 2; KOD: 28A2345000001" + std::string(dibal::kPowodPodgrupa),
                "PLU: 3; KOD: 2812A45000001 (towar opatrzony kodem kreskowym niezgodnym z "
                "konfiguracją kodów ważonych)",
                // PLU 4: a format without subgroup digits cannot be of the
                // associated subgroup, which alone may go: no line.
            }));
  EXPECT_EQ(akcja->TekstWyjsciowy.substr(0, 13), "02X1" "00" "M" "120450");
  // The goods refused with a line are not sent and stay out of the result;
  // those of another subgroup or format are another scale's.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Przeslany(i), i >= 3) << i;
  EXPECT_EQ(akcja->Liczby.odrzucone, 3);
  EXPECT_EQ(akcja->Liczby.nieDlaWagi, 2);
  EXPECT_EQ(akcja->Liczby.doWagi, 1);

  // Where any subgroup may go, the same format is refused with its reason.
  Set({{"DibalPluExact", "0"}});
  Przygotuj({Towar(4, "2900000000001")});
  EXPECT_EQ(Odrzucone(), std::vector<std::string>{"PLU: 4; KOD: 2900000000001" +
                                                  dibal::PowodFormatBezPol("29xxxxxxxxxxx")});
  EXPECT_FALSE(Przeslany(0));
}

TEST_F(ScalePrepare, StoppingErrorsMarkTheStage) {
  const struct {
    std::map<std::string, std::string> zmiany;
    std::function<void(MorvaneAction&)> ustaw;  // values the settings refuse
    std::string blad;
  } cases[] = {
      {{}, [](MorvaneAction& a) { a.Seria = "m"; }, "Seria wag \"m\" nie jest obsługiwana"},
      {{}, [](MorvaneAction& a) { a.Seria = ""; }, "Seria wag \"\" nie jest obsługiwana"},
      {{}, [](MorvaneAction& a) { a.PlZnaki = 3; },
       "MorvaneAction::FormatujNazwe(): Nieprawidłowa strona kodowa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blad);
    Set(c.zmiany);
    host.Linie.clear();
    EXPECT_EQ(MessageOf([&] { Przygotuj({Towar(1, "1"), Towar(2, "2")}, c.ustaw); }), c.blad);
    ASSERT_FALSE(host.Okno().empty());
    EXPECT_EQ(host.Okno().back().tekst, "Przygotowanie towarów:");
    EXPECT_EQ(host.Okno().back().rodzaj, rkBlad);
    EXPECT_EQ(akcja->TekstWyjsciowy, "");
    Podstawowe();
  }
}

// The cut comes first and counts letters: 14 for M, 24 for A and L. Setting 0 leaves the letters
// alone, 1 gives Latin II codes and 2 plain letters. The expected strings are split after an
// escape because a hex escape takes in every hex digit that follows, such as the "d" after "\xa9".
TEST_F(ScalePrepare, NamesAreCutThenConverted) {
  // "Łosoś wędzony" followed by more text, in code page 1250.
  const std::string nazwa = "Łosoś wędzony, plaster 30 dag";
  const struct {
    const char* seria;
    const char* znaki;
    std::string wynik;
  } cases[] = {
      {"M", "0", "Łosoś wędzony,"},
      {"M", "2", "Losos wedzony,"},
      {"A", "2", "Losos wedzony, plaster 3"},
      {"A", "1", "\x9d" "o" "s" "o" "\x98" " w" "\xa9" "dzony, plaster 3"},
      {"L", "0", "Łosoś wędzony, plaster 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.seria) + c.znaki);
    Set({{"DibalSeria", c.seria}, {"DibalPlZnaki", c.znaki}});
    MorvaneAction a(lib, 1);
    a.CzytajUstawienia();
    KSTowRec t;
    t.nazwa = nazwa;
    EXPECT_EQ(a.FormatujNazwe(t), c.wynik);
  }
  // Every Polish letter of the Latin II row.
  Set({{"DibalPlZnaki", "1"}});
  // The series is still L from the last case, so all 18 letters fit into the 24; series M would
  // cut the last four.
  MorvaneAction a(lib, 1);
  a.CzytajUstawienia();
  KSTowRec t;
  t.nazwa = "ĄĆĘŁŃÓŚŻŹąćęłńóśżź";
  EXPECT_EQ(a.FormatujNazwe(t), "\xA4\x8F\xA8\x9D\xE3\xE0\x97\xBD\x8D\xA5\x86\xA9\x88\xE4\xA2\x98\xBE\xAB");
  t.nazwa = " żź";
  // A leading blank is kept, so the name is not trimmed on the way.
  EXPECT_EQ(a.FormatujNazwe(t), " \xBE\xAB");
}

}  // namespace
