// The built driver library, loaded the way a host loads it, and one
// registration of a FakeHost on it.
#pragma once

#include <string>

#include "hvxdll/hostapi.h"
#include "support/host.h"

namespace testing_support {

// The exports of the built library (loaded once per test program; a test
// fails when the library or one of its functions is missing).
const HostApi& Driver();

// HVXDLLRejestrujBiblioteke with the host's context and every callback the
// host answers; HVXDLLZwolnijBiblioteke at the end.
class Registration {
 public:
  explicit Registration(FakeHost& host, bool callbacks = true);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  HVXHandle lib() const { return lib_; }
  void Register(int numer, void* funkcja) const { Driver().RejestrujCallback(lib_, funkcja, numer); }
  // HVXDLLSerKasOperacja on device `urzadzenie` with the host's text in and out.
  int Operacja(int kod, int param, std::string& tekst, int typSesji = 0, int urzadzenie = 1) const;

 private:
  HVXHandle lib_;
};

}  // namespace testing_support
