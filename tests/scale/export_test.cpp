// The goods export without a connection: from the host's kasa.exp to the
// record file, the export result and the summary of refused goods.
#include <gtest/gtest.h>

#include <algorithm>

#include "scale/scale_host.h"
#include "support/flush_env.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class ScaleExport : public ::testing::Test, public scale_test::ScaleHost {
 protected:
  ScaleExport() {
    Set({{"DibalKodyKD", "0"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"},
         {"DibalSeria", "M"}, {"DibalAdres", "02"}, {"DibalGrupa", "3"}});
  }

  int Operacja(int kod) {
    int typ = 0;
    char tekst[301] = "";
    return SerKasOperacja(&lib, 1, &typ, tekst, kod, 0);
  }
  bool WOknie(const std::string& linia) {
    std::vector<std::string> okno = host.TekstyOkna();
    return std::find(okno.begin(), okno.end(), linia) != okno.end();
  }
};

const char* const kPlik =
    "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD;;7\r\n"
    "PLU;2;0;;Chleb;250;230;260;270;8;1;F;0;F;F;F;0;;3;AKT\r\n"
    "PLU;3;0;9999;Bułka;50;40;45;55;8;1;F;0;F;F;F;0;;3;CEN\r\n";

TEST_F(ScaleExport, WithoutConnectionTheRecordsAreOnlyWritten) {
  for (int kod : {-2, -5}) {
    SCOPED_TRACE(kod);
    WriteFileBytes(dir / "kasa.exp", kPlik);
    WriteFileBytes(kat + "dibctrl.txt", "stary");
    platform::env().DeleteFile(kat + "dibal.exp");
    platform::env().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    EXPECT_EQ(Operacja(kod), 0);
    EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"),
              "0222" "03" "M" "00123" "07" "Ser" + std::string(11, ' ') + "01299\r\n");
    EXPECT_FALSE(PathExists(kat + "dibal.tmp"));
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
    EXPECT_TRUE(PathExists(dir / "wynik.exp"));
    // The refused goods reach the user and the log.
    const std::string powod = "PLU: 2; KOD:  (towar bez kodu kreskowego)";
    EXPECT_TRUE(WOknie("- towary odrzucone:" + std::string(1, kKolumnaStatusu) + "1"));
    EXPECT_TRUE(WOknie("..." + powod));
    EXPECT_NE(ReadFileBytes(dir / "kasa.log").find("\r\n" + powod + "\r\n"), std::string::npos);
    for (const auto& l : host.Okno())
      EXPECT_TRUE(l.rodzaj != rkBlad || l.tekst == "..." + powod) << l.tekst;
  }
}

// Every written file is on the disk before the host takes the result over;
// the archive's flush runs meanwhile and is waited for last.
TEST_F(ScaleExport, TheArchiveReachesTheDiskBeforeTheHostGetsTheResult) {
  WriteFileBytes(dir / "kasa.exp", kPlik);
  testing_support::FlushLogEnv log;
  host.PrzyZapisie = [&log] { log.Mark("host"); };
  {
    platform::ScopedEnv scoped(log);
    EXPECT_EQ(Operacja(-2), 0);
  }
  std::vector<std::string> e;
  for (const std::string& s : log.events)
    if (s.find("write") == std::string::npos) e.push_back(s);
  EXPECT_EQ(e, (std::vector<std::string>{"ARCH2.EXP start", "kasa.log flush", "dibal.tmp start",
                                         "dibal.tmp flush", "wynik.tmp flush", "ARCH2.EXP flush",
                                         "host", "dibal.lck flush"}));
  EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"),
            "0222" "03" "M" "00123" "07" "Ser" + std::string(11, ' ') + "01299\r\n");
}

// Without a connection the records of a large export go on to dibal.tmp
// while the file is still read; the record file comes out as whole as
// ever, and an export file refused at its end leaves no dibal.tmp behind.
TEST_F(ScaleExport, LargeExportsStreamTheirRecordsAndLeaveNothingWhenRefused) {
  Set({{"DibalSeria", "L"}, {"DibalKodKonc", "99999"}, {"DibalAddTextsFrom", "1"}});
  std::string plik;
  const int n = 2000;  // some 1.7 MB of records
  for (int i = 1; i <= n; ++i)
    plik += "PLU;" + std::to_string(i) + ";0;" + std::to_string(i) +
            ";Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD;skład " + std::to_string(i) + ";7\r\n";
  plik += "PLU;9;0;;Bez kodu;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n";
  WriteFileBytes(dir / "kasa.exp", plik);
  testing_support::FlushLogEnv log;
  {
    platform::ScopedEnv scoped(log);
    EXPECT_EQ(Operacja(-2), 0);
  }
  const auto at = [&log](const std::string& e) {
    return std::find(log.events.begin(), log.events.end(), e) - log.events.begin();
  };
  EXPECT_LT(at("dibal.tmp start"), at("kasa.log flush"));
  EXPECT_LT(at("kasa.log flush"), at("dibal.tmp flush"));
  const std::string rekordy = ReadFileBytes(kat + "dibal.exp");
  EXPECT_EQ(std::count(rekordy.begin(), rekordy.end(), '\n'), 7 * n);
  EXPECT_EQ(rekordy.substr(0, 13), "02L200M000001");
  EXPECT_NE(rekordy.find("02L200M002000"), std::string::npos);
  EXPECT_EQ(rekordy.substr(rekordy.size() - 132, 13), "02L4000020008");
  EXPECT_FALSE(PathExists(kat + "dibal.tmp"));

  platform::env().DeleteFile(kat + "dibal.exp");
  WriteFileBytes(dir / "kasa.exp", plik + "PLU;10;0;11;Ser;1;1;1;1;8;1;F;0;F;F;F;0;;3;dod\r\n");
  EXPECT_EQ(Operacja(-2), 0);
  EXPECT_TRUE(WOknie("Podczas wykonywania operacji 'eksport' wystąpił błąd:"));
  EXPECT_FALSE(PathExists(kat + "dibal.tmp"));
  EXPECT_FALSE(PathExists(kat + "dibal.exp"));
}

