// The operation object on an in-process library object, its callbacks
// answered by a FakeHost: stages, parameters, device description, barcode
// formats, stop check, error reports, the log file and the dispatch path.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "baselib/kelerror.h"
#include "framework/ksaction.h"
#include "framework/kskatalog.h"
#include "framework/kslib.h"
#include "platform/platform.h"
#include "rtl/regional.h"
#include "support/fake_env.h"
#include "support/fault_env.h"
#include "support/files.h"
#include "support/host.h"
#include "support/raises.h"
#include "support/tempdir.h"

using testing_support::FakeHost;
using testing_support::HostLine;

namespace {

// This byte stands between a line's text and its status column in what the host receives, as in
// "Krok", S, "OK". A line without a status, such as "Tekst" in text mode, carries no such byte.
const std::string S(1, '\x01');

// An operation whose body each test supplies as a function. Left without one, it falls through to
// KSAction's own WykonajOperacje, and the "base refusal" case depends on that path.
class TestAction : public KSAction {
 public:
  using KSAction::KSAction;
  std::string NazwaZasobu() override { return "zasob"; }
  void WykonajOperacje(HHVXDLLSRODOWISKO& s, int kod, int param) override {
    if (Operacja) Operacja(*this, s);
    else KSAction::WykonajOperacje(s, kod, param);
  }
  std::function<void(TestAction&, HHVXDLLSRODOWISKO&)> Operacja;
};

// A library object wired to a FakeHost that makes a TestAction on request. Tests either build an
// action on it directly or set Operacja and let SerKasOperacja ask for the action.
class TestLibrary : public TKSLibrary {
 public:
  // With callbacks false nothing is registered, so an action must do with its own answers for a
  // host that cannot be asked. The "silent" and "bare" pairs below check those answers.
  TestLibrary(FakeHost& host, bool callbacks = true) : TKSLibrary(host.Kontekst()) {
    if (callbacks)
      for (int n : FakeHost::Numery()) RejestrujCallback(n, FakeHost::Funkcja(n));
  }
  std::unique_ptr<TKSActionBase> UtworzAkcje(int urzadzenie) override {
    // Throwing here means that no action exists yet, so the failure falls outside any operation
    // that could report it in the host's window.
    if (NieTworz) throw std::bad_alloc();
    auto a = std::make_unique<TestAction>(*this, urzadzenie);
    // The function is copied into the action as it is made, so a test must set Operacja on the
    // library before it dispatches. A later change does not reach an action that already exists.
    a->Operacja = Operacja;
    return a;
  }
  std::function<void(TestAction&, HHVXDLLSRODOWISKO&)> Operacja;
  bool NieTworz = false;
};

// A family error whose texts are given.
class TopicError : public EMException {
 public:
  // The three texts are taken by value and moved in. Such an error can also hang on another one's
  // Inner, which is how the dispatch table builds an error with two topics.
  TopicError(std::string code, std::string title, std::string description)
      : code_(std::move(code)), title_(std::move(title)), description_(std::move(description)) {}
  std::string KelCode() const override { return code_; }
  std::string KelTitle() const override { return title_; }
  std::string KelDescription() const override { return description_; }
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }

 private:
  std::string code_, title_, description_;
};

// One run of stage calls on a fresh action and the lines the host must have received. In a
// HostLine the first number is the callback, 12 for an added line and 13 for a replaced last line.
// Then come the kind (0 information, 1 warning, 2 error) and the text.
struct StageCase {
  const char* name;
  std::function<void(TKSActionBase&)> steps;
  std::vector<HostLine> lines;
};

