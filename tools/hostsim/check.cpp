#include "check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "baselib/mfierror.h"
#include "baselib/ucstfile.h"
#include "cp1250.h"
#include "exitcodes.h"
#include "framework/ksaction.h"
#include "framework/kskatalog.h"
#include "framework/kspliki.h"
#include "framework/kssterownik.h"
#include "platform/platform.h"
#include "rtl/sysutils.h"
#include "scale/dbrecords.h"

namespace {

// The findings, one line each, by weight: a problem makes the export fail;
// a warning lets it run, but changes what reaches the scale (nothing, or not
// everything the settings meant), and its gist goes into the verdict.
class Report {
 public:
  void Ok(const std::string& s) { Print("  OK     " + s + "\n"); }
  void Warning(const std::string& s, const std::string& gist) {
    warnings_.push_back(gist);
    Print("  UWAGA  " + s + "\n");
  }
  void Error(const std::string& s) {
    ++errors_;
    Print("  BŁĄD   " + s + "\n");
  }
  void Note(const std::string& s) { Print("         " + s + "\n"); }
  int Errors() const { return errors_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // A parameter found wrong, by key and value: the failures it causes later
  // in the run are the same mistake, not another problem.
  void Mistake(const std::string& key, const std::string& value) { mistakes_.push_back({key, value}); }
  // A failure counted as a problem already: the same reason met again later
  // in the run (the trial export and the control file read the same
  // settings) is that problem, not another.
  void Failure(const std::string& failure) { failures_.push_back(failure); }
  bool Counted(const std::string& failure) const {
    return std::find(failures_.begin(), failures_.end(), failure) != failures_.end();
  }
  bool FollowsFromMistake(const std::string& failure) const {
    for (const auto& [key, value] : mistakes_)
      if (failure.find(key) != std::string::npos ||
          (!value.empty() && (failure.find("'" + value + "'") != std::string::npos ||
                              failure.find("\"" + value + "\"") != std::string::npos)))
        return true;
    return false;
  }

 private:
  int errors_ = 0;
  std::vector<std::string> warnings_;
  std::vector<std::pair<std::string, std::string>> mistakes_;
  std::vector<std::string> failures_;
};

std::string Folder(std::string path) { return platform::WithTrailingDelimiter(std::move(path)); }

bool ReadWhole(const std::string& path, std::string& data) {
  return platform::ReadWholeFile(platform::DefaultEnv(), path, data) == platform::WholeFile::Ok;
}

bool WriteWhole(const std::string& path, const std::string& data) {
  return platform::WriteWholeFile(platform::DefaultEnv(), path, data) == platform::WholeFile::Ok;
}

// Drops empty lines, which also makes CR LF count as one line end: the empty line between the two
// characters is not stored.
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

// Keeps empty fields in the middle but not one at the end: "a;;b;" gives "a", "" and "b". Callers
// index by position, so the middle ones matter.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t a = 0;
  for (std::size_t c; (c = line.find(';', a)) != std::string::npos; a = c + 1)
    w.push_back(line.substr(a, c - a));
  if (a < line.size()) w.push_back(line.substr(a));
  return w;
}

// Numbers the positions from 0, as the setting itself does, for example "0 PLIK, 1 COM1".
std::string Allowed(const CatalogueEntry& e) {
  std::string s;
  for (std::size_t i = 0; i < e.list.size(); ++i)
    s += (i ? ", " : "") + std::to_string(i) + " " + e.list[i];
  return s;
}

// ------------------------------------------------------------- parameters

// The texts a list takes in place of a position: the first word of each of
// its texts, when its default is such a text (the series: "L" for "3"), as
// the driver reads them; a list with a number for its default takes none.
std::vector<std::string> ListWords(const CatalogueEntry& e) {
  int n = 0;
  if (ParseInt(rtl::Trim(e.def), n)) return {};
  std::vector<std::string> words;
  for (const std::string& t : e.list) words.push_back(t.substr(0, t.find(' ')));
  return words;
}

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
                         ": sterownik nie ma takiego parametru i go nie odczyta (użyje wartości "
                         "domyślnej parametru, o który chodziło); sprawdź pisownię (klucze "
                         "pokazuje polecenie catalogue)",
                     "param." + key + " nie jest parametrem sterownika");
      ++found;
      continue;
    }
    const std::string v = rtl::Trim(value);
    const std::string named = key + " = \"" + value + "\"";
    std::string wrong;
    int n = 0;
    if (v.empty() && (e->kind == pkLiczba || e->kind == pkLista)) {
      // The driver reads the catalogue's default for it, as for a key not given.
    } else if (e->kind == pkLiczba && !ParseInt(v, n)) {
      wrong = "to nie jest liczba całkowita, sterownik jej nie przyjmie; wpisz liczbę";
    } else if (e->kind == pkLista && ParseInt(v, n)) {
      if (n < 0 || n >= static_cast<int>(e->list.size()))
        wrong = "nie ma takiej pozycji na liście; dozwolone: " + Allowed(*e);
    } else if (e->kind == pkLista) {
      const std::vector<std::string> words = ListWords(*e);
      bool isWord = false;
      std::string shown;
      for (const std::string& w : words) {
        isWord = isWord || w == v;
        shown += (shown.empty() ? "" : ", ") + w;
      }
      if (words.empty())
        wrong = "to nie jest numer pozycji listy; wpisz numer: " + Allowed(*e);
      else if (!isWord)
        wrong = "to nie jest ani numer pozycji listy, ani tekst z listy; wpisz numer: " +
                Allowed(*e) + " albo tekst (wielkość liter ma znaczenie): " + shown;
    }
    if (!wrong.empty()) {
      report.Error(named + ": " + wrong);
      report.Mistake(key, value);
      ++found;
    }
  }
  if (found == 0) report.Ok("wartości parametrów pasują do katalogu sterownika");
  std::string defaults;
  for (const CatalogueEntry& e : catalogue) {
    const auto given = settings.parameters.find(e.key);
    const bool byDefault = given == settings.parameters.end() ||
                           (rtl::Trim(given->second).empty() &&
                            (e.kind == pkLiczba || e.kind == pkLista));
    if (byDefault) defaults += (defaults.empty() ? "" : ", ") + e.key;
  }
  if (!defaults.empty())
    report.Note("z wartością domyślną (brak w pliku ustawień albo pusta): " + defaults);
}

