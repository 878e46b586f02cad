// hostsim's dry run against the built library: a sound setup passes and
// says what the export would send; each mistake an integrator makes is
// named with what to do, and makes the run fail. No file of the real
// folders changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scale/dbfiles.h"
#include "support/hostsim.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Weighed codes with the prefix 21: two goods for this scale, one with the
// prefix of another scale, one whose code holds a letter.
const char* const kKasa =
    "PLU;1;0;2100101000007;Ser żółty gouda;2599;2300;2700;2599;5;1;T;3;F;F;F;0;;1;DOD\r\n"
    "PLU;2;0;2100102000004;Szynka wiejska;3999;3600;4100;3999;5;1;T;3;F;F;F;0;;1;AKT\r\n"
    "PLU;3;0;2200103000001;Kiełbasa śląska;1899;1700;1950;1899;5;1;T;3;F;F;F;0;;1;CEN\r\n";
const char* const kZlyKod =
    "PLU;4;0;21001x1000007;Łosoś wędzony;5999;5400;6100;5999;5;1;T;3;F;F;F;0;;1;DOD\r\n";

struct Case {
  const char* name;
  std::map<std::string, std::string> settings;  // over the sound ones; "" drops a key
  std::function<void(const std::string& wymiana, const std::string& kat)> prepare;
  int code;
  std::vector<std::string> lines;  // each is in the output
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Check : public ::testing::TestWithParam<Case> {
 protected:
  Check() {
    const char d = platform::PathDelimiter();
    wymiana = dir / "wymiana" + d;
    kat = dir / "Dibalcom" + d;
    platform::env().CreateDirectory(dir / "wymiana");
    platform::env().CreateDirectory(dir / "Dibalcom");
    EXPECT_TRUE(testing_support::CopyFile(testing_support::ProgramPath("dibalcom-sim"),
                                          kat + "dibalcom.exe"));
    WriteFileBytes(wymiana + "kasa.exp", kKasa);
    WriteFileBytes(kat + "dibctrl.txt", "stary\r\n");
    settings = {{"device.dir", wymiana},
                {"param.DibalKatalogDrv", dir / "Dibalcom"},
                {"param.DibalSeria", "3"},
                {"param.DibalAdres", "04"},
                {"param.DibalPort", "10"},
                {"param.DibalIPAddress", "192.168.1.50"},
                {"param.DibalKodyKD", "1"},
                {"barcode", "21SSSSSWWWWWC"}};
  }

  // Every file under the test's folder with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> f;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) f[e.path().string()] = ReadFileBytes(e.path().string());
    return f;
  }

  TempDir dir, out;  // the folders checked, hostsim's output
  std::string wymiana, kat;
  std::map<std::string, std::string> settings;
};

