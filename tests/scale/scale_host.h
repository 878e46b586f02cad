// A host for the scale driver's operation object: a recording FakeHost with
// the catalogue's default parameters, an exchange folder and a DibalCom
// folder in a fresh temporary directory.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/platform.h"
#include "rtl/exception.h"
#include "scale/dbaction.h"
#include "support/host.h"
#include "support/tempdir.h"

namespace scale_test {

class ScaleHost {
 public:
  ScaleHost() : lib(host.Kontekst()) {
    for (int n : testing_support::FakeHost::Numery())
      lib.RejestrujCallback(n, testing_support::FakeHost::Funkcja(n));
    katalog = dir.path() + "Dibalcom";
    platform::env().CreateDirectory(katalog);
    kat = katalog + platform::PathDelimiter();
    host.Katalog = dir.path();
    host.Parametry = {
        {"DibalPodgrupaPLU", ""},   {"DibalSeria", "A"},     {"DibalAdres", "00"},
        {"DibalGrupa", "0"},        {"DibalPort", "0"},      {"DibalBaudRate", "0"},
        {"DibalDataBits", "1"},     {"DibalIPAddress", "192.168.0.12"},
        {"Pojemnosc", "20479"},     {"PoziomCen", "0"},      {"DibalPluExact", "1"},
        {"DibalAddTextsFrom", "0"}, {"DibalKatalogDrv", katalog}, {"DibalKodyKD", "1"},
        {"DibalKodPocz", "0"},      {"DibalKodKonc", "0"},   {"DibalPlZnaki", "0"},
    };
    domyslne = host.Parametry;
  }

  void Set(const std::map<std::string, std::string>& zmiany) {
    for (const auto& [k, v] : zmiany) host.Parametry[k] = v;
  }
  void Reset() { host.Parametry = domyslne; }

  testing_support::TempDir dir;
  testing_support::FakeHost host;
  TMorvaneLibrary lib;
  std::string katalog;  // the DibalCom folder as the host gives it, no delimiter
  std::string kat;      // the same with its delimiter
  std::map<std::string, std::string> domyslne;
};

// The message of the error f raises, "" when it raises none.
inline std::string Blad(const std::function<void()>& f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.Message;
  }
  return "";
}

}  // namespace scale_test
