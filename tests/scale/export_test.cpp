// The goods export without a connection: from the host's kasa.exp to the
// record file, the export result and the summary of refused goods.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "rtl/sysutils.h"
#include "scale/dbrecords.h"
#include "scale/scale_host.h"
#include "support/files.h"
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
    char tekst[kHostBufferSize] = "";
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
  EXPECT_EQ(e, (std::vector<std::string>{"ARCH2.EXP start", "dibal.tmp start", "dibal.tmp flush",
                                         "wynik.tmp flush", "ARCH2.EXP flush", "host",
                                         "kasa.log flush", "kasa.lck flush", "dibal.lck flush"}));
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
  // One block went out while the file was read, the rest when it was done;
  // written in one piece, the text would have started no flush of its own.
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "dibal.tmp start"), 2);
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
// anything longer or other than digits (blanks around them are trimmed), or
// nothing at all, is refused before a single file but kasa.log is written,
// in either mode.
TEST_F(ScaleExport, AnAddressThatIsNoScaleAddressIsRefused) {
  const std::string dwie = "adres wagi to najwyżej dwie cyfry";
  const std::string pusty = "adres wagi to jedna albo dwie cyfry";
  struct Case {
    std::string adres;
    std::string blad;  // "" for an address the export takes
  } cases[] = {
      {"00*", dwie}, {"123", dwie}, {"0a", dwie}, {"*", dwie}, {std::string(300, '9'), dwie},
      {"0 1", dwie}, {"", pusty}, {"  ", pusty}, {"02", ""}, {"7", ""}, {" 4", ""}, {"0\t", ""},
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
      // The window shows the value with its control bytes blanked.
      const std::string blad = "Niepoprawna wartość parametru DibalAdres: \"" +
                               rtl::BlankControlChars(c.adres) + "\"; " + c.blad;
      bool odmowa = false;
      // A long value makes a long line: its start is enough.
      for (const auto& l : host.Okno())
        odmowa = odmowa || (l.rodzaj == rkBlad && (l.tekst == blad || (c.adres.size() > 50 &&
                                                                     l.tekst.substr(0, 80) == blad.substr(0, 80))));
      EXPECT_EQ(odmowa, !c.blad.empty());
      if (c.blad.empty()) {
        // With a connection the export ends later, on DibalCom missing.
        EXPECT_TRUE(PathExists(kat + "dibal.exp"));
        continue;
      }
      for (const char* f : {"ARCH2.EXP", "wynik.exp"}) EXPECT_FALSE(PathExists(dir / f)) << f;
      for (const char* f : {"dibal.exp", "dibal.tmp", "dibctrl.txt", "dibal.lck"})
        EXPECT_FALSE(PathExists(kat + f)) << f;
      EXPECT_NE(ReadFileBytes(dir / "kasa.log").find("Niepoprawna wartość parametru DibalAdres"),
                std::string::npos);
    }
  }
}

// kasa.log with the date of its entries' headers left out.
std::string BezDaty(std::string log) {
  const std::string od = "Eksport danych z dnia ";
  for (std::size_t p = 0; (p = log.find(od, p)) != std::string::npos;) {
    p += od.size();
    log.erase(p, log.find("\n\r", p) - p);
  }
  return log;
}