// ---------------------------------------------------------------- folders

// A folder the export writes in: the device's exchange folder or a folder
// parameter of the catalogue. The trial export writes in a scratch copy
// instead, and names it in its messages; the check names the user's own.
struct TrialFolder {
  std::string key;      // the folder parameter; "" for the exchange folder
  std::string raw;      // as the settings give it
  std::string real;     // the user's folder with its delimiter; "" when not given
  std::string scratch;  // the copy, with its delimiter
};

struct Folders {
  bool exchange = false;  // the export can read kasa.exp
  std::string kasa;       // its path
  std::vector<TrialFolder> all;  // the exchange folder first, then the parameters
};

// The folder of the device's program, as the driver's description names it:
// the program (needed unless nothing is sent) and the lock another export
// holds open while it works there.
bool CheckProgramFolder(const std::string& kat, const std::string& key,
                        const KSProbaEksportu& proba, bool bezWysylki, Report& report) {
  platform::Env& env = platform::DefaultEnv();
  bool ok = true;
  if (!proba.Program.empty() && !env.FileExists(kat + proba.Program)) {
    if (bezWysylki) {
      report.Note("w katalogu " + kat + " nie ma " + proba.Program + "; przy " +
                  proba.KluczBezWysylki + " = " + proba.WartoscBezWysylki + " nie jest potrzebny");
    } else {
      ok = false;
      report.Error("w katalogu " + kat + " (" + key + ") nie ma " + proba.Program + "; wskaż w " +
                   key + " katalog, w którym jest " + proba.Program);
    }
  }
  // Only a lock file that is there can be held: a missing one is not made.
  if (!proba.Blokada.empty() && env.FileExists(kat + proba.Blokada)) {
    TMFile blokada;
    blokada.SetPath(kat + proba.Blokada);
    try {
      blokada.Open();
    } catch (const EMFileError& e) {
      ok = false;
      report.Error(PlikZajety(e)
                       ? "w katalogu " + kat + " trwa inny eksport (trzyma otwarty plik " +
                             proba.Blokada + "); zaczekaj, aż się skończy, i powtórz"
                       : "nie można otworzyć pliku " + proba.Blokada + " w katalogu " + kat +
                             "; sprawdź prawa do katalogu");
    }
  }
  return ok;
}

