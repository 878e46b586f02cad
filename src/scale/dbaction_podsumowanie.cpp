// The close of a goods export: what became of the goods, in the host's
// window and in the export's one kasa.log entry, with the warnings of an
// export that sent nothing to the scale.
#include <string>
#include <utility>
#include <vector>

#include "baselib/keltools.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"

std::vector<std::string> MorvaneAction::OstrzezeniaEksportu() const {
  std::vector<std::string> w;
  // Lines and no goods: a file in an encoding no line could be read in, or
  // not the host's goods export.
  if (Liczby.wczytane == 0 && Liczby.wierszeDanych > 0)
    w.push_back("Plik kasa.exp nie jest pusty, ale nie zawiera żadnego towaru (wiersza PLU); "
                "do wagi nic nie wysłano");
  if (Liczby.doWagi == 0 && Liczby.nieDlaWagi > 0) {
    // Every goods was left to another scale: the settings that decide
    // which goods are this scale's are likely wrong.
    std::string s = "Żaden towar z kasa.exp nie jest przeznaczony dla tej wagi; decydują o tym: ";
    if (KodyKD == 0) {
      s += "zakres kodów krótkich DibalKodPocz = " + rtl::IntToStr(KodPocz) +
           " do DibalKodKonc = " + rtl::IntToStr(KodKonc);
    } else {
      if (KodyKD < 10)
        s += "prefiks kodów ważonych " + rtl::IntToStr(KodyKD + 20) + " (DibalKodyKD = " +
             rtl::IntToStr(KodyKD) + ") i ";
      s += "formaty kodów ważonych hosta";
      if (PodgrupaPLU != -1)
        s += ", podgrupa DibalPodgrupaPLU = " + rtl::IntToStr(PodgrupaPLU) +
             (PluExact ? " (DibalPluExact: tylko ta podgrupa)" : "");
    }
    w.push_back(s);
  }
  if (Zlacze == zlPlik && Liczby.przekazane > 0)
    w.push_back("Złącze PLIK: do wagi nic nie wysłano, a towary zapisane w pliku " + KatalogDrv +
                dibal::kPlikRekordow + " są oznaczone w hoście jako wysłane");
  return w;
}

std::vector<std::pair<std::string, int>> MorvaneAction::LiczbyPodsumowania() const {
  std::vector<std::pair<std::string, int>> l;
  l.emplace_back("towary w kasa.exp", Liczby.wczytane);
  if (Zlacze == zlPlik) {
    l.emplace_back("zapisane w dibal.exp", Liczby.przekazane);
  } else {
    l.emplace_back("przekazane do DibalCom", Liczby.przekazane);
    l.emplace_back("potwierdzone przez DibalCom", Liczby.potwierdzone);
    l.emplace_back("niepotwierdzone przez DibalCom", Niepotwierdzone.Count());
  }
  l.emplace_back("odrzucone", Liczby.odrzucone);
  l.emplace_back("nie dla tej wagi", Liczby.nieDlaWagi);
  return l;
}

void MorvaneAction::ZakonczEksport(bool udany) {
  std::vector<std::string> ostrzezenia;
  if (udany) {
    ostrzezenia = OstrzezeniaEksportu();
    for (const std::string& o : ostrzezenia) Ostrzezenia.Add(o);
  }
  PokazOdrzucone();
  std::string liczby;
  if (udany) {
    RozpocznijEtap("Podsumowanie eksportu:", etTekst, 100);
    const std::string kolumna(1, kKolumnaStatusu);
    for (const auto& [co, ile] : LiczbyPodsumowania()) {
      DodajKomunikat(rkInfo, " - " + co + ":" + kolumna + rtl::IntToStr(ile));
      liczby += (liczby.empty() ? "Podsumowanie eksportu: " : "; ") + co + ": " + rtl::IntToStr(ile);
    }
  }
  // One entry per export: the goods refused with their reasons, those
  // DibalCom did not confirm, the warnings and the counts. A failed export
  // that refused nothing and never got to DibalCom's marks leaves none.
  for (int i = 0; i < Niepotwierdzone.Count(); ++i) Odrzucone.Add(Niepotwierdzone[i]);
  for (const std::string& o : ostrzezenia) Odrzucone.Add(o);
  if (!liczby.empty()) Odrzucone.Add(liczby);
  if (udany || Liczby.sprawdzone || !Odrzucone.Empty())
    DopiszDoLogu("Eksport danych z dnia " + TdtTools().ToString(fmtDateTime) +
                 "\n\rTowary odrzucone:");
}