TEST(KSAction, StagesAndStatusColumn) {
  const StageCase cases[] = {
      {"ok", [](TKSActionBase& a) { a.RozpocznijEtap("Krok", etOK, 100); },
       {{12, 0, "Krok" + S + "OK"}}},
      {"two lines in counter mode: the colon only on the last",
       [](TKSActionBase& a) {
         // Each line of the text goes out as an added line of its own, but only the last one stays
         // the stage. The first therefore keeps its "0" without a colon, and the position 3
         // replaces "Druga:".
         a.RozpocznijEtap("Pierwsza\r\nDruga", etLicznik, 10);
         a.UstawPozycje(3);
       },
       {{12, 0, "Pierwsza" + S + "0"}, {12, 0, "Druga:" + S + "0"}, {13, 0, "Druga:" + S + "3"}}},
      {"percent with maximum 0 counts to 1, then OK without the colon",
       [](TKSActionBase& a) {
         // A maximum of 0 is raised to 1, which avoids a division by zero: position 1 then gives 1
         // * 100 / 1 = 100 %.
         a.RozpocznijEtap("Analiza listy towarów", etProcent, 0);
         a.UstawPozycje(1);
         a.UstawTrybEtapu(etOK);
       },
       {{12, 0, "Analiza listy towarów:" + S + "0 %"},
        {13, 0, "Analiza listy towarów:" + S + "100 %"},
        {13, 0, "Analiza listy towarów" + S + "OK"}}},
      {"percent truncates; a position showing the same text, or the same mode, sends nothing",
       [](TKSActionBase& a) {
         // Position 2 of 300 is 0.67 %, cut to the "0 %" already shown, so neither call sends a
         // line. Position -3 gives -1 %: a negative position is not clamped.
         a.RozpocznijEtap("P", etProcent, 300);
         a.UstawPozycje(2);
         a.UstawPozycje(2);
         a.UstawTrybEtapu(etProcent);
         a.UstawPozycje(-3);
       },
       {{12, 0, "P:" + S + "0 %"}, {13, 0, "P:" + S + "-1 %"}}},
      {"a line put in between is replaced by the same percentage",
       [](TKSActionBase& a) {
         // A position is compared with the last message sent, not with the last percentage.
         // Position 1 of 200 is still "0 %" and sends nothing, but once "X" or "Y" has become the
         // last message, the same "0 %" goes out again and takes its place.
         a.RozpocznijEtap("P", etProcent, 200);
         a.UstawPozycje(1);
         a.DodajKomunikat(rkBlad, "X");
         a.UstawPozycje(0);
         a.ZmienKomunikat(rkInfo, "Y");
         a.UstawPozycje(1);
         // The position survives a change of mode: the counter shows the 1 set before, and going
         // back to percent shows 1 of 200 as "0 %". The last call, with position 0, gives that
         // same text and is silent.
         a.UstawTrybEtapu(etLicznik);
         a.UstawTrybEtapu(etProcent);
         a.UstawPozycje(0);
       },
       {{12, 0, "P:" + S + "0 %"}, {12, 2, "X"}, {13, 0, "P:" + S + "0 %"}, {13, 0, "Y"},
        {13, 0, "P:" + S + "0 %"}, {13, 0, "P:" + S + "1"}, {13, 0, "P:" + S + "0 %"}}},
      {"a thousand positions send each percentage once",
       [](TKSActionBase& a) {
         a.RozpocznijEtap("Przygotowanie", etProcent, 1000);
         // Ten positions make one percent, so 1000 calls come down to 100 replacements after the
         // first line. Without the comparison the host would redraw its line a thousand times.
         for (int i = 1; i <= 1000; ++i) a.UstawPozycje(i);
       },
       [] {
         std::vector<HostLine> l = {{12, 0, "Przygotowanie:" + S + "0 %"}};
         for (int p = 1; p <= 100; ++p) l.push_back({13, 0, "Przygotowanie:" + S + std::to_string(p) + " %"});
         return l;
       }()},
      {"error and warning lines", [](TKSActionBase& a) {
         // The line break at the end makes no third, empty line. Error and warning modes show
         // themselves in the kind of the line, with no status and no colon.
         a.RozpocznijEtap("B1\nB2\n", etBlad, 100);
         a.RozpocznijEtap("W", etOstrzezenie, 100);
         // Leaving the warning mode turns the line's kind from 1 to 0 and adds the counter. Going
         // to the error mode drops the counter again and makes the kind 2.
         a.UstawTrybEtapu(etLicznik);
         a.UstawTrybEtapu(etBlad);
       },
       {{12, 2, "B1"}, {12, 2, "B2"}, {12, 1, "W"}, {13, 0, "W:" + S + "0"}, {13, 2, "W"}}},
      {"a text ending in a colon gets a second one; text mode has no status",
       [](TKSActionBase& a) {
         // The colon is added without a look at the text's last character, hence "Koniec::".
         a.RozpocznijEtap("Koniec:", etLicznik, 1);
         a.RozpocznijEtap("Tekst", etTekst, 1);
         // Text mode shows no status, so this sends nothing, yet the position is kept: with a
         // maximum of 1 the change to percent then shows 500 %, with no upper limit applied.
         a.UstawPozycje(5);
         a.UstawTrybEtapu(etProcent);
       },
       {{12, 0, "Koniec::" + S + "0"}, {12, 0, "Tekst"}, {13, 0, "Tekst:" + S + "500 %"}}},
      {"lines go out trimmed", [](TKSActionBase& a) {
         a.RozpocznijEtap(" - do wysłania", etOK, 1);
         a.UstawTrybEtapu(etTekst);
       },
       {{12, 0, "- do wysłania" + S + "OK"}, {13, 0, "- do wysłania"}}},
      {"an empty text sends nothing and keeps the stage", [](TKSActionBase& a) {
         // The stage set here must outlive the two calls after it. An empty text and a null
         // pointer both return before the mode or the maximum is touched, so position 2 still
         // counts under "Etap:".
         a.RozpocznijEtap("Etap", etLicznik, 4);
         a.RozpocznijEtap("", etOK, 1);
         a.RozpocznijEtap(static_cast<const char*>(nullptr), etOK, 1);
         a.UstawPozycje(2);
       },
       {{12, 0, "Etap:" + S + "0"}, {13, 0, "Etap:" + S + "2"}}},
  };
  // Host, library and action are new for each case, since the stage, the position and the last
  // message live in the action and would leak into the next case.
  for (const StageCase& c : cases) {
    FakeHost host;
    TestLibrary lib(host);
    TestAction a(lib, 4);
    c.steps(a);
    EXPECT_EQ(host.Linie, c.lines) << c.name;
  }
}

TEST(KSAction, StageMembersAndLastMessage) {
  FakeHost host;
  TestLibrary lib(host);
  TestAction a(lib, 4);
  // A maximum below 1 is stored as 1, and of a text with several lines the last becomes the stage.
  a.RozpocznijEtap("Raz\r\n - dwa ", etProcent, -5);
  EXPECT_EQ(a.EtapTekst, " - dwa ");
  EXPECT_EQ(a.EtapTryb, etProcent);
  EXPECT_EQ(a.EtapMaks, 1);
  // The members hold the text as composed, blanks included. Trimming happens on the way to the
  // host, so comparing a member with a line the host received may fail on blanks alone.
  EXPECT_EQ(a.OstatniKomunikat, " - dwa :" + S + "0 %");
  // The call returns the message it replaces, still untrimmed, which lets a caller put the former
  // line back later.
  EXPECT_EQ(a.ZmienKomunikat(rkOstrzezenie, " nowy "), " - dwa :" + S + "0 %");
  EXPECT_EQ(a.OstatniKomunikat, " nowy ");
  EXPECT_EQ(host.Linie.back(), (HostLine{13, 1, "nowy"}));
}

TEST(KSAction, ParametersAndDeviceDescription) {
  FakeHost host;
  host.Parametry = {{"Liczba", " 12 "}, {"Tekst", " abc "}, {"Zle", "12x"}, {"Duza", "99999999999"}};
  host.Info1 = 5;
  host.Info2 = 6;
  host.InfoTekst1 = "opis";
  host.Katalog = "C:\\wymiana\\";
  TestLibrary lib(host);
  TestAction a(lib, 9);
  EXPECT_EQ(a.Urzadzenie, 9);
  // By now the host has been asked for the description of device 9 exactly once.
  EXPECT_EQ(host.Urzadzenia, std::vector<int>{9});
  EXPECT_EQ(a.InfoLiczba1, 5);
  EXPECT_EQ(a.InfoLiczba2, 6);
  EXPECT_EQ(a.InfoTekst1, "opis");
  EXPECT_EQ(a.InfoTekst2, "");
  EXPECT_EQ(a.Katalog, "C:\\wymiana\\");
  // The file names are joined straight onto the folder as the host gave it, and it is the folder's
  // own closing delimiter that separates the two.
  EXPECT_EQ(a.PlikEksportu(), "C:\\wymiana\\kasa.exp");
  EXPECT_EQ(a.PlikWyniku(), "C:\\wymiana\\wynik.exp");
  EXPECT_EQ(a.PlikLogu(), "C:\\wymiana\\kasa.log");

  EXPECT_EQ(a.CzytajParametrInt("Liczba"), 12);
  // Text after the digits, a number too large for int and a missing key all read as 0. A caller
  // cannot tell them from a real 0 here; the checked reads further down refuse such values
  // instead.
  EXPECT_EQ(a.CzytajParametrInt("Zle"), 0);
  EXPECT_EQ(a.CzytajParametrInt("Duza"), 0);
  EXPECT_EQ(a.CzytajParametrInt("Brak"), 0);
  // The text read trims the key but hands the value back with its blanks, unlike the integer read,
  // which accepts " 12 " as 12.
  EXPECT_EQ(a.CzytajParametrStr(" Tekst\t"), " abc ");
  EXPECT_EQ(a.CzytajParametr("Brak"), "");
  // The key reaches the host trimmed; values are asked anew every time.
  EXPECT_EQ(host.Klucze,
            (std::vector<std::string>{"Liczba", "Zle", "Duza", "Brak", "Tekst", "Brak"}));
}

