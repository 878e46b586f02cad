// The goods export of the DIBAL driver: the export file read, the scale
// records built and handed over to DibalCom.
#include <memory>

#include "exchange/ksexpbuf.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"

void MorvaneAction::EksportTowarow() {
  CzytajUstawienia();
  if (Zlacze != zlPlik) ZapiszKonfiguracjeDibalCom();
  auto bufor = std::make_unique<KSExpBuf>(nullptr);
  Bufor = bufor.get();
  TekstWyjsciowy.clear();
  try {
    Bufor->ReadFromFile(PlikEksportu(), false, -1);
    Wyslane = 0;
    OczekiwaneLinie = 0;
    PrzygotujTowary();
    PodsumowanieOdrzuconych();
    RozpocznijEtap(" - do wysłania", etLicznik, 100);
    UstawPozycje(Wyslane);
    if (CzytajParametrInt("Pojemnosc") < Wyslane)
      DodajKomunikat(rkBlad, "Ilość towarów do wysłania przekracza zadeklarowaną pojemność wagi!");
    if (Wyslane != 0) {
      RozpocznijEtap("Generowanie pliku eksportowego", etTekst, 100);
      dibal::ZapiszPrzezTymczasowy(TekstWyjsciowy, KatalogDrv + dibal::kPlikRekordow,
                                   KatalogDrv + dibal::kPlikRekordowTmp);
    }
    Bufor->ZapiszWynikEksp(PlikWyniku());
    ZapiszWynikDoBazy();
  } catch (...) {
    PodsumowanieOdrzuconych();
    Bufor = nullptr;
    throw;
  }
  Bufor = nullptr;
}
