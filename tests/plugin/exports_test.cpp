// The driver as the host sees it: the built library loaded by path, its 14
// functions called with host buffers, its callbacks answered by a FakeHost.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/parametry.h"
#include "support/host.h"
#include "support/library.h"

using testing_support::Driver;
using testing_support::FakeHost;
using testing_support::HostLine;
using testing_support::Registration;

namespace {

// Not zero, so a terminator found in a preset buffer can only have been written by the driver or
// by the test itself.
constexpr char kGuard = 0x55;

// A host buffer of 301 bytes followed by guard bytes, all preset to the
// guard value, so every write beyond index 300 shows.
struct HostBuffer {
  // Indexes 0 to 299 hold the text, 300 its last possible zero, and 301 to 319 are the 19 guard
  // bytes.
  char bytes[320];
  HostBuffer() { std::memset(bytes, kGuard, sizeof bytes); }
  char* data() { return bytes; }
  // The limit of 301 keeps the read inside the host's part when no zero was written. An untouched
  // buffer then gives 301 guard characters, so comparing it with "" fails instead of passing by
  // luck.
  std::string text() const { return std::string(bytes, strnlen(bytes, 301)); }
  // Zero at index 300 and nothing written after it.
  bool Sound() const {
    // Required for short texts too: a plain string copy of "1" would end at index 1 and leave the
    // guard value here. The driver has to write the last byte whatever the length of its text.
    if (bytes[300] != 0) return false;
    for (std::size_t i = 301; i < sizeof bytes; ++i)
      if (bytes[i] != kGuard) return false;
    return true;
  }
};

TEST(Exports, LibraryAnswers) {
  EXPECT_EQ(Driver().TypBiblioteki(), 2);
  // Numbers with an empty answer still have to write the buffer; leaving it alone would fail both
  // checks below.
  const std::map<int, std::string> properties = {
      {0, ""},
      {1, "Dibal"},
      {2, "Morvane"},
      {3, "Sterownik: DibalCom 1.25I\r\nTestowano na: Dibal L-865, Dibal K-265, Dibal 500 Series"},
      {4, ""},
      {104, ""},
      {105, "1"},
      {-1, ""}};
  // A fresh buffer for each number, so the answer to one query cannot pass for the answer to the
  // next.
  for (const auto& [nr, expected] : properties) {
    HostBuffer b;
    Driver().Wlasciwosci(b.data(), nr);
    EXPECT_EQ(b.text(), expected) << nr;
    EXPECT_TRUE(b.Sound()) << nr;
  }
  // Here the answer 0 comes with an empty title that is written out. SerKasPokazOkno, in
  // DeviceQueries, leaves its title buffer as it was when it answers 0.
  struct Window {
    int nr, answer;
    std::string title;
  };
  for (const Window& w : {Window{0, 1, "Zapisz konfigurację DibalCom"}, Window{1, 0, ""},
                          Window{-1, 0, ""}}) {
    HostBuffer b;
    EXPECT_EQ(Driver().SerKasOpisOkna(b.data(), w.nr), w.answer) << w.nr;
    EXPECT_EQ(b.text(), w.title) << w.nr;
    EXPECT_TRUE(b.Sound()) << w.nr;
  }
}

// One expected answer of Parametr. rodzaj is its return value, and 0 there means that grupa and nr
// name no parameter.
struct Param {
  int grupa, nr;
  const char *klucz, *etykieta, *domyslna;
  int rodzaj;
  const char* tekst4;
  int listy;  // how many list texts the key has
};

// The order of the rows counts: DefaultsAreTheCataloguesOwn compares the defaults with them in
// sequence and skips the rows whose rodzaj is 0. A new parameter also changes the count of 17 in
// that test, made up of 12 in group 101 and 5 in group 102.
const Param kCatalogue[] = {
    {101, 0, "DibalPodgrupaPLU", "Skojarzona podgrupa PLU", "", 1, "", 0},
    {101, 1, "DibalSeria", "Seria", "A", 7, "", 5},
    {101, 2, "DibalAdres", "Adres (numer) wagi", "00", 2, "", 16},
    {101, 3, "DibalGrupa", "Grupa", "0", 4, "0", 0},
    {101, 4, "DibalPort", "Złącze", "0", 7, "", 11},
    {101, 5, "DibalBaudRate", "Prędkość transmisji", "0", 7, "", 7},
    {101, 6, "DibalDataBits", "Ilość bitów danych", "1", 7, "", 2},
    {101, 7, "DibalIPAddress", "Adres IP (TCP/IP i UDP)", "192.168.0.12", 1, "", 0},
    {101, 8, "Pojemnosc", "Pojemność wagi", "20479", 4, "", 0},
    {101, 9, "PoziomCen", "Poziom cen", "0", 7, "", 4},
    {101, 10, "DibalPluExact", "Wysyłaj tylko ze skojarzonej podgrupy", "1", 7, "", 2},
    {101, 11, "DibalAddTextsFrom",
     "Opisy wysyłaj z pola karty towaru (tylko Dibal-L i \"500 Series\")", "0", 7, "", 4},
    {102, 0, "DibalKatalogDrv", "DIBAL - Katalog sterownika \"Dibalcom\"",
     "C:\\Program Files\\Dibalcom", 6, "", 0},
    {102, 1, "DibalKodyKD", "DIBAL - Jako kody ważone", "1", 7, "", 11},
    {102, 2, "DibalKodPocz", "DIBAL - Kod początkowy zakresu kodów krótkich", "0", 4, "", 0},
    {102, 3, "DibalKodKonc", "DIBAL - Kod końcowy zakresu kodów krótkich", "0", 4, "", 0},
    {102, 4, "DibalPlZnaki", "DIBAL - Strona kodowa polskich znaków", "0", 7, "", 3},
    // No such parameter.
    {101, 12, "", "", "", 0, "", 0},
    {102, 5, "", "", "", 0, "", 0},
    {103, 0, "", "", "", 0, "", 0},
    {101, -1, "", "", "", 0, "", 0},
};

TEST(Exports, ParameterCatalogue) {
  for (const Param& p : kCatalogue) {
    SCOPED_TRACE(std::to_string(p.grupa) + "/" + std::to_string(p.nr));
    HostBuffer t[5];
    // A value the driver would not give, so the 0 expected below must have been written by the
    // call, also for rows that name no parameter.
    int liczba = 99;
    int rodzaj = Driver().Parametr(p.grupa, p.nr, t[0].data(), t[1].data(), t[2].data(),
                                   t[3].data(), t[4].data(), &liczba);
    EXPECT_EQ(rodzaj, p.rodzaj);
    EXPECT_EQ(t[0].text(), p.klucz);
    EXPECT_EQ(t[1].text(), p.etykieta);
    EXPECT_EQ(t[2].text(), p.domyslna);
    EXPECT_EQ(t[3].text(), p.tekst4);
    EXPECT_EQ(t[4].text(), "");
    EXPECT_EQ(liczba, 0);
    for (const HostBuffer& b : t) EXPECT_TRUE(b.Sound());
    // The host reads a list until the answer 0.
    int n = 0;
    // The limit of 50 ends the loop if the driver never answers 0. For DibalSeria the numbers 0 to
    // 4 are answered with 1 and number 5 with 0, so n stops at 5. The buffer is shared by the
    // calls: after the refused one it must be empty, not still hold the last list text.
    HostBuffer l;
    while (n < 50 && Driver().TekstListyParametru(p.klucz, n, l.data()) == 1) ++n;
    EXPECT_EQ(n, p.listy);
    EXPECT_EQ(l.text(), "");
  }
  HostBuffer t[5];
  // The host may pass null for the count; the return value and the texts have to come back all the
  // same.
  EXPECT_EQ(Driver().Parametr(101, 3, t[0].data(), t[1].data(), t[2].data(), t[3].data(),
                              t[4].data(), nullptr),
            4);
  EXPECT_EQ(t[0].text(), "DibalGrupa");
}

// The test hosts, the demo and the benchmarks start from these defaults:
// the catalogue's own, every parameter once, in the host's reading order.
TEST(Exports, DefaultsAreTheCataloguesOwn) {
  // A vector of pairs rather than a map, so that a wrong order or a repeated key also makes the
  // comparison fail.
  std::vector<std::pair<std::string, std::string>> expected;
  for (const Param& p : kCatalogue)
    if (p.rodzaj != 0) expected.emplace_back(p.klucz, p.domyslna);
  EXPECT_EQ(expected.size(), 17u);
  EXPECT_EQ(DomyslneParametry(), expected);
}

TEST(Exports, ParameterListTexts) {
  struct Case {
    const char* klucz;
    int nr, answer;
    std::string tekst;
  };
  // Keys are found regardless of case and of spaces around them, and numbers start at 0: DibalPort
  // has 11 texts, so 10 is the last and 11 is refused. The escaped question mark in the
  // DibalKodyKD text keeps the characters before the bracket from being read as a trigraph.
  const Case cases[] = {
      {"  dibalport ", 10, 1, "TCP/IP"},
      {"DibalPort", 11, 0, ""},
      {"DibalPort", -1, 0, ""},
      {"DibalAdres", 15, 1, "30"},
      {"DibalAdres", 16, 0, ""},
      {"DibalGrupa", 0, 0, ""},
      {"", 0, 0, ""},
      {"   ", 0, 0, ""},
      {"Nieznany", 0, 0, ""},
      {"DibalAddTextsFrom", 2, 1, "Opis 3"},
      {"DibalSeria", 4, 1, "H (500 Series)"},
      {"DIBALDATABITS", 0, 1, "7 bitów"},
      {"DibalKodyKD", 1, 1, "Długie z prefixem 21 (np.210123??????\?)"},
      {"DibalKodyKD", 10, 1, "Długie w zależności od podgrupy"},
      {"PoziomCen", 3, 1, "Dodatkowa"},
      {"DibalPlZnaki", 1, 1, "Latin II"},
  };
  for (const Case& c : cases) {
    HostBuffer b;
    EXPECT_EQ(Driver().TekstListyParametru(c.klucz, c.nr, b.data()), c.answer)
        << c.klucz << " " << c.nr;
    EXPECT_EQ(b.text(), c.tekst) << c.klucz << " " << c.nr;
    EXPECT_TRUE(b.Sound());
  }
}

TEST(Exports, DeviceQueries) {
  FakeHost host;
  Registration reg(host);
  for (const auto& [nr, expected] :
       std::map<int, std::string>{{1101, "0"}, {1103, "0"}, {1102, ""}, {0, ""}}) {
    HostBuffer b;
    Driver().WlasciwosciUrzadzenia(reg.lib(), 3, b.data(), nr);
    EXPECT_EQ(b.text(), expected) << nr;
    EXPECT_TRUE(b.Sound());
  }
  EXPECT_EQ(Driver().SerKasJakSzukacParagonu(reg.lib(), 3, 1, 2, 3), 0);
  // Every device call asks for the device description once, with its device number.
  EXPECT_EQ(host.Urzadzenia, std::vector<int>(5, 3));
  EXPECT_TRUE(host.Linie.empty());

  // The extra window: the title fits the 29 bytes the host promises.
  std::vector<char> title(29, kGuard);
  int wynik = 5;
  EXPECT_EQ(Driver().SerKasPokazOkno(reg.lib(), 3, 0, 1, &wynik, title.data()), 1);
  EXPECT_STREQ(title.data(), "Zapisz konfigurację DibalCom");
  EXPECT_EQ(wynik, 0);
  std::vector<char> other(29, kGuard);
  // Set to 5 again because the accepted call above wrote 0; a refused call must leave both the
  // result and the title untouched.
  wynik = 5;
  EXPECT_EQ(Driver().SerKasPokazOkno(reg.lib(), 3, 1, 0, &wynik, other.data()), 0);
  EXPECT_EQ(other, std::vector<char>(29, kGuard));
  EXPECT_EQ(wynik, 5);

  // A null handle gives the neutral answers.
  HostBuffer b;
  // The text is empty because the driver cleared the buffer, which started out full of guard
  // bytes. The last two calls below return nothing to check: they only have to come back without a
  // crash.
  Driver().WlasciwosciUrzadzenia(nullptr, 3, b.data(), 1101);
  EXPECT_EQ(b.text(), "");
  EXPECT_EQ(Driver().SerKasPokazOkno(nullptr, 3, 0, 0, &wynik, title.data()), 0);
  Driver().ZwolnijBiblioteke(nullptr);
  Driver().RejestrujCallback(nullptr, FakeHost::Funkcja(12), 12);
}

TEST(Exports, SharedResourceNameIsTheRawDirectoryParameter) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"raw", [](FakeHost& h) { h.Parametry["DibalKatalogDrv"] = "  C:\\Dibal \t"; },
       "  C:\\Dibal \t"},
      {"missing", [](FakeHost&) {}, ""},
      // A host that fills the whole buffer without a zero loses the last byte.
      {"full", [](FakeHost& h) { h.Wypelnij6 = [](char* w) { std::memset(w, 'x', kHostBufferSize); }; },
       std::string(300, 'x')},
  };
  for (const Case& c : cases) {
    FakeHost host;
    c.setup(host);
    Registration reg(host);
    HostBuffer b;
    Driver().SerKasNazwaZasobuDzielonego(reg.lib(), 1, b.data());
    EXPECT_EQ(b.text(), c.expected) << c.name;
    EXPECT_TRUE(b.Sound()) << c.name;
    // The parameter is read once and under this key alone, even when the host does not have it.
    EXPECT_EQ(host.Klucze, std::vector<std::string>{"DibalKatalogDrv"}) << c.name;
  }
  FakeHost host;
  Registration bare(host, false);
  HostBuffer b;
  // Old text in the buffer, so that an empty result shows the driver cleared it although no
  // callback could supply the parameter.
  std::strcpy(b.data(), "stare");
  Driver().SerKasNazwaZasobuDzielonego(bare.lib(), 1, b.data());
  EXPECT_EQ(b.text(), "");
}

