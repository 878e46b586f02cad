// The scale settings read from the driver's parameters, DibalCom's control
// file and the operations the driver answers.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/platform.h"
#include "scale/scale_host.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class ScaleSettings : public ::testing::Test, public scale_test::ScaleHost {};

using scale_test::Blad;

TEST_F(ScaleSettings, DefaultsOfTheCatalogue) {
  host.Formaty = {"28GGSSSSxxxxx", "27SSSSSxxxxxx"};
  MorvaneAction a(lib, 1);
  a.CzytajUstawienia();
  EXPECT_EQ(a.KodyKD, 1);
  EXPECT_EQ(a.KodPocz, 0);
  EXPECT_EQ(a.KodKonc, 0);
  ASSERT_NE(a.FormatyKodow, nullptr);
  EXPECT_EQ(a.FormatyKodowIlosc, 2);
  EXPECT_EQ(a.FormatyKodow->Strings(1), "27SSSSSxxxxxx");
  EXPECT_EQ(a.PodgrupaPLU, -1);
  EXPECT_TRUE(a.PluExact);
  EXPECT_EQ(a.PlZnaki, 0);
  EXPECT_EQ(a.KatalogDrv, kat);
  EXPECT_EQ(a.PoziomCen, 0);
  EXPECT_EQ(a.Seria, "A");
  EXPECT_EQ(a.Grupa, 0);
  EXPECT_EQ(a.Adres, "00");
  EXPECT_EQ(a.Zlacze, zlPlik);
  EXPECT_EQ(a.Port, "PLIK");
  EXPECT_EQ(a.BaudRate, "300");
  EXPECT_EQ(a.DataBits, "8");
  EXPECT_EQ(a.AddTextsFrom, 0);
}

