/*
 * Wraps the library's exported functions for hostsim. A Session holds the handle that RunOperation
 * needs, while ReadCatalogue works without one and builds the entries FindParameter searches. Text
 * stays CP1250 in memory and is converted on its way out.
 */
#include "driver.h"

#include <cstdio>

#include "cp1250.h"
#include "platform/platform.h"

// Keeps a reference to api, which must outlive the session because the destructor calls through
// it.
Session::Session(const HostApi& api, Host& host) : api_(api) {
  lib_ = api.RejestrujBiblioteke(host.Context(), 0, 0, 0);
  if (!lib_) return;
  for (int n : host.Settings().callbacks) api.RejestrujCallback(lib_, Host::Callback(n), n);
}

Session::~Session() {
  if (lib_) api_.ZwolnijBiblioteke(lib_);
}

std::vector<CatalogueEntry> ReadCatalogue(const HostApi& api) {
  std::vector<CatalogueEntry> out;
  for (int group = 101; group <= 105; ++group) {
    // The first nr answered with kind 0 ends the group, so later numbers are not asked for.
    for (int nr = 0;; ++nr) {
      Buffer key, caption, def, t4, t5;
      int number = 0;
      int kind = api.Parametr(group, nr, key.b, caption.b, def.b, t4.b, t5.b, &number);
      if (kind == 0) break;
      CatalogueEntry e;
      e.group = group;
      e.nr = nr;
      e.kind = kind;
      e.key = key.str();
      e.caption = caption.str();
      e.def = def.str();
      e.text4 = t4.str();
      for (int i = 0;; ++i) {
        Buffer item;
        if (api.TekstListyParametru(key.b, i, item.b) != 1) break;
        e.list.push_back(item.str());
      }
      out.push_back(std::move(e));
    }
  }
  return out;
}

// The pointer leads into catalogue and is valid only while that vector lives unchanged; of
// duplicate keys the first wins.
const CatalogueEntry* FindParameter(const std::vector<CatalogueEntry>& catalogue,
                                    const std::string& key) {
  for (const CatalogueEntry& e : catalogue)
    if (e.key == key) return &e;
  return nullptr;
}

int RunOperation(const HostApi& api, const Session& session, const HostSettings& settings,
                 int code, int param, std::string& text) {
  // Buffer starts zeroed, so a shorter text needs no terminator copied.
  Buffer b;
  std::memcpy(b.b, settings.text.data(),
              settings.text.size() < kHostTextMax ? settings.text.size() : kHostTextMax);
  // A copy, since the driver takes a pointer and settings is const.
  int type = settings.session;
  int result = api.SerKasOperacja(session.lib(), settings.device, &type, b.b, code, param);
  text = b.str();
  return result;
}

void Print(const std::string& cp1250) {
  std::fputs(Cp1250ToUtf8(cp1250).c_str(), stdout);
  std::fflush(stdout);
}

void PrintError(const std::string& cp1250) {
  // Pending normal output goes first, so the two streams keep their order on a terminal.
  std::fflush(stdout);
  std::fputs(Cp1250ToUtf8(cp1250).c_str(), stderr);
  std::fflush(stderr);
}

std::string SystemToCp1250(const std::string& s) {
  // Windows hands narrow text over in the ANSI code page, 1250 on the
  // shops' machines; other systems in UTF-8.
  return platform::PathDelimiter() == '\\' ? s : Utf8ToCp1250(s);
}

std::filesystem::path Cp1250Path(const std::string& cp1250) {
  return std::filesystem::path(platform::PathDelimiter() == '\\' ? cp1250 : Cp1250ToUtf8(cp1250));
}
