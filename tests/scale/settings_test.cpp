// The scale settings read from the driver's parameters, DibalCom's control
// file and the operations the driver answers.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/platform.h"
#include "scale/dblisty.h"
#include "scale/scale_host.h"
#include "support/files.h"
#include "support/raises.h"

namespace {

using testing_support::kNothingRaised;
using testing_support::MessageOf;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Runs the driver's operation object against a recording fake host and a temporary folder, and
// judges it by the fields it reads, the messages it raises and the files it leaves. Parameters go
// into the host first. Then a MorvaneAction is built on the shared library object, and
// CzytajUstawienia, FunkcjaDodatkowa, EksportTowarow or the outer SerKasOperacja is called.
// GoogleTest builds a new fixture for each test, so tests share no state. The cases of one table
// do share it, and Reset brings back only the parameters: files and recorded window lines must be
// set up again or cleared by the loop itself.
class ScaleSettings : public ::testing::Test, public scale_test::ScaleHost {};

TEST_F(ScaleSettings, DefaultsOfTheCatalogue) {
  // The formats come from the host itself, not from a parameter, so Reset would not clear them.
  // Strings counts from 0, so Strings(1) below is the second format.
  host.Formaty = {"28GGSSSSxxxxx", "27SSSSSxxxxxx"};
  MorvaneAction a(lib, 1);
  a.CzytajUstawienia();
  EXPECT_EQ(a.KodyKD, 1);
  EXPECT_EQ(a.KodPocz, 0);
  EXPECT_EQ(a.KodKonc, 0);
  ASSERT_NE(a.FormatyKodow, nullptr);
  EXPECT_EQ(a.FormatyKodowIlosc, 2);
  EXPECT_EQ(a.FormatyKodow->Strings(1), "27SSSSSxxxxxx");
  // -1 stands for no subgroup chosen. 0 would not do, because it is a number the parameter can
  // hold.
  EXPECT_EQ(a.PodgrupaPLU, -1);
  EXPECT_TRUE(a.PluExact);
  EXPECT_EQ(a.PlZnaki, 0);
  // The host gives the folder without a closing delimiter and kat has one, so this also checks
  // that the read adds it. File names are appended straight to this text.
  EXPECT_EQ(a.KatalogDrv, kat);
  EXPECT_EQ(a.PoziomCen, 0);
  EXPECT_EQ(a.Seria, "A");
  EXPECT_EQ(a.Grupa, 0);
  EXPECT_EQ(a.Adres, "00");
  // Position 0 of the port list gives both the connection kind and the text "PLIK". Port, BaudRate
  // and DataBits hold the text taken from the list, not the position: data bits default to
  // position 1, which reads as "8".
  EXPECT_EQ(a.Zlacze, zlPlik);
  EXPECT_EQ(a.Port, "PLIK");
  EXPECT_EQ(a.BaudRate, "300");
  EXPECT_EQ(a.DataBits, "8");
  EXPECT_EQ(a.AddTextsFrom, 0);
}

TEST_F(ScaleSettings, Conversions) {
  // Each case brings its own check because one parameter may set several fields, as DibalPort sets
  // both Zlacze and Port.
  struct Case {
    std::map<std::string, std::string> zmiany;
    std::function<void(MorvaneAction&)> sprawdz;
  };
  // Numbers here are positions in the catalogue's lists. Series 4 is listed as "H (500 Series)"
  // but only the letter H is kept. Ports 1 to 8 become COM1 to COM8, while 9 and 10 select UDP and
  // TCP/IP and leave Port empty. Speed 6 is the seventh text, 19200.
  const Case cases[] = {
      {{{"DibalSeria", "2"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "M"); }},
      {{{"DibalSeria", "M"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "M"); }},
      {{{"DibalSeria", "4"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "H"); }},
      {{{"DibalPort", "3"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlCom); EXPECT_EQ(a.Port, "COM3"); }},
      {{{"DibalPort", "9"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlUdp); EXPECT_EQ(a.Port, ""); }},
      {{{"DibalPort", "10"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.Zlacze, zlTcpIp); EXPECT_EQ(a.Port, ""); }},
      {{{"DibalBaudRate", "6"}, {"DibalDataBits", "0"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.BaudRate, "19200"); EXPECT_EQ(a.DataBits, "7"); }},
      {{{"DibalPodgrupaPLU", "12"}, {"DibalPluExact", "0"}},
       [](MorvaneAction& a) { EXPECT_EQ(a.PodgrupaPLU, 12); EXPECT_FALSE(a.PluExact); }},
      // Blanks around a number are the host's, not the value's.
      {{{"DibalPodgrupaPLU", "12 "}}, [](MorvaneAction& a) { EXPECT_EQ(a.PodgrupaPLU, 12); }},
      {{{"DibalPodgrupaPLU", " "}}, [](MorvaneAction& a) { EXPECT_EQ(a.PodgrupaPLU, -1); }},
      {{{"DibalGrupa", " 99 "}, {"DibalKodPocz", " 5"}, {"DibalKodKonc", "70 "}},
       [](MorvaneAction& a) {
         // The three values carry their blanks on both sides, in front and behind, so a read that
         // trimmed only one end would fail here.
         EXPECT_EQ(a.Grupa, 99);
         EXPECT_EQ(a.KodPocz, 5);
         EXPECT_EQ(a.KodKonc, 70);
       }},
      {{{"DibalAddTextsFrom", "3"}, {"DibalKodyKD", " 10 "}},
       [](MorvaneAction& a) { EXPECT_EQ(a.AddTextsFrom, 3); EXPECT_EQ(a.KodyKD, 10); }},
      // An empty list or number parameter keeps the catalogue's default,
      // which is not always position 0.
      {{{"DibalKodyKD", ""}, {"DibalDataBits", " "}, {"DibalPluExact", ""}, {"DibalPort", ""},
        {"DibalBaudRate", ""}, {"DibalGrupa", ""}, {"DibalSeria", " "}},
       [](MorvaneAction& a) {
         // KodyKD, DataBits and PluExact are the telling ones: their default is position 1, so a
         // blank read as 0 would give 0, "7" and false. For the other four, position 0 and the
         // default are the same.
         EXPECT_EQ(a.KodyKD, 1);
         EXPECT_EQ(a.DataBits, "8");
         EXPECT_TRUE(a.PluExact);
         EXPECT_EQ(a.Zlacze, zlPlik);
         EXPECT_EQ(a.BaudRate, "300");
         EXPECT_EQ(a.Grupa, 0);
         EXPECT_EQ(a.Seria, "A");
       }},
      {{{"DibalSeria", " L "}}, [](MorvaneAction& a) { EXPECT_EQ(a.Seria, "L"); }},
      // A one-digit address is the scale's two-digit address, with blanks
      // or without.
      {{{"DibalAdres", "4"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Adres, "04"); }},
      {{{"DibalAdres", " 4"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Adres, "04"); }},
      {{{"DibalAdres", "12 "}}, [](MorvaneAction& a) { EXPECT_EQ(a.Adres, "12"); }},
      {{{"DibalAdres", "30"}}, [](MorvaneAction& a) { EXPECT_EQ(a.Adres, "30"); }},
      {{{"DibalPlZnaki", "2"}, {"PoziomCen", "3"}, {"DibalDataBits", "0"}},
       [](MorvaneAction& a) {
         // PlZnaki and PoziomCen keep the position itself as a number, whereas DataBits turns
         // position 0 into the text "7". Both positions are the last of their lists.
         EXPECT_EQ(a.PlZnaki, 2);
         EXPECT_EQ(a.PoziomCen, 3);
         EXPECT_EQ(a.DataBits, "7");
       }},
  };
  for (const Case& c : cases) {
    // The map is sorted by key, so the label shows the alphabetically first change, not the first
    // one written. The case that sets DibalPodgrupaPLU and DibalPluExact is labelled
    // "DibalPluExact=0". A case needs at least one change, or begin() could not be dereferenced.
    SCOPED_TRACE(c.zmiany.begin()->first + "=" + c.zmiany.begin()->second);
    // The parameters must be in the host before CzytajUstawienia runs. Set only overlays the given
    // keys, so without Reset at the end of the round a changed series or port would leak into the
    // next case.
    Set(c.zmiany);
    MorvaneAction a(lib, 1);
    a.CzytajUstawienia();
    c.sprawdz(a);
    Reset();
  }
}

TEST_F(ScaleSettings, ErrorsEndTheRead) {
  // One text serves a folder that does not exist, an empty value and a value of blanks alone.
  // Unlike the numbers and lists, a blank folder does not fall back to a default.
  const std::string brak =
      "Brak katalogu sterownika DibalCom\r\nCzy aby sterownik DibalCom jest zainstalowany?";
  const struct {
    std::map<std::string, std::string> zmiany;
    std::string blad;
  } cases[] = {
      {{{"DibalKatalogDrv", dir.path() + "nie_ma"}}, brak},
      {{{"DibalKatalogDrv", ""}}, brak},
      {{{"DibalKatalogDrv", "  "}}, brak},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blad);
    Set(c.zmiany);
    MorvaneAction a(lib, 1);
    EXPECT_EQ(MessageOf([&] { a.CzytajUstawienia(); }), c.blad);
    Reset();
  }
}