// Every export ends with what became of its goods, in the window and in its
// one kasa.log entry; an export that sends nothing to the scale says why.
TEST_F(ScaleExport, TheExportEndsWithASummaryAndItsWarnings) {
  const std::string k(1, kKolumnaStatusu);
  const std::string plik = "Złącze PLIK: do wagi nic nie wysłano, a towary zapisane w pliku " +
                           kat + "dibal.exp są oznaczone w hoście jako wysłane";
  const struct {
    const char* nazwa;
    std::map<std::string, std::string> ustaw;
    std::vector<std::string> formaty;
    std::vector<std::string> ostrzezenia;
    std::vector<std::string> liczby;  // read, written, refused, another scale's
  } cases[] = {
      {"PLIK", {}, {}, {plik}, {"4", "1", "1", "2"}},
      {"short codes 0 to 0",
       {{"DibalKodPocz", "0"}, {"DibalKodKonc", "0"}},
       {},
       {"Żaden towar z kasa.exp nie jest przeznaczony dla tej wagi; decydują o tym: zakres kodów "
        "krótkich DibalKodPocz = 0 do DibalKodKonc = 0"},
       {"4", "0", "1", "3"}},
      {"prefix 21 against goods of 28",
       {{"DibalKodyKD", "1"}},
       {"28GGSSSSxxxxx"},
       {"Żaden towar z kasa.exp nie jest przeznaczony dla tej wagi; decydują o tym: prefiks kodów "
        "ważonych 21 (DibalKodyKD = 1) i formaty kodów ważonych hosta"},
       {"4", "0", "0", "4"}},
      {"another subgroup",
       {{"DibalKodyKD", "10"}, {"DibalPodgrupaPLU", "7"}, {"DibalPluExact", "1"}},
       {"28GGSSSSxxxxx"},
       {"Żaden towar z kasa.exp nie jest przeznaczony dla tej wagi; decydują o tym: formaty kodów "
        "ważonych hosta, podgrupa DibalPodgrupaPLU = 7 (DibalPluExact: tylko ta podgrupa)"},
       {"4", "0", "0", "4"}},
  };
  const std::vector<std::string> co = {"towary w kasa.exp", "zapisane w dibal.exp", "odrzucone",
                                       "nie dla tej wagi"};
  const auto ustawienia = host.Parametry;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    host.Parametry = ustawienia;
    Set(c.ustaw);
    host.Formaty = c.formaty;
    WriteFileBytes(dir / "kasa.exp", std::string(kPlik) +
                                         "PLU;4;0;2812345000001;Ser;1;1;1;1;8;1;T;0;F;F;F;0;;3;DOD\r\n");
    platform::env().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    std::vector<std::string> okno = host.TekstyOkna();
    auto od = std::find(okno.begin(), okno.end(), "Podsumowanie eksportu:");
    ASSERT_NE(od, okno.end()) << testing::PrintToString(okno);
    std::vector<std::string> oczekiwane = {"Podsumowanie eksportu:"};
    std::string wpis;
    for (std::size_t i = 0; i < co.size(); ++i) {
      oczekiwane.push_back("- " + co[i] + ":" + k + c.liczby[i]);
      wpis += (i ? "; " : "Podsumowanie eksportu: ") + co[i] + ": " + c.liczby[i];
    }
    EXPECT_EQ(std::vector<std::string>(od, okno.end()), oczekiwane);
    for (const std::string& o : c.ostrzezenia) {
      EXPECT_TRUE(WOknie("..." + o)) << o;
      bool ostrzezenie = false;
      for (const auto& l : host.Okno()) ostrzezenie = ostrzezenie || (l.tekst == "..." + o && l.rodzaj == rkOstrzezenie);
      EXPECT_TRUE(ostrzezenie) << o;
    }
    // One entry holding the refusals, the warnings and the counts.
    std::string log = BezDaty(ReadFileBytes(dir / "kasa.log"));
    std::string oczekiwany = std::string(80, '-') + "\r\nEksport danych z dnia \n\rTowary odrzucone:\r\n";
    if (c.liczby[2] != "0") oczekiwany += "PLU: 2; KOD:  (towar bez kodu kreskowego)\r\n";
    for (const std::string& o : c.ostrzezenia) oczekiwany += o + "\r\n";
    EXPECT_EQ(log, oczekiwany + wpis + "\r\n\r\n\r\n");
  }
}

// A long list of refused goods goes into the export's one kasa.log entry
// while the file is still read; an export file refused after them leaves
// only the entry that says why.
TEST_F(ScaleExport, ALongListOfRefusedGoodsGoesIntoItsEntryAsItComes) {
  std::string plik, odrzucone;
  const int n = 30000;  // some 1.4 MB of refusal lines
  for (int i = 1; i <= n; ++i) {
    plik += "PLU;" + std::to_string(i) + ";0;;Bez kodu;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n";
    odrzucone += "PLU: " + std::to_string(i) + "; KOD:  (towar bez kodu kreskowego)\r\n";
  }
  plik += std::string(kPlik);
  const std::string poczatek = std::string(80, '-') + "\r\nEksport danych z dnia \n\rTowary odrzucone:\r\n";
  WriteFileBytes(dir / "kasa.exp", plik);
  platform::env().DeleteFile(dir / "kasa.log");
  testing_support::FlushLogEnv zapisy;
  {
    platform::ScopedEnv scoped(zapisy);
    EXPECT_EQ(Operacja(-2), 0);
  }
  const auto& e = zapisy.events;
  EXPECT_LT(std::find(e.begin(), e.end(), "kasa.log write"), std::find(e.begin(), e.end(), "dibal.tmp flush"));
  const std::string log = BezDaty(ReadFileBytes(dir / "kasa.log"));
  const std::string liczby = "Podsumowanie eksportu: towary w kasa.exp: " + std::to_string(n + 3) +
                             "; zapisane w dibal.exp: 1; odrzucone: " + std::to_string(n + 1) +
                             "; nie dla tej wagi: 1\r\n";
  const std::string oczekiwany = poczatek + odrzucone + "PLU: 2; KOD:  (towar bez kodu kreskowego)\r\n";
  EXPECT_TRUE(log.compare(0, oczekiwany.size(), oczekiwany) == 0) << log.substr(0, 300);
  EXPECT_NE(log.find(liczby, oczekiwany.size()), std::string::npos) << log.substr(oczekiwany.size());
  EXPECT_EQ(log.substr(log.size() - 6), "\r\n\r\n\r\n");

  platform::env().DeleteFile(dir / "kasa.log");
  WriteFileBytes(dir / "kasa.exp", plik + "PLU;10;0;11;Ser;1;1;1;1;8;1;F;0;F;F;F;0;;3;dod\r\n");
  EXPECT_EQ(Operacja(-2), 0);
  EXPECT_TRUE(WOknie("Podczas wykonywania operacji 'eksport' wystąpił błąd:"));
  const std::string blad = BezDaty(ReadFileBytes(dir / "kasa.log"));
  EXPECT_EQ(blad.rfind(poczatek, 0), 0u) << blad.substr(0, 300);
  EXPECT_EQ(blad.find("bez kodu"), std::string::npos) << blad.substr(0, 300);
  EXPECT_LT(blad.size(), 2000u);
}

