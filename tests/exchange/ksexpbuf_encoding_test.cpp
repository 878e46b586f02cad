// The export file reader's encoding check over real files: what a shop's
// code page 1250 file may hold, and what a file in another encoding shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/mdataset.h"
#include "exchange/ksexpbuf.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::MessageOf;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::string Towar(int plu, const std::string& nazwa) {
  return "PLU;" + std::to_string(plu) + ";0;" + std::to_string(100 + plu) + ";" + nazwa +
         ";1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n";
}

// "Śliwki wędzone" and "Łosoś" saved in UTF-8.
const std::string kSliwkiUtf8 = "\xC5\x9Aliwki w\xC4\x99" "dzone";
const std::string kLososUtf8 = "\xC5\x81oso\xC5\x9B";

// The names of the file's goods when it is read; the error when it is not.
struct Odczyt {
  std::vector<std::string> nazwy;
  std::string blad;
};

// A file and what its read gives.
struct Przypadek {
  const char* nazwa;
  std::string tresc;
  std::string blad;                 // "" for a file that is read
  std::vector<std::string> nazwy = {};  // of its goods
};

Odczyt Czytaj(const std::string& tresc, std::size_t blok) {
  TempDir dir;
  WriteFileBytes(dir / "kasa.exp", tresc);
  KSExpBuf b(nullptr);
  if (blok > 0) b.UstawRozmiarBloku(blok);
  Odczyt o;
  o.blad = MessageOf([&] { b.ReadFromFile(dir / "kasa.exp", false, -1); });
  if (o.blad == testing_support::kNothingRaised) o.blad.clear();
  const std::string prefix = "Plik " + dir / "kasa.exp";
  if (o.blad.compare(0, prefix.size(), prefix) == 0) o.blad = "Plik kasa.exp" + o.blad.substr(prefix.size());
  KSTowRec t;
  for (int i = 0; i < b.Towary->GetCount(); ++i) {
    b.CzytajRec(i, &t);
    o.nazwy.push_back(t.nazwa);
  }
  return o;
}

// Each case read in the usual blocks and in small ones, whose edges fall
// inside lines, characters and line ends: the same verdict.
void Sprawdz(const std::vector<Przypadek>& cases) {
  for (const Przypadek& c : cases) {
    for (std::size_t blok : {0u, 1u, 2u, 3u, 7u, 64u}) {
      SCOPED_TRACE(std::string(c.nazwa) + ", blocks of " + std::to_string(blok));
      const Odczyt o = Czytaj(c.tresc, blok);
      EXPECT_EQ(o.blad, c.blad);
      EXPECT_EQ(o.nazwy, c.nazwy);
    }
  }
}

const std::string kStrona = "; program musi zapisywać go w stronie kodowej Windows-1250";
const std::string kUtf8 = "Plik kasa.exp jest zapisany w kodowaniu UTF-8" + kStrona;
const std::string kUtf16 = "Plik kasa.exp jest zapisany w kodowaniu UTF-16" + kStrona;

// Code page 1250 capitals pair up into well-formed UTF-8 ("ÓŁ" is U+04E3,
// "ĘŚ" U+028C), so a small file of such names is UTF-8 byte for byte; only
// UTF-8 holding Polish or Western characters is refused as such.
TEST(KSExpBufEncoding, CodePage1250FilesAreReadAndUtf8FilesRefused) {
  Sprawdz({
      {"one goods in capitals that pair up", Towar(1, "PÓŁTUSZA WIEPRZOWA"), "",
       {"PÓŁTUSZA WIEPRZOWA"}},
      {"a few such goods",
       Towar(1, "CZĘŚCI ZAMIENNE") + Towar(2, "PÓŁTUSZA") + Towar(3, "LÓŻKO MRÓŹ"), "",
       {"CZĘŚCI ZAMIENNE", "PÓŁTUSZA", "LÓŻKO MRÓŹ"}},
      {"code page 1250 with lower-case letters", Towar(1, "Śliwki wędzone") + Towar(2, "Łosoś"), "",
       {"Śliwki wędzone", "Łosoś"}},
      {"pure ASCII", Towar(1, "Ser") + Towar(2, "Kefir"), "", {"Ser", "Kefir"}},
      // Cyrillic in UTF-8 is no Polish text: read as code page 1250.
      {"UTF-8 of other letters", Towar(1, "\xD0\x92\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xB0"), "",
       {"\xD0\x92\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xB0"}},
      {"Polish text in UTF-8", Towar(1, kSliwkiUtf8) + Towar(2, kLososUtf8), kUtf8},
      {"one Polish letter in UTF-8", Towar(1, "Ser") + Towar(2, "\xC5\x82yko"), kUtf8},
      {"a euro sign in UTF-8", Towar(1, "Ser 5 \xE2\x82\xAC"), kUtf8},
      {"a dash in UTF-8 among capitals that pair up",
       Towar(1, "PÓŁTUSZA \xE2\x80\x93 WIEPRZOWA"), kUtf8},
  });
}