// Every position of every list (and every address the address list
// offers) is read as before the lists were checked.
TEST_F(ScaleSettings, EveryValueOfTheCataloguesListsIsTaken) {
  // The lists come from the catalogue, so a position added there is tried here without a change to
  // this test.
  for (const dibal::ListaParametru& l : dibal::ListyParametrow()) {
    for (int i = 0; i < l.Ilosc(); ++i) {
      const std::string klucz = l.Klucz;
      // The address parameter holds the listed text itself, the others the position of the text.
      // For DibalBaudRate the last round therefore passes "6", not "19200".
      const std::string wartosc =
          klucz == "DibalAdres" ? l.Lista[static_cast<std::size_t>(i)] : std::to_string(i);
      SCOPED_TRACE(klucz + "=" + wartosc);
      Set({{klucz, wartosc}});
      MorvaneAction a(lib, 1);
      // Only acceptance is checked here. What the values turn into is checked in Conversions.
      EXPECT_EQ(MessageOf([&] { a.CzytajUstawienia(); }), kNothingRaised);
      Reset();
    }
  }
}

// A list parameter holds the position of a text of its list: any other
// number, or a text, would reach DibalCom or the records as something nobody
// chose (the retail price for "Hurtowa", 7 bits), so the read ends with the
// key, the value and every position allowed. So does a number that is no
// number (read as none, the subgroup filter would let every subgroup's goods
// through) and an address that names no scale.
TEST_F(ScaleSettings, ValuesOutsideWhatTheParameterTakesAreRefused) {
  // The series is the one list that also takes its text, as a capital letter, so its message ends
  // with the letters. That is why "M" is taken while "m" and "Mx" are refused.
  const std::string seria =
      "dozwolone wartości: 0 (A), 1 (K), 2 (M), 3 (L), 4 (H (500 Series)) albo litera serii "
      "(A, K, M, L, H)";
  const std::string port =
      "dozwolone wartości: 0 (PLIK), 1 (COM1), 2 (COM2), 3 (COM3), 4 (COM4), 5 (COM5), "
      "6 (COM6), 7 (COM7), 8 (COM8), 9 (UDP), 10 (TCP/IP)";
  const std::string predkosc =
      "dozwolone wartości: 0 (300), 1 (600), 2 (1200), 3 (2400), 4 (4800), 5 (9600), 6 (19200)";
  const std::string tak = "dozwolone wartości: 0 (Nie), 1 (Tak)";
  const std::string bity = "dozwolone wartości: 0 (7 bitów), 1 (8 bitów)";
  // Used whole for plain numbers and as the beginning of the group's text, which adds the range 0
  // to 99.
  const std::string liczby = "dozwolone wartości: liczby całkowite";
  const struct {
    const char* klucz;
    const char* wartosc;
    std::string dozwolone;
  } cases[] = {
      {"DibalPort", "11", port},
      {"DibalPort", "-1", port},
      {"DibalBaudRate", "9600", predkosc},
      {"DibalBaudRate", "7", predkosc},
      {"DibalDataBits", "8", "dozwolone wartości: 0 (7 bitów), 1 (8 bitów)"},
      {"DibalDataBits", "-5", "dozwolone wartości: 0 (7 bitów), 1 (8 bitów)"},
      {"DibalSeria", "5", seria},
      {"DibalSeria", "-2", seria},
      {"PoziomCen", "4", "dozwolone wartości: 0 (Detaliczna), 1 (Hurtowa), 2 (Nocna), 3 (Dodatkowa)"},
      {"DibalPlZnaki", " 3 ", "dozwolone wartości: 0 (Windows), 1 (Latin II), 2 (ASCII)"},
      {"DibalPluExact", "2", tak},
      {"DibalAddTextsFrom", "4",
       "dozwolone wartości: 0 ((nie wysyłaj opisów)), 1 (Opis 1), 2 (Opis 3), 3 (Opis 4)"},
      {"DibalKodyKD", "11",
       "dozwolone wartości: 0 (Krótkie z zadanego zakresu(np 123)), "
       "1 (Długie z prefixem 21 (np.210123??????\?)), 2 (Długie z prefixem 22 (np.220123??????\?)), "
       "3 (Długie z prefixem 23 (np.230123??????\?)), 4 (Długie z prefixem 24 (np.240123??????\?)), "
       "5 (Długie z prefixem 25 (np.250123??????\?)), 6 (Długie z prefixem 26 (np.260123??????\?)), "
       "7 (Długie z prefixem 27 (np.270123??????\?)), 8 (Długie z prefixem 28 (np.280123??????\?)), "
       "9 (Długie z prefixem 29 (np.290123??????\?)), 10 (Długie w zależności od podgrupy)"},
      {"PoziomCen", "Hurtowa",
       "dozwolone wartości: 0 (Detaliczna), 1 (Hurtowa), 2 (Nocna), 3 (Dodatkowa)"},
      {"DibalDataBits", "x", bity},
      {"DibalDataBits", "8 bitów", bity},
      {"DibalPluExact", "Tak", tak},
      {"DibalPlZnaki", "0x1", "dozwolone wartości: 0 (Windows), 1 (Latin II), 2 (ASCII)"},
      {"DibalAddTextsFrom", "Opis 1",
       "dozwolone wartości: 0 ((nie wysyłaj opisów)), 1 (Opis 1), 2 (Opis 3), 3 (Opis 4)"},
      {"DibalPort", "COM1", port},
      {"DibalBaudRate", "x", predkosc},
      {"DibalSeria", "X", seria},
      {"DibalSeria", "m", seria},
      {"DibalSeria", "Mx", seria},
      {"DibalPodgrupaPLU", "x", liczby},
      {"DibalPodgrupaPLU", "1 2", liczby},
      {"DibalKodPocz", "12a", liczby},
      {"DibalKodKonc", "$10", liczby},
      // Read as 0, every goods would be refused as beyond the capacity.
      {"Pojemnosc", "dużo", liczby},
      {"DibalGrupa", "x", liczby + " od 0 do 99"},
      // The group is two digits of every record.
      {"DibalGrupa", "100", liczby + " od 0 do 99"},
      {"DibalGrupa", "-1", liczby + " od 0 do 99"},
      {"DibalAdres", "", "adres wagi to jedna albo dwie cyfry"},
      {"DibalAdres", "   ", "adres wagi to jedna albo dwie cyfry"},
      {"DibalAdres", "4 4", "adres wagi to najwyżej dwie cyfry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.klucz) + "=" + c.wartosc);
    Set({{c.klucz, c.wartosc}});
    MorvaneAction a(lib, 1);
    // The whole message is compared, with the value quoted as the host gave it, blanks included: "
    // 3 " stays " 3 " although the number is read without them. A group of 100 gives: Niepoprawna
    // wartość parametru DibalGrupa: "100"; dozwolone wartości: liczby całkowite od 0 do 99.
    EXPECT_EQ(MessageOf([&] { a.CzytajUstawienia(); }),
              "Niepoprawna wartość parametru " + std::string(c.klucz) + ": \"" + c.wartosc +
                  "\"; " + c.dozwolone);
    Reset();
  }
}

// A setting the export cannot use ends it before it writes anything: not
// the control file (DibalCom would send by it), not dibal.exp, not wynik.exp.
TEST_F(ScaleSettings, RefusedSettingsWriteNoFile) {
  const struct {
    const char* klucz;
    const char* wartosc;
  } cases[] = {
      {"DibalSeria", "X"}, {"DibalGrupa", "123"}, {"DibalAdres", " "}, {"PoziomCen", "Hurtowa"},
      {"DibalPodgrupaPLU", "3 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.klucz) + "=" + c.wartosc);
    // An old control file with known content shows both a deletion and a rewrite. It and the goods
    // file are written anew for each case, so no case depends on what the previous one left.
    WriteFileBytes(kat + "dibctrl.txt", "stary");
    WriteFileBytes(dir / "kasa.exp", "PLU;1;0;7;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n");
    // TCP/IP is a connection that gets a control file, so an untouched file is due to the refused
    // setting and not to the default port PLIK, which has none.
    Set({{"DibalPort", "10"}, {c.klucz, c.wartosc}});
    MorvaneAction a(lib, 1);
    // Only the beginning of the message and the key are looked for, since the full wording is
    // compared in ValuesOutsideWhatTheParameterTakesAreRefused.
    EXPECT_NE(MessageOf([&] { a.EksportTowarow(); }).find("Niepoprawna wartość parametru " +
                                                          std::string(c.klucz)),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
    EXPECT_FALSE(testing_support::PathExists(kat + "dibal.exp"));
    EXPECT_FALSE(testing_support::PathExists(dir / "wynik.exp"));
    EXPECT_FALSE(testing_support::PathExists(dir / "ARCH2.EXP"));
    Reset();
  }
}

// Builds the expected control file up to the "-i" line; the caller adds the "-k" and "-d" lines
// that depend on the connection. The result is compared byte for byte, so the order of options,
// the blank after an empty "-P" and each CR LF count. In this test tryb is 0 for a serial port, 1
// for TCP/IP and 2 for UDP.
std::string Naglowek(const std::string& predkosc, const std::string& port, const std::string& bity,
                     int tryb, const std::string& kat) {
  return "-t dibal.exp\r\n-r BL0NDDM.TOT\r\n-v " + predkosc + "\r\n-p " + port +
         "\r\n-P \r\n-b " + bity +
         "\r\n-a 1\r\n-c rozkaz.txt\r\n-T 04,50\r\n-I 1\r\n-w 0\r\n-f 0\r\n-C 0\r\n"
         "-D 25000\r\n-R 25001\r\n-e 0\r\n-m " +
         std::to_string(tryb) + "\r\n-L 1\r\n-S 1\r\n-H 1\r\n-i " + kat + "\r\n";
}

// Speed position 5 is written as 9600, and the data bits stay at their default of 8. The IP
// address is set for all three ports, but follows "04#" only for UDP and TCP/IP; the serial line
// ends at the "#".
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
    // The old content is over 2000 bytes, so a rewrite that did not drop the old file would leave
    // its tail behind and fail the comparison.
    WriteFileBytes(kat + "dibctrl.txt", "stary plik, dłuższy niż nowy" + std::string(2000, 'x'));
    Set({{"DibalPort", c.port}, {"DibalAdres", "04"}, {"DibalBaudRate", "5"},
         {"DibalIPAddress", "10.1.2.3"}});
    MorvaneAction a(lib, 1);
    a.FunkcjaDodatkowa(0);
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), c.oczekiwany);
    // No temporary file may remain beside the finished one.
    EXPECT_TRUE(testing_support::FileMissing(kat + "dibctrl.tmp"));
  }
}

