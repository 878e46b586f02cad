// The one way into the scale record builder: each goods of an export, as the
// reader reads its line, gets its scale code and its records, and the
// operation object keeps of it what the result check and wynik.exp need.
#pragma once

#include <exception>
#include <string>

#include "exchange/ksexpbuf.h"

class MorvaneAction;

// Takes the goods of one export in the file's order and builds their records
// into the operation's TekstWyjsciowy and TowaryEksportu. A failure of the
// records waits for the end of the read: a line the reader refuses later in
// the file ends the export first, as it would if the records followed the
// read.
class PrzygotowanieTowarow : public KSOdbiorcaTowarow {
 public:
  // Starts the export's goods afresh: no goods, no scale code given, the
  // counts at zero.
  explicit PrzygotowanieTowarow(MorvaneAction& akcja);

  // Reads the export file `plik` into `bufor`, each goods coming here
  // instead of into the goods table, then ends the stage (Etap). A file that
  // is not read has no goods: nothing of it counts as refused, and the
  // reader's error passes on.
  void Wczytaj(KSExpBuf& bufor, const std::string& plik);

  void Linie(int liczba) override;
  void Towar(KSTowRec& towar) override;
  // The stage "Przygotowanie towarów:" after the last goods: its positions
  // up to the goods read, or up to the goods whose records raised, whose
  // error then passes on.
  void Etap();

 private:
  MorvaneAction& akcja_;
  int linie_ = 0;
  int liczba_ = 0;
  int bladPrzy_ = 0;
  std::exception_ptr blad_;
};