// A name pasted in UTF-8 into a code page 1250 file, and UTF-16 without its
// byte-order mark: each refused, the pasted name with its line.
TEST(KSExpBufEncoding, APastedUtf8NameAndUtf16WithoutItsMarkAreRefused) {
  auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string r;
    for (char ch : ascii) {
      if (bigEndian) r += '\0';
      r += ch;
      if (!bigEndian) r += '\0';
    }
    return r;
  };
  const std::string litery =
      " polskie litery w kodowaniu UTF-8 (tekst wklejony z innego programu)" + kStrona;
  const std::string plik1250 = "# eksport\r\n" + Towar(1, "Śliwki wędzone");
  Sprawdz({
      {"a UTF-8 name among code page 1250 names", plik1250 + Towar(2, kLososUtf8) + Towar(3, "Ser"),
       "Plik kasa.exp zawiera w wierszu 3" + litery + "\r\nWiersz 3 pliku: " +
           Towar(2, kLososUtf8).substr(0, 60) + "..."},
      {"a UTF-8 pair of a Polish letter by chance (\"Ăł\")", Towar(1, "Ăł ąka"),
       "Plik kasa.exp zawiera w wierszu 1" + litery + "\r\nWiersz 1 pliku: " +
           Towar(1, "Ăł ąka").substr(0, 60) + "..."},
      {"the same in a comment", plik1250 + "# " + kLososUtf8 + "\r\n", "", {"Śliwki wędzone"}},
      {"UTF-16 little-endian without its mark", utf16(Towar(1, "Ser"), false), kUtf16},
      {"UTF-16 big-endian without its mark", utf16(Towar(1, "Ser"), true), kUtf16},
      // "Łosoś" in UTF-16 has no zero beside its letters.
      {"UTF-16 with Polish letters",
       utf16("PLU;1;0;1;", false) + std::string("\x41\x01o\0s\0o\0\x5B\x01", 10) +
           utf16(";1;1;1;1;8;1;T;0;F;F;F;0;;3;DOD\r\n", false),
       kUtf16},
      {"zeros after the text (a padded file)", Towar(1, "Ser") + std::string(64, '\0'), "", {"Ser"}},
  });
}

// A UTF-8 byte-order mark: at the start the file is UTF-8; in a line of
// data a second file was appended there; in a comment it is only text. The
// line named is the file's own count, CR LF one end, CR and LF alone each.
TEST(KSExpBufEncoding, AUtf8MarkIsNamedWithItsLine) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string znacznik = " znacznik kodowania UTF-8 (dopisany tekst w UTF-8)" + kStrona;
  const std::string plik = Towar(1, "Ser") + "\n\r" + Towar(2, "Kefir");
  Sprawdz({
      {"at the start", bom + plik, kUtf8},
      {"after two goods and two empty lines", plik + bom + Towar(3, "Mleko"),
       "Plik kasa.exp zawiera w wierszu 5" + znacznik + "\r\nWiersz 5 pliku: " + bom +
           Towar(3, "Mleko").substr(0, 57) + "..."},
      {"in a comment and a section", plik + "# " + bom + "\r\n[" + bom + "]\r\n", "", {"Ser", "Kefir"}},
  });
}

// Every line that is neither blank nor a comment counts, whatever its kind:
// the export warns of a file that has such lines and gives no goods.
TEST(KSExpBufEncoding, LinesOfDataAreCounted) {
  const struct {
    std::string tresc;
    int wiersze;
  } cases[] = {
      {"", 0},
      {"\r\n  \r\n# uwaga\r\n[TOWARY]\r\n", 0},
      {"VAT;23\r\nKASA;1\r\n" + Towar(1, "Ser"), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tresc);
    TempDir dir;
    WriteFileBytes(dir / "kasa.exp", c.tresc);
    KSExpBuf b(nullptr);
    b.ReadFromFile(dir / "kasa.exp", false, -1);
    EXPECT_EQ(b.IloscWierszyDanych, c.wiersze);
  }
}

}  // namespace