// Blanks around the number, a sign and leading zeros are accepted. Prefixes for other bases,
// exponents and a blank after the sign make the whole value 0. Both ends of int are read exactly,
// and 2147483648, one past the top, gives 0 and does not wrap to a negative number.
TEST(KSAction, IntegerParametersAreDecimal) {
  const struct {
    const char* value;
    // The lowest int is written in the table as -2147483647 - 1, because 2147483648 does not fit
    // an int and the plain literal would get a wider type.
    int expected;
  } cases[] = {
      {" 12 ", 12},      {"\t-7\r\n", -7}, {"+7", 7},       {"007", 7},
      {"2147483647", 2147483647},       {"-2147483648", -2147483647 - 1},
      {"2147483648", 0}, {"0x1", 0},      {"0X1F", 0},     {"$1", 0},
      {"-$1", 0},        {"1e3", 0},      {"12x", 0},      {"- 1", 0},
      {"", 0},           {"-", 0},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.Parametry = {{"Liczba", c.value}};
    TestLibrary lib(host);
    TestAction a(lib, 1);
    EXPECT_EQ(a.CzytajParametrInt("Liczba"), c.expected) << '"' << c.value << '"';
  }
}

TEST(KSAction, HostBuffersAreCutAtTheirLastIndex) {
  FakeHost host;
  // The fake fills the whole buffer and leaves no terminating zero, so reading it as an ordinary C
  // string would run past its end. The action has to close it at the last index itself, which
  // leaves 300 characters, or 260 for the folder.
  host.Wypelnij6 = [](char* w) { std::memset(w, 'p', kHostBufferSize); };
  host.Wypelnij11 = [](char* s1, char* s2, char* s3) {
    std::memset(s1, '1', kHostBufferSize);
    std::memset(s2, '2', kHostBufferSize);
    std::memset(s3, '3', kHostDirBufferSize);
  };
  TestLibrary lib(host);
  TestAction a(lib, 1);
  EXPECT_EQ(a.InfoTekst1, std::string(300, '1'));
  EXPECT_EQ(a.InfoTekst2, std::string(300, '2'));
  EXPECT_EQ(a.Katalog, std::string(260, '3'));
  EXPECT_EQ(a.CzytajParametr("x"), std::string(300, 'p'));

  FakeHost silent;
  TestLibrary bare(silent, false);
  TestAction b(bare, 1);
  // With nobody to ask, the first number is -1 and the second 0, while the texts stay empty.
  EXPECT_EQ(b.InfoLiczba1, -1);
  EXPECT_EQ(b.InfoLiczba2, 0);
  EXPECT_EQ(b.Katalog, "");
  // No exchange folder: the files would go to the host's current folder.
  EXPECT_EQ(testing_support::MessageOf([&] { b.PlikLogu(); }),
            "Host nie podał katalogu wymiany urządzenia (tam są kasa.exp i wynik.exp); ustaw "
            "katalog wymiany urządzenia w hoście");
  // Without the callback a parameter reads as empty, the same as a key the host does not know.
  EXPECT_EQ(b.CzytajParametr("x"), "");
}