// A goods refused with a reason line never reached the scale: it stays out
// of wynik.exp, so the host offers it again, and the refusal shows again on
// the next export. Goods the rules leave to another scale are dealt with.
TEST_F(ScaleExport, GoodsRefusedWithAReasonStayOutOfTheResult) {
  host.Formaty = {"28GGSSSSxxxxx"};
  Set({{"DibalKodyKD", "10"}});
  auto towar = [](int plu, const std::string& kod) {
    return "PLU;" + std::to_string(plu) + ";0;" + kod +
           ";Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n";
  };
  // 6: a price the "22" record cannot hold in its five digits.
  WriteFileBytes(dir / "kasa.exp", towar(1, "2800012000001") + towar(2, "2812A45000001") +
                                       towar(3, "2812345000001") + towar(4, "2912345000001") +
                                       towar(5, "123") +
                                       "PLU;6;0;2800013000001;Ser;123456;1100;1250;1400;8;1;T;0;F;"
                                       "F;F;0;;3;DOD\r\n");
  for (int eksport = 0; eksport < 2; ++eksport) {
    SCOPED_TRACE(eksport);
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    // 1 sent; 2, 3 and 6 refused with their reasons; 4 (no format of its
    // prefix) and 5 (no weighed code) are another scale's.
    EXPECT_EQ(ReadFileBytes(dir / "wynik.exp"),
              "PLU;1;0;2800012000001;DOD\r\nPLU;4;0;2912345000001;DOD\r\nPLU;5;0;123;DOD\r\n");
    EXPECT_TRUE(WOknie(std::string("...PLU: 2; KOD: 2812A45000001") + dibal::kPowodNiezgodnyKod));
    EXPECT_TRUE(WOknie(std::string("...PLU: 3; KOD: 2812345000001") + dibal::kPowodKonfliktFormatow));
    EXPECT_TRUE(WOknie("...PLU: 6; KOD: 2800013000001 (wartość 123456 w polu cena nie mieści się "
                       "w rekordzie wagi serii M: dozwolone od 0 do 99999)"));
    EXPECT_EQ(ReadFileBytes(kat + "dibal.exp").size(), 35u);
  }
}

// A goods line of kasa.exp under `kod` with `status` and a price.
std::string Linia(int plu, const std::string& kod, const char* status, int cena = 1299,
                  const std::string& nazwa = "Ser") {
  return "PLU;" + std::to_string(plu) + ";0;" + kod + ";" + nazwa + ";" + std::to_string(cena) +
         ";1100;1250;1400;8;1;T;0;F;F;F;0;;3;" + status + "\r\n";
}

