// The library object that the host holds between calls: its context value,
// the callbacks it registered by number, and the wrappers through which the
// rest of the driver calls them with the host's buffer rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/kshost.h"
#include "platform/abi.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

class KSKatalog;
class TKSActionBase;

// Writes `text` into a buffer of `rozmiar` bytes (a host buffer of 301 by
// default): at most rozmiar - 1 characters, zero-terminated where the text
// ends and always a zero at the last index. Nothing happens for a null
// buffer.
void KopiujDoBufora(char* bufor, const std::string& text,
                    std::size_t rozmiar = kHostBufferSize);

// The signatures of the callbacks the library calls (first argument the
// library's Kontekst, second the device number).
using TKSCallbackPrzerwij = int(HVX_STDCALL*)(int ctx, int dev);                          // 5
using TKSCallbackParametr = void(HVX_STDCALL*)(int ctx, int dev, const char* klucz,
                                               char* wartosc);                            // 6
using TKSCallbackInfo = void(HVX_STDCALL*)(int ctx, int dev, int* a, int* b, char* s1, char* s2,
                                           char* s3);                                     // 11
using TKSCallbackLinia = void(HVX_STDCALL*)(int ctx, int dev, int rodzaj, const char* linia);  // 12, 13
using TKSCallbackFormat = int(HVX_STDCALL*)(int ctx, int dev, int indeks, char* tekst);   // 14
using TKSCallbackZapisz = int(HVX_STDCALL*)(int ctx, int dev);                            // 16

class TKSLibrary : public rtl::TObject {
  RTL_CLASS(TKSLibrary, rtl::TObject)
 public:
  // The registration numbers that have a slot, in slot order.
  static constexpr int kLiczbaSlotow = 20;
  static constexpr int kNumerySlotow[kLiczbaSlotow] = {5,  6,  11, 12, 13, 14, 15, 32, 16, 17,
                                                       18, 19, 20, 21, 22, 23, 24, 25, 28, 31};
  // Slot of a registration number, -1 when the number has none.
  static int IndeksSlotu(int numer);

  explicit TKSLibrary(int kontekst);
  ~TKSLibrary() override;
  TKSLibrary(const TKSLibrary&) = delete;
  TKSLibrary& operator=(const TKSLibrary&) = delete;

  // A new operation object for one device call.
  virtual std::unique_ptr<TKSActionBase> UtworzAkcje(int urzadzenie) = 0;
  // The driver's extra window; the base has none and answers 0.
  virtual int PokazOkno(TKSActionBase& akcja, int nrOkna, bool flaga, int* wynik, char* tekst);
  // Raises "Niezgodny typ sesji w sterowniku" unless `typ` is 0.
  virtual void SprawdzTypSesji(int typ, const std::string& tekst);
  // Session keep-alive; nothing to do for this family of drivers.
  virtual void PodtrzymajSesje(int* typ, std::string& tekst, int liczba, bool flaga);

  // Stores `funkcja` in the slot of `numer` (null empties it); numbers
  // without a slot are ignored.
  void RejestrujCallback(int numer, void* funkcja);
  // The function registered under `numer`, null when none.
  void* Callback(int numer) const;

  // Callback 5: true when the user asked to stop, and when there is no callback 5.
  bool Przerwij(int urzadzenie) const;
  // Callback 6: the value of a parameter, at most 300 characters, as the host
  // wrote it; empty without callback 6.
  std::string Parametr(int urzadzenie, const std::string& klucz) const;
  // Callback 11: the device description. The integers are passed to the host
  // as they are; the texts are emptied first.
  void OpisUrzadzenia(int urzadzenie, int& liczba1, int& liczba2, std::string& tekst1,
                      std::string& tekst2, std::string& katalog) const;
  // Callbacks 12 and 13: a new line, or the new text of the last line.
  void NowaLinia(int urzadzenie, int rodzaj, const std::string& linia) const;
  void ZmienLinie(int urzadzenie, int rodzaj, const std::string& linia) const;
  // Callback 14: fills `lista` with the weighed-barcode formats, up to the
  // first answer 0 or blank text.
  void FormatyKodow(int urzadzenie, rtl::TStringList& lista) const;
  // Callback 16: true when the host stored the export result; false when it
  // answered 0 or there is no callback 16.
  bool ZapiszWynik(int urzadzenie) const;

  // The host's context value, first argument of every callback.
  int Kontekst;
  // The driver's parameter catalogue, by which the operation objects check
  // what they read; HVXDLLRejestrujBiblioteke sets it from the driver's
  // description. Null: no catalogue, every checked read of a list refuses.
  const KSKatalog* KatalogParametrow = nullptr;

 private:
  template <class F>
  F Slot(int numer) const {
    return reinterpret_cast<F>(Callback(numer));
  }

  void* Callbacki[kLiczbaSlotow];
};

// The library object of a driver that needs nothing of its own but its
// operation objects, each an `Akcja` (made as Akcja(library, device)).
template <class Akcja>
class TKSBibliotekaAkcji : public TKSLibrary {
 public:
  using TKSLibrary::TKSLibrary;
  std::unique_ptr<TKSActionBase> UtworzAkcje(int urzadzenie) override {
    return std::make_unique<Akcja>(*this, urzadzenie);
  }
};

