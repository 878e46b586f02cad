/*
 * Turns the goods of an export into scale records while the file is being read. The constructor
 * resets the operation's state, then Wczytaj hooks this object into the buffer as receiver of the
 * goods. An error in building records is stored and rethrown by Etap once the read has succeeded.
 */
#include "scale/dbprzygotowanie.h"

#include "rtl/scope_guard.h"
#include "scale/dbaction.h"

PrzygotowanieTowarow::PrzygotowanieTowarow(MorvaneAction& akcja) : akcja_(akcja) {
  akcja_.Wyslane = 0;
  akcja_.OczekiwaneLinie = 0;
  akcja_.Liczby = TLiczbyEksportu();
  akcja_.TowaryEksportu.clear();
  akcja_.KodyEksportu.clear();
  akcja_.kodyUzyte_ = 0;
  akcja_.KodyWagi = dibal::NadaneKody();
  akcja_.OstrzezeniaTowarow.Wyczysc();
  akcja_.RozpocznijTowary();
}

void PrzygotowanieTowarow::Wczytaj(KSExpBuf& bufor, const std::string& plik) {
  bufor.UstawOdbiorceTowarow(this);
  {
    // Runs only when the read throws; a normal end unhooks the receiver below, before Etap can
    // raise.
    rtl::OnFailure nieWczytany([this, &bufor] {
      bufor.UstawOdbiorceTowarow(nullptr);
      akcja_.Odrzucone.Wyczysc();
      akcja_.OstrzezeniaTowarow.Wyczysc();
      akcja_.Liczby = TLiczbyEksportu();
    });
    bufor.ReadFromFile(plik, false, -1);
    akcja_.Liczby.wierszeDanych = bufor.IloscWierszyDanych;
  }
  bufor.UstawOdbiorceTowarow(nullptr);
  Etap();
}

void PrzygotowanieTowarow::Linie(int liczba) {
  linie_ = liczba;
  // At most one goods a line: what is kept of them never moves.
  akcja_.TowaryEksportu.reserve(static_cast<std::size_t>(liczba));
  akcja_.KodyEksportu.reserve(static_cast<std::size_t>(liczba) * 13);
}

void PrzygotowanieTowarow::Towar(KSTowRec& towar) {
  // Counted even after a failure, so Etap still reports every goods received.
  const int i = liczba_++;
  if (blad_) return;
  try {
    if (i == 0) akcja_.MiejsceNaRekordy(linie_);
    akcja_.PrzygotujTowar(towar);
    akcja_.PrzekazRekordy(false);
  } catch (...) {
    blad_ = std::current_exception();
    bladPrzy_ = i;
  }
}

void PrzygotowanieTowarow::Etap() {
  akcja_.Liczby.wczytane = liczba_;
  akcja_.RozpocznijEtap("Przygotowanie towarów:", etProcent, liczba_);
  // bladPrzy_ counts from zero: a failure at index 4 gives positions 1 to 5, the failed goods
  // included.
  const int ostatnia = blad_ ? bladPrzy_ + 1 : liczba_;
  for (int i = 1; i <= ostatnia; ++i) akcja_.UstawPozycje(i);
  if (blad_) {
    akcja_.UstawTrybEtapu(etBlad);
    std::rethrow_exception(blad_);
  }
  akcja_.UstawTrybEtapu(etOK);
}