// A deletion whose barcode gives no scale code cannot have put anything on
// the scale, and the user cannot mend the barcode of a goods being deleted:
// it counts as dealt with and is listed in wynik.exp, with a warning that
// nothing was deleted. The same barcode on a goods to be sent is still
// refused. The summary counts such deletions on a line of their own.
TEST_F(ScaleExport, ADeletionWithoutAScaleCodeIsDealtWithAndWarned) {
  const std::string k(1, kKolumnaStatusu);
  const std::string ostrzezenie =
      "Usunięcie zaliczone bez wysyłania: z kodu kreskowego nie powstaje kod wagi, więc w wadze "
      "nic nie usunięto; ";
  const struct {
    const char* nazwa;
    std::map<std::string, std::string> ustaw;
    std::string kasa;
    std::string wynik;
    std::vector<std::string> ostrzezenia;  // before the warning of the connection PLIK
    std::vector<std::string> bledy;
    std::vector<std::string> liczby;  // the summary after its first line
  } cases[] = {
      {"weighed codes",
       {{"DibalKodyKD", "10"}},
       Linia(1, "2812A45000001", "USU") + Linia(2, "2812345000001", "USU") +
           Linia(3, "2812A45000001", "DOD") + Linia(4, "2800012000001", "DOD") +
           Linia(5, "2900000000001", "USU"),
       "PLU;1;0;2812A45000001;USU\r\nPLU;2;0;2812345000001;USU\r\nPLU;4;0;2800012000001;DOD\r\n"
       "PLU;5;0;2900000000001;USU\r\n",
       {ostrzezenie + "PLU: 1; KOD: 2812A45000001" + dibal::kPowodNiezgodnyKod,
        ostrzezenie + "PLU: 2; KOD: 2812345000001" + dibal::kPowodKonfliktFormatow},
       {"...PLU: 3; KOD: 2812A45000001" + std::string(dibal::kPowodNiezgodnyKod)},
       {"zapisane w dibal.exp:" + k + "1", "odrzucone:" + k + "1", "nie dla tej wagi:" + k + "1",
        "usunięcia zaliczone bez wysyłania:" + k + "2"}},
      {"short codes",
       {},
       Linia(1, "", "USU") + Linia(2, "7", "DOD"),
       "PLU;1;0;;USU\r\nPLU;2;0;7;DOD\r\n",
       {ostrzezenie + "PLU: 1; KOD: " + dibal::kPowodPustyKod},
       {},
       {"zapisane w dibal.exp:" + k + "1", "odrzucone:" + k + "0", "nie dla tej wagi:" + k + "0",
        "usunięcia zaliczone bez wysyłania:" + k + "1"}},
  };
  host.Formaty = {"28GGSSSSxxxxx"};
  const auto ustawienia = host.Parametry;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    host.Parametry = ustawienia;
    Set(c.ustaw);
    WriteFileBytes(dir / "kasa.exp", c.kasa);
    platform::env().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    EXPECT_EQ(ReadFileBytes(dir / "wynik.exp"), c.wynik);
    std::vector<std::string> ostrzezenia, bledy;
    for (const auto& l : host.Okno()) {
      if (l.rodzaj == rkOstrzezenie && l.tekst.rfind("...", 0) == 0) ostrzezenia.push_back(l.tekst.substr(3));
      if (l.rodzaj == rkBlad) bledy.push_back(l.tekst);
    }
    ASSERT_FALSE(ostrzezenia.empty());
    ostrzezenia.pop_back();  // the connection PLIK
    EXPECT_EQ(ostrzezenia, c.ostrzezenia);
    EXPECT_EQ(bledy, c.bledy);
    std::vector<std::string> okno = host.TekstyOkna();
    auto od = std::find(okno.begin(), okno.end(), "Podsumowanie eksportu:");
    ASSERT_GE(okno.end() - od, 2);
    std::vector<std::string> liczby;
    for (auto it = od + 2; it != okno.end(); ++it) liczby.push_back(it->substr(2));
    EXPECT_EQ(liczby, c.liczby);
    // Each warning in the export's kasa.log entry too.
    const std::string log = ReadFileBytes(dir / "kasa.log");
    for (const std::string& o : c.ostrzezenia) EXPECT_NE(log.find("\r\n" + o + "\r\n"), std::string::npos) << o;
    EXPECT_NE(log.find("usunięcia zaliczone bez wysyłania: " + c.liczby.back().substr(c.liczby.back().size() - 1)),
              std::string::npos);
  }
}

