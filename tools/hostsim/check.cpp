#include "check.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "cp1250.h"
#include "exitcodes.h"
#include "framework/ksaction.h"
#include "framework/kspliki.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "scale/dbfiles.h"
#include "scale/dbrecords.h"

namespace {

// The findings, one line each, counted by weight.
class Report {
 public:
  void Ok(const std::string& s) { Print("  OK     " + s + "\n"); }
  void Warning(const std::string& s) { Print("  UWAGA  " + s + "\n"); }
  void Error(const std::string& s) {
    ++errors_;
    Print("  BŁĄD   " + s + "\n");
  }
  void Note(const std::string& s) { Print("         " + s + "\n"); }
  int Errors() const { return errors_; }

 private:
  int errors_ = 0;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Folder(std::string path) {
  if (!path.empty() && !platform::IsPathDelimiter(path.back())) path += platform::PathDelimiter();
  return path;
}

bool ReadWhole(const std::string& path, std::string& data) {
  return platform::ReadWholeFile(platform::DefaultEnv(), path, data) == platform::WholeFile::Ok;
}

bool WriteWhole(const std::string& path, const std::string& data) {
  return platform::WriteWholeFile(platform::DefaultEnv(), path, data) == platform::WholeFile::Ok;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t a = 0;
  for (std::size_t c; (c = line.find(';', a)) != std::string::npos; a = c + 1)
    w.push_back(line.substr(a, c - a));
  if (a < line.size()) w.push_back(line.substr(a));
  return w;
}

std::string Allowed(const CatalogueEntry& e) {
  std::string s;
  for (std::size_t i = 0; i < e.list.size(); ++i)
    s += (i ? ", " : "") + std::to_string(i) + " " + e.list[i];
  return s;
}

// ------------------------------------------------------------- parameters

// Every value of the settings file against the catalogue: a key the
// driver does not have, a number where the driver reads one, a position
// inside its list.
void CheckParameters(const HostSettings& settings, const std::vector<CatalogueEntry>& catalogue,
                     Report& report) {
  Print("1. Parametry (z katalogu sterownika)\n");
  int found = 0;
  for (const auto& [key, value] : settings.parameters) {
    const CatalogueEntry* e = FindParameter(catalogue, key);
    if (!e) {
      report.Warning("param." + key +
                     ": sterownik nie ma takiego parametru i go nie odczyta; sprawdź pisownię "
                     "(klucze pokazuje polecenie catalogue)");
      continue;
    }
    const std::string v = rtl::Trim(value);
    const std::string named = key + " = \"" + value + "\"";
    int n = 0;
    if (e->kind == 4 && !ParseInt(v, n)) {
      report.Error(named + ": to nie jest liczba całkowita, sterownik odczyta 0; wpisz liczbę");
      ++found;
    } else if (e->kind == 7 && ParseInt(v, n)) {
      if (n < 0 || n >= static_cast<int>(e->list.size())) {
        report.Error(named + ": nie ma takiej pozycji na liście; dozwolone: " + Allowed(*e));
        ++found;
      }
    } else if (e->kind == 7) {
      // A list whose default is one of its texts (the series) takes the
      // text as well; every other list reads a text as position 0.
      bool isText = false;
      for (const std::string& t : e->list)
        isText = isText || Lower(t) == Lower(v) || Lower(t.substr(0, t.find(' '))) == Lower(v);
      if (!(isText && !ParseInt(rtl::Trim(e->def), n))) {
        report.Error(named + ": to nie jest numer pozycji listy; wpisz numer: " + Allowed(*e));
        ++found;
      }
    }
  }
  if (found == 0) report.Ok("wartości parametrów pasują do katalogu sterownika");
  std::string defaults;
  for (const CatalogueEntry& e : catalogue)
    if (!settings.parameters.count(e.key)) defaults += (defaults.empty() ? "" : ", ") + e.key;
  if (!defaults.empty()) report.Note("z wartością domyślną (brak w pliku ustawień): " + defaults);
}

// ---------------------------------------------------------------- folders

struct Folders {
  bool exchange = false;  // the export can read kasa.exp
  std::string kasa;       // its path
};

Folders CheckFolders(const HostSettings& settings, bool plik, Report& report) {
  Print("\n2. Katalogi\n");
  platform::Env& env = platform::DefaultEnv();
  Folders f;
  const std::string wymiana = settings.directory;
  if (wymiana.empty()) {
    report.Error("nie podano katalogu wymiany urządzenia; dopisz device.dir=KATALOG (tam host "
                 "zapisuje kasa.exp)");
  } else if (!env.DirectoryExists(wymiana)) {
    report.Error("katalog wymiany " + wymiana + " nie istnieje; utwórz go albo popraw device.dir");
  } else {
    bool ok = true;
    if (!MoznaZapisac(wymiana, kNajdluzszaNazwaWymiany)) {
      ok = false;
      report.Error("w katalogu wymiany " + wymiana +
                   " nie można zapisywać (wynik.exp, kasa.log, ARCH2.EXP); nadaj prawa zapisu");
    }
    f.kasa = wymiana + "kasa.exp";
    if (!env.FileExists(f.kasa)) {
      ok = false;
      report.Error("w katalogu wymiany nie ma pliku kasa.exp; host zapisuje go przed eksportem, "
                   "do próby skopiuj kasa.exp sklepu");
    } else {
      f.exchange = true;
    }
    if (ok) report.Ok("katalog wymiany " + wymiana + ": jest kasa.exp, można zapisywać");
  }

  const std::string raw = settings.Parameter("DibalKatalogDrv");
  const std::string kat = Folder(raw);
  if (!env.DirectoryExists(kat)) {
    report.Error("katalog DibalCom \"" + raw +
                 "\" (DibalKatalogDrv) nie istnieje; zainstaluj DibalCom albo popraw "
                 "DibalKatalogDrv");
    return f;
  }
  bool ok = true;
  if (!MoznaZapisac(kat, dibal::kNajdluzszaNazwa)) {
    ok = false;
    report.Error("w katalogu DibalCom " + kat +
                 " nie można zapisywać (dibal.exp, dibctrl.txt, rozkaz.txt); nadaj prawa zapisu");
  }
  if (!env.FileExists(kat + dibal::kProgramDibalCom)) {
    if (plik) {
      report.Note(std::string("w katalogu DibalCom nie ma ") + dibal::kProgramDibalCom +
                  "; przy złączu PLIK nie jest potrzebny");
    } else {
      ok = false;
      report.Error(std::string("w katalogu DibalCom nie ma ") + dibal::kProgramDibalCom +
                   "; wskaż w DibalKatalogDrv katalog, w którym jest DibalCom");
    }
  }
  // Only a lock file that is there can be held: a missing one is not made.
  if (env.FileExists(kat + dibal::kPlikBlokady)) {
    try {
      dibal::ZablokujKatalog(kat);
    } catch (const rtl::Exception& e) {
      ok = false;
      report.Error(e.Message + ": inny eksport pracuje w tym katalogu; zaczekaj, aż się "
                   "skończy, i powtórz");
    } catch (...) {
      ok = false;
      report.Error(std::string("nie można otworzyć pliku ") + dibal::kPlikBlokady +
                   " w katalogu DibalCom; sprawdź prawa do katalogu");
    }
  }
  if (ok) report.Ok("katalog DibalCom " + kat + ": można zapisywać, nikt go nie zajmuje");
  return f;
}

// --------------------------------------------------------------- dry run

// A scratch folder with the copies, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    platform::Env& env = platform::DefaultEnv();
    const std::string base = env.TempDirectory() + "morvane-check-";
    for (std::uint64_t n = env.TickMs() % 100000;; ++n) {
      root_ = base + std::to_string(n);
      if (env.CreateDirectory(root_)) break;
      if (!env.DirectoryExists(root_)) {
        root_.clear();
        return;
      }
    }
    if (!env.CreateDirectory(Exchange()) || !env.CreateDirectory(DibalCom())) root_.clear();
  }
  ~Scratch() {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(
        platform::PathDelimiter() == '\\' ? root_ : Cp1250ToUtf8(root_), ec);
  }
  bool Ok() const { return !root_.empty(); }
  std::string Exchange() const { return Folder(root_) + "wymiana"; }
  std::string DibalCom() const { return Folder(root_) + "Dibalcom"; }