Folders CheckFolders(const HostSettings& settings, const std::vector<CatalogueEntry>& catalogue,
                     const KSProbaEksportu& proba, bool bezWysylki, Report& report) {
  Print("\n2. Katalogi\n");
  platform::Env& env = platform::DefaultEnv();
  Folders f;
  const std::string wymiana = settings.directory;
  f.all.push_back({"", wymiana, wymiana, ""});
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

  // Every folder parameter: an empty one is left to the driver (the trial
  // export shows what it makes of it).
  for (const CatalogueEntry& e : catalogue) {
    if (e.kind != pkKatalog) continue;
    const std::string raw = settings.Parameter(e.key);
    if (rtl::Trim(raw).empty()) {
      f.all.push_back({e.key, raw, "", ""});
      continue;
    }
    const std::string kat = Folder(raw);
    f.all.push_back({e.key, raw, kat, ""});
    if (!env.DirectoryExists(kat)) {
      report.Error("katalog \"" + raw + "\" (" + e.key + ": " + e.caption +
                   ") nie istnieje; utwórz go albo popraw " + e.key);
      continue;
    }
    bool ok = true;
    // The trial file's name is no longer than the longest the driver
    // writes there, as far as its description names them.
    std::size_t longest = 6;
    if (e.key == proba.KatalogProgramu)
      for (const std::string& name : {proba.Program, proba.Blokada, proba.PlikRekordow, proba.PlikPodgladu})
        longest = std::max(longest, name.size());
    if (!MoznaZapisac(kat, longest)) {
      ok = false;
      report.Error("w katalogu " + kat + " (" + e.key +
                   ") nie można zapisywać; nadaj prawa zapisu i usuwania plików");
    }
    if (e.key == proba.KatalogProgramu)
      ok = CheckProgramFolder(kat, e.key, proba, bezWysylki, report) && ok;
    const bool locked = e.key == proba.KatalogProgramu && !proba.Blokada.empty();
    if (ok)
      report.Ok("katalog " + kat + " (" + e.key + "): można zapisywać" +
                (locked ? ", nikt go nie zajmuje" : ""));
  }
  return f;
}

// --------------------------------------------------------------- dry run

// A scratch folder with a copy of each folder the export writes in,
// removed with everything in it.
class Scratch {
 public:
  explicit Scratch(std::vector<TrialFolder>& folders) : folders_(folders) {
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
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      const std::string copy = Folder(root_) + (i == 0 ? std::string("wymiana") : "katalog" + std::to_string(i));
      if (!env.CreateDirectory(copy)) {
        root_.clear();
        return;
      }
      folders_[i].scratch = Folder(copy);
    }
  }
  ~Scratch() {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(Cp1250Path(root_), ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool Ok() const { return !root_.empty(); }
  std::string Exchange() const { return folders_[0].scratch; }
  // The copy of folder parameter `key`; "" when it has none.
  std::string Of(const std::string& key) const {
    for (const TrialFolder& f : folders_)
      if (!f.key.empty() && f.key == key) return f.scratch;
    return std::string();
  }

  // The settings of a trial: every folder the user gave is its copy.
  HostSettings Trial(const HostSettings& settings) const {
    HostSettings trial = settings;
    for (const TrialFolder& f : folders_) {
      if (f.real.empty()) continue;
      if (f.key.empty()) trial.directory = f.scratch;
      else trial.parameters[f.key] = f.scratch;
    }
    trial.stop = 0, trial.stopAfter = -1, trial.stopSeconds = -1, trial.killSeconds = -1;
    trial.store = 1, trial.session = 0;
    trial.callbacks = HostSettings().callbacks;
    return trial;
  }

  // A text of the trial with each copy's path as the user's folder.
  std::string Real(std::string text) const {
    for (const TrialFolder& f : folders_) {
      if (f.real.empty() || f.scratch.empty()) continue;
      Replace(text, f.scratch, f.real);
      std::string bare = f.scratch.substr(0, f.scratch.size() - 1);
      Replace(text, bare, f.real.substr(0, f.real.size() - 1));
    }
    return text;
  }

 private:
  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
      text.replace(p, from.size(), to);
  }

  std::vector<TrialFolder>& folders_;
  std::string root_;
};

