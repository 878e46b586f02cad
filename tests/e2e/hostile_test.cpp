// Hostile inputs through the exported functions of the built library: export
// files that are noise, huge or broken, parameters that are no numbers or
// out of every range, folders that are files or missing. Every operation
// ends with its Polish error lines in the host's window or with a correct
// export; none crashes or hangs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/ksaction.h"
#include "plugin/parametry.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/host.h"
#include "support/library.h"
#include "support/tempdir.h"

namespace {

using testing_support::FakeHost;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::Registration;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

const std::string kTowar = "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n";

std::string Noise(std::size_t n) {
  std::mt19937 gen(11);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// Goods 1 to n, each with its own scale code.
std::string Goods(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += "PLU;" + std::to_string(i) + ";0;" + std::to_string(i) +
         ";Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n";
  return s;
}

std::string ManyLines(int n) {
  std::string s;
  s.reserve(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) s += i % 2 ? "#\r\n" : " \r\n";
  return s + kTowar;
}

// A host with the default parameters, a DibalCom folder and an exchange
// folder in a temporary directory.
struct Stand {
  Stand() {
    platform::env().CreateDirectory(dir / "Dibalcom");
    kat = dir / "Dibalcom" + platform::PathDelimiter();
    host.Katalog = dir.path();
    for (const auto& [klucz, wartosc] : DomyslneParametry()) host.Parametry[klucz] = wartosc;
    host.Parametry["DibalKatalogDrv"] = dir / "Dibalcom";
    // Short codes 1 to 500.
    host.Parametry["DibalKodyKD"] = "0";
    host.Parametry["DibalKodPocz"] = "1";
    host.Parametry["DibalKodKonc"] = "500";
  }
  TempDir dir;
  FakeHost host;
  std::string kat;  // the DibalCom folder with its delimiter
};

enum class Outcome {
  Export,   // dibal.exp as the default parameters give for `reference`
  Nothing,  // nothing to send: no dibal.exp, no error
  Refusal,  // `line` in the window, dibal.exp holds `records` default records
  Error,    // the error lines under the operation's name, one starting with `line`
};

struct Case {
  const char* name;
  std::function<void(Stand&)> prepare;
  Outcome outcome;
  std::string line = "";  // Export: the address that starts every record instead of "00"
  std::string reference = kTowar;
  int records = 0;
};

// A case shows as its name in test listings and failures.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kNaglowek = "Podczas wykonywania operacji 'eksport' wystąpił błąd:";
const std::string kNiePlik = "Błąd otwarcia pliku.";
const std::string kBrakKatalogu = "Brak katalogu sterownika DibalCom";
const std::string kPojemnosc = "Ilość towarów do wysłania przekracza zadeklarowaną pojemność wagi!";

const Case kCases[] = {
    // Random bytes hold the UTF-8 form of a Polish letter here and there,
    // as a name pasted in UTF-8 would: refused, naming its line.
    {"noise", [](Stand& s) { WriteFileBytes(s.dir / "kasa.exp", Noise(1 << 16)); },
     Outcome::Error, "Wiersz "},
    {"million lines", [](Stand& s) { WriteFileBytes(s.dir / "kasa.exp", ManyLines(1000000)); },
     Outcome::Export},
    // More goods than the scale holds: those beyond its capacity are refused.
    {"goods beyond capacity",
     [](Stand& s) {
       s.host.Parametry["Pojemnosc"] = "300";
       WriteFileBytes(s.dir / "kasa.exp", Goods(500));
     },
     Outcome::Refusal, kPojemnosc, Goods(300), 1},
    {"1 MB name",
     [](Stand& s) {
       WriteFileBytes(s.dir / "kasa.exp",
                      "PLU;1;0;123;Ser" + std::string(1 << 20, 'x') +
                          ";1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n");
     },
     Outcome::Export, "",
     "PLU;1;0;123;Ser" + std::string(100, 'x') + ";1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n"},
    {"1 MB line of separators",
     [](Stand& s) { WriteFileBytes(s.dir / "kasa.exp", kTowar + "PLU;" + std::string(1 << 20, ';')); },
     Outcome::Error, "Wiersz 2 pliku: PLU;;;"},
    {"NUL inside a line",
     [](Stand& s) {
       std::string t = kTowar;
       t[16] = '\0';
       WriteFileBytes(s.dir / "kasa.exp", t);
     },
     Outcome::Error, "Wiersz 1 pliku: PLU;1;0;123;Ser;"},
    {"every field empty",
     [](Stand& s) { WriteFileBytes(s.dir / "kasa.exp", "PLU;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\r\n"); },
     Outcome::Error, "'' is not a valid integer value"},
    {"only the kind", [](Stand& s) { WriteFileBytes(s.dir / "kasa.exp", "PLU\r\n"); },
     Outcome::Error, "Wiersz 1 pliku: PLU"},
    {"empty file", [](Stand& s) { WriteFileBytes(s.dir / "kasa.exp", ""); }, Outcome::Nothing},
    {"no export file", [](Stand&) {}, Outcome::Error, kNiePlik},
};

Case Param(const char* name, const char* key, std::string value, Outcome outcome,
           std::string line = "") {
  return {name,
          [key, value](Stand& s) {
            s.host.Parametry[key] = value;
            WriteFileBytes(s.dir / "kasa.exp", kTowar);
          },
          outcome, std::move(line)};
}

const std::string kLiczby = "dozwolone wartości: liczby całkowite";
// A list parameter outside its list.
const std::string kNiepoprawna = "Niepoprawna wartość parametru ";

const Case kParams[] = {
    Param("port no number", "DibalPort", "COM1", Outcome::Error, kNiepoprawna + "DibalPort: \"COM1\""),
    Param("port negative", "DibalPort", "-1", Outcome::Error, kNiepoprawna + "DibalPort: \"-1\""),
    Param("port huge", "DibalPort", "99999999999999999999", Outcome::Error,
          kNiepoprawna + "DibalPort: \"99999999999999999999\""),
    Param("baud no number", "DibalBaudRate", "szybko", Outcome::Error,
          kNiepoprawna + "DibalBaudRate: \"szybko\""),
    Param("baud huge", "DibalBaudRate", "2147483648", Outcome::Error,
          kNiepoprawna + "DibalBaudRate: \"2147483648\""),
    Param("bits negative", "DibalDataBits", "-5", Outcome::Error,
          kNiepoprawna + "DibalDataBits: \"-5\""),
    Param("range no number", "DibalKodPocz", "od", Outcome::Error,
          kNiepoprawna + "DibalKodPocz: \"od\"; " + kLiczby),
    Param("range reversed", "DibalKodKonc", "-500", Outcome::Nothing),
    Param("weighed codes negative", "DibalKodyKD", "-1", Outcome::Error,
          kNiepoprawna + "DibalKodyKD: \"-1\""),
    Param("weighed codes huge", "DibalKodyKD", "4294967296", Outcome::Error,
          kNiepoprawna + "DibalKodyKD: \"4294967296\""),
    // Read as no subgroup, it would send every subgroup's goods here.
    Param("subgroup no number", "DibalPodgrupaPLU", "x1", Outcome::Error,
          kNiepoprawna + "DibalPodgrupaPLU: \"x1\"; " + kLiczby),
    Param("capacity negative", "Pojemnosc", "-1", Outcome::Refusal, kPojemnosc),
    Param("capacity no number", "Pojemnosc", "dużo", Outcome::Error,
          kNiepoprawna + "Pojemnosc: \"dużo\"; " + kLiczby),
    Param("price level huge", "PoziomCen", "2147483647", Outcome::Error,
          kNiepoprawna + "PoziomCen: \"2147483647\""),
    Param("price level negative", "PoziomCen", "-2147483648", Outcome::Error,
          kNiepoprawna + "PoziomCen: \"-2147483648\""),
    Param("series unknown", "DibalSeria", "Z", Outcome::Error, kNiepoprawna + "DibalSeria: \"Z\""),
    Param("series number huge", "DibalSeria", "987654321", Outcome::Error,
          kNiepoprawna + "DibalSeria: \"987654321\""),
    // The address is two characters of every record line, the third being
    // DibalCom's mark: a longer one is refused.
    Param("address long", "DibalAdres", std::string(300, '9'), Outcome::Error,
          "Niepoprawna wartość parametru DibalAdres: \"999"),
    // Two digits of every record.
    Param("group huge", "DibalGrupa", "99999999999", Outcome::Error,
          kNiepoprawna + "DibalGrupa: \"99999999999\"; " + kLiczby + " od 0 do 99"),
    Param("group of three digits", "DibalGrupa", "123", Outcome::Error,
          kNiepoprawna + "DibalGrupa: \"123\"; " + kLiczby + " od 0 do 99"),
    Param("group negative", "DibalGrupa", "-1", Outcome::Error,
          kNiepoprawna + "DibalGrupa: \"-1\"; " + kLiczby + " od 0 do 99"),
    Param("address empty", "DibalAdres", " ", Outcome::Error,
          kNiepoprawna + "DibalAdres: \" \"; adres wagi to jedna albo dwie cyfry"),
    Param("address with a blank", "DibalAdres", " 4", Outcome::Export, "04"),
    Param("price level as text", "PoziomCen", "Hurtowa", Outcome::Error,
          kNiepoprawna + "PoziomCen: \"Hurtowa\""),
    Param("data bits as text", "DibalDataBits", "x", Outcome::Error,
          kNiepoprawna + "DibalDataBits: \"x\""),
    Param("ip address long", "DibalIPAddress", std::string(300, '1'), Outcome::Export),
    Param("code page negative", "DibalPlZnaki", "-3", Outcome::Error,
          kNiepoprawna + "DibalPlZnaki: \"-3\""),
    Param("texts from huge", "DibalAddTextsFrom", "300", Outcome::Error,
          kNiepoprawna + "DibalAddTextsFrom: \"300\""),
    Param("exact no number", "DibalPluExact", "tak", Outcome::Error,
          kNiepoprawna + "DibalPluExact: \"tak\""),
    Param("DibalCom folder empty", "DibalKatalogDrv", "", Outcome::Error, kBrakKatalogu),
    Param("DibalCom folder missing", "DibalKatalogDrv", "/nie/ma/takiego/katalogu",
          Outcome::Error, kBrakKatalogu),
    Param("DibalCom folder 300 long", "DibalKatalogDrv", std::string(300, 'k'), Outcome::Error,
          kBrakKatalogu),
    {"DibalCom folder is a file",
     [](Stand& s) {
       WriteFileBytes(s.dir / "plik", "x");
       s.host.Parametry["DibalKatalogDrv"] = s.dir / "plik";
       WriteFileBytes(s.dir / "kasa.exp", kTowar);
     },
     Outcome::Error, kBrakKatalogu},
    {"exchange folder missing", [](Stand& s) { s.host.Katalog = s.dir / "brak/"; },
     Outcome::Error, kNiePlik},
    {"exchange folder is a file",
     [](Stand& s) {
       WriteFileBytes(s.dir / "wymiana", "x");
       s.host.Katalog = s.dir / "wymiana/";
     },
     Outcome::Error, kNiePlik},
};

class Hostile : public ::testing::TestWithParam<Case> {};

// One export -2 through the library; answers the record file ("<none>"
// when there is none) and leaves the window in `host`.
std::string Export(Stand& s) {
  Registration reg(s.host);
  std::string tekst;
  EXPECT_EQ(reg.Operacja(-2, 0, tekst), 0);
  const std::string plik = s.kat + "dibal.exp";
  return PathExists(plik) ? ReadFileBytes(plik) : "<none>";
}

TEST_P(Hostile, EndsWithAnErrorOrAnExport) {
  const Case& c = GetParam();
  Stand s;
  c.prepare(s);
  const std::string rekordy = Export(s);
  const std::vector<std::string> okno = s.host.TekstyOkna();
  auto shown = [&](const std::string& start) {
    for (const std::string& l : okno)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  };
  const bool blad = shown(kNaglowek);
  switch (c.outcome) {
    case Outcome::Export: {
      Stand ref;
      WriteFileBytes(ref.dir / "kasa.exp", c.reference);
      std::string expected = Export(ref);
      ASSERT_NE(expected, "<none>");
      if (!c.line.empty()) expected = c.line + expected.substr(2);
      EXPECT_EQ(rekordy, expected);
      EXPECT_FALSE(blad);
      break;
    }
    case Outcome::Nothing:
      EXPECT_EQ(rekordy, "<none>");
      EXPECT_FALSE(blad);
      EXPECT_TRUE(PathExists(s.dir / "wynik.exp"));
      break;
    case Outcome::Refusal: {
      std::string expected;
      if (c.records > 0) {
        Stand ref;
        WriteFileBytes(ref.dir / "kasa.exp", c.reference);
        const std::string rekord = Export(ref);
        for (int i = 0; i < c.records; ++i) expected += rekord;
      }
      EXPECT_TRUE(rekordy == expected) << rekordy.size() << " bytes";
      EXPECT_TRUE(shown(c.line));
      EXPECT_FALSE(blad);
      break;
    }
    case Outcome::Error:
      EXPECT_EQ(rekordy, "<none>");
      EXPECT_TRUE(blad);
      EXPECT_TRUE(shown(c.line)) << testing::PrintToString(okno);
      // Every error line is of the error kind.
      bool after = false;
      for (const auto& l : s.host.Okno()) {
        after = after || l.tekst == kNaglowek;
        if (after) {
          EXPECT_EQ(l.rodzaj, rkBlad) << l.tekst;
        }
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(kCases),
                         testing_support::CaseName<Case>);
INSTANTIATE_TEST_SUITE_P(Parameters, Hostile, ::testing::ValuesIn(kParams),
                         testing_support::CaseName<Case>);

}  // namespace