// The checked reads answer from the driver's own catalogue: a list's
// position, a number within its range, a folder with its delimiter; an
// empty value reads the catalogue's default, anything the driver cannot use
// is refused in one wording that names the key, the value and what it takes.
TEST(KSAction, CheckedReadsAnsweredFromTheCatalogue) {
  // The default of a list is a position, not a text: an empty "Separator" reads as 1, which is
  // "Przecinek". "Dowolna" has an empty default, so an empty value has nothing to fall back on and
  // is refused.
  const KSKatalog katalog({{101,
                            {{"Separator", "Separator", "1", pkLista, "", {"Średnik", "Przecinek", "Tab"}},
                             {"Ilosc", "Ilość", "7", pkLiczba},
                             {"Dowolna", "Liczba", "", pkLiczba},
                             {"Folder", "Folder", "", pkKatalog},
                             {"Opis", "Opis", "", pkTekst}}}});
  // The folder cases are built from the platform's own delimiter, so the same table holds where it
  // is a slash and where it is a backslash.
  const std::string d(1, platform::PathDelimiter());
  // The refusal lists each position with its text, counted from 0, so that the user sees which
  // number to enter.
  const std::string lista = "dozwolone wartości: 0 (Średnik), 1 (Przecinek), 2 (Tab)";
  const std::string zakres = "dozwolone wartości: liczby całkowite od 0 do 10";
  struct Case {
    const char* klucz;
    std::string wartosc;
    std::function<std::string(TestAction&)> czytaj;
    std::string wynik;  // the answer, or the error's "<what it takes>"
    bool blad;
  };
  auto pozycja = [](TestAction& a) { return std::to_string(a.CzytajPozycjeListy("Separator")); };
  // The second argument only extends the wording of the refusal. The value "x" is still refused,
  // and a caller that takes a letter as well has to handle it itself.
  auto albo = [](TestAction& a) {
    return std::to_string(a.CzytajPozycjeListy("Separator", " albo litera"));
  };
  auto liczba = [](TestAction& a) { return std::to_string(a.CzytajLiczbe("Ilosc", 0, 10)); };
  // Without bounds any int is accepted, down to -2147483648, and the refusal then names whole
  // numbers without a range.
  auto dowolna = [](TestAction& a) { return std::to_string(a.CzytajLiczbe("Dowolna")); };
  auto folder = [](TestAction& a) { return a.CzytajKatalog("Folder"); };
  // False switches off the fallback: an empty folder stays empty where the plain call would answer
  // with the device's exchange folder.
  auto bezWymiany = [](TestAction& a) { return a.CzytajKatalog("Folder", false); };
  const Case cases[] = {
      {"Separator", "2", pozycja, "2", false},
      {"Separator", " 0 ", pozycja, "0", false},
      {"Separator", "", pozycja, "1", false},
      {"Separator", "  ", pozycja, "1", false},
      {"Separator", "3", pozycja, lista, true},
      {"Separator", "-1", pozycja, lista, true},
      // A text, even one of the list's, is no position.
      {"Separator", "Przecinek", pozycja, lista, true},
      {"Separator", "0x1", pozycja, lista, true},
      {"Separator", "1.0", pozycja, lista, true},
      {"Separator", "99999999999", pozycja, lista, true},
      {"Separator", "x", albo, lista + " albo litera", true},
      {"Ilosc", " 10 ", liczba, "10", false},
      {"Ilosc", "", liczba, "7", false},
      {"Ilosc", "11", liczba, zakres, true},
      {"Ilosc", "-1", liczba, zakres, true},
      {"Ilosc", "5 sztuk", liczba, zakres, true},
      {"Dowolna", "-2147483648", dowolna, "-2147483648", false},
      {"Dowolna", "$10", dowolna, "dozwolone wartości: liczby całkowite", true},
      // Its default is empty: no number.
      {"Dowolna", "", dowolna, "dozwolone wartości: liczby całkowite", true},
      {"Folder", "", folder, "WYMIANA", false},
      {"Folder", " ", bezWymiany, "", false},
      {"Folder", " " + d + "dane" + d + "csv ", folder, d + "dane" + d + "csv" + d, false},
      {"Folder", d + "dane" + d, folder, d + "dane" + d, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.klucz) + "=\"" + c.wartosc + "\"");
    FakeHost host;
    // The table says WYMIANA for this folder, and the comparison below adds the delimiter. A
    // folder read comes back closed by one delimiter, whether the parameter had it or not.
    host.Katalog = "WYMIANA" + d;
    host.Parametry[c.klucz] = c.wartosc;
    TestLibrary lib(host);
    // The library is given a bare pointer, so the catalogue must outlive it. It is declared at the
    // top of the test for that reason.
    lib.KatalogParametrow = &katalog;
    TestAction a(lib, 1);
    std::string wynik;
    const std::string blad = testing_support::MessageOf([&] { wynik = c.czytaj(a); });
    if (c.blad) {
      EXPECT_EQ(blad, "Niepoprawna wartość parametru " + std::string(c.klucz) + ": \"" +
                          c.wartosc + "\"; " + c.wynik);
    } else {
      // The error is checked before the answer: if the read threw, wynik would be empty and a case
      // that expects an empty answer would pass by accident.
      EXPECT_EQ(blad, testing_support::kNothingRaised);
      EXPECT_EQ(wynik, c.wynik == "WYMIANA" ? "WYMIANA" + d : c.wynik);
    }
  }

  // A list read of a key the catalogue gives no list, or without any
  // catalogue, is the driver's mistake and says so.
  FakeHost host;
  // The value "1" would be a good position in a list of three, so the refusals below can only come
  // from the catalogue and not from the value.
  host.Parametry["Opis"] = "1";
  host.Parametry["Separator"] = "1";
  TestLibrary lib(host);
  TestAction bez(lib, 1);
  EXPECT_EQ(testing_support::MessageOf([&] { bez.CzytajPozycjeListy("Separator"); }),
            "Parametr Separator nie ma listy wartości w katalogu sterownika");
  lib.KatalogParametrow = &katalog;
  TestAction a(lib, 1);
  EXPECT_EQ(testing_support::MessageOf([&] { a.CzytajPozycjeListy("Opis"); }),
            "Parametr Opis nie ma listy wartości w katalogu sterownika");
  // The key is found despite its small first letter and the blank after it.
  EXPECT_EQ(a.DomyslnaParametru("separator "), "1");
}

