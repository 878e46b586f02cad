// A host for the scale driver's operation object: a recording FakeHost with
// the catalogue's default parameters, an exchange folder and a DibalCom
// folder in a fresh temporary directory.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"
#include "plugin/parametry.h"
#include "scale/dbaction.h"
#include "support/host.h"
#include "support/tempdir.h"

namespace scale_test {

class ScaleHost {
 public:
  ScaleHost() : lib(host.Kontekst()) {
    // As HVXDLLRejestrujBiblioteke gives it the driver's catalogue.
    lib.KatalogParametrow = &KatalogMorvane();
    for (int n : testing_support::FakeHost::Numery())
      lib.RejestrujCallback(n, testing_support::FakeHost::Funkcja(n));
    platform::env().CreateDirectory(dir / "Dibalcom");
    kat = dir / "Dibalcom" + platform::PathDelimiter();
    host.Katalog = dir.path();
    for (const auto& [klucz, wartosc] : DomyslneParametry()) host.Parametry[klucz] = wartosc;
    host.Parametry["DibalKatalogDrv"] = dir / "Dibalcom";  // as a host gives it, no delimiter
    domyslne = host.Parametry;
  }

  void Set(const std::map<std::string, std::string>& zmiany) {
    for (const auto& [k, v] : zmiany) host.Parametry[k] = v;
  }
  void Reset() { host.Parametry = domyslne; }

  testing_support::TempDir dir;
  testing_support::FakeHost host;
  TMorvaneLibrary lib;
  std::string kat;  // the DibalCom folder with its delimiter
  std::map<std::string, std::string> domyslne;
};

}  // namespace scale_test
