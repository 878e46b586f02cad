// The goods export without a connection: from the host's kasa.exp to the
// record file, the export result and the summary of refused goods.
#include <gtest/gtest.h>

#include <algorithm>

#include "scale/scale_host.h"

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

TEST_F(ScaleExport, NothingToSendWritesNoRecordFile) {
  Set({{"DibalKodKonc", "100"}});
  WriteFileBytes(dir / "kasa.exp", "PLU;3;0;9999;Bułka;50;40;45;55;8;1;F;0;F;F;F;0;;3;CEN\r\n");
  EXPECT_EQ(Operacja(-2), 0);
  EXPECT_FALSE(PathExists(kat + "dibal.exp"));
  EXPECT_TRUE(PathExists(dir / "wynik.exp"));
  EXPECT_FALSE(WOknie("- towary odrzucone:" + std::string(1, kKolumnaStatusu) + "1"));
}

}  // namespace