TEST(KSAction, BarcodeFormats) {
  struct Case {
    std::vector<std::string> host;
    std::vector<std::string> list;
  };
  // The host is asked for one format after another until a blank one ends the list. In "a", blank,
  // "b" the "b" is therefore not reached, and a blank first entry gives an empty list. The formats
  // are stored trimmed.
  const Case cases[] = {
      {{}, {}},
      {{"21KKKKWWWWWC", " 22KKKKCCCCCC "}, {"21KKKKWWWWWC", "22KKKKCCCCCC"}},
      {{"a", "  \t", "b"}, {"a"}},
      {{"", "b"}, {}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.Formaty = c.host;
    TestLibrary lib(host);
    TestAction a(lib, 1);
    rtl::TStringList& l = a.PobierzFormatyKodow();
    std::vector<std::string> got;
    for (int i = 0; i < l.Count(); ++i) got.push_back(l[i]);
    EXPECT_EQ(got, c.list);
    // The count is taken after the first fetch, and asking again must leave it as it is. That
    // holds for the empty lists too: "no formats" is remembered as an answer and does not cause
    // another round of calls.
    int calls = host.Wywolania[14];
    EXPECT_EQ(&a.PobierzFormatyKodow(), &l);
    EXPECT_EQ(host.Wywolania[14], calls) << "fetched once per object";
  }
  FakeHost silent;
  TestLibrary bare(silent, false);
  TestAction b(bare, 1);
  EXPECT_EQ(b.PobierzFormatyKodow().Count(), 0);
}

TEST(KSAction, StopAndStoreChecks) {
  FakeHost host;
  TestLibrary lib(host);
  TestAction a(lib, 1);
  EXPECT_FALSE(a.CzyPrzerwac());
  EXPECT_NO_THROW(a.SprawdzPrzerwanie());
  EXPECT_NO_THROW(a.ZapiszWynikDoBazy());
  host.Stop = 1;
  host.Zapis = 0;
  EXPECT_TRUE(a.CzyPrzerwac());
  // A stop has an exception type of its own, because the dispatch reports EAbort as an interrupted
  // operation and not as an error.
  EXPECT_THROW(a.SprawdzPrzerwanie(), rtl::EAbort);
  EXPECT_THROW(a.ZapiszWynikDoBazy(), rtl::Exception);

  // Without callbacks 5 and 16: stop, and the result counts as not stored.
  FakeHost silent;
  TestLibrary bare(silent, false);
  TestAction b(bare, 1);
  // A host that cannot be asked counts as having said stop, so an operation does not run on with
  // no way to end it.
  EXPECT_TRUE(b.CzyPrzerwac());
  EXPECT_THROW(b.SprawdzPrzerwanie(), rtl::EAbort);
  // Caught by hand because the message is part of the check, and EXPECT_THROW looks at the type
  // alone.
  try {
    b.ZapiszWynikDoBazy();
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Błąd zapisu wyniku eksportu do bazy danych");
  }
}

// Operations as the host's dispatch runs them, failures included.
struct DispatchCase {
  const char* name;
  int kod;
  // Runs on the host before the library is made, and may be empty.
  std::function<void(FakeHost&)> setup;
  std::function<void(TestAction&, HHVXDLLSRODOWISKO&)> operacja;
  // What SerKasOperacja returns. An operation that ends in an exception returns 0, whatever it had
  // put into Wynik before.
  int wynik;
  // The host's buffer after the call. "host" is the text it went in with, so a case that expects
  // it says that the operation left the text alone.
  std::string tekst;
  std::vector<HostLine> lines;
};

TEST(KSAction, DispatchAndErrorReports) {
  const std::string blad = "Podczas wykonywania operacji 'eksport' wystąpił błąd:";
  const DispatchCase cases[] = {
      {"success sets the result and text", -2, nullptr,
       [](TestAction& a, HHVXDLLSRODOWISKO& s) {
         a.DodajKomunikat(rkInfo, "gotowe");
         s.Wynik = 3;
         s.Tekst = "odpowiedz";
       },
       3, "odpowiedz", {{12, 0, "gotowe"}}},
      {"base refusal", -3, nullptr, nullptr, 0, "host",
       {{12, 2, "Podczas wykonywania operacji 'import sprzedaży' wystąpił błąd:"},
        {12, 2, "Urządzenie nie obsługuje zleconego typu operacji"}}},
      {"plain error with two lines; the text still goes back", -2, nullptr,
       [](TestAction&, HHVXDLLSRODOWISKO& s) {
         // Text and result part ways on an error: "nowy" still reaches the host's buffer, while
         // the 4 is dropped and 0 returned.
         s.Tekst = "nowy";
         s.Wynik = 4;
         throw rtl::Exception("Pierwsza\r\nDruga");
       },
       0, "nowy", {{12, 2, blad}, {12, 2, "Pierwsza"}, {12, 2, "Druga"}}},
      {"not one of our exceptions", -2, nullptr,
       [](TestAction&, HHVXDLLSRODOWISKO&) { throw std::runtime_error("x"); }, 0, "host",
       {{12, 2, "Podczas wykonywania operacji 'eksport' wystąpił nierozpoznawalny błąd"}}},
      {"out of memory is said by name", -2, nullptr,
       [](TestAction&, HHVXDLLSRODOWISKO&) { throw std::bad_alloc(); }, 0, "host",
       {{12, 2, blad}, {12, 2, "Brak pamięci do wykonania operacji"}}},
      {"not an exception at all", 7, nullptr, [](TestAction&, HHVXDLLSRODOWISKO&) { throw 5; },
       0, "host",
       {{12, 2, "Podczas wykonywania operacji 'operacja [7]' wystąpił nierozpoznawalny błąd"}}},
      {"stop requested", -5, [](FakeHost& h) { h.Stop = 1; },
       [](TestAction& a, HHVXDLLSRODOWISKO&) { a.SprawdzPrzerwanie(); }, 0, "host",
       {{12, 2, "Operacja 'eksport automatyczny' została przerwana"}}},
      {"result not stored", -2, [](FakeHost& h) { h.Zapis = 0; },
       [](TestAction& a, HHVXDLLSRODOWISKO&) { a.ZapiszWynikDoBazy(); }, 0, "host",
       {{12, 2, blad}, {12, 2, "Błąd zapisu wyniku eksportu do bazy danych"}}},
      {"family error: every topic with code, title and description", -2, nullptr,
       [](TestAction&, HHVXDLLSRODOWISKO&) {
         // The report follows the Inner chain from the outer error inwards. Each topic gives one
         // line with the code in brackets and the title, then a line with the description.
         TopicError e("E1", "Tytuł", "Opis błędu");
         e.Inner = std::make_unique<TopicError>("W32", "System", "Brak pliku");
         throw e;
       },
       0, "host",
       {{12, 2, blad},
        {12, 2, "[E1] Tytuł"},
        {12, 2, "Opis błędu"},
        {12, 2, "[W32] System"},
        {12, 2, "Brak pliku"}}},
  };
  for (const DispatchCase& c : cases) {
    FakeHost host;
    if (c.setup) c.setup(host);
    TestLibrary lib(host);
    lib.Operacja = c.operacja;
    char bufor[kHostBufferSize] = "host";
    // A session type of 0 passes the library's session check, so each case gets as far as its
    // operation.
    int typ = 0;
    EXPECT_EQ(SerKasOperacja(&lib, 2, &typ, bufor, c.kod, 11), c.wynik) << c.name;
    EXPECT_EQ(std::string(bufor), c.tekst) << c.name;
    EXPECT_EQ(host.Linie, c.lines) << c.name;
  }
}

TEST(KSAction, DispatchPassesParameterAndSessionPointer) {
  FakeHost host;
  TestLibrary lib(host);
  int seen = 0;
  int* typSeen = nullptr;
  lib.Operacja = [&](TestAction& a, HHVXDLLSRODOWISKO& s) {
    seen = a.ParametrOperacji;
    // The address is compared, not the number behind it: the operation must get the host's own
    // variable, so that a change it makes there reaches the host.
    typSeen = s.TypSesji;
  };
  char bufor[kHostBufferSize] = "";
  int typ = 0;
  // Code -8 has no name of its own in NazwaOperacji, yet it is dispatched like the others. The
  // name matters for messages only.
  SerKasOperacja(&lib, 1, &typ, bufor, -8, 42);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(typSeen, &typ);
}

// Records the message boxes and keeps the clock fake.
class BoxEnv : public testing_support::FakeClockEnv {
 public:
  // Boxes are kept as "caption|text" and nothing is shown, so a test with no user present does not
  // hang on a window.
  void MessageBox(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + "|" + text);
  }
  std::vector<std::string> boxes;
};