TEST_F(ScaleSettings, Conversions) {
  struct Case {
    std::map<std::string, std::string> zmiany;
    std::function<void(MorvaneAction&)> sprawdz;
  };
  const Case cases[] = {
      {{{"DibalSeria", "2"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "M"); }},
      {{{"DibalSeria", "M"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "M"); }},
      {{{"DibalSeria", "4"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "H"); }},
      {{{"DibalSeria", "7"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, ""); }},
      {{{"DibalPort", "3"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlCom); EXPECT_EQ(a.Port, "COM3"); }},
      {{{"DibalPort", "9"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlUdp); EXPECT_EQ(a.Port, ""); }},
      {{{"DibalPort", "10"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlTcpIp); EXPECT_EQ(a.Port, ""); }},
      {{{"DibalPort", "11"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlPlik); EXPECT_EQ(a.Port, ""); }},
      {{{"DibalBaudRate", "6"}, {"DibalDataBits", "0"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.BaudRate, "19200"); EXPECT_EQ(a.DataBits, "7"); }},
      {{{"DibalBaudRate", "7"}}, [](MorvaneAction& a) { EXPECT_EQ(a.BaudRate, ""); }},
      {{{"DibalPodgrupaPLU", "12"}, {"DibalPluExact", "0"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.PodgrupaPLU, 12); EXPECT_FALSE(a.PluExact); }},
      {{{"DibalPodgrupaPLU", "x"}}, [](MorvaneAction& a) { EXPECT_EQ(a.PodgrupaPLU, -1); }},
      {{{"DibalAddTextsFrom", "3"}, {"DibalKodyKD", " 10 "}},
       [](MorvaneAction& a) { EXPECT_EQ(a.AddTextsFrom, 3); EXPECT_EQ(a.KodyKD, 10); }},
      {{{"DibalAddTextsFrom", "4"}, {"DibalKodyKD", "x"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.AddTextsFrom, 0); EXPECT_EQ(a.KodyKD, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zmiany.begin()->first + "=" + c.zmiany.begin()->second);
    Set(c.zmiany);
    MorvaneAction a(lib, 1);
    a.CzytajUstawienia();
    c.sprawdz(a);
    Reset();
  }
}

TEST_F(ScaleSettings, ErrorsEndTheRead) {
  const std::string brak =
      "Brak katalogu sterownika DibalCom\r\nCzy aby sterownik DibalCom jest zainstalowany?";
  const struct {
    std::map<std::string, std::string> zmiany;
    std::string blad;
  } cases[] = {
      {{{"DibalKatalogDrv", dir.path() + "nie_ma"}}, brak},
      {{{"DibalKatalogDrv", ""}}, brak},
      {{{"DibalPort", ""}}, "'' is not a valid integer value"},
      {{{"DibalBaudRate", "9600"}, {"DibalPort", "COM1"}}, "'COM1' is not a valid integer value"},
      {{{"DibalBaudRate", "x"}}, "'x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blad);
    Set(c.zmiany);
    MorvaneAction a(lib, 1);
    EXPECT_EQ(Blad([&] { a.CzytajUstawienia(); }), c.blad);
    Reset();
  }
}

std::string Naglowek(const std::string& predkosc, const std::string& port, const std::string& bity,
                     int tryb, const std::string& kat) {
  return "-t dibal.exp\r\n-r BL0NDDM.TOT\r\n-v " + predkosc + "\r\n-p " + port +
         "\r\n-P \r\n-b " + bity +
         "\r\n-a 1\r\n-c rozkaz.txt\r\n-T 04,50\r\n-I 1\r\n-w 0\r\n-f 0\r\n-C 0\r\n"
         "-D 25000\r\n-R 25001\r\n-e 0\r\n-m " +
         std::to_string(tryb) + "\r\n-L 1\r\n-S 1\r\n-H 1\r\n-i " + kat + "\r\n";
}

TEST_F(ScaleSettings, ControlFileForEachConnection) {
  const struct {
    const char* port;
    std::string oczekiwany;
  } cases[] = {
      {"3", Naglowek("9600", "COM3", "8", 0, kat) + "-d 04#\r\n"},
      {"9", Naglowek("9600", "", "8", 2, kat) +
                "-k 3001,3000\r\n-k 3001,3000\r\n-d 04#10.1.2.3\r\n"},
      {"10", Naglowek("9600", "", "8", 1, kat) +
                 "-k 3001,3000\r\n-k 3001,3000\r\n-d 04#10.1.2.3\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    WriteFileBytes(kat + "dibctrl.txt", "stary plik, dłuższy niż nowy" + std::string(2000, 'x'));
    Set({{"DibalPort", c.port}, {"DibalAdres", "04"}, {"DibalBaudRate", "5"},
         {"DibalIPAddress", "10.1.2.3"}});
    MorvaneAction a(lib, 1);
    a.FunkcjaDodatkowa(0);
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), c.oczekiwany);
    EXPECT_FALSE(testing_support::PathExists(kat + "dibctrl.tmp"));
  }
}

TEST_F(ScaleSettings, NoControlFileWithoutConnectionOrForAnotherFunction) {
  const struct {
    const char* port;
    int numer;
    std::string blad;
  } cases[] = {
      {"0", 0, "Niewłaściwy typ złącza!"},
      {"11", 0, "Niewłaściwy typ złącza!"},
      {"3", 1, "Błędny numer funkcji dodatkowej"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blad);
    WriteFileBytes(kat + "dibctrl.txt", "stary");
    Set({{"DibalPort", c.port}});
    MorvaneAction a(lib, 1);
    EXPECT_EQ(Blad([&] { a.FunkcjaDodatkowa(c.numer); }), c.blad);
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
    Reset();
  }
}

TEST_F(ScaleSettings, ControlFileHeldByAnotherProgram) {
  WriteFileBytes(kat + "dibctrl.txt", "stary");
  Set({{"DibalPort", "2"}});
  platform::FileHandle f =
      platform::env().OpenFile(kat + "dibctrl.txt", true, platform::Disposition::OpenExisting, false);
  ASSERT_NE(f, platform::kInvalidFile);
  MorvaneAction a(lib, 1);
  EXPECT_EQ(Blad([&] { a.FunkcjaDodatkowa(0); }), "Błąd usunięcia pliku " + kat + "dibctrl.txt");
  platform::env().CloseFile(f);
  EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
}

// The control file is rewritten only while no export holds the DibalCom
// folder: that export's DibalCom works from the file it was started with.
// Once the folder is free again the function writes it.
TEST_F(ScaleSettings, ControlFileWaitsForTheFolder) {
  WriteFileBytes(kat + "dibctrl.txt", "stary");
  Set({{"DibalPort", "2"}});
  platform::FileHandle eksport =
      platform::env().OpenFile(kat + "dibal.lck", true, platform::Disposition::OpenAlways, false);
  ASSERT_NE(eksport, platform::kInvalidFile);
  int typ = 0;
  char tekst[kHostBufferSize] = "";
  EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, -8, 0), 0);
  platform::env().CloseFile(eksport);
  EXPECT_EQ(host.TekstyOkna(),
            (std::vector<std::string>{"Podczas wykonywania operacji 'operacja [-8]' wystąpił błąd:",
                                      "W katalogu DibalCom trwa inny eksport"}));
  EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");

  host.Linie.clear();
  EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, -8, 0), 0);
  EXPECT_TRUE(host.TekstyOkna().empty());
  EXPECT_NE(ReadFileBytes(kat + "dibctrl.txt").find("-p COM2"), std::string::npos);
}

TEST_F(ScaleSettings, OperationsTheDriverAnswers) {
  const std::string ok(1, kKolumnaStatusu);
  const struct {
    int kod, param;
    std::vector<std::string> okno;
    bool plik;  // dibctrl.txt written
  } cases[] = {
      {-1, 0, {"Waga nie obsługuje testu połączenia!" + ok + "OK"}, false},
      {-8, 0, {}, true},
      {-8, 1,
       {"Podczas wykonywania operacji 'operacja [-8]' wystąpił błąd:",
        "Błędny numer funkcji dodatkowej"},
       false},
      {-3, 0,
       {"Podczas wykonywania operacji 'import sprzedaży' wystąpił błąd:",
        "Urządzenie nie obsługuje zleconego typu operacji"},
       false},
  };
  Set({{"DibalPort", "1"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kod * 10 - c.param);
    platform::env().DeleteFile(kat + "dibctrl.txt");
    host.Linie.clear();
    int typ = 0;
    char tekst[kHostBufferSize] = "tekst hosta";
    EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, c.kod, c.param), 0);
    EXPECT_EQ(host.TekstyOkna(), c.okno);
    EXPECT_EQ(testing_support::PathExists(kat + "dibctrl.txt"), c.plik);
  }
}

}  // namespace