// One operation on a host of `settings`, its window printed line by line
// in final form, each copy's path as the user's folder; answers the
// window's lines as the driver gave them.
std::vector<MessageWindow::Line> Operation(const HostApi& api, const HostSettings& settings,
                                           int code, int param, const Scratch& scratch) {
  MessageWindow window(nullptr, false);
  {
    Host host(settings, window);
    Session session(api, host);
    std::string text;
    if (session.lib()) RunOperation(api, session, settings, code, param, text);
  }
  for (const MessageWindow::Line& l : window.Lines())
    Print(Utf8ToCp1250("  " + MessageWindow::Render(l.kind, scratch.Real(l.text)) + "\n"));
  return window.Lines();
}

// Window texts may carry a status after a \x01 character. This answers the part before it, or the
// whole text when there is none.
std::string Before01(const std::string& s) { return s.substr(0, s.find('\x01')); }
// Answers the number after the \x01, or 0 when the mark is missing or no number follows.
int Status(const std::string& s) {
  std::size_t p = s.find('\x01');
  int n = 0;
  return p != std::string::npos && ParseInt(rtl::Trim(s.substr(p + 1)), n) ? n : 0;
}
bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// The second and fourth fields of a PLU line in kasa.exp.
struct Goods {
  std::string plu, kod;
};

// One record of dibal.exp field by field, the columns of its kind.
bool DescribeRecord(const std::string& line, int plZnaki, const std::vector<Goods>& goods,
                    std::size_t& next, std::string& out) {
  // Columns count from 1: col(3, 2) takes the third and fourth characters. A line that ends before
  // the column gives an empty text.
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
    // A kind without a known layout is not described, and next stays where it was.
    return false;
  }
  std::string shown = name;
  // With DibalPlZnaki set to 1 the name is converted from the OEM code page before it is shown.
  if (plZnaki == 1) shown = platform::DefaultEnv().OemToChar(name);
  out = "rekord " + kind + ": kod na wadze " + code + ", nazwa na wadze \"" + shown + "\", " +
        (action == "B" ? "usunięcie z wagi" : "zapis na wagę");
  const char* const names[] = {"cena", "cena hurtowa", "cena nocna"};
  for (std::size_t i = 0; i < prices.size(); ++i) {
    int p = 0;
    // Prices are whole hundredths: 1205 is shown as 12,05, where the added zero keeps it from
    // reading as 12,5.
    ParseInt(prices[i], p);
    out += std::string(", ") + names[i] + " " + std::to_string(p / 100) + "," +
           (p % 100 < 10 ? "0" : "") + std::to_string(p % 100);
  }
  // The goods it was made from: the next one in file order whose barcode
  // holds the scale code.
  int number = 0;
  if (ParseInt(code, number)) {
    // Going through a number drops leading zeros, so the code 00123 is sought as 123 anywhere in
    // the barcode.
    const std::string digits = std::to_string(number);
    for (std::size_t i = next; i < goods.size(); ++i) {
      if (goods[i].kod.find(digits) == std::string::npos) continue;
      out += ", kod kreskowy " + goods[i].kod + " (PLU " + goods[i].plu + ")";
      // The search for the next record starts after this item, so two goods that share a scale
      // code are matched in turn. Without a match next does not move.
      next = i + 1;
      break;
    }
  }
  return true;
}