TEST(Exports, ConnectionTestAndRefusedOperations) {
  FakeHost host;
  Registration reg(host);
  std::string tekst = "tekst hosta";
  EXPECT_EQ(reg.Operacja(-1, 0, tekst), 0);
  EXPECT_EQ(tekst, "tekst hosta");
  // The hex escape ends before the "O", which is no hex digit, so the text holds the single byte 1
  // followed by "OK".
  EXPECT_EQ(host.Linie, (std::vector<HostLine>{
                            {12, 0, "Waga nie obsługuje testu połączenia!\x01OK"}}));

  struct Refused {
    int kod, param;
    std::string name;
    bool baseRefusal;  // the driver handles -8 itself, with its own error
  };
  // An operation with a name of its own is reported by it, the others by their code in brackets.
  const Refused cases[] = {
      {-3, 0, "import sprzedaży", true},  {-4, 0, "import paragonu", true},
      {-6, 0, "import automatyczny", true}, {-7, 0, "nasłuch", true},
      {-9, 0, "import licznika", true},    {0, 0, "operacja [0]", true},
      {7, 0, "operacja [7]", true},        {-10, 0, "operacja [-10]", true},
      {-8, 5, "operacja [-8]", false},
  };
  for (const Refused& c : cases) {
    // One host serves all the cases, so the lines of the previous one have to go before they are
    // counted.
    host.Linie.clear();
    std::string t = "abc";
    EXPECT_EQ(reg.Operacja(c.kod, c.param, t), 0) << c.kod;
    EXPECT_EQ(t, "abc") << c.kod;
    // Stops the test before Linie[0] is read from an empty list. Only a minimum, because the
    // number of lines for -8 is not fixed here.
    ASSERT_GE(host.Linie.size(), 2u) << c.kod;
    EXPECT_EQ(host.Linie[0],
              (HostLine{12, 2, "Podczas wykonywania operacji '" + c.name + "' wystąpił błąd:"}));
    if (c.baseRefusal) {
      // The first line was checked above and is reused here, so this comparison fixes the second
      // line and the total of two.
      EXPECT_EQ(host.Linie, (std::vector<HostLine>{
                                host.Linie[0],
                                {12, 2, "Urządzenie nie obsługuje zleconego typu operacji"}}));
    }
    for (const HostLine& l : host.Linie) EXPECT_EQ(l.rodzaj, 2) << l.tekst;
  }
}