// A scale keeps one goods per scale code, and a deletion takes no code from
// anybody: the scale ends with what was added under the code last, whatever
// was deleted beside it, and every line that gets it there is dealt with.
// A deletion after the addition that took its code is left out (sent, it
// would delete the new goods); a goods given again with a new price sends
// both lines in order. Two different goods added under one code still
// refuse the second.
TEST_F(ScaleExport, ADeletionHoldsNoScaleCode) {
  const std::string ser = "0222" "03";
  auto rekord = [&ser](char akcja, const char* kod, const char* nazwa, const char* cena) {
    return ser + akcja + kod + "00" + nazwa + std::string(14 - std::string(nazwa).size(), ' ') +
           cena + "\r\n";
  };
  const struct {
    const char* nazwa;
    std::string kasa;
    std::string rekordy;  // dibal.exp
    std::string wynik;
    std::vector<std::string> bledy;
  } cases[] = {
      {"a deletion, then an addition under its code",
       Linia(7, "46", "USU", 500, "Stary") + Linia(8, "046", "DOD", 700, "Nowy"),
       rekord('B', "00046", "Stary", "00500") + rekord('M', "00046", "Nowy", "00700"),
       "PLU;7;0;46;USU\r\nPLU;8;0;046;DOD\r\n", {}},
      {"an addition, then a deletion under its code",
       Linia(8, "046", "DOD", 700, "Nowy") + Linia(7, "46", "USU", 500, "Stary"),
       rekord('M', "00046", "Nowy", "00700"),
       "PLU;8;0;046;DOD\r\nPLU;7;0;46;USU\r\n", {}},
      {"the same goods with a new price",
       Linia(8, "46", "DOD", 700, "Nowy") + Linia(8, "46", "CEN", 750, "Nowy"),
       rekord('M', "00046", "Nowy", "00700") + rekord('M', "00046", "Nowy", "00750"),
       "PLU;8;0;46;DOD\r\nPLU;8;0;46;CEN\r\n", {}},
      {"the same goods added, then deleted",
       Linia(8, "46", "DOD", 700, "Nowy") + Linia(8, "46", "USU", 700, "Nowy"),
       rekord('M', "00046", "Nowy", "00700") + rekord('B', "00046", "Nowy", "00700"),
       "PLU;8;0;46;DOD\r\nPLU;8;0;46;USU\r\n", {}},
      {"two deletions", Linia(7, "46", "USU", 500, "Stary") + Linia(9, "046", "USU", 600, "Inny"),
       rekord('B', "00046", "Stary", "00500") + rekord('B', "00046", "Inny", "00600"),
       "PLU;7;0;46;USU\r\nPLU;9;0;046;USU\r\n", {}},
      {"a deletion between two different goods added",
       Linia(8, "46", "DOD", 700, "Nowy") + Linia(7, "46", "USU", 500, "Stary") +
           Linia(9, "046", "DOD", 600, "Inny"),
       rekord('M', "00046", "Nowy", "00700"), "PLU;8;0;46;DOD\r\nPLU;7;0;46;USU\r\n",
       {"...PLU: 9; KOD: 046 (kod wagi 00046 ma już w tym eksporcie towar PLU: 8)"}},
      {"the code free again once its goods is deleted",
       Linia(8, "46", "DOD", 700, "Nowy") + Linia(8, "46", "USU", 700, "Nowy") +
           Linia(9, "046", "DOD", 600, "Inny"),
       rekord('M', "00046", "Nowy", "00700") + rekord('B', "00046", "Nowy", "00700") +
           rekord('M', "00046", "Inny", "00600"),
       "PLU;8;0;46;DOD\r\nPLU;8;0;46;USU\r\nPLU;9;0;046;DOD\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    WriteFileBytes(dir / "kasa.exp", c.kasa);
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    EXPECT_EQ(ReadFileBytes(kat + "dibal.exp"), c.rekordy);
    EXPECT_EQ(ReadFileBytes(dir / "wynik.exp"), c.wynik);
    const std::vector<std::string> bledy = host.BledyOkna();
    EXPECT_EQ(bledy, c.bledy);
  }
}

// A list parameter outside its list ends the export before any file is
// written: no archive, no result (the host keeps every goods as not sent),
// nothing in the DibalCom folder; kasa.log keeps why.
TEST_F(ScaleExport, AListValueOutsideItsListIsRefusedBeforeAnyFile) {
  const struct {
    const char* klucz;
    const char* wartosc;
  } cases[] = {{"DibalPort", "11"}, {"DibalBaudRate", "9600"}, {"DibalDataBits", "8"},
               {"DibalSeria", "5"}, {"PoziomCen", "4"},         {"DibalKodyKD", "11"}};
  const auto ustawienia = host.Parametry;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.klucz) + "=" + c.wartosc);
    host.Parametry = ustawienia;
    Set({{"DibalPort", "10"}});
    Set({{c.klucz, c.wartosc}});
    WriteFileBytes(dir / "kasa.exp", kPlik);
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    const std::string blad = "Niepoprawna wartość parametru " + std::string(c.klucz) + ": \"" +
                             c.wartosc + "\"; dozwolone wartości: 0 (";
    bool odmowa = false;
    for (const auto& l : host.Okno())
      odmowa = odmowa || (l.rodzaj == rkBlad && l.tekst.rfind(blad, 0) == 0);
    EXPECT_TRUE(odmowa) << testing::PrintToString(host.TekstyOkna());
    for (const char* f : {"ARCH2.EXP", "wynik.exp"}) EXPECT_FALSE(PathExists(dir / f)) << f;
    for (const char* f : {"dibal.exp", "dibal.tmp", "dibctrl.txt", "dibal.lck"})
      EXPECT_FALSE(PathExists(kat + f)) << f;
    EXPECT_NE(ReadFileBytes(dir / "kasa.log").find("\r\n" + blad), std::string::npos);
    platform::env().DeleteFile(dir / "kasa.log");
  }
}

