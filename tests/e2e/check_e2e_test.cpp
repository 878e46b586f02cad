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
#include "support/files.h"
#include "support/hostsim.h"
#include "support/programs.h"
#include "support/tempdir.h"
#include "trial_folders.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Runs hostsim's check command on throwaway folders and compares its exit code and its Polish
// report with what a table row expects. The Check fixture sets up folders and settings that pass;
// a Case then overrides settings and may damage the folders, and the test writes the result to
// check.ini. A snapshot of the files taken just before the run is compared with one taken after
// it, so a row's own changes have to come first. The lock test stands apart from the table because
// it must hold a lock while hostsim runs.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The release's example kasa.exp: weighed codes with the prefix 21, five
// goods for this scale, two for others. And a goods whose code holds a
// letter.
std::string Kasa() { return ReadFileBytes(MORVANE_SOURCE_DIR "/docs/przyklad/kasa.exp"); }
// Meant to be appended to Kasa() as one more line, which works only while that file ends its last
// line. Apart from the x, the code has the 13 characters and the prefix 21 of the barcode setting.
const char* const kZlyKod =
    "PLU;8;0;21001x8000007;Śledź w oleju;1299;1100;1350;1299;23;1;T;3;F;F;F;0;;1;DOD\r\n";

// Rows fill this by position, so a new field belongs at the end with a default, or the existing
// rows shift.
struct Case {
  const char* name;
  std::map<std::string, std::string> settings;  // over the sound ones; "" drops a key
  // Runs after the settings are merged and before the snapshot; nullptr leaves the folders as the
  // fixture made them. Both paths already end in a delimiter, so a file name is simply appended.
  std::function<void(const std::string& wymiana, const std::string& kat)> prepare;
  // hostsim's exit code: 0 when all is well, 1 when there are problems, 5 when the export would
  // succeed but with warnings.
  int code;
  // Searched for one by one, so their order is not checked. Leading spaces and a closing \n in a
  // text tie it to the layout of the report.
  std::vector<std::string> lines;  // each is in the output
  // A row that needs only the absent texts still has to pass "" here to reach the next field.
  std::string verdict = "";        // the verdict line begins so; "" for the code's usual one
  std::vector<std::string> absent = {};  // none is in the output
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace. A
// failure then shows the row's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds a new fixture for each row, so changes to the settings or the folders never
// reach the next one.
class Check : public ::testing::TestWithParam<Case>, public e2e::TrialFolders {
 protected:
  Check() : TrialFolders(Kasa()) {
    // Old content with a known value: if the check wrote the real control file, the comparison of
    // snapshots would show it.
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
    // Keyed by full path and sorted, so two snapshots compare equal whatever order the directory
    // is listed in; an added, removed or renamed file shows as a difference.
    std::map<std::string, std::string> f;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) f[e.path().string()] = ReadFileBytes(e.path().string());
    return f;
  }

  // Kept apart from dir: output written there would turn up in the second snapshot and fail the
  // comparison.
  TempDir out;  // hostsim's output
  std::map<std::string, std::string> settings;
};