 private:
  std::string root_;
};

// One operation on a host of `settings`, its window printed line by line
// in final form; answers the window's lines.
std::vector<MessageWindow::Line> Operation(const HostApi& api, const HostSettings& settings,
                                           int code) {
  MessageWindow window(stdout, false);
  Host host(settings, window);
  Session session(api, host);
  std::string text;
  if (session.lib()) RunOperation(api, session, settings, code, 0, text);
  window.Flush();
  return window.Lines();
}

std::string Before01(const std::string& s) { return s.substr(0, s.find('\x01')); }
int Status(const std::string& s) {
  std::size_t p = s.find('\x01');
  int n = 0;
  return p != std::string::npos && ParseInt(rtl::Trim(s.substr(p + 1)), n) ? n : 0;
}
bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

struct Goods {
  std::string plu, kod;
};

// One record of dibal.exp field by field, the columns of its kind.
bool DescribeRecord(const std::string& line, int plZnaki, const std::vector<Goods>& goods,
                    std::size_t& next, std::string& out) {
  auto col = [&](std::size_t from, std::size_t width) {
    return line.size() >= from ? line.substr(from - 1, width) : std::string();
  };
  const std::string kind = col(3, 2);
  std::string code, name, action = col(7, 1);
  std::vector<std::string> prices;
  if (kind == "22") {
    code = col(8, 5), name = col(15, 14), prices = {col(29, 5)};
  } else if (kind == "X1") {
    code = col(8, 6), name = col(17, 24), prices = {col(65, 6), col(71, 6), col(77, 6)};
  } else if (kind == "L2") {
    code = col(8, 6), name = col(17, 24), prices = {col(89, 8), col(97, 8), col(105, 8)};
  } else {
    return false;
  }
  std::string shown = name;
  if (plZnaki == 1) shown = platform::DefaultEnv().OemToChar(name);
  out = "rekord " + kind + ": kod na wadze " + code + ", nazwa na wadze \"" + shown + "\", " +
        (action == "B" ? "usunięcie z wagi" : "zapis na wagę");
  const char* const names[] = {"cena", "cena hurtowa", "cena nocna"};
  for (std::size_t i = 0; i < prices.size(); ++i) {
    int p = 0;
    ParseInt(prices[i], p);
    out += std::string(", ") + names[i] + " " + std::to_string(p / 100) + "," +
           (p % 100 < 10 ? "0" : "") + std::to_string(p % 100);
  }
  // The goods it was made from: the next one in file order whose barcode
  // holds the scale code.
  int number = 0;
  if (ParseInt(code, number)) {
    const std::string digits = std::to_string(number);
    for (std::size_t i = next; i < goods.size(); ++i) {
      if (goods[i].kod.find(digits) == std::string::npos) continue;
      out += ", kod kreskowy " + goods[i].kod + " (PLU " + goods[i].plu + ")";
      next = i + 1;
      break;
    }
  }
  return true;
}

