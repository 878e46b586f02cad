// The driver as hostsim drives it: a registration of the host on the loaded
// library, the host's text buffers, and the parameter catalogue read through
// the two exported functions.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/kslib.h"
#include "host.h"
#include "hvxdll/hostapi.h"

// A host text buffer.
struct Buffer {
  char b[kHostBufferSize] = {0};
  std::string str() const { return std::string(b, strnlen(b, kHostTextMax)); }
};

// HVXDLLRejestrujBiblioteke with the host's callbacks for the lifetime of
// the object; lib() is null when the registration failed.
class Session {
 public:
  Session(const HostApi& api, Host& host);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  HVXHandle lib() const { return lib_; }

 private:
  const HostApi& api_;
  HVXHandle lib_;
};

// One parameter of the catalogue; texts in CP1250.
struct CatalogueEntry {
  int group = 0, nr = 0, kind = 0;
  std::string key, caption, def, text4;
  std::vector<std::string> list;  // the list texts, positions from 0
};

// Every parameter of groups 101 to 105, in catalogue order.
std::vector<CatalogueEntry> ReadCatalogue(const HostApi& api);
// The entry of `key`, null when the catalogue has none.
const CatalogueEntry* FindParameter(const std::vector<CatalogueEntry>& catalogue,
                                    const std::string& key);

// HVXDLLSerKasOperacja with the settings' session type and text; answers
// the driver's result and leaves the text it gave back in `text`.
int RunOperation(const HostApi& api, const Session& session, const HostSettings& settings,
                 int code, int param, std::string& text);

// Text of hostsim's own (CP1250) for the terminal: UTF-8.
void Print(const std::string& cp1250);
void PrintError(const std::string& cp1250);
// A path or argument as the system gave it, as CP1250.
std::string SystemToCp1250(const std::string& s);
// A CP1250 path for the file system (Windows takes the ANSI code page,
// other systems UTF-8).
std::filesystem::path Cp1250Path(const std::string& cp1250);