TEST_P(Check, SaysWhatTheExportWouldDo) {
  const Case& c = GetParam();
  for (const auto& [k, v] : c.settings) {
    if (v.empty()) settings.erase(k);
    else settings[k] = v;
  }
  if (c.prepare) c.prepare(wymiana, kat);
  std::string ini = U8(u8"# próba\n");
  for (const auto& [k, v] : settings) ini += k + "=" + v + "\n";
  WriteFileBytes(dir / "check.ini", ini);
  const auto before = Files();

  testing_support::HostsimRun run =
      testing_support::RunHostsim(out.path(), "check --settings \"" + dir / "check.ini" + "\"");
  EXPECT_EQ(run.code, c.code) << run.out << run.err;
  for (const std::string& line : c.lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_NE(run.out.find(c.code == 0 ? U8(u8"\nWynik: wszystko w porządku") : U8(u8"\nWynik: problemów: ")),
            std::string::npos)
      << run.out;
  // The real folders are as they were: nothing written, nothing marked.
  auto after = Files();
  EXPECT_EQ(after, before);
}

const std::string kRekord1 =
    U8(u8"rekord L2: kod na wadze 000101, nazwa na wadze \"Ser żółty gouda         \", zapis na "
       u8"wagę, cena 25,99, cena hurtowa 23,00, cena nocna 27,00, kod kreskowy 2100101000007 (PLU 1)");

const Case kCases[] = {
    {"sound",
     {},
     nullptr,
     0,
     {U8(u8"  OK     wartości parametrów pasują do katalogu sterownika\n"),
      U8(u8"  towarów w kasa.exp: 3\n  trafiłoby na wagę: 2\n  odrzuconych: 0\n"
         u8"  pominiętych, bo nie są dla tej wagi: 1\n"),
      kRekord1, "-d 04#192.168.1.50", "-m 1 "}},
    {"series as its letter", {{"param.DibalSeria", "L"}}, nullptr, 0, {kRekord1}},
    {"file connection without DibalCom",
     {{"param.DibalPort", "0"}},
     [](const std::string&, const std::string& kat) {
       platform::env().DeleteFile(kat + "dibalcom.exe");
     },
     0,
     {U8(u8"złącze PLIK: eksport zapisuje tylko dibal.exp, nie zapisuje dibctrl.txt")}},
    {"unknown key", {{"param.DibalSzybkosc", "5"}}, nullptr, 0,
     {U8(u8"  UWAGA  param.DibalSzybkosc: sterownik nie ma takiego parametru")}},
    {"number that is none", {{"param.Pojemnosc", U8(u8"dużo")}}, nullptr, 1,
     {U8(u8"  BŁĄD   Pojemnosc = \"dużo\": to nie jest liczba całkowita, sterownik odczyta 0")}},
    {"list position outside", {{"param.DibalPlZnaki", "3"}}, nullptr, 1,
     {U8(u8"  BŁĄD   DibalPlZnaki = \"3\": nie ma takiej pozycji na liście; dozwolone: 0 Windows, "
         u8"1 Latin II, 2 ASCII\n")}},
    {"list text for a position", {{"param.PoziomCen", "Hurtowa"}}, nullptr, 1,
     {U8(u8"  BŁĄD   PoziomCen = \"Hurtowa\": to nie jest numer pozycji listy; wpisz numer: 0 "
         u8"Detaliczna")}},
    {"connection as text", {{"param.DibalPort", "TCP/IP"}}, nullptr, 1,
     {U8(u8"DibalPort = \"TCP/IP\": to nie jest numer pozycji listy"),
      U8(u8"pliku sterującego nie da się zapisać: 'TCP/IP' is not a valid integer value")}},
    {"no exchange folder given", {{"device.dir", ""}}, nullptr, 1,
     {U8(u8"  BŁĄD   nie podano katalogu wymiany urządzenia; dopisz device.dir=")}},
    {"exchange folder missing",
     {},
     [](const std::string& wymiana, const std::string&) {
       platform::env().DeleteFile(wymiana + "kasa.exp");
       platform::env().RemoveDirectory(wymiana);
     },
     1,
     {U8(u8"  BŁĄD   katalog wymiany "), U8(u8" nie istnieje; utwórz go albo popraw device.dir")}},
    {"no kasa.exp",
     {},
     [](const std::string& wymiana, const std::string&) {
       platform::env().DeleteFile(wymiana + "kasa.exp");
     },
     1,
     {U8(u8"  BŁĄD   w katalogu wymiany nie ma pliku kasa.exp")}},
    {"DibalCom folder missing", {{"param.DibalKatalogDrv", "Z:\\brak\\Dibalcom"}}, nullptr, 1,
     {U8(u8"  BŁĄD   katalog DibalCom \"Z:\\brak\\Dibalcom\" (DibalKatalogDrv) nie istnieje")}},
    {"dibalcom.exe missing",
     {},
     [](const std::string&, const std::string& kat) {
       platform::env().DeleteFile(kat + "dibalcom.exe");
     },
     1,
     {U8(u8"  BŁĄD   w katalogu DibalCom nie ma dibalcom.exe; wskaż w DibalKatalogDrv")}},
    {"goods refused",
     {},
     [](const std::string& wymiana, const std::string&) {
       WriteFileBytes(wymiana + "kasa.exp", std::string(kKasa) + kZlyKod);
     },
     1,
     {U8(u8"  odrzuconych: 1\n"),
      U8(u8"         PLU: 4; KOD: 21001x1000007 (towar opatrzony kodem kreskowym niezgodnym z "
         u8"konfiguracją kodów ważonych)\n")}},
    {"export fails", {{"param.DibalAdres", "123"}}, nullptr, 1,
     {U8(u8"  BŁĄD   eksport by się nie powiódł: Niepoprawna wartość parametru DibalAdres")}},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Setups, Check, ::testing::ValuesIn(kCases), CaseName);

// A folder another export holds is named, and the check fails.
TEST(CheckLock, AnotherExportInTheFolder) {
  TempDir dir;
  const char d = platform::PathDelimiter();
  platform::env().CreateDirectory(dir / "wymiana");
  platform::env().CreateDirectory(dir / "Dibalcom");
  WriteFileBytes(dir / "wymiana" + d + "kasa.exp", kKasa);
  WriteFileBytes(dir / "ini", "device.dir=" + dir / "wymiana" + "\nparam.DibalKatalogDrv=" +
                                  dir / "Dibalcom" + "\nparam.DibalSeria=3\n");
  auto held = dibal::ZablokujKatalog(dir / "Dibalcom" + d);
  testing_support::HostsimRun run =
      testing_support::RunHostsim(dir.path(), "check --settings \"" + dir / "ini" + "\"");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(U8(u8"  BŁĄD   W katalogu DibalCom trwa inny eksport: inny eksport pracuje")),
            std::string::npos)
      << run.out;
}

}  // namespace
