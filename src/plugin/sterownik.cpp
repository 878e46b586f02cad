// What the DIBAL driver tells the host about itself.
#include "framework/kssterownik.h"
#include "plugin/parametry.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"

const KSSterownik& Sterownik() {
  static const KSSterownik sterownik{
      .TypBiblioteki = 2,
      .Wlasciwosci = {{1, "Dibal"},
                      {2, "Morvane"},
                      {3,
                       "Sterownik: DibalCom 1.25I\r\n"
                       "Testowano na: Dibal L-865, Dibal K-265, Dibal 500 Series"},
                      {105, "1"}},
      .Okna = {kTytulOknaDibalCom},
      .Katalog = KatalogMorvane(),
      .UtworzBiblioteke = KSNowaBiblioteka<TMorvaneLibrary>,
      // The dry run exports as PLIK: the records are only written, DibalCom
      // is not started; the control file is shown through the extra function.
      .Proba = {.Ustawienia = {{"DibalPort", "0"}},
                .KluczBezWysylki = "DibalPort",
                .WartoscBezWysylki = "0",
                .SkutekBezWysylki = "eksport tylko zapisze dibal.exp w katalogu DibalCom, do wagi "
                                    "nic nie trafi, a host uzna zapisane towary za wysłane; ustaw "
                                    "złącze wagi: 1-8 COM1-COM8, 9 UDP, 10 TCP/IP",
                .KatalogProgramu = "DibalKatalogDrv",
                .Program = dibal::kProgramDibalCom,
                .Blokada = dibal::kPlikBlokady,
                .PlikRekordow = dibal::kPlikRekordow,
                .KluczStronyKodowej = "DibalPlZnaki",
                .FunkcjaPodgladu = 0,
                .PlikPodgladu = dibal::kPlikKonfiguracji,
                .ZrodlaWierszy = {{"-v", "DibalBaudRate"},
                                  {"-p", "DibalPort"},
                                  {"-b", "DibalDataBits"},
                                  {"-m", "DibalPort"},
                                  {"-i", "DibalKatalogDrv"},
                                  {"-d", "DibalAdres, DibalIPAddress"}}},
  };
  return sterownik;
}