// The export as PLIK on copies: what it says, what it would send.
void DryRun(const HostApi& api, const HostSettings& settings, const Folders& folders,
            const KSProbaEksportu& proba, bool bezWysylki, const Scratch& scratch, Report& report) {
  std::string overrides;
  for (const auto& [key, value] : proba.Ustawienia)
    overrides += (overrides.empty() ? "" : ", ") + key + " = " + value;
  Print("\n3. Eksport próbny (na kopiach plików" +
        (overrides.empty() ? std::string() : ", z " + overrides + ": nic nie trafia do urządzenia") +
        ")\n");
  std::string kasa;
  if (!ReadWhole(folders.kasa, kasa) || !WriteWhole(scratch.Exchange() + "kasa.exp", kasa)) {
    report.Error("nie można skopiować " + folders.kasa + " do katalogu tymczasowego");
    return;
  }
  HostSettings trial = scratch.Trial(settings);
  for (const auto& [key, value] : proba.Ustawienia) trial.parameters[key] = value;
  const std::vector<MessageWindow::Line> lines = Operation(api, trial, -2, 0, scratch);

  // The export's own summary gives the counts: " - towary w kasa.exp",
  // " - zapisane w dibal.exp", " - odrzucone", " - nie dla tej wagi".
  std::map<std::string, int> counts;
  bool failed = false;
  std::string failure;
  std::vector<std::string> shown;  // error lines of an export that went on
  for (const MessageWindow::Line& l : lines) {
    const std::string t = scratch.Real(Before01(l.text));
    if (StartsWith(t, "Podczas wykonywania operacji")) {
      failed = true;
    } else if (failed && l.kind == rkBlad) {
      failure += (failure.empty() ? "" : " ") + t;
    } else if (l.kind == rkInfo && StartsWith(t, "- ") && t.back() == ':') {
      counts[t.substr(2, t.size() - 3)] = Status(l.text);
    } else if (l.kind == rkBlad && !StartsWith(t, "...") && t != "i tak dalej...") {
      shown.push_back(t);
    }
  }
  // A failed export marks its stage as failed too: one failure, one problem;
  // and a failure the parameter check has named already is that mistake.
  if (failed) {
    if (report.FollowsFromMistake(failure))
      report.Note("eksport próbny nie powiódł się z powodu błędu parametru opisanego wyżej: " +
                  failure);
    else
      report.Error("eksport by się nie powiódł: " + failure);
    report.Failure(failure);
    return;
  }
  for (const std::string& t : shown) report.Error("eksport pokazał błąd: " + t);
  if (!bezWysylki && !overrides.empty())
    report.Note("ostrzeżenia eksportu o " + overrides + " dotyczą tylko tej próby: check próbuje "
                "eksport zawsze z " + overrides + ", na kopiach");
  std::vector<Goods> goods;
  for (const std::string& line : SplitLines(kasa)) {
    std::vector<std::string> w = Words(rtl::Trim(line));
    if (w.size() > 3 && w[0] == "PLU") goods.push_back({w[1], w[3]});
  }
  std::string records;
  const bool scale = !proba.PlikRekordow.empty();
  if (scale) ReadWhole(scratch.Of(proba.KatalogProgramu) + proba.PlikRekordow, records);
  std::vector<std::string> described;
  std::size_t next = 0;
  int plZnaki = 0;
  if (!proba.KluczStronyKodowej.empty())
    ParseInt(rtl::Trim(settings.Parameter(proba.KluczStronyKodowej)), plZnaki);
  for (const std::string& line : SplitLines(records)) {
    std::string d;
    if (described.size() < 3 && DescribeRecord(line, plZnaki, goods, next, d))
      described.push_back(d);
  }
  const int refused = counts["odrzucone"];
  // The export's summary counts the records it wrote under the record file's name.
  const std::string sent = "zapisane w " + proba.PlikRekordow;
  if (!scale) {
    // Another driver's summary, as it gives it.
    Print("\n");
    for (const auto& [name, n] : counts) Print("  " + name + ": " + std::to_string(n) + "\n");
  } else {
    Print("\n  towarów w kasa.exp: " + std::to_string(counts["towary w kasa.exp"]) + "\n");
    Print("  trafiłoby na wagę: " + std::to_string(counts[sent]) + "\n");
    Print("  odrzuconych: " + std::to_string(refused) + "\n");
    Print("  pominiętych, bo nie są dla tej wagi: " + std::to_string(counts["nie dla tej wagi"]) +
          "\n");
    // Deletions whose barcode gives no scale code (each with its warning in
    // the log), and deletions an addition under their code replaces.
    const int deletions = counts["usunięcia zaliczone bez wysyłania"];
    if (deletions > 0) {
      Print("  usunięć zaliczonych bez wysyłania: " + std::to_string(deletions) + "\n");
      std::string log;
      ReadWhole(scratch.Exchange() + "kasa.log", log);
      for (const std::string& line : SplitLines(log))
        if (StartsWith(line, dibal::kUsuniecieBezKodu)) report.Note(scratch.Real(line));
    }
  }
  // Settings that leave every goods to other scales send nothing, and the
  // export itself would still end as a success.
  if (scale && counts[sent] == 0 && counts["nie dla tej wagi"] > 0)
    report.Warning("żaden towar z kasa.exp nie trafiłby na wagę: wszystkie są dla innych wag; "
                   "sprawdź ustawienia wymienione w ostrzeżeniu eksportu (zakres kodów krótkich, "
                   "prefiks kodów ważonych, podgrupa)",
                   "żaden towar nie trafiłby na wagę");
  if (refused > 0) {
    report.Warning("towary odrzucone (" + std::to_string(refused) +
                       ") nie trafiłyby na wagę; powody (z kasa.log eksportu próbnego):",
                   "towarów odrzuconych: " + std::to_string(refused));
    std::string log;
    ReadWhole(scratch.Exchange() + "kasa.log", log);
    for (const std::string& line : SplitLines(log))
      if (StartsWith(line, "PLU: ")) report.Note(scratch.Real(line));
  }
  if (!described.empty()) {
    Print("\n  pierwsze rekordy dla wagi:\n");
    for (const std::string& d : described) report.Note(d);
  }
}