TEST(KSAction, SessionCheckAndFailuresOutsideTheOperation) {
  BoxEnv env;
  platform::ScopedEnv scoped(env);
  {
    FakeHost host;
    TestLibrary lib(host);
    bool ran = false;
    lib.Operacja = [&](TestAction&, HHVXDLLSRODOWISKO&) { ran = true; };
    // Filled with 'z' beyond the text, so that a stray write shows. "Kasa 1" and its zero take
    // indices 0 to 6. Index 7 must keep its 'z', as must index 300, where a forced terminator
    // would land.
    char bufor[302];
    std::memset(bufor, 'z', sizeof bufor);
    std::strcpy(bufor, "Kasa 1");
    int typ = 2;
    // A session type of 2 is refused before the operation starts. The call writes the waiting
    // line, sleeps one second on the fake clock and returns 1, and the operation's function is not
    // run.
    EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, bufor, -2, 0), 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(host.Linie,
              (std::vector<HostLine>{{12, 0, "Oczekiwanie na zamknięcie sesji 'Kasa 1'"}}));
    EXPECT_EQ(env.SleepCount(), 1);
    EXPECT_EQ(env.ElapsedMs(), 1000u);
    EXPECT_EQ(bufor[300], 'z');
    EXPECT_EQ(bufor[7], 'z');
    EXPECT_TRUE(env.boxes.empty());
  }
  FakeHost host;
  TestLibrary lib(host);
  // From here on there is no action to write lines with: the library cannot make one, and in the
  // second call there is no library at all. Each call must still return 0, let no exception out to
  // the host, and show one message box.
  lib.NieTworz = true;
  char bufor[kHostBufferSize] = "host";
  int typ = 0;
  EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, bufor, -2, 0), 0);
  EXPECT_EQ(SerKasOperacja(nullptr, 1, &typ, bufor, -2, 0), 0);
  EXPECT_EQ(env.boxes, std::vector<std::string>(2, "Uwaga!!!|Wyjątek w HVXDLLSerKasOperacja"));
  EXPECT_STREQ(bufor, "host");
  EXPECT_TRUE(host.Linie.empty());
}

TEST(KSAction, RejectedGoodsAndLogFile) {
  testing_support::TempDir dir;
  FakeHost host;
  host.Katalog = dir.path();
  TestLibrary lib(host);
  TestAction a(lib, 1);
  struct Status {
    int status, answer;
  };
  // The answer depends on the low bits of the status: 0x12 answers like 2, with 5, and 0x24 like
  // 4, with 7. The bits above them change nothing here.
  for (const Status& s : {Status{0, 1}, Status{1, 1}, Status{2, 5}, Status{3, 2}, Status{4, 7},
                          Status{5, 2}, Status{6, 2}, Status{0x12, 5}, Status{0x24, 7}})
    EXPECT_EQ(a.DodajOdrzucony("K" + std::to_string(s.status), "Towar", s.status), s.answer)
        << s.status;
  // Each call adds an entry, whatever it answered. Pierwsza counts from 0, so index 2 is the third
  // one, K2.
  EXPECT_EQ(a.Odrzucone.Ilosc(), 9);
  EXPECT_EQ(a.Odrzucone.Pierwsza(2), "Towar (K2)");

  a.Odrzucone.Wyczysc();
  a.DodajOdrzucony("001", "Jabłka", 0);
  a.DodajOdrzucony("002", "Gruszki", 0);
  const std::string dashes(80, '-');
  // Writing the entry empties the list, which is why the next entry, "Pusty", has a header and no
  // goods. An entry is closed by two empty lines and added after the earlier ones.
  a.DopiszDoLogu("Nagłówek");
  EXPECT_TRUE(a.Odrzucone.Pusta());
  a.DopiszDoLogu("Pusty");
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "kasa.log"),
            dashes + "\r\nNagłówek\r\nJabłka (001)\r\nGruszki (002)\r\n\r\n\r\n" + dashes +
                "\r\nPusty\r\n\r\n\r\n");

  // A log that cannot be written keeps the rejected goods.
  FakeHost other;
  // This folder does not exist, so the log cannot be opened. The failure must not throw, as a
  // missing log is no reason to break off an export.
  other.Katalog = dir / "brak" + "/";
  TestLibrary lib2(other);
  TestAction b(lib2, 1);
  b.DodajOdrzucony("1", "X", 0);
  EXPECT_NO_THROW(b.DopiszDoLogu("N"));
  EXPECT_EQ(b.Odrzucone.Ilosc(), 1);
  // Nor is the failure passed over: the host's window says so.
  ASSERT_FALSE(other.Okno().empty());
  EXPECT_EQ(other.Okno().back().rodzaj, rkOstrzezenie);
  // Searching backwards from position 0 matches at the start only, so this is a "begins with"
  // check. The system's reason after the colon is left open, since it differs between platforms.
  EXPECT_EQ(other.Okno().back().tekst.rfind("Nie udało się dopisać wpisu do pliku " + other.Katalog +
                                                "kasa.log: ",
                                            0),
            0u)
      << other.Okno().back().tekst;

  // A write that stops halfway leaves no half entry behind.
  const std::string before = testing_support::ReadFileBytes(dir / "kasa.log");
  testing_support::FaultEnv faults(platform::DefaultEnv());
  // The first write fails while the file is already open for appending. Going back to the old
  // bytes takes an active step, and a plain append would leave a torn entry.
  faults.FailAt(testing_support::FaultKind::Write, 1);
  {
    platform::ScopedEnv scoped(faults);
    a.DodajOdrzucony("003", "Śliwki", 0);
    EXPECT_NO_THROW(a.DopiszDoLogu("Krótki zapis"));
  }
  EXPECT_TRUE(faults.Fired());
  ASSERT_FALSE(host.Okno().empty());
  EXPECT_EQ(host.Okno().back().rodzaj, rkOstrzezenie);
  EXPECT_EQ(host.Okno().back().tekst.rfind("Nie udało się dopisać wpisu do pliku " + dir.path() +
                                               "kasa.log",
                                           0),
            0u)
      << host.Okno().back().tekst;
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "kasa.log"), before);
  // Śliwki was not logged, so it stays on the list and a later entry can still take it.
  EXPECT_EQ(a.Odrzucone.Ilosc(), 1);
}