// A value with a line end would write option lines of its own into the
// control file ("-c" naming another command file): every value that goes
// into it is refused with a control character, naming the parameter, and
// the old file stays, from the extra function and from an export alike.
TEST_F(ScaleSettings, ControlCharactersNeverReachTheControlFile) {
  // Cuts the closing delimiter off kat and adds a line feed and "x", which names a second folder
  // next to the real one. The folder has to exist, because a missing one is an error of its own.
  const std::string zly = kat.substr(0, kat.size() - 1) + "\nx";
  // Some file systems refuse a line feed in a name. The result is kept so that the folder case can
  // be left out there.
  const bool folderZlf = platform::env().CreateDirectory(zly);
  const struct {
    const char* nazwa;
    const char* port;
    std::map<std::string, std::string> zmiany;
    std::string blad;  // "" for a control file that is written
  } cases[] = {
      {"IP address with CR LF", "10",
       {{"DibalIPAddress", "10.1.2.3\r\n-t evil.exp\r\n-c evil.txt"}},
       "Niepoprawna wartość parametru DibalIPAddress: zawiera znak sterujący (kod 13), który "
       "rozbiłby wiersz pliku dibctrl.txt"},
      {"IP address with a tab", "9", {{"DibalIPAddress", "10.1.2.3\t"}},
       "Niepoprawna wartość parametru DibalIPAddress: zawiera znak sterujący (kod 9), który "
       "rozbiłby wiersz pliku dibctrl.txt"},
      {"IP address with DEL", "10", {{"DibalIPAddress", "10.1.2.3\x7F"}},
       "Niepoprawna wartość parametru DibalIPAddress: zawiera znak sterujący (kod 127), który "
       "rozbiłby wiersz pliku dibctrl.txt"},
      {"folder with LF", "10", {{"DibalKatalogDrv", zly}},
       "Niepoprawna wartość parametru DibalKatalogDrv: zawiera znak sterujący (kod 10), który "
       "rozbiłby wiersz pliku dibctrl.txt"},
      // Not used with a serial port.
      {"serial port, IP address with CR LF", "3", {{"DibalIPAddress", "x\r\n-c evil.txt"}}, ""},
      {"Polish letters", "10", {{"DibalIPAddress", "waga-łódź.sklep"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    // Leaves before Set, so no parameter has been changed and skipping the Reset at the end of the
    // round does no harm.
    if (c.zmiany.count("DibalKatalogDrv") && !folderZlf) continue;  // no such folder name here
    Set(c.zmiany);
    Set({{"DibalPort", c.port}});
    // The folder this case's control file belongs to. With the changed folder, looking in kat
    // would prove nothing.
    const std::string katalog = c.zmiany.count("DibalKatalogDrv") ? zly + platform::PathDelimiter() : kat;
    // Both ways to the control file must give the same refusal. The files are put back in each
    // pass, since an accepted value replaces "stary" in the first one.
    for (bool eksport : {false, true}) {
      SCOPED_TRACE(eksport ? "export" : "extra function");
      WriteFileBytes(katalog + "dibctrl.txt", "stary");
      WriteFileBytes(dir / "kasa.exp", "PLU;1;0;7;Ser;1299;1100;1250;1400;8;1;T;0;F;F;F;0;;3;DOD\r\n");
      MorvaneAction a(lib, 1);
      std::string blad = MessageOf([&] {
        if (eksport)
          a.EksportTowarow();
        else
          a.FunkcjaDodatkowa(0);
      });
      const std::string plik = ReadFileBytes(katalog + "dibctrl.txt");
      if (c.blad.empty()) {
        EXPECT_NE(plik, "stary");
        // Only the driver's own lines.
        EXPECT_EQ(plik.find("evil"), std::string::npos) << plik;
        // "00" is the default address, which these cases leave alone. The check stops at the "#"
        // because the IP address follows it only on a network connection.
        EXPECT_NE(plik.find("-d 00#"), std::string::npos) << plik;
        // Goes on to the other way of writing the file, not to the next case, so Reset still runs
        // after both passes.
        continue;
      }
      EXPECT_EQ(blad, c.blad);
      EXPECT_EQ(plik, "stary");
      EXPECT_FALSE(testing_support::PathExists(katalog + "dibal.exp"));
      EXPECT_FALSE(testing_support::PathExists(dir / "wynik.exp"));
    }
    Reset();
  }
}

// Three different stops before the file is touched: port 0 is a valid setting but has no
// connection to describe, port 11 is refused while the settings are read, and with a usable port
// the function number 1 is refused.
TEST_F(ScaleSettings, NoControlFileWithoutConnectionOrForAnotherFunction) {
  const struct {
    const char* port;
    int numer;
    std::string blad;
  } cases[] = {
      {"0", 0, "Niewłaściwy typ złącza!"},
      {"11", 0, "Niepoprawna wartość parametru DibalPort: \"11\"; dozwolone wartości: 0 (PLIK), "
                "1 (COM1), 2 (COM2), 3 (COM3), 4 (COM4), 5 (COM5), 6 (COM6), 7 (COM7), 8 (COM8), "
                "9 (UDP), 10 (TCP/IP)"},
      {"3", 1, "Błędny numer funkcji dodatkowej"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blad);
    WriteFileBytes(kat + "dibctrl.txt", "stary");
    Set({{"DibalPort", c.port}});
    MorvaneAction a(lib, 1);
    EXPECT_EQ(MessageOf([&] { a.FunkcjaDodatkowa(c.numer); }), c.blad);
    EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
    Reset();
  }
}

TEST_F(ScaleSettings, ControlFileHeldByAnotherProgram) {
  WriteFileBytes(kat + "dibctrl.txt", "stary");
  Set({{"DibalPort", "2"}});
  // The open handle plays the other program. The old file then cannot be removed, and the call
  // must end with the full path in its message instead of going on to write.
  platform::FileHandle f =
      platform::env().OpenFile(kat + "dibctrl.txt", true, platform::Disposition::OpenExisting, false);
  ASSERT_NE(f, platform::kInvalidFile);
  MorvaneAction a(lib, 1);
  EXPECT_EQ(MessageOf([&] { a.FunkcjaDodatkowa(0); }), "Błąd usunięcia pliku " + kat + "dibctrl.txt");
  // Released before the content is read back, so the handle cannot get in the way of the read.
  platform::env().CloseFile(f);
  EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");
}

// The control file is rewritten only while no export holds the DibalCom
// folder: that export's DibalCom works from the file it was started with.
// Once the folder is free again the function writes it.
TEST_F(ScaleSettings, ControlFileWaitsForTheFolder) {
  WriteFileBytes(kat + "dibctrl.txt", "stary");
  Set({{"DibalPort", "2"}});
  // Holding dibal.lck open is what marks the folder as taken. OpenAlways creates the file if it is
  // not there yet.
  platform::FileHandle eksport =
      platform::env().OpenFile(kat + "dibal.lck", true, platform::Disposition::OpenAlways, false);
  ASSERT_NE(eksport, platform::kInvalidFile);
  int typ = 0;
  char tekst[kHostBufferSize] = "";
  // Operation -8 passes its last argument on as the number of the extra function. The call returns
  // 0 even though it failed: the failure shows only in the host's window, as a heading line and
  // the message.
  EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, -8, 0), 0);
  // The second call below succeeds only because this frees the folder.
  platform::env().CloseFile(eksport);
  EXPECT_EQ(host.TekstyOkna(),
            (std::vector<std::string>{"Podczas wykonywania operacji 'operacja [-8]' wystąpił błąd:",
                                      "W katalogu DibalCom trwa inny eksport"}));
  EXPECT_EQ(ReadFileBytes(kat + "dibctrl.txt"), "stary");

  // The host keeps adding window lines, so the error of the first call must go before the second
  // call can be seen to report nothing.
  host.Linie.clear();
  EXPECT_EQ(SerKasOperacja(&lib, 1, &typ, tekst, -8, 0), 0);
  EXPECT_TRUE(host.TekstyOkna().empty());
  EXPECT_NE(ReadFileBytes(kat + "dibctrl.txt").find("-p COM2"), std::string::npos);
}

TEST_F(ScaleSettings, OperationsTheDriverAnswers) {
  // The single character that parts the text from its status within one window line.
  const std::string ok(1, kKolumnaStatusu);
  // An empty okno means the operation succeeds without a word, as the extra function does. An
  // error gives two lines, and the heading names the operation or, for -8, shows its code in
  // brackets.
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
  // COM1 gives the extra function a connection to write. Set once, as no case changes a parameter.
  Set({{"DibalPort", "1"}});
  for (const auto& c : cases) {
    // Joins code and argument into one number that differs for each case: -8 with 1 gives -81, -8
    // with 0 gives -80.
    SCOPED_TRACE(c.kod * 10 - c.param);
    // The second case writes the file, so it has to go before each round for its presence to speak
    // for the current case alone.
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