TEST(Exports, OpenSessionIsWaitedFor) {
  FakeHost host;
  Registration reg(host);
  HostBuffer b;
  std::strcpy(b.data(), "Sesja 12");
  // Type 1 stands for an open session: the operation answers 1 and logs only the waiting line, and
  // the connection test asked for with -1 does not run.
  int typ = 1;
  EXPECT_EQ(Driver().SerKasOperacja(reg.lib(), 1, &typ, b.data(), -1, 0), 1);
  EXPECT_EQ(host.Linie, (std::vector<HostLine>{
                            {12, 0, "Oczekiwanie na zamknięcie sesji 'Sesja 12'"}}));
  // The host's buffer is exactly as it was, guard bytes included.
  HostBuffer before;
  std::strcpy(before.data(), "Sesja 12");
  EXPECT_EQ(std::memcmp(b.bytes, before.bytes, sizeof b.bytes), 0);

  // The keep-alive gives the host its own text back for an open session...
  std::strcpy(b.data(), "Zmiana");
  typ = 0;
  Driver().SerKasPodtrzymajSesje(reg.lib(), &typ, b.data(), 0, 1);
  // The comparison above showed index 300 still holding the guard value, so the zero that Sound()
  // finds there comes from this call.
  EXPECT_EQ(b.text(), "Zmiana");
  EXPECT_TRUE(b.Sound());
  // ...and leaves the buffer alone when the session type is not 0.
  HostBuffer untouched;
  std::strcpy(untouched.data(), "x");
  typ = 2;
  Driver().SerKasPodtrzymajSesje(reg.lib(), &typ, untouched.data(), 0, 0);
  // Text written back would have put a zero here, as in the case before.
  EXPECT_EQ(untouched.bytes[300], kGuard);
}