// A long list of refused goods goes into its entry as it grows; the entry
// stays the file's whole or not at all.
TEST(KSAction, LongRefusalListsGoIntoTheirEntryAsTheyCome) {
  testing_support::TempDir dir;
  const std::string log = dir / "kasa.log";
  // An older entry stands in the file first, so that taking an entry back can be seen to cut at
  // its start and not to empty the file.
  const std::string stare = "starszy wpis\r\n";
  FakeHost host;
  host.Katalog = dir.path();
  TestLibrary lib(host);
  const int n = 10000;  // about 220 KB of lines: blocks go out before the end
  std::string linie;
  for (int i = 0; i < n; ++i) linie += "Towar " + std::to_string(i) + " (K" + std::to_string(i) + ")\r\n";
  const std::string dashes(80, '-');
  // The entry as DopiszDoLogu writes it in one go. The streamed entry must match it byte for byte.
  const auto wpis = [&](const std::string& naglowek) {
    return dashes + "\r\n" + naglowek + "\r\n" + linie + "\r\n\r\n";
  };
  const auto dodaj = [&](TestAction& a) {
    for (int i = 0; i < n; ++i) a.DodajOdrzucony("K" + std::to_string(i), "Towar " + std::to_string(i), 0);
  };
  // Large texts compared without printing them whole.
  const auto plikTo = [&log](const std::string& oczekiwany) -> testing::AssertionResult {
    const std::string jest = testing_support::ReadFileBytes(log);
    if (jest == oczekiwany) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "kasa.log holds " << jest.size() << " bytes, "
                                       << oczekiwany.size() << " expected; it begins "
                                       << jest.substr(0, 200);
  };
  int naglowki = 0;
  // Each call gives a new number, so the file shows how often and for which entry a header was
  // made: "Wpis 1" for the first start, "Wpis 2" after the list was emptied.
  const auto naglowek = [&naglowki] { return "Wpis " + std::to_string(++naglowki); };

  {
    testing_support::WriteFileBytes(log, stare);
    TestAction a(lib, 1);
    // Registers the header's maker and turns streaming on. The header is made when the first lines
    // go out, not when the entry ends, since it has to stand before them in the file.
    a.WpisujOdrzucone(naglowek, 0);
    dodaj(a);
    // Begun while the list still grew, its header made then.
    const std::string wTrakcie = testing_support::ReadFileBytes(log);
    EXPECT_GT(wTrakcie.size(), stare.size() + 65536);
    EXPECT_EQ(wTrakcie.rfind(stare + dashes + "\r\nWpis 1\r\nTowar 0 (K0)\r\n", 0), 0u);
    // Blocks that went out are released, so memory stays small however long the list grows, while
    // Ilosc still counts the goods that are no longer held.
    EXPECT_LT(a.Odrzucone.Bloki().size(), 2u);
    EXPECT_EQ(a.Odrzucone.Ilosc(), n);
    // Emptied: out of the file again; filled once more and ended: the same
    // bytes as an entry written whole.
    a.Odrzucone.Wyczysc();
    EXPECT_TRUE(plikTo(stare));
    dodaj(a);
    // The text given here is not used: this entry was begun while the list grew and already
    // carries its own header, "Wpis 2".
    a.DopiszDoLogu("Nieużyty");
    EXPECT_TRUE(plikTo(stare + wpis("Wpis 2")));
    EXPECT_TRUE(a.Odrzucone.Pusta());
    EXPECT_TRUE(host.BledyOkna().empty());
    EXPECT_EQ(host.Okno().size(), 0u);
  }

  // The object ends before its entry does: nothing of it stays.
  {
    testing_support::WriteFileBytes(log, stare);
    TestAction a(lib, 1);
    a.WpisujOdrzucone(naglowek, 0);
    dodaj(a);
    // Confirms that part of the entry was in the file before the action ended. Without this the
    // check after the block would also pass if nothing had been written.
    EXPECT_GT(testing_support::ReadFileBytes(log).size(), stare.size());
  }
  EXPECT_TRUE(plikTo(stare));

  // A write that fails after lines went out (the head is the first write,
  // the first block the second): the entry is taken back and
  // the failure told when the entry should end; the later lines are kept.
  {
    TestAction a(lib, 1);
    a.WpisujOdrzucone(naglowek, 0);
    testing_support::FaultEnv faults(platform::DefaultEnv());
    // The head and the first block go out, and the third write fails, which leaves real lines in
    // the file to take back.
    faults.FailAt(testing_support::FaultKind::Write, 3);
    {
      platform::ScopedEnv scoped(faults);
      dodaj(a);
      EXPECT_TRUE(faults.Fired());
      EXPECT_TRUE(plikTo(stare));
      // The entry failed earlier, so this writes none under "Koniec". It gives the one warning,
      // and does so without throwing.
      a.DopiszDoLogu("Koniec");
    }
    EXPECT_TRUE(plikTo(stare));
    ASSERT_EQ(host.Okno().size(), 1u);
    EXPECT_EQ(host.Okno().back().rodzaj, rkOstrzezenie);
    EXPECT_EQ(host.Okno().back().tekst.rfind("Nie udało się dopisać wpisu do pliku " + dir.path() + "kasa.log: ", 0), 0u)
        << host.Okno().back().tekst;
    EXPECT_FALSE(a.Odrzucone.Pusta());
    // The count still covers the goods whose lines were taken out of the file, so it can exceed
    // the number of lines kept.
    EXPECT_EQ(a.Odrzucone.Ilosc(), n);
  }

  // The log cannot be opened while the lines come: none went out, so all
  // wait in memory and the entry is written whole at the end.
  {
    TestAction a(lib, 1);
    a.WpisujOdrzucone(naglowek, 0);
    testing_support::FaultEnv faults(platform::DefaultEnv());
    faults.FailAt(testing_support::FaultKind::Open, 1, "kasa.log");
    {
      platform::ScopedEnv scoped(faults);
      dodaj(a);
    }
    EXPECT_TRUE(faults.Fired());
    EXPECT_TRUE(plikTo(stare));
    // The fault is out of force again and no entry was begun, so the header given here is the one
    // used.
    a.DopiszDoLogu("Koniec");
    EXPECT_TRUE(plikTo(stare + wpis("Koniec")));
    // The host is shared by the blocks of this test: the one warning is the one from the block
    // before, and the failed opening added none.
    EXPECT_EQ(host.Okno().size(), 1u);
  }
}

