// hostsim: a host for the driver. Loads the library by path, registers its
// callbacks from a settings file and calls the exported functions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cp1250.h"
#include "host.h"
#include "plugin/hostapi.h"
#include "terminal.h"

namespace {

const char kUsage[] =
    "usage: hostsim LIBRARY COMMAND [ARGUMENTS] [--settings FILE] [--set KEY=VALUE]...\n"
    "commands:\n"
    "  catalogue                 parameters of every group with their list texts\n"
    "  defaults                  the parameters' defaults as a settings file (param.KEY=...)\n"
    "  properties                library type and properties, extra window, device answers\n"
    "  property N                library property N\n"
    "  device-property N         device property N\n"
    "  window N                  title of extra window N\n"
    "  show-window N [FLAG]      shows extra window N\n"
    "  resource                  name of the device's shared resource\n"
    "  receipt A B C             how to search for a receipt\n"
    "  operation CODE [PARAM]    runs a host operation (-1 connection test, -2 export...)\n"
    "  keepalive                 the session keep-alive\n"
    "settings (key=value, UTF-8): param.KEY, device.number, device.int1, device.int2,\n"
    "  device.text1, device.text2, device.dir, barcode (repeated), stop, stop.after,\n"
    "  store, session, text, callbacks (numbers to register, default 5,6,11,12,13,14,16)\n"
    "  stop.seconds (callback 5 says stop after N s), kill.seconds (hostsim ends after N s)\n";

// A host text (CP1250) for the terminal: UTF-8, each CR LF a new indented line.
std::string Show(const std::string& cp1250) {
  std::string s = Cp1250ToUtf8(cp1250), out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += "\n    ";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Buffer {
  char b[301] = {0};
  std::string str() const { return std::string(b, strnlen(b, 300)); }
};

class Session {
 public:
  Session(const HostApi& api, Host& host) : api_(api), host_(host) {
    lib_ = api.RejestrujBiblioteke(host.Context(), 0, 0, 0);
    if (!lib_) return;
    for (int n : host.Settings().callbacks) api.RejestrujCallback(lib_, Host::Callback(n), n);
  }
  ~Session() {
    if (lib_) api_.ZwolnijBiblioteke(lib_);
  }
  HVXHandle lib() const { return lib_; }

 private:
  const HostApi& api_;
  Host& host_;
  HVXHandle lib_;
};

void Catalogue(const HostApi& api) {
  for (int group = 101; group <= 105; ++group) {
    std::printf("group %d\n", group);
    for (int nr = 0;; ++nr) {
      Buffer key, caption, def, t4, t5;
      int number = 0;
      int kind = api.Parametr(group, nr, key.b, caption.b, def.b, t4.b, t5.b, &number);
      if (kind == 0) break;
      std::printf("  %d %-18s kind %d  default \"%s\"  caption \"%s\"", nr, key.str().c_str(), kind,
                  Show(def.str()).c_str(), Show(caption.str()).c_str());
      if (!t4.str().empty()) std::printf("  text4 \"%s\"", Show(t4.str()).c_str());
      std::printf("\n");
      std::string list;
      for (int i = 0;; ++i) {
        Buffer item;
        if (api.TekstListyParametru(key.b, i, item.b) != 1) break;
        list += (i ? "  " : "") + std::to_string(i) + "=" + Show(item.str());
      }
      if (!list.empty()) std::printf("      list: %s\n", list.c_str());
    }
  }
}

// The catalogue's defaults as lines of a settings file, for a host file to
// start from.
void Defaults(const HostApi& api) {
  std::printf("# The driver's parameters with their defaults\n");
  for (int group = 101; group <= 105; ++group) {
    for (int nr = 0;; ++nr) {
      Buffer key, caption, def, t4, t5;
      int number = 0;
      if (api.Parametr(group, nr, key.b, caption.b, def.b, t4.b, t5.b, &number) == 0) break;
      std::printf("param.%s=%s\n", Cp1250ToUtf8(key.str()).c_str(), Cp1250ToUtf8(def.str()).c_str());
    }
  }
}

int Run(const HostApi& api, Host& host, const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  auto intArg = [&](std::size_t i, int fallback, int& v) {
    if (i >= args.size()) {
      v = fallback;
      return true;
    }
    if (ParseInt(args[i], v)) return true;
    std::fprintf(stderr, "hostsim: not a number: %s\n", args[i].c_str());
    return false;
  };
  int device = host.Settings().device;
  if (cmd == "catalogue") {
    Catalogue(api);
    return 0;
  }
  if (cmd == "defaults") {
    Defaults(api);
    return 0;
  }
  if (cmd == "properties") {
    std::printf("library type: %d\n", api.TypBiblioteki());
    for (int nr : {1, 2, 3, 105}) {
      Buffer b;
      api.Wlasciwosci(b.b, nr);
      std::printf("property %d: %s\n", nr, Show(b.str()).c_str());
    }
    for (int nr = 0;; ++nr) {
      Buffer b;
      if (!api.SerKasOpisOkna(b.b, nr)) break;
      std::printf("window %d: %s\n", nr, Show(b.str()).c_str());
    }
    Session s(api, host);
    for (int nr : {1101, 1103}) {
      Buffer b;
      api.WlasciwosciUrzadzenia(s.lib(), device, b.b, nr);
      std::printf("device %d property %d: %s\n", device, nr, Show(b.str()).c_str());
    }
    Buffer r;
    api.SerKasNazwaZasobuDzielonego(s.lib(), device, r.b);
    std::printf("device %d shared resource: %s\n", device, Show(r.str()).c_str());
    return 0;
  }
  int n = 0;
  if (cmd == "property") {
    if (!intArg(1, 0, n)) return 2;
    Buffer b;
    api.Wlasciwosci(b.b, n);
    std::printf("%s\n", Show(b.str()).c_str());
    return 0;
  }
  if (cmd == "window") {
    if (!intArg(1, 0, n)) return 2;
    Buffer b;
    int answer = api.SerKasOpisOkna(b.b, n);
    std::printf("answer: %d\ntitle: %s\n", answer, Show(b.str()).c_str());
    return 0;
  }
  Session s(api, host);
  if (!s.lib()) {
    std::fprintf(stderr, "hostsim: registration failed\n");
    return 3;
  }
  if (cmd == "device-property") {
    if (!intArg(1, 0, n)) return 2;
    Buffer b;
    api.WlasciwosciUrzadzenia(s.lib(), device, b.b, n);
    std::printf("%s\n", Show(b.str()).c_str());
    return 0;
  }
  if (cmd == "show-window") {
    int flag = 0;
    if (!intArg(1, 0, n) || !intArg(2, 0, flag)) return 2;
    Buffer b;
    int result = -1;
    int answer = api.SerKasPokazOkno(s.lib(), device, n, flag, &result, b.b);
    host.Window().Interrupted();
    std::printf("answer: %d\nresult: %d\ntitle: %s\n", answer, result, Show(b.str()).c_str());
    return 0;
  }
  if (cmd == "resource") {
    Buffer b;
    api.SerKasNazwaZasobuDzielonego(s.lib(), device, b.b);
    host.Window().Interrupted();
    std::printf("%s\n", Show(b.str()).c_str());
    return 0;
  }
  if (cmd == "receipt") {
    int a = 0, b = 0, c = 0;
    if (!intArg(1, 0, a) || !intArg(2, 0, b) || !intArg(3, 0, c)) return 2;
    int answer = api.SerKasJakSzukacParagonu(s.lib(), device, a, b, c);
    host.Window().Interrupted();
    std::printf("answer: %d\n", answer);
    return 0;
  }
  if (cmd == "operation" || cmd == "keepalive") {
    int code = 0, param = 0;
    if (cmd == "operation" && (args.size() < 2 || !intArg(1, 0, code) || !intArg(2, 0, param))) {
      std::fprintf(stderr, "hostsim: operation needs a code\n");
      return 2;
    }
    Buffer b;
    std::memcpy(b.b, host.Settings().text.data(),
                host.Settings().text.size() < 300 ? host.Settings().text.size() : 300);
    int session = host.Settings().session;
    if (cmd == "keepalive") {
      api.SerKasPodtrzymajSesje(s.lib(), &session, b.b, 0, 0);
      std::printf("text: %s\n", Show(b.str()).c_str());
      return 0;
    }
    std::printf("operation %d (param %d), device %d, session %d\n", code, param, device, session);
    int result = api.SerKasOperacja(s.lib(), device, &session, b.b, code, param);
    host.Window().Interrupted();
    std::printf("result: %d\ntext: %s\n", result, Show(b.str()).c_str());
    return 0;
  }
  std::fprintf(stderr, "hostsim: unknown command %s\n%s", cmd.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole();
  HostSettings settings;
  // Settings are UTF-8 on every system; paths stay as the system gave them.
  const std::vector<std::string> utf8 = Utf8Arguments(argc, argv);
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], error;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--settings" || a == "--set") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "hostsim: %s needs a value\n", a.c_str());
        return 2;
      }
      ++i;
      bool ok = a == "--settings" ? settings.Load(argv[i], error) : settings.Set(utf8[i], error);
      if (!ok) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return 2;
      }
      continue;
    }
    positional.push_back(a);
  }
  if (positional.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  platform::LibraryHandle lib = platform::LoadDynamicLibrary(positional[0]);
  if (!lib) {
    std::fprintf(stderr, "hostsim: cannot load %s: %s\n", positional[0].c_str(),
                 platform::DynamicLibraryError().c_str());
    return 3;
  }
  HostApi api;
  std::string missing;
  if (!api.Resolve(lib, &missing)) {
    std::fprintf(stderr, "hostsim: %s lacks %s\n", positional[0].c_str(), missing.c_str());
    return 3;
  }
  MessageWindow window(stdout, StdoutIsTerminal());
  int rc;
  {
    Host host(settings, window);
    rc = Run(api, host, std::vector<std::string>(positional.begin() + 1, positional.end()));
  }
  std::fflush(stdout);
  platform::FreeDynamicLibrary(lib);
  return rc;
}
