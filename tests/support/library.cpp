/*
 * Loads the driver once per program and routes calls through its resolved function table. A
 * Registration holds one library handle from construction to destruction, and its operations go
 * through that handle. The FakeHost must stay alive as long, since callbacks reach it by its
 * context value.
 */
#include "support/library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/kslib.h"
#include "support/programs.h"

namespace testing_support {

const HostApi& Driver() {
  // The static initialiser runs on first use; a failed load prints the reason and aborts the whole
  // program.
  static const HostApi api = [] {
    HostApi a;
    std::string path = LibraryPath();
    platform::LibraryHandle h = platform::LoadDynamicLibrary(path);
    if (!h) {
      std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(),
                   platform::DynamicLibraryError().c_str());
      std::abort();
    }
    std::string missing;
    if (!a.Resolve(h, &missing)) {
      std::fprintf(stderr, "%s lacks %s\n", path.c_str(), missing.c_str());
      std::abort();
    }
    return a;  // the library stays loaded for the life of the program
  }();
  return api;
}

Registration::Registration(FakeHost& host, bool callbacks)
    : lib_(Driver().RejestrujBiblioteke(host.Kontekst(), 0, 0, 0)) {
  if (callbacks)
    for (int n : FakeHost::Numery()) Register(n, FakeHost::Funkcja(n));
}

Registration::~Registration() { Driver().ZwolnijBiblioteke(lib_); }

int Registration::Operacja(int kod, int param, std::string& tekst, int typSesji,
                           int urzadzenie) const {
  // The driver reads and answers in this one fixed buffer. strnlen keeps the copy back inside it
  // even if no terminator was left. The driver gets the address of the local typSesji, so a change
  // to it does not reach the caller.
  char bufor[kHostBufferSize] = {};
  KopiujDoBufora(bufor, tekst);
  int wynik = Driver().SerKasOperacja(lib_, urzadzenie, &typSesji, bufor, kod, param);
  tekst.assign(bufor, strnlen(bufor, sizeof bufor));
  return wynik;
}

}  // namespace testing_support