// The file the driver's extra function writes for the device's program (the
// DibalCom control file): the function run on the copies, the file shown
// line by line with the parameters each line comes from.
void Preview(const HostApi& api, const HostSettings& settings, const KSProbaEksportu& proba,
             bool bezWysylki, const Scratch& scratch, Report& report) {
  Print("\n4. Plik " + proba.PlikPodgladu + " (funkcja dodatkowa " +
        std::to_string(proba.FunkcjaPodgladu) + ")\n");
  if (bezWysylki) {
    report.Note(proba.KluczBezWysylki + " = " + proba.WartoscBezWysylki + ": eksport nie zapisuje " +
                proba.PlikPodgladu + " i nie uruchamia " + proba.Program);
    return;
  }
  const HostSettings trial = scratch.Trial(settings);
  std::string failure;
  for (const MessageWindow::Line& l : Operation(api, trial, -8, proba.FunkcjaPodgladu, scratch))
    if (l.kind == rkBlad && !StartsWith(l.text, "Podczas wykonywania operacji"))
      failure += (failure.empty() ? "" : " ") + scratch.Real(Before01(l.text));
  std::string file;
  if (!failure.empty() || !ReadWhole(scratch.Of(proba.KatalogProgramu) + proba.PlikPodgladu, file)) {
    if (report.FollowsFromMistake(failure))
      report.Note("pliku " + proba.PlikPodgladu + " nie da się zapisać z powodu błędu parametru "
                  "opisanego wyżej: " + failure);
    else if (report.Counted(failure))
      report.Note("pliku " + proba.PlikPodgladu + " nie da się zapisać z tego samego powodu co "
                  "eksport próbny: " + failure);
    else
      report.Error("pliku " + proba.PlikPodgladu + " nie da się zapisać: " + failure);
    return;
  }
  const std::map<std::string, std::string> sources(proba.ZrodlaWierszy.begin(),
                                                   proba.ZrodlaWierszy.end());
  for (const std::string& copied : SplitLines(file)) {
    // The copy names the scratch folder; the export names the real one.
    const std::string line = scratch.Real(copied);
    auto it = sources.find(line.substr(0, 2));
    std::string shown = line;
    if (it != sources.end()) shown.append(line.size() < 28 ? 28 - line.size() : 1, ' ') += "<- " + it->second;
    report.Note(shown);
  }
}

