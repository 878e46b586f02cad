// hostsim: a host for the driver. Loads the library by path, registers its
// callbacks from a settings file and calls the exported functions.
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "cp1250.h"
#include "driver.h"
#include "exitcodes.h"
#include "host.h"
#include "framework/kskatalog.h"
#include "platform/platform.h"
#include "rtl/sysutils.h"
#include "terminal.h"
#include "written.h"

namespace {

// What the help says after the commands: the settings and the exit codes.
const char kSettingsAndExitCodes[] =
    "ustawienia (klucz=wartość, UTF-8, # zaczyna komentarz; późniejszy wiersz zastępuje\n"
    "wcześniejszy, --set zastępuje pliki ustawień):\n"
    "  param.KLUCZ (parametr, którego nie podano, ma wartość domyślną z katalogu),\n"
    "  device.number, device.int1, device.int2, device.text1, device.text2,\n"
    "  device.dir (katalog wymiany), barcode (raz dla każdego formatu kodu ważonego),\n"
    "  stop, stop.after, stop.seconds (wywołanie 5 prosi o przerwanie po N wywołaniach\n"
    "  albo N sekundach), kill.seconds (hostsim kończy się sam po N s), store, session,\n"
    "  text, callbacks (numery do zarejestrowania, domyślnie 5,6,11,12,13,14,16)\n"
    "kody wyjścia:\n"
    "  0    bez błędów\n"
    "  1    okno komunikatów pokazało wiersz błędu (operacja się nie powiodła albo\n"
    "       odrzuciła towary); przy check: coś by się nie powiodło\n"
    "  2    błędne wywołanie albo błędny plik ustawień\n"
    "  3    nie można załadować biblioteki, brak w niej funkcji albo rejestracja\n"
    "       się nie powiodła\n"
    "  4    sterownik nie wykonał operacji: jej wynik nie jest 0 (np. otwarta sesja)\n"
    "  5    przy check: eksport by się powiódł, ale nie wszystko albo nic nie trafiłoby\n"
    "       na wagę (wiersze UWAGA: złącze PLIK, nieznany parametr, towary odrzucone...)\n"
    "  124  hostsim zakończył się sam po kill.seconds\n";

// A host text (CP1250) for the terminal: UTF-8, each CR LF a new indented line.
std::string Show(const std::string& cp1250) {
  std::string s = Cp1250ToUtf8(cp1250), out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only the pair is replaced; a lone CR or LF is copied as it is. "A\r\nB" becomes A, a line
    // feed, four spaces and B.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += "\n    ";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void Catalogue(const std::vector<CatalogueEntry>& catalogue) {
  // The catalogue is walked once per group, so entries keep their catalogue order within a group.
  // An entry with a group outside 101 to 105 is not printed.
  for (int group = 101; group <= 105; ++group) {
    std::printf("group %d\n", group);
    for (const CatalogueEntry& e : catalogue) {
      if (e.group != group) continue;
      std::printf("  %d %-18s kind %d  default \"%s\"  caption \"%s\"", e.nr, e.key.c_str(), e.kind,
                  Show(e.def).c_str(), Show(e.caption).c_str());
      if (!e.text4.empty()) std::printf("  text4 \"%s\"", Show(e.text4).c_str());
      std::printf("\n");
      std::string list;
      // Each list text is shown with its position counted from zero, two spaces apart, as in
      // "0=first  1=second".
      for (std::size_t i = 0; i < e.list.size(); ++i)
        list += (i ? "  " : "") + std::to_string(i) + "=" + Show(e.list[i]);
      if (!list.empty()) std::printf("      list: %s\n", list.c_str());
    }
  }
}

// The catalogue's defaults as lines of a settings file, for a host file to
// start from.
void Defaults(const std::vector<CatalogueEntry>& catalogue) {
  std::printf("# The driver's parameters with their defaults\n");
  // Key and default are converted from CP1250 because HostSettings::Load refuses a file that is
  // not UTF-8.
  for (const CatalogueEntry& e : catalogue)
    std::printf("param.%s=%s\n", Cp1250ToUtf8(e.key).c_str(), Cp1250ToUtf8(e.def).c_str());
}

// A missing argument is read as 0 and counts as success, so a command that cannot do without one
// must check the number of arguments itself. Index 0 is the command's name, so its own arguments
// start at 1.
bool IntArg(const std::vector<std::string>& args, std::size_t i, int& v) {
  v = 0;
  if (i >= args.size() || ParseInt(args[i], v)) return true;
  PrintError("hostsim: to nie jest liczba: " + SystemToCp1250(args[i]) + "\n");
  return false;
}

// What a command works with.
struct Call {
  // The members refer to objects owned by Run and main, so a Call must not be kept after the
  // command returns.
  const HostApi& api;
  Host& host;
  const std::vector<CatalogueEntry>& catalogue;
  const std::vector<std::string>& args;  // the command and its arguments
  const Session* session;                // for the device functions, else null
  int device() const { return host.Settings().device; }
  // This dereferences session, so only commands whose table row has device set to true may call
  // it; the others get a null session.
  HVXHandle lib() const { return session->lib(); }
};

// The result of Check is used directly as the exit code.
int CmdCheck(const Call& c) { return Check(c.api, c.host.Settings(), c.catalogue); }

int CmdCatalogue(const Call& c) {
  Catalogue(c.catalogue);
  return exitcode::kOk;
}

int CmdDefaults(const Call& c) {
  Defaults(c.catalogue);
  return exitcode::kOk;
}

int CmdProperties(const Call& c) {
  std::printf("library type: %d\n", c.api.TypBiblioteki());
  for (int nr : {1, 2, 3, 105}) {
    Buffer b;
    c.api.Wlasciwosci(b.b, nr);
    std::printf("property %d: %s\n", nr, Show(b.str()).c_str());
  }
  // The number of windows is not known beforehand: the loop asks from 0 upwards and ends at the
  // first number answered with 0.
  for (int nr = 0;; ++nr) {
    Buffer b;
    if (!c.api.SerKasOpisOkna(b.b, nr)) break;
    std::printf("window %d: %s\n", nr, Show(b.str()).c_str());
  }
  // The questions above need no handle, but the ones below do. This command's row has device set
  // to false, so Run made no session and the command opens its own, which lasts until it returns.
  Session s(c.api, c.host);
  for (int nr : {1101, 1103}) {
    Buffer b;
    c.api.WlasciwosciUrzadzenia(s.lib(), c.device(), b.b, nr);
    std::printf("device %d property %d: %s\n", c.device(), nr, Show(b.str()).c_str());
  }
  Buffer r;
  c.api.SerKasNazwaZasobuDzielonego(s.lib(), c.device(), r.b);
  std::printf("device %d shared resource: %s\n", c.device(), Show(r.str()).c_str());
  return exitcode::kOk;
}

int CmdProperty(const Call& c) {
  int n = 0;
  if (!IntArg(c.args, 1, n)) return exitcode::kUsage;
  Buffer b;
  c.api.Wlasciwosci(b.b, n);
  std::printf("%s\n", Show(b.str()).c_str());
  return exitcode::kOk;
}

int CmdWindow(const Call& c) {
  int n = 0;
  if (!IntArg(c.args, 1, n)) return exitcode::kUsage;
  Buffer b;
  // The title is printed even when the answer is 0, so both can be seen for a number that has no
  // window.
  int answer = c.api.SerKasOpisOkna(b.b, n);
  std::printf("answer: %d\ntitle: %s\n", answer, Show(b.str()).c_str());
  return exitcode::kOk;
}

int CmdDeviceProperty(const Call& c) {
  int n = 0;
  if (!IntArg(c.args, 1, n)) return exitcode::kUsage;
  Buffer b;
  c.api.WlasciwosciUrzadzenia(c.lib(), c.device(), b.b, n);
  std::printf("%s\n", Show(b.str()).c_str());
  return exitcode::kOk;
}

int CmdShowWindow(const Call& c) {
  int n = 0, flag = 0;
  if (!IntArg(c.args, 1, n) || !IntArg(c.args, 2, flag)) return exitcode::kUsage;
  Buffer b;
  // Starting at -1 makes it visible in the output when the library leaves the result unset, unless
  // it answers -1 itself.
  int result = -1;
  int answer = c.api.SerKasPokazOkno(c.lib(), c.device(), n, flag, &result, b.b);
  // The call may have sent messages, and away from a terminal the last one is still held. Flushing
  // first keeps it above the answer printed next.
  c.host.Window().Flush();
  std::printf("answer: %d\nresult: %d\ntitle: %s\n", answer, result, Show(b.str()).c_str());
  return exitcode::kOk;
}

int CmdResource(const Call& c) {
  Buffer b;
  c.api.SerKasNazwaZasobuDzielonego(c.lib(), c.device(), b.b);
  c.host.Window().Flush();
  std::printf("%s\n", Show(b.str()).c_str());
  return exitcode::kOk;
}

int CmdReceipt(const Call& c) {
  int a = 0, b = 0, d = 0;
  // Numbers left out are passed as 0; only an argument that is present but not a number stops the
  // command.
  if (!IntArg(c.args, 1, a) || !IntArg(c.args, 2, b) || !IntArg(c.args, 3, d))
    return exitcode::kUsage;
  int answer = c.api.SerKasJakSzukacParagonu(c.lib(), c.device(), a, b, d);
  c.host.Window().Flush();
  std::printf("answer: %d\n", answer);
  return exitcode::kOk;
}

int CmdKeepalive(const Call& c) {
  Buffer b;
  // The text is cut before the copy because memcpy checks no size. It copies the text's bytes
  // alone, without a terminator.
  std::string text = c.host.Settings().text.substr(0, kHostTextMax);
  std::memcpy(b.b, text.data(), text.size());
  // The library gets the address of a local copy, so whatever it writes there does not change the
  // host's settings.
  int session = c.host.Settings().session;
  c.api.SerKasPodtrzymajSesje(c.lib(), &session, b.b, 0, 0);
  std::printf("text: %s\n", Show(b.str()).c_str());
  return exitcode::kOk;
}

int CmdOperation(const Call& c) {
  int code = 0, param = 0;
  // The size is checked first because IntArg would read a missing code as 0 and the command would
  // then run operation 0. The second number may be left out and is then 0.
  if (c.args.size() < 2 || !IntArg(c.args, 1, code) || !IntArg(c.args, 2, param)) {
    PrintError("hostsim: operation wymaga kodu operacji, np. operation -2\n");
    return exitcode::kUsage;
  }
  const HostSettings& settings = c.host.Settings();
  std::printf("operation %d (param %d), device %d, session %d\n", code, param, c.device(),
              settings.session);
  // The heading leaves the buffer before the driver runs, so it is visible during a long operation
  // and comes before anything the operation prints.
  std::fflush(stdout);
  // The folders the driver may write in: the exchange folder and its
  // folder parameters.
  std::vector<std::string> folders = {settings.directory};
  // Parameter falls back to the catalogue's default, so a folder the user never set is watched as
  // well. Values that are empty after trimming are skipped, and the rest get a closing delimiter
  // because file names are later appended to them directly.
  for (const CatalogueEntry& e : c.catalogue) {
    const std::string value = rtl::Trim(settings.Parameter(e.key));
    if (e.kind == pkKatalog && !value.empty())
      folders.push_back(platform::WithTrailingDelimiter(value));
  }
  // The constructor records the state of the folders, so it has to run before the operation; built
  // afterwards, Since would compare the result with itself and find nothing.
  const WrittenFiles written(folders);
  std::string text;
  int result = RunOperation(c.api, *c.session, settings, code, param, text);
  c.host.Window().Flush();
  std::printf("wynik operacji: %d\ntekst: %s\n", result, Show(text).c_str());
  for (const std::string& file : written.Since()) Print("zapisany plik: " + file + "\n");
  c.host.Window().Flush();
  // A result other than 0 decides the code first, whatever the window showed. Only with result 0
  // does an error line matter: it turns kOk into kErrorShown, so a driver that reports success but
  // rejected something does not end with 0.
  int rc = result == 0 ? exitcode::kOk : exitcode::kNotDone;
  if (rc == exitcode::kOk && c.host.Window().ErrorShown()) rc = exitcode::kErrorShown;
  if (rc == exitcode::kOk)
    Print("Koniec: operacja się powiodła (bez wierszy błędu); kod wyjścia 0\n");
  else if (rc == exitcode::kErrorShown)
    Print("Koniec: operacja się nie powiodła albo nie wszystko się udało (wiersze błędu "
          "powyżej); kod wyjścia 1\n");
  else
    Print("Koniec: sterownik nie wykonał operacji (wynik " + std::to_string(result) +
          " zamiast 0); kod wyjścia " + std::to_string(rc) + "\n");
  return rc;
}

// Every command: its name, its arguments and help as --help shows them,
// whether it calls the device functions (on a registration of the host),
// and its work.
struct Command {
  const char* name;
  const char* help;  // "ARGUMENTS|help", continuation lines after "\n"
  // Run reads this to decide whether to open a Session before calling run.
  bool device;
  int (*run)(const Call&);
};

const Command kCommands[] = {
    {"check", "|próba na sucho: parametry, katalogi i eksport na kopiach plików;\n"
              "nic nie trafia do wagi", false, CmdCheck},
    {"catalogue", "|parametry wszystkich grup z tekstami list", false, CmdCatalogue},
    {"defaults", "|wartości domyślne parametrów jako plik ustawień (param.KLUCZ=...)", false,
     CmdDefaults},
    {"properties", "|typ i właściwości biblioteki, okno dodatkowe, dane urządzenia", false,
     CmdProperties},
    {"property", "N|właściwość biblioteki N", false, CmdProperty},
    {"device-property", "N|właściwość urządzenia N", true, CmdDeviceProperty},
    {"window", "N|tytuł okna dodatkowego N", false, CmdWindow},
    {"show-window", "N [FLAGA]|pokazuje okno dodatkowe N", true, CmdShowWindow},
    {"resource", "|nazwa zasobu dzielonego urządzenia", true, CmdResource},
    {"receipt", "A B C|jak szukać paragonu", true, CmdReceipt},
    {"operation", "KOD [PARAM]|operacja hosta (-1 test połączenia, -2 eksport,\n"
                  "-8 funkcja dodatkowa: zapis dibctrl.txt...)", true, CmdOperation},
    {"keepalive", "|podtrzymanie sesji", true, CmdKeepalive},
};

// --help: the call, the commands of the table, the settings, the exit codes.
std::string Usage() {
  std::string u =
      "użycie: hostsim BIBLIOTEKA POLECENIE [ARGUMENTY] [--settings PLIK] [--set KLUCZ=WARTOŚĆ]...\n"
      "        hostsim --help | --version\n"
      "polecenia:\n";
  for (const Command& c : kCommands) {
    const std::string help = c.help;
    // The bar separates the arguments from the help. At position 0 there are no arguments and the
    // name stands alone.
    const std::size_t bar = help.find('|');
    std::string left = std::string(c.name) + (bar == 0 ? "" : " " + help.substr(0, bar));
    // The left column is 26 wide: "operation KOD [PARAM]" has 21 characters and gets 5 spaces. An
    // entry of 26 or more still gets one space, so it never runs into the help.
    left.append(left.size() < 26 ? 26 - left.size() : 1, ' ');
    std::string text = help.substr(bar + 1);
    // Continuation lines start under the help text: 2 for the indent plus 26 for the column make
    // 28 spaces. With the line feed that is 29 characters, so p steps over the text just inserted
    // and does not find the same line feed again.
    for (std::size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 29)
      text.replace(p, 1, "\n" + std::string(28, ' '));
    u += "  " + left + text + "\n";
  }
  return u + kSettingsAndExitCodes;
}

int Run(const HostApi& api, Host& host, const std::vector<CatalogueEntry>& catalogue,
        const std::vector<std::string>& args) {
  const Command* command = nullptr;
  // args[0] exists because main asks for at least two positional arguments. Names must match
  // exactly, including case.
  for (const Command& c : kCommands)
    if (args[0] == c.name) command = &c;
  if (!command) {
    PrintError("hostsim: nieznane polecenie " + SystemToCp1250(args[0]) + "\n" + Usage());
    return exitcode::kUsage;
  }
  // These commands run without a registration, and their exit code is returned unchanged, without
  // the error line check made at the end.
  if (!command->device) return command->run({api, host, catalogue, args, nullptr});
  Session s(api, host);
  if (!s.lib()) {
    PrintError("hostsim: rejestracja biblioteki się nie powiodła\n");
    return exitcode::kLibrary;
  }
  const int rc = command->run({api, host, catalogue, args, &s});
  host.Window().Flush();
  // An error line only replaces kOk; a code that already reports a failure is kept.
  return rc == exitcode::kOk && host.Window().ErrorShown() ? exitcode::kErrorShown : rc;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole();
  HostSettings settings;
  // Settings are UTF-8 on every system; paths stay as the system gave them.
  const std::vector<std::string> utf8 = Utf8Arguments(argc, argv);
  std::vector<std::string> positional;
  // A --set wins over every settings file, wherever it stands.
  std::vector<std::string> sets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], error;
    // Options are handled in order, so --help and --version end the run at once, but a bad
    // settings file named before them is reported first.
    if (a == "--help" || a == "-h") {
      Print(Usage());
      return exitcode::kOk;
    }
    if (a == "--version") {
      std::printf("hostsim %s\n", MORVANE_VERSION);
      return exitcode::kOk;
    }
    if (a == "--settings" || a == "--set") {
      if (i + 1 >= argc) {
        PrintError("hostsim: " + a + " wymaga wartości\n");
        return exitcode::kUsage;
      }
      ++i;
      if (a == "--set") {
        sets.push_back(utf8[i]);
        continue;
      }
      // Files are loaded as they are met, so a later file overrides an earlier one, except that
      // barcode lines add up. The path comes from argv, not from the UTF-8 copy, as the system
      // expects it.
      if (!settings.Load(argv[i], error)) {
        PrintError("hostsim: " + error + "\n");
        return exitcode::kUsage;
      }
      continue;
    }
    positional.push_back(a);
  }
  // Applied after the loop, in command line order, so the last --set of a key wins.
  for (const std::string& set : sets) {
    std::string error;
    if (!settings.Set(set, error)) {
      PrintError("hostsim: --set " + Utf8ToCp1250(set) + ": " + error + "\n");
      return exitcode::kUsage;
    }
  }
  if (positional.size() < 2) {
    PrintError(Usage());
    return exitcode::kUsage;
  }
  const std::string& path = positional[0];
  platform::LibraryHandle lib = platform::LoadDynamicLibrary(path);
  if (!lib) {
    PrintError("hostsim: nie można załadować " + SystemToCp1250(path) + ": " +
               SystemToCp1250(platform::DynamicLibraryError()) + "\n");
    return exitcode::kLibrary;
  }
  HostApi api;
  std::string missing;
  if (!api.Resolve(lib, &missing)) {
    PrintError("hostsim: w " + SystemToCp1250(path) + " brak funkcji " + missing + "\n");
    return exitcode::kLibrary;
  }
  const std::vector<CatalogueEntry> catalogue = ReadCatalogue(api);
  // The defaults must be in place before Host is built below, because it takes its own copy of the
  // settings.
  for (const CatalogueEntry& e : catalogue) settings.defaults[e.key] = e.def;
  const std::string& cmd = positional[1];
  // An unknown key is only a warning and the run goes on. The check command is left out here.
  if (cmd != "check")
    for (const auto& [key, value] : settings.parameters)
      if (!FindParameter(catalogue, key))
        PrintError("hostsim: uwaga: param." + key +
                   " nie jest parametrem sterownika (nie ma go w katalogu), sterownik go nie "
                   "odczyta; sprawdź pisownię klucza (lista: polecenie catalogue)\n");
  MessageWindow window(stdout, StdoutIsTerminal());
  int rc;
  {
    // The window is declared before this block and so outlives the Host. Leaving the block
    // destroys the Host, which joins the timer thread, so the timer can no longer end the process
    // during the last flush or the unloading.
    Host host(settings, window);
    // The library path is dropped, so the command becomes args[0] and its arguments follow.
    rc = Run(api, host, catalogue, std::vector<std::string>(positional.begin() + 1, positional.end()));
  }
  window.Flush();
  // The library is unloaded last, when the sessions that call into it are gone.
  platform::FreeDynamicLibrary(lib);
  return rc;
}