TEST(KSAction, RefusalSummary) {
  testing_support::FakeClockEnv clock;  // 2026-03-02 10:00:00
  platform::ScopedEnv scoped(clock);
  rtl::FormatSettings polish;
  polish.shortDateFormat = "dd.mm.yyyy";
  polish.longTimeFormat = "hh:nn:ss";
  polish.dateSeparator = '.';
  // The formats are set by hand because the header prints date and time in the regional settings.
  // They apply to the whole process, so they are reset once the log is written, or later tests
  // would inherit them.
  rtl::SetRegional(polish);
  testing_support::TempDir dir;
  FakeHost host;
  host.Katalog = dir.path();
  TestLibrary lib(host);
  TestAction a(lib, 1);
  // Twelve goods, two more than the window lists: the host gets ten lines and "i tak dalej...",
  // while the log takes all twelve.
  for (int i = 1; i <= 12; ++i) a.DodajOdrzucony(std::to_string(i), "T" + std::to_string(i), 0);
  a.PodsumowanieOdrzuconych();
  // The count is a stage in counter mode, added with 0 and then replaced with 12. The goods follow
  // as error lines.
  std::vector<HostLine> expected = {{12, 0, "- towary odrzucone:" + S + "0"},
                                    {13, 0, "- towary odrzucone:" + S + "12"}};
  for (int i = 1; i <= 10; ++i)
    expected.push_back({12, 2, "...T" + std::to_string(i) + " (" + std::to_string(i) + ")"});
  expected.push_back({12, 2, "i tak dalej..."});
  EXPECT_EQ(host.Linie, expected);
  EXPECT_TRUE(a.Odrzucone.Pusta());
  std::string log = testing_support::ReadFileBytes(dir / "kasa.log");
  rtl::ResetRegional();
  EXPECT_EQ(log.rfind(std::string(80, '-') +
                          "\r\nEksport danych z dnia 02.03.2026 10:00:00"
                          "\n\rTowary odrzucone i ostrzeżenia:\r\nT1 (1)\r\n",
                      0),
            0u)
      << log;
  EXPECT_NE(log.find("T12 (12)\r\n\r\n\r\n"), std::string::npos);

  // Once per object; nothing at all for an empty list or when switched off.
  a.DodajOdrzucony("13", "T13", 0);
  // A second summary on the same object does nothing, even though a new good is waiting on the
  // list.
  a.PodsumowanieOdrzuconych();
  EXPECT_EQ(host.Linie.size(), expected.size());
  TestAction b(lib, 1);
  b.PodsumowanieOdrzuconych();
  TestAction c(lib, 1);
  c.PodsumowanieWlaczone = false;
  c.DodajOdrzucony("1", "X", 0);
  c.PodsumowanieOdrzuconych();
  EXPECT_EQ(host.Linie.size(), expected.size());
  // Comparing the whole log shows that neither the repeated, the empty nor the switched-off
  // summary wrote an entry.
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "kasa.log"), log);
}

// The log entry's header names the warnings beside the refused goods: the
// entry holds both, and a summary of warnings alone writes one too.
TEST(KSAction, RefusalSummaryLogsTheWarnings) {
  testing_support::TempDir dir;
  FakeHost host;
  host.Katalog = dir.path();
  TestLibrary lib(host);
  TestAction a(lib, 1);
  a.DodajOdrzucony("7", "Chleb", 0);
  // Warnings live in a list of their own and follow the refused goods within one entry, with no
  // line between the two groups.
  a.Ostrzezenia.Dodaj("brak towarów dla tej wagi");
  a.PodsumowanieOdrzuconych();
  std::string log = testing_support::ReadFileBytes(dir / "kasa.log");
  EXPECT_NE(log.find("odrzucone i ostrzeżenia:\r\nChleb (7)\r\nbrak towarów dla tej wagi\r\n\r\n"),
            std::string::npos)
      << log;

  TestAction b(lib, 1);
  // The refusal list is empty here, so a summary that looked at that list alone would skip the
  // entry and lose the warning.
  b.Ostrzezenia.Dodaj("tylko ostrzeżenie");
  b.PodsumowanieOdrzuconych();
  log = testing_support::ReadFileBytes(dir / "kasa.log");
  EXPECT_NE(log.find("ostrzeżenia:\r\ntylko ostrzeżenie\r\n\r\n"), std::string::npos) << log;
}

TEST(KSAction, BaseAnswers) {
  FakeHost host;
  TestLibrary lib(host);
  TestAction a(lib, 1);
  EXPECT_FALSE(a.JakSzukacParagonu(1, 1, 1));
  EXPECT_EQ(a.ZapytanieLiczbowe(), 10);
  EXPECT_EQ(a.WlasciwoscUrzadzenia(1101), "0");
  // The two codes checked here answer "0", and a code the base does not know answers with an empty
  // text, so a caller can tell "no" from "unknown".
  EXPECT_EQ(a.WlasciwoscUrzadzenia(1103), "0");
  EXPECT_EQ(a.WlasciwoscUrzadzenia(1), "");
  EXPECT_NO_THROW(lib.SprawdzTypSesji(0, "x"));
  EXPECT_THROW(lib.SprawdzTypSesji(1, "x"), rtl::Exception);
  char t[2] = "a";
  int w = 3;
  // The qualified name calls the base version even if a derived class overrides it. It returns 0
  // and leaves the caller's number as it was.
  EXPECT_EQ(lib.TKSLibrary::PokazOkno(a, 0, true, &w, t), 0);
  EXPECT_EQ(w, 3);
  // The slots do not follow the order of the numbers: 32 has slot 7, ahead of 16 with slot 8. A
  // number without a slot, like 26, gives -1, which must be checked before it is used as an index.
  EXPECT_EQ(TKSLibrary::IndeksSlotu(5), 0);
  EXPECT_EQ(TKSLibrary::IndeksSlotu(32), 7);
  EXPECT_EQ(TKSLibrary::IndeksSlotu(16), 8);
  EXPECT_EQ(TKSLibrary::IndeksSlotu(31), 19);
  EXPECT_EQ(TKSLibrary::IndeksSlotu(26), -1);
}

TEST(KSAction, OperationNames) {
  // A code without a name shows as its number in brackets, and that includes -8, which lies
  // between named codes. Error reports quote these texts, so a change here changes what the host's
  // user reads.
  const std::pair<int, const char*> names[] = {
      {-1, "test połączenia"}, {-2, "eksport"},         {-3, "import sprzedaży"},
      {-4, "import paragonu"}, {-5, "eksport automatyczny"}, {-6, "import automatyczny"},
      {-7, "nasłuch"},         {-8, "operacja [-8]"},   {-9, "import licznika"},
      {0, "operacja [0]"},     {123, "operacja [123]"}};
  for (const auto& [kod, name] : names) EXPECT_EQ(NazwaOperacji(kod), name);
}

}  // namespace