TEST_F(ScaleExport, NothingToSendWritesNoRecordFile) {
  Set({{"DibalKodKonc", "100"}});
  WriteFileBytes(dir / "kasa.exp", "PLU;3;0;9999;Bułka;50;40;45;55;8;1;F;0;F;F;F;0;;3;CEN\r\n");
  EXPECT_EQ(Operacja(-2), 0);
  EXPECT_FALSE(PathExists(kat + "dibal.exp"));
  EXPECT_TRUE(PathExists(dir / "wynik.exp"));
  EXPECT_FALSE(WOknie("- towary odrzucone:" + std::string(1, kKolumnaStatusu) + "1"));
}

// The scale address fills the first two characters of every record line;
// anything longer or other than digits and blanks is refused before a
// single file is written, in either mode.
TEST_F(ScaleExport, AnAddressThatIsNoScaleAddressIsRefused) {
  struct Case {
    std::string adres;
    bool dobry;
  } cases[] = {
      {"00*", false}, {"123", false}, {"0a", false}, {"*", false}, {std::string(300, '9'), false},
      {"0\t", false}, {"02", true}, {"7", true}, {" 4", true}, {"", true},
  };
  for (const char* port : {"0", "10"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(port) + " \"" + c.adres + "\"");
      Set({{"DibalAdres", c.adres}, {"DibalPort", port}});
      WriteFileBytes(dir / "kasa.exp", kPlik);
      for (const char* f : {"ARCH2.EXP", "wynik.exp", "kasa.log"}) platform::env().DeleteFile(dir / f);
      for (const char* f : {"dibal.exp", "dibctrl.txt", "dibal.lck"}) platform::env().DeleteFile(kat + f);
      host.Linie.clear();
      EXPECT_EQ(Operacja(-2), 0);
      const std::string blad =
          "Niepoprawna wartość parametru DibalAdres: \"" + c.adres + "\"; adres wagi to najwyżej dwie cyfry";
      bool odmowa = false;
      // A long value makes a long line: its start is enough.
      for (const auto& l : host.Okno())
        odmowa = odmowa || (l.rodzaj == rkBlad && (l.tekst == blad || (c.adres.size() > 50 &&
                                                                     l.tekst.substr(0, 80) == blad.substr(0, 80))));
      EXPECT_EQ(odmowa, !c.dobry);
      if (c.dobry) {
        // With a connection the export ends later, on DibalCom missing.
        EXPECT_TRUE(PathExists(kat + "dibal.exp"));
        continue;
      }
      for (const char* f : {"ARCH2.EXP", "wynik.exp", "kasa.log"}) EXPECT_FALSE(PathExists(dir / f)) << f;
      for (const char* f : {"dibal.exp", "dibal.tmp", "dibctrl.txt", "dibal.lck"})
        EXPECT_FALSE(PathExists(kat + f)) << f;
    }
  }
}

// An export file saved as UTF-8 with its byte-order mark is refused whole:
// its first goods would otherwise be lost without a word.
TEST_F(ScaleExport, AnExportFileInUtf8IsRefused) {
  WriteFileBytes(dir / "kasa.exp", std::string("\xEF\xBB\xBF") + kPlik);
  EXPECT_EQ(Operacja(-2), 0);
  const std::string blad = "Plik " + dir / "kasa.exp" +
                           " jest zapisany w kodowaniu UTF-8; program musi zapisywać go w stronie "
                           "kodowej Windows-1250";
  bool odmowa = false;
  for (const auto& l : host.Okno()) odmowa = odmowa || (l.rodzaj == rkBlad && l.tekst == blad);
  EXPECT_TRUE(odmowa);
  EXPECT_FALSE(PathExists(kat + "dibal.exp"));
  EXPECT_FALSE(PathExists(dir / "wynik.exp"));

  // The same bytes further on are only text.
  WriteFileBytes(dir / "kasa.exp", std::string(kPlik) + "# \xEF\xBB\xBF\r\n");
  host.Linie.clear();
  EXPECT_EQ(Operacja(-2), 0);
  EXPECT_TRUE(PathExists(dir / "wynik.exp"));
}

}  // namespace