// The export as PLIK on copies: what it says, what it would send.
void DryRun(const HostApi& api, const HostSettings& settings, const Folders& folders,
            const Scratch& scratch, Report& report) {
  Print("\n3. Eksport próbny (złącze PLIK, na kopiach plików; nic nie trafia do wagi)\n");
  std::string kasa;
  if (!ReadWhole(folders.kasa, kasa) || !WriteWhole(Folder(scratch.Exchange()) + "kasa.exp", kasa)) {
    report.Error("nie można skopiować " + folders.kasa + " do katalogu tymczasowego");
    return;
  }
  HostSettings trial = settings;
  trial.parameters["DibalPort"] = "0";
  trial.parameters["DibalKatalogDrv"] = scratch.DibalCom();
  trial.directory = Folder(scratch.Exchange());
  trial.stop = 0, trial.stopAfter = -1, trial.stopSeconds = -1, trial.killSeconds = -1;
  trial.store = 1, trial.session = 0;
  trial.callbacks = {5, 6, 11, 12, 13, 14, 16};
  const std::vector<MessageWindow::Line> lines = Operation(api, trial, -2);

  // The export's own summary gives the counts: " - towary w kasa.exp",
  // " - zapisane w dibal.exp", " - odrzucone", " - nie dla tej wagi".
  std::map<std::string, int> counts;
  bool failed = false;
  std::string failure;
  for (const MessageWindow::Line& l : lines) {
    const std::string t = Before01(l.text);
    if (StartsWith(t, "Podczas wykonywania operacji")) {
      failed = true;
    } else if (failed && l.kind == 2) {
      failure += (failure.empty() ? "" : " ") + t;
    } else if (l.kind == 0 && StartsWith(t, "- ") && t.back() == ':') {
      counts[t.substr(2, t.size() - 3)] = Status(l.text);
    } else if (l.kind == 2 && !StartsWith(t, "...") && t != "i tak dalej...") {
      report.Error("eksport pokazał błąd: " + t);
    }
  }
  if (failed) {
    report.Error("eksport by się nie powiódł: " + failure);
    return;
  }
  for (const MessageWindow::Line& l : lines)
    if (l.text.find("Złącze PLIK:") != std::string::npos)
      report.Note("ostrzeżenie o złączu PLIK dotyczy tylko tej próby: check próbuje eksport "
                  "zawsze ze złączem PLIK, na kopiach");
  std::vector<Goods> goods;
  for (const std::string& line : SplitLines(kasa)) {
    std::vector<std::string> w = Words(rtl::Trim(line));
    if (w.size() > 3 && w[0] == "PLU") goods.push_back({w[1], w[3]});
  }
  std::string records;
  ReadWhole(Folder(scratch.DibalCom()) + dibal::kPlikRekordow, records);
  std::vector<std::string> described;
  std::size_t next = 0;
  int plZnaki = 0;
  ParseInt(rtl::Trim(settings.Parameter("DibalPlZnaki")), plZnaki);
  for (const std::string& line : SplitLines(records)) {
    std::string d;
    if (described.size() < 3 && DescribeRecord(line, plZnaki, goods, next, d))
      described.push_back(d);
  }
  const int refused = counts["odrzucone"];
  Print("\n  towarów w kasa.exp: " + std::to_string(counts["towary w kasa.exp"]) + "\n");
  Print("  trafiłoby na wagę: " + std::to_string(counts["zapisane w dibal.exp"]) + "\n");
  Print("  odrzuconych: " + std::to_string(refused) + "\n");
  Print("  pominiętych, bo nie są dla tej wagi: " + std::to_string(counts["nie dla tej wagi"]) +
        "\n");
  // Deletions whose barcode gives no scale code (each with its warning in
  // the log), and deletions an addition under their code replaces.
  const int deletions = counts["usunięcia zaliczone bez wysyłania"];
  if (deletions > 0) {
    Print("  usunięć zaliczonych bez wysyłania: " + std::to_string(deletions) + "\n");
    std::string log;
    ReadWhole(Folder(scratch.Exchange()) + "kasa.log", log);
    for (const std::string& line : SplitLines(log))
      if (StartsWith(line, dibal::kUsuniecieBezKodu)) report.Note(line);
  }
  // Settings that leave every goods to other scales send nothing, and the
  // export itself would still end as a success.
  if (counts["zapisane w dibal.exp"] == 0 && counts["nie dla tej wagi"] > 0)
    report.Error("żaden towar z kasa.exp nie trafiłby na wagę: wszystkie są dla innych wag; "
                 "sprawdź ustawienia wymienione w ostrzeżeniu eksportu (zakres kodów krótkich, "
                 "prefiks kodów ważonych, podgrupa)");
  if (refused > 0) {
    report.Error("towary odrzucone (" + std::to_string(refused) +
                 ") nie trafiłyby na wagę; powody (z kasa.log eksportu próbnego):");
    std::string log;
    ReadWhole(Folder(scratch.Exchange()) + "kasa.log", log);
    for (const std::string& line : SplitLines(log))
      if (StartsWith(line, "PLU: ")) report.Note(line);
  }
  if (!described.empty()) {
    Print("\n  pierwsze rekordy dla wagi:\n");
    for (const std::string& d : described) report.Note(d);
  }
}