// The verdict: problems (the export would fail), else warnings (it would
// run, but not everything, or nothing, would reach the scale), else all in
// order; each with its own exit code.
int Verdict(const Report& report) {
  std::string gists;
  for (const std::string& g : report.Warnings()) gists += (gists.empty() ? "" : "; ") + g;
  const std::string warnings = std::to_string(report.Warnings().size());
  if (report.Errors() > 0) {
    Print("\nWynik: problemów: " + std::to_string(report.Errors()) +
          (gists.empty() ? "" : ", ostrzeżeń: " + warnings + " (" + gists + ")") +
          "; popraw je przed eksportem na wagę\n");
    return exitcode::kErrorShown;
  }
  if (!gists.empty()) {
    Print("\nWynik: eksport by się powiódł, ale nie wszystko albo nic nie trafiłoby na wagę; ostrzeżeń: " +
          warnings + " (" + gists + "); popraw je przed eksportem na wagę (wiersze UWAGA)\n");
    return exitcode::kWarnings;
  }
  Print("\nWynik: wszystko w porządku, eksport by się powiódł\n");
  return exitcode::kOk;
}

}  // namespace

int Check(const HostApi& api, const HostSettings& settings,
          const std::vector<CatalogueEntry>& catalogue) {
  Report report;
  Print("Próba na sucho: nic nie trafia do urządzenia, pliki w katalogu wymiany i w katalogach "
        "z parametrów sterownika się nie zmieniają\n\n");
  CheckParameters(settings, catalogue, report);
  // What the driver's description says of a dry run: the setting under
  // which nothing reaches the device is a warning, and the trial export
  // always runs under its own settings of that kind.
  const KSProbaEksportu proba = OdczytajProbe([&api](int nr) {
    Buffer b;
    api.Wlasciwosci(b.b, nr);
    return b.str();
  });
  const CatalogueEntry* noSend = proba.KluczBezWysylki.empty() ? nullptr : FindParameter(catalogue, proba.KluczBezWysylki);
  const std::string noSendValue = noSend ? rtl::Trim(settings.Parameter(noSend->key)) : std::string();
  const bool bezWysylki = noSend && noSendValue == proba.WartoscBezWysylki;
  if (bezWysylki) {
    int n = 0;
    std::string text;  // the chosen list text
    if (noSend->kind == pkLista && ParseInt(noSendValue, n) && n >= 0 &&
        n < static_cast<int>(noSend->list.size()))
      text = noSend->list[static_cast<std::size_t>(n)];
    const std::string named = noSend->key + " = " + noSendValue;
    const std::string note = text + (settings.parameters.count(noSend->key)
                                         ? std::string()
                                         : std::string(text.empty() ? "" : ", ") + "wartość domyślna");
    report.Warning(named + (note.empty() ? "" : " (" + note + ")") + ": " + proba.SkutekBezWysylki,
                   named + (text.empty() ? "" : ", " + text) + ": nic nie trafi do urządzenia");
  }
  Folders folders = CheckFolders(settings, catalogue, proba, bezWysylki, report);
  Scratch scratch(folders.all);
  if (!scratch.Ok()) {
    report.Error("nie można utworzyć katalogu tymczasowego w " +
                 platform::DefaultEnv().TempDirectory());
  } else {
    if (folders.exchange) DryRun(api, settings, folders, proba, bezWysylki, scratch, report);
    if (proba.FunkcjaPodgladu >= 0 && !proba.PlikPodgladu.empty())
      Preview(api, settings, proba, bezWysylki, scratch, report);
  }
  std::fflush(stdout);
  return Verdict(report);
}