TEST_P(Check, SaysWhatTheExportWouldDo) {
  const Case& c = GetParam();
  for (const auto& [k, v] : c.settings) {
    // The key then has no line in the ini at all, which is how the rows test a missing setting or
    // its default. A value of one space is not empty, so it is written out.
    if (v.empty()) settings.erase(k);
    else settings[k] = v;
  }
  if (c.prepare) c.prepare(wymiana, kat);
  // A # line with a non-ASCII letter comes first, so every row also makes hostsim read past a
  // comment.
  std::string ini = U8(u8"# próba\n");
  for (const auto& [k, v] : settings) ini += k + "=" + v + "\n";
  // Written before the snapshot because check.ini lies in the same folder and would otherwise
  // count as a new file.
  WriteFileBytes(dir / "check.ini", ini);
  const auto before = Files();

  // The / binds tighter than the +, so the path is joined first and then quoted, which keeps a
  // folder name with spaces in one argument.
  testing_support::HostsimRun run =
      testing_support::RunHostsim(out.path(), "check --settings \"" + dir / "check.ini" + "\"");
  EXPECT_EQ(run.code, c.code) << run.out << run.err;
  for (const std::string& line : c.lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  for (const std::string& line : c.absent) EXPECT_EQ(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  // The usual verdicts for 1 and 5 stop before the number, so the count is checked only where a
  // row spells it out, as in "problemów: 1;".
  const std::string verdict = !c.verdict.empty() ? c.verdict
                              : c.code == 0      ? U8(u8"Wynik: wszystko w porządku")
                              : c.code == 1      ? U8(u8"Wynik: problemów: ")
                                                 : U8(u8"Wynik: eksport by się powiódł, ale nie wszystko albo nic nie trafiłoby na wagę; ostrzeżeń: ");
  // The leading line break makes the verdict start a line; the same words further along a line
  // would not match.
  EXPECT_NE(run.out.find("\n" + verdict), std::string::npos) << run.out;
  // Every path names the user's own folders, never the trial's copies.
  EXPECT_EQ(run.out.find("morvane-check-"), std::string::npos) << run.out;
  // The real folders are as they were: nothing written, nothing marked.
  auto after = Files();
  EXPECT_EQ(after, before);
}

// Shared by the rows that give the series as 3 and as L, which must lead to the same record. The
// spaces after the name are part of the match. It has to stay above kCases, since objects in one
// source file are initialized in order and the rows copy it.
const std::string kRekord1 =
    U8(u8"rekord L2: kod na wadze 000101, nazwa na wadze \"Ser żółty gouda         \", zapis na "
       u8"wagę, cena 25,99, cena hurtowa 23,00, cena nocna 27,00, kod kreskowy 2100101000007 (PLU 1)");

const Case kCases[] = {
    {"sound",
     {},
     nullptr,
     0,
     {U8(u8"  OK     wartości parametrów pasują do katalogu sterownika\n"),
      U8(u8"  towarów w kasa.exp: 7\n  trafiłoby na wagę: 5\n  odrzuconych: 0\n"
         u8"  pominiętych, bo nie są dla tej wagi: 2\n"),
      kRekord1, "-d 04#192.168.1.50", "-m 1 "}},
    {"series_as_its_letter", {{"param.DibalSeria", "L"}}, nullptr, 0, {kRekord1}},
    // PLIK sends nothing to the scale, and the host marks everything sent.
    {"file_connection_without_DibalCom",
     {{"param.DibalPort", "0"}},
     [](const std::string&, const std::string& kat) {
       // With port 0 the program is not needed, so its absence is only mentioned: the verdict
       // still counts a single warning, the one about PLIK.
       platform::env().DeleteFile(kat + "dibalcom.exe");
     },
     5,
     {U8(u8"  UWAGA  DibalPort = 0 (PLIK): eksport tylko zapisze dibal.exp w katalogu "
         u8"DibalCom, do wagi nic nie trafi"),
      U8(u8"DibalPort = 0: eksport nie zapisuje dibctrl.txt i nie uruchamia dibalcom.exe"),
      U8(u8"w katalogu "), U8(u8" nie ma dibalcom.exe; przy DibalPort = 0 nie jest potrzebny")},
     U8(u8"Wynik: eksport by się powiódł, ale nie wszystko albo nic nie trafiłoby na wagę; "
        u8"ostrzeżeń: 1 (DibalPort = 0, PLIK: nic nie trafi do urządzenia)"),
     {U8(u8"dotyczą tylko tej próby")}},
    {"file_connection_by_default", {{"param.DibalPort", ""}}, nullptr, 5,
     {U8(u8"  UWAGA  DibalPort = 0 (PLIK, wartość domyślna): ")},
     "",
     {U8(u8"dotyczą tylko tej próby")}},
    {"unknown_key", {{"param.DibalAdress", "02"}}, nullptr, 5,
     {U8(u8"  UWAGA  param.DibalAdress: sterownik nie ma takiego parametru"),
      U8(u8"ostrzeżenia eksportu o DibalPort = 0 dotyczą tylko tej próby")},
     U8(u8"Wynik: eksport by się powiódł, ale nie wszystko albo nic nie trafiłoby na wagę; "
        u8"ostrzeżeń: 1 (param.DibalAdress nie jest parametrem sterownika)")},
    // One mistake is one problem, however many steps it makes fail.
    {"list_position_for_its_text", {{"param.DibalBaudRate", "9600"}}, nullptr, 1,
     {U8(u8"  BŁĄD   DibalBaudRate = \"9600\": nie ma takiej pozycji na liście")},
     U8(u8"Wynik: problemów: 1;")},
    {"series_letter_unknown", {{"param.DibalSeria", "Z"}}, nullptr, 1,
     {U8(u8"  BŁĄD   DibalSeria = \"Z\": to nie jest ani numer pozycji listy, ani tekst z listy; "
         u8"wpisz numer: 0 A, 1 K, 2 M, 3 L, 4 H (500 Series) albo tekst (wielkość liter ma "
         u8"znaczenie): A, K, M, L, H\n")},
     U8(u8"Wynik: problemów: 1;"),
     {U8(u8"eksport pokazał błąd")}},
    // The driver takes the letter as it is written.
    {"series_letter_in_lower_case", {{"param.DibalSeria", "l"}}, nullptr, 1,
     {U8(u8"  BŁĄD   DibalSeria = \"l\": to nie jest ani numer pozycji listy")},
     U8(u8"Wynik: problemów: 1;")},
    // A refusal of the trial's kasa.exp names the user's own file.
    {"kasa_exp_in_utf8",
     {},
     [](const std::string& wymiana, const std::string&) {
       // The three bytes are the UTF-8 byte order mark; the goods after it are unchanged. The
       // expected text stops where the path begins, and the search for "morvane-check-" in the
       // test body covers the path itself.
       WriteFileBytes(wymiana + "kasa.exp", "\xEF\xBB\xBF" + Kasa());
     },
     1,
     {U8(u8"  BŁĄD   eksport by się nie powiódł: Plik ")}},
    {"number_that_is_none", {{"param.Pojemnosc", U8(u8"dużo")}}, nullptr, 1,
     {U8(u8"  BŁĄD   Pojemnosc = \"dużo\": to nie jest liczba całkowita, sterownik jej nie "
         u8"przyjmie; wpisz liczbę\n")},
     U8(u8"Wynik: problemów: 1;")},
    // An empty number reads the catalogue's default, as the driver does.
    {"empty_number_reads_its_default", {{"param.Pojemnosc", " "}}, nullptr, 0, {}, "",
     {U8(u8"Pojemnosc = ")}},
    // A mistake only the driver finds (the group's range) fails the trial
    // export and the control file alike: one problem.
    {"group_outside_its_range", {{"param.DibalGrupa", "123"}}, nullptr, 1,
     {U8(u8"  BŁĄD   eksport by się nie powiódł: Niepoprawna wartość parametru DibalGrupa: "
         u8"\"123\""),
      U8(u8"pliku dibctrl.txt nie da się zapisać z tego samego powodu co eksport próbny: "
         u8"Niepoprawna wartość parametru DibalGrupa")},
     U8(u8"Wynik: problemów: 1;")},
    {"list_position_outside", {{"param.DibalPlZnaki", "3"}}, nullptr, 1,
     {U8(u8"  BŁĄD   DibalPlZnaki = \"3\": nie ma takiej pozycji na liście; dozwolone: 0 Windows, "
         u8"1 Latin II, 2 ASCII\n")}},
    {"list_text_for_a_position", {{"param.PoziomCen", "Hurtowa"}}, nullptr, 1,
     {U8(u8"  BŁĄD   PoziomCen = \"Hurtowa\": to nie jest numer pozycji listy; wpisz numer: 0 "
         u8"Detaliczna")}},
    {"connection_as_text", {{"param.DibalPort", "TCP/IP"}}, nullptr, 1,
     {U8(u8"DibalPort = \"TCP/IP\": to nie jest numer pozycji listy"),
      U8(u8"pliku dibctrl.txt nie da się zapisać z powodu błędu parametru opisanego wyżej: "
         u8"Niepoprawna wartość parametru DibalPort: \"TCP/IP\"; dozwolone wartości: 0 (PLIK), "
         u8"1 (COM1)")},
     U8(u8"Wynik: problemów: 1;")},
    {"no_exchange_folder_given", {{"device.dir", ""}}, nullptr, 1,
     {U8(u8"  BŁĄD   nie podano katalogu wymiany urządzenia; dopisz device.dir=")}},
    {"exchange_folder_missing",
     {},
     [](const std::string& wymiana, const std::string&) {
       // The file goes first because a folder must be empty before it can be removed.
       platform::env().DeleteFile(wymiana + "kasa.exp");
       platform::env().RemoveDirectory(wymiana);
     },
     1,
     {U8(u8"  BŁĄD   katalog wymiany "), U8(u8" nie istnieje; utwórz go albo popraw device.dir")}},
    {"no_kasa_exp",
     {},
     [](const std::string& wymiana, const std::string&) {
       // Here the folder stays, so the report must name the file and not the folder as in the row
       // above.
       platform::env().DeleteFile(wymiana + "kasa.exp");
     },
     1,
     {U8(u8"  BŁĄD   w katalogu wymiany nie ma pliku kasa.exp")}},
    {"DibalCom_folder_missing", {{"param.DibalKatalogDrv", "Z:\\brak\\Dibalcom"}}, nullptr, 1,
     {U8(u8"  BŁĄD   katalog \"Z:\\brak\\Dibalcom\" (DibalKatalogDrv: DIBAL - Katalog sterownika "
         u8"\"Dibalcom\") nie istnieje; utwórz go albo popraw DibalKatalogDrv")}},
    {"dibalcom_exe_missing",
     {},
     [](const std::string&, const std::string& kat) {
       // The same deletion as in the PLIK row, but the fixture's port 10 needs the program, so it
       // is a problem with code 1.
       platform::env().DeleteFile(kat + "dibalcom.exe");
     },
     1,
     {U8(u8" (DibalKatalogDrv) nie ma dibalcom.exe; wskaż w DibalKatalogDrv katalog, w którym jest "
         u8"dibalcom.exe\n")}},
    {"goods_refused",
     {},
     [](const std::string& wymiana, const std::string&) {
       // One refused goods among eight is a warning, not a problem: the others would still be
       // sent, hence 5 and not 1.
       WriteFileBytes(wymiana + "kasa.exp", Kasa() + kZlyKod);
     },
     5,
     {U8(u8"  odrzuconych: 1\n"),
      U8(u8"         PLU: 8; KOD: 21001x8000007 (towar opatrzony kodem kreskowym niezgodnym z "
         u8"konfiguracją kodów ważonych)\n")}},
    {"price_wider_than_its_field",
     {},
     [](const std::string& wymiana, const std::string&) {
       // The price 123456789 has nine digits and the limit is 99999999. The code 2100108000009
       // fits the barcode pattern, so the price alone causes the refusal.
       WriteFileBytes(wymiana + "kasa.exp",
                      Kasa() + "PLU;8;0;2100108000009;Ser;123456789;1100;1350;1299;23;1;T;3;F;F;F;"
                               "0;;1;DOD\r\n");
     },
     5,
     {U8(u8"  odrzuconych: 1\n"),
      U8(u8"         PLU: 8; KOD: 2100108000009 (wartość 123456789 w polu cena nie mieści się w "
         u8"rekordzie wagi serii L: dozwolone od 0 do 99999999)\n")}},
    {"deletion_without_a_scale_code",
     {},
     [](const std::string& wymiana, const std::string&) {
       // The code is the one refused in kZlyKod, but the status is USU instead of DOD. A deletion
       // with no scale code has nothing to remove from the scale, so it counts as done and the run
       // ends with 0.
       WriteFileBytes(wymiana + "kasa.exp", Kasa() + "PLU;8;0;21001x8000007;Śledź w oleju;1299;1100;"
                                                     "1350;1299;23;1;T;3;F;F;F;0;;1;USU\r\n");
     },
     0,
     {U8(u8"  odrzuconych: 0\n"), U8(u8"  usunięć zaliczonych bez wysyłania: 1\n"),
      U8(u8"         Usunięcie zaliczone bez wysyłania: z kodu kreskowego nie powstaje kod wagi, "
         u8"więc w wadze nic nie usunięto; PLU: 8; KOD: 21001x8000007 (towar opatrzony kodem "
         u8"kreskowym niezgodnym z konfiguracją kodów ważonych)\n"),
      U8(u8"Wynik: wszystko w porządku")}},
    {"nothing_for_this_scale", {{"param.DibalKodyKD", "0"}}, nullptr, 5,
     {U8(u8"  trafiłoby na wagę: 0\n"),
      U8(u8"  UWAGA  żaden towar z kasa.exp nie trafiłby na wagę: wszystkie są dla innych wag")},
     U8(u8"Wynik: eksport by się powiódł, ale nie wszystko albo nic nie trafiłoby na wagę; "
        u8"ostrzeżeń: 1 (żaden towar nie trafiłby na wagę)")},
    {"export_fails", {{"param.DibalAdres", "123"}}, nullptr, 1,
     {U8(u8"  BŁĄD   eksport by się nie powiódł: Niepoprawna wartość parametru DibalAdres")}},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Setups, Check, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder another export holds is named, and the check fails.
TEST(CheckLock, AnotherExportInTheFolder) {
  // Serves for hostsim's output as well, since this test takes no snapshots.
  TempDir dir;
  const char d = platform::PathDelimiter();
  platform::env().CreateDirectory(dir / "wymiana");
  platform::env().CreateDirectory(dir / "Dibalcom");
  WriteFileBytes(dir / "wymiana" + d + "kasa.exp", Kasa());
  // Without DibalPort the connection is PLIK, where a missing dibalcom.exe is no problem, so the
  // expected code 1 does not come from this folder lacking the program.
  WriteFileBytes(dir / "ini", "device.dir=" + dir / "wymiana" + "\nparam.DibalKatalogDrv=" +
                                  dir / "Dibalcom" + "\nparam.DibalSeria=3\n");
  // The result needs a name: a discarded one would be destroyed before hostsim starts. Declared
  // after dir, it is also destroyed first, before the folder is cleaned up.
  auto held = dibal::ZablokujKatalog(dir / "Dibalcom" + d);
  testing_support::HostsimRun run =
      testing_support::RunHostsim(dir.path(), "check --settings \"" + dir / "ini" + "\"");
  EXPECT_EQ(run.code, 1) << run.out;
  // Begins after the folder's path, which differs from run to run.
  EXPECT_NE(run.out.find(U8(u8" trwa inny eksport (trzyma otwarty plik dibal.lck); zaczekaj, aż się "
                            u8"skończy, i powtórz\n")),
            std::string::npos)
      << run.out;
}

}  // namespace