// A one-digit address is the scale's two-digit one, in the records as in
// the control file.
TEST_F(ScaleExport, AOneDigitAddressGetsItsLeadingZero) {
  Set({{"DibalAdres", "4"}, {"DibalPort", "10"}, {"DibalIPAddress", "10.1.2.3"}});
  WriteFileBytes(dir / "kasa.exp", kPlik);
  EXPECT_EQ(Operacja(-2), 0);
  EXPECT_EQ(ReadFileBytes(kat + "dibal.exp").substr(0, 4), "0422");
  const std::string ctrl = ReadFileBytes(kat + "dibctrl.txt");
  EXPECT_NE(ctrl.find("\r\n-d 04#10.1.2.3\r\n"), std::string::npos) << ctrl;
}

// The host's exchange directory is the prefix of the exchange file names.
// Given without a delimiter at its end, the files are still those of that
// folder, not "<folder>kasa.exp" beside it. A text that fills the whole
// buffer of 260 characters was cut: it is refused before any file is
// touched.
TEST_F(ScaleExport, TheExchangeFolderTextOfTheHost) {
  Set({{"DibalPort", "0"}});
  const std::string bez = dir.path().substr(0, dir.path().size() - 1);
  host.Katalog = bez;
  WriteFileBytes(dir / "kasa.exp", kPlik);
  EXPECT_EQ(Operacja(-2), 0);
  for (const char* f : {"wynik.exp", "ARCH2.EXP", "kasa.log"}) {
    EXPECT_TRUE(PathExists(dir / f)) << f;
    EXPECT_FALSE(PathExists(bez + f)) << f;
  }
  EXPECT_TRUE(PathExists(kat + "dibal.exp"));

  Set({{"DibalPort", "10"}});
  WriteFileBytes(kat + "dibctrl.txt", "stary");
  platform::env().DeleteFile(kat + "dibal.exp");
  for (const char* f : {"wynik.exp", "ARCH2.EXP", "kasa.log"}) platform::env().DeleteFile(dir / f);
  const std::string obciety = bez + std::string(260 - bez.size(), 'k');
  host.Katalog = obciety;
  host.Linie.clear();
  EXPECT_EQ(Operacja(-2), 0);
  const std::string blad = "Katalog wymiany urządzenia \"" + obciety +
                           "\" wypełnia cały bufor (260 znaków), więc został obcięty; skróć "
                           "ścieżkę katalogu wymiany urządzenia w hoście";
  EXPECT_TRUE(WOknie(blad)) << testing::PrintToString(host.TekstyOkna());
  EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
  EXPECT_FALSE(PathExists(kat + "dibal.exp"));
  for (const char* f : {"wynik.exp", "ARCH2.EXP", "kasa.log"}) EXPECT_FALSE(PathExists(dir / f)) << f;
}