// The control file the export would write for DibalCom: the extra function
// on a copy of the DibalCom folder.
void ControlFile(const HostApi& api, const HostSettings& settings, bool plik,
                 const Scratch& scratch, Report& report) {
  Print(std::string("\n4. Plik sterujący DibalCom ") + dibal::kPlikKonfiguracji + "\n");
  if (plik) {
    report.Note("złącze PLIK: eksport zapisuje tylko dibal.exp, nie zapisuje dibctrl.txt i nie "
                "uruchamia DibalCom");
    return;
  }
  HostSettings trial = settings;
  trial.parameters["DibalKatalogDrv"] = scratch.DibalCom();
  trial.directory = Folder(scratch.Exchange());
  trial.stop = 0, trial.stopAfter = -1, trial.stopSeconds = -1, trial.killSeconds = -1;
  trial.session = 0;
  trial.callbacks = {5, 6, 11, 12, 13, 14, 16};
  std::string failure;
  for (const MessageWindow::Line& l : Operation(api, trial, -8))
    if (l.kind == 2 && !StartsWith(l.text, "Podczas wykonywania operacji"))
      failure += (failure.empty() ? "" : " ") + Before01(l.text);
  std::string ctrl;
  if (!failure.empty() ||
      !ReadWhole(Folder(scratch.DibalCom()) + dibal::kPlikKonfiguracji, ctrl)) {
    report.Error("pliku sterującego nie da się zapisać: " + failure);
    return;
  }
  // The copy names the scratch folder; the export names the real one.
  const std::string from = Folder(scratch.DibalCom()), to = Folder(settings.Parameter("DibalKatalogDrv"));
  const std::map<std::string, std::string> sources = {
      {"-v", "DibalBaudRate"}, {"-p", "DibalPort"},   {"-b", "DibalDataBits"},
      {"-m", "DibalPort"},     {"-i", "DibalKatalogDrv"}, {"-d", "DibalAdres, DibalIPAddress"}};
  for (std::string line : SplitLines(ctrl)) {
    for (std::size_t p; (p = line.find(from)) != std::string::npos;) line.replace(p, from.size(), to);
    auto it = sources.find(line.substr(0, 2));
    std::string shown = line;
    if (it != sources.end()) shown.append(line.size() < 28 ? 28 - line.size() : 1, ' ') += "<- " + it->second;
    report.Note(shown);
  }
}

}  // namespace

int Check(const HostApi& api, const HostSettings& settings,
          const std::vector<CatalogueEntry>& catalogue) {
  Report report;
  Print("Próba na sucho: nic nie trafia do wagi, pliki katalogów wymiany i DibalCom się nie zmieniają\n\n");
  CheckParameters(settings, catalogue, report);
  int port = 0;
  const bool plik = ParseInt(rtl::Trim(settings.Parameter("DibalPort")), port) && port == 0;
  const Folders folders = CheckFolders(settings, plik, report);
  Scratch scratch;
  if (!scratch.Ok()) {
    report.Error("nie można utworzyć katalogu tymczasowego w " +
                 platform::DefaultEnv().TempDirectory());
  } else {
    if (folders.exchange) DryRun(api, settings, folders, scratch, report);
    ControlFile(api, settings, plik, scratch, report);
  }
  std::fflush(stdout);
  if (report.Errors() == 0) {
    Print("\nWynik: wszystko w porządku, eksport by się powiódł\n");
    return exitcode::kOk;
  }
  Print("\nWynik: problemów: " + std::to_string(report.Errors()) +
        "; popraw je przed eksportem na wagę\n");
  return exitcode::kErrorShown;
}
