// What the DIBAL driver tells the host about itself.
#include "framework/kssterownik.h"
#include "plugin/parametry.h"
#include "scale/dbaction.h"

// Built on the first call and kept until the program ends. Calling KatalogMorvane() inside the
// initialiser makes the catalogue ready first, whatever order the source files' statics are set up
// in.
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
  };
  return sterownik;
}