// A byte below 32 in a text of the host's files or settings would reach
// the host's window as it is; 0x01 would split the line into a step and a
// status. The window gets blanks in their place, kasa.log the text as it is.
TEST_F(ScaleExport, ControlBytesOfTheHostsTextsAreBlankedInTheWindow) {
  host.Formaty = {"21SSSSSxxxxxx"};
  const struct {
    const char* nazwa;
    std::map<std::string, std::string> ustaw;
    std::string kasa;
    std::string linia;  // in the window
    std::string log;    // in kasa.log, "" for none
  } cases[] = {
      {"refused barcode", {{"DibalKodyKD", "1"}},
       "PLU;5;0;210A\x01" "12000001;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n",
       "...PLU: 5; KOD: 210A 12000001" + std::string(dibal::kPowodNiezgodnyKod),
       "PLU: 5; KOD: 210A\x01" "12000001" + std::string(dibal::kPowodNiezgodnyKod)},
      {"refused barcode with a tab and a bell", {{"DibalKodyKD", "1"}},
       "PLU;6;0;210\t\a12000001;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n",
       "...PLU: 6; KOD: 210  12000001" + std::string(dibal::kPowodNiezgodnyKod),
       "PLU: 6; KOD: 210\t\a12000001" + std::string(dibal::kPowodNiezgodnyKod)},
      {"refused barcode with DEL", {{"DibalKodyKD", "1"}},
       "PLU;7;0;210A\x7F" "12000001;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n",
       "...PLU: 7; KOD: 210A 12000001" + std::string(dibal::kPowodNiezgodnyKod),
       "PLU: 7; KOD: 210A\x7F" "12000001" + std::string(dibal::kPowodNiezgodnyKod)},
      {"error naming a setting", {{"DibalSeria", "Z\x01O\x7FK"}},
       "PLU;1;0;123;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n",
       "Niepoprawna wartość parametru DibalSeria: \"Z O K\"; dozwolone wartości: 0 (A), 1 (K), "
       "2 (M), 3 (L), 4 (H (500 Series)) albo litera serii (A, K, M, L, H)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    Reset();
    Set({{"DibalKodyKD", "0"}, {"DibalKodPocz", "1"}, {"DibalKodKonc", "500"}});
    Set(c.ustaw);
    WriteFileBytes(dir / "kasa.exp", c.kasa);
    platform::env().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    std::vector<std::string> okno = host.TekstyOkna();
    EXPECT_NE(std::find(okno.begin(), okno.end(), c.linia), okno.end())
        << testing::PrintToString(okno);
    if (!c.log.empty()) {
      EXPECT_NE(ReadFileBytes(dir / "kasa.log").find(c.log), std::string::npos);
    }
  }
}

// An export file that is not CP1250 text is refused whole, naming the file
// and the encoding: read as CP1250 its goods would be lost without a word.
// UTF-16 in either byte order; a UTF-8 byte-order mark at the start, after
// an empty first line, or where a second file was appended. The same bytes
// in a comment are only text.
TEST_F(ScaleExport, AnExportFileInAnotherEncodingIsRefused) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string plik = dir / "kasa.exp";
  const std::string strona = "; program musi zapisywać go w stronie kodowej Windows-1250";
  const std::string drugi = "PLU;4;0;124;Kefir;350;300;340;360;8;1;F;0;F;F;F;0;;3;DOD\r\n";
  struct Case {
    const char* nazwa;
    std::string tresc;
    std::string blad;  // the first error line, "" for an export that goes through
    std::string wiersz = "";  // the start of the line after it
  } cases[] = {
      {"UTF-8 mark at the start", bom + kPlik,
       "Plik " + plik + " jest zapisany w kodowaniu UTF-8" + strona},
      {"UTF-16 little-endian", std::string("\xFF\xFEP\0L\0U\0;\0", 10) + kPlik,
       "Plik " + plik + " jest zapisany w kodowaniu UTF-16" + strona},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0P\0L\0U\0;", 10) + kPlik,
       "Plik " + plik + " jest zapisany w kodowaniu UTF-16" + strona},
      {"UTF-8 mark after an empty first line", "\r\n" + bom + kPlik,
       "Plik " + plik + " zawiera w wierszu 2 znacznik kodowania UTF-8 (dopisany tekst w UTF-8)" +
           strona,
       "Wiersz 2 pliku: \xEF\xBB\xBFPLU;1;0;123;Ser;"},
      {"a file in UTF-8 appended", kPlik + bom + drugi,
       "Plik " + plik + " zawiera w wierszu 4 znacznik kodowania UTF-8 (dopisany tekst w UTF-8)" +
           strona,
       "Wiersz 4 pliku: \xEF\xBB\xBFPLU;4;0;124;Kefir;"},
      {"appended without a line end", kPlik + std::string("PLU;5;0;125;Mleko;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD") +
           bom + drugi,
       "Plik " + plik + " zawiera w wierszu 4 znacznik kodowania UTF-8 (dopisany tekst w UTF-8)" +
           strona,
       "Wiersz 4 pliku: PLU;5;0;125;Mleko;"},
      {"in a comment", std::string(kPlik) + "# " + bom + "\r\n[" + bom + "]\r\n", ""},
      {"UTF-16 without its mark", std::string("P\0L\0U\0;\0" "1\0;\0" "\r\0\n\0", 16),
       "Plik " + plik + " jest zapisany w kodowaniu UTF-16" + strona},
      {"a name in UTF-8 pasted into the file",
       kPlik + std::string("PLU;4;0;124;\xC5\x81oso\xC5\x9B;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n"),
       "Plik " + plik +
           " zawiera w wierszu 4 polskie litery w kodowaniu UTF-8 (tekst wklejony z innego programu)" +
           strona,
       "Wiersz 4 pliku: PLU;4;0;124;\xC5\x81oso\xC5\x9B;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nazwa);
    WriteFileBytes(plik, c.tresc);
    for (const char* f : {"wynik.exp", "kasa.log"}) platform::env().DeleteFile(dir / f);
    platform::env().DeleteFile(kat + "dibal.exp");
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    const std::vector<std::string> bledy = host.BledyOkna();
    if (c.blad.empty()) {
      // Only the refused goods without a barcode.
      EXPECT_EQ(bledy, std::vector<std::string>{"...PLU: 2; KOD:  (towar bez kodu kreskowego)"});
      EXPECT_TRUE(PathExists(dir / "wynik.exp"));
      continue;
    }
    auto b = std::find(bledy.begin(), bledy.end(), c.blad);
    EXPECT_NE(b, bledy.end()) << testing::PrintToString(bledy);
    if (!c.wiersz.empty() && b != bledy.end()) {
      EXPECT_NE(b + 1, bledy.end());
      if (b + 1 != bledy.end()) {
        EXPECT_EQ(b[1].substr(0, c.wiersz.size()), c.wiersz);
      }
    }
    EXPECT_FALSE(PathExists(kat + "dibal.exp"));
    EXPECT_FALSE(PathExists(dir / "wynik.exp"));
  }
}