TEST(Exports, RegistrationsAreIndependent) {
  FakeHost a, b;
  // Held by pointer so that it can be released while the second registration is still in use.
  auto regA = std::make_unique<Registration>(a);
  Registration regB(b);
  ASSERT_NE(regA->lib(), regB.lib());
  std::string t;
  regA->Operacja(-1, 0, t);
  EXPECT_EQ(a.Linie.size(), 1u);
  EXPECT_TRUE(b.Linie.empty());
  regA.reset();
  // A refused operation logs two lines, where the connection test logs one. They must reach b
  // only, with the first registration already gone.
  regB.Operacja(-3, 0, t);
  EXPECT_EQ(a.Linie.size(), 1u);
  EXPECT_EQ(b.Linie.size(), 2u);
}

TEST(Exports, CallbackNumbers) {
  FakeHost host;
  Registration reg(host, false);
  std::string t;
  // Numbers without a slot are ignored, even with a working function.
  for (int n : {-1, 0, 4, 7, 8, 9, 10, 26, 27, 29, 30, 33, 40})
    reg.Register(n, FakeHost::Funkcja(12));
  // Numbers with a slot that the driver never calls.
  for (int n : {15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 31, 32})
    reg.Register(n, FakeHost::Funkcja(0));
  // Slot 12 is still empty, so the connection test has nowhere to send its line and must finish
  // without it.
  reg.Operacja(-1, 0, t);
  EXPECT_TRUE(host.Linie.empty());
  EXPECT_EQ(host.Wywolania.count(-1), 0u);

  // A later registration replaces the earlier one; null empties the slot.
  reg.Register(12, FakeHost::Funkcja(13));
  reg.Register(12, FakeHost::Funkcja(12));
  reg.Operacja(-1, 0, t);
  ASSERT_EQ(host.Linie.size(), 1u);
  EXPECT_EQ(host.Linie[0].numer, 12);
  reg.Register(12, nullptr);
  reg.Operacja(-1, 0, t);
  // Still the one line from before: with the slot emptied, the operation runs but adds nothing.
  EXPECT_EQ(host.Linie.size(), 1u);
}

TEST(Exports, OperationTextIsCutTo300) {
  FakeHost host;
  Registration reg(host);
  // A host text of 300 characters comes back whole, with the zero at index 300.
  HostBuffer b;
  // The longest text that fits. A limit one too low would lose the last "q", one too high would
  // touch the guard bytes.
  std::memset(b.bytes, 'q', 300);
  b.bytes[300] = 0;
  int typ = 0;
  EXPECT_EQ(Driver().SerKasOperacja(reg.lib(), 1, &typ, b.data(), -1, 0), 0);
  EXPECT_EQ(b.text(), std::string(300, 'q'));
  EXPECT_TRUE(b.Sound());
}

}  // namespace