// Without the mark a UTF-8 file is told by its letters: names in UTF-8 would
// reach the scale as two wrong characters a letter. A code page 1250 file is
// read as ever, also when a pair of its bytes happens to look like UTF-8.
TEST_F(ScaleExport, AnExportFileInUtf8WithoutItsMarkIsRefused) {
  const std::string towar = ";1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n";
  const struct {
    const char* nazwa;
    std::string plik;
    bool odmowa;
  } cases[] = {
      {"UTF-8", "PLU;1;0;123;\xC5\x9Aliwki w plastrach w\xC4\x99" "dzone" + towar, true},
      {"1250", "PLU;1;0;123;Śliwki w plastrach wędzone" + towar, false},
      {"1250 with a UTF-8 pair", "PLU;1;0;123;PÓŁTUSZA ąka" + towar, false},
      {"1250 capitals only, all in UTF-8 pairs", "PLU;1;0;123;PÓŁTUSZA WIEPRZOWA" + towar, false},
  };
  const std::string blad = "Plik " + dir / "kasa.exp" +
                           " jest zapisany w kodowaniu UTF-8; program musi zapisywać go w stronie "
                           "kodowej Windows-1250";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    WriteFileBytes(dir / "kasa.exp", c.plik);
    for (const char* f : {"wynik.exp", "kasa.log"}) platform::env().DeleteFile(dir / f);
    platform::env().DeleteFile(kat + "dibal.exp");
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    bool odmowa = false;
    for (const auto& l : host.Okno()) odmowa = odmowa || (l.rodzaj == rkBlad && l.tekst == blad);
    EXPECT_EQ(odmowa, c.odmowa);
    EXPECT_EQ(PathExists(kat + "dibal.exp"), !c.odmowa);
    EXPECT_EQ(PathExists(dir / "wynik.exp"), !c.odmowa);
  }
}

// A file with lines but no goods is not what the host writes for goods (an
// encoding read as noise, another program's file): the export says so. An
// empty file, or one of comments only, is an export with nothing to send.
TEST_F(ScaleExport, AFileWithLinesButNoGoodsIsAWarning) {
  const std::string ostrzezenie =
      "Plik kasa.exp nie jest pusty, ale nie zawiera żadnego towaru (wiersza PLU); do wagi nic "
      "nie wysłano";
  const struct {
    const char* nazwa;
    std::string plik;
    bool ostrzega;
  } cases[] = {
      {"empty", "", false},
      {"comments and blank lines", "# eksport\r\n\r\n[TOWARY]\r\n", false},
      {"rates and lines of no known kind", "VAT;23\r\nP\r\nL\r\nU\r\n", true},
      {"goods", kPlik, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    WriteFileBytes(dir / "kasa.exp", c.plik);
    platform::env().DeleteFile(dir / "kasa.log");
    host.Linie.clear();
    EXPECT_EQ(Operacja(-2), 0);
    bool ostrzega = false;
    for (const auto& l : host.Okno())
      ostrzega = ostrzega || (l.rodzaj == rkOstrzezenie && l.tekst == "..." + ostrzezenie);
    EXPECT_EQ(ostrzega, c.ostrzega) << testing::PrintToString(host.TekstyOkna());
    EXPECT_EQ(ReadFileBytes(dir / "kasa.log").find(ostrzezenie) != std::string::npos, c.ostrzega);
  }
}

}  // namespace
