// The close of a goods export: what became of the goods, in the host's
// window and in the export's one kasa.log entry, with the warnings of an
// export that sent nothing to the scale.
#include <string>
#include <utility>
#include <vector>

#include "baselib/keltools.h"
#include "platform/platform.h"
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
  // Only where there are any: the other counts add up to the goods read
  // without them.
  if (Liczby.pominieteUsuniecia > 0)
    l.emplace_back("usunięcia zaliczone bez wysyłania", Liczby.pominieteUsuniecia);
  return l;
}

void MorvaneAction::ZakonczEksport(bool udany) {
  // The warnings about single goods first, then those of the whole export.
  std::vector<std::string> ostrzezenia;
  if (udany) ostrzezenia = OstrzezeniaEksportu();
  for (int i = 0; i < OstrzezeniaTowarow.Count(); ++i) Ostrzezenia.Add(OstrzezeniaTowarow[i]);
  for (const std::string& o : ostrzezenia) Ostrzezenia.Add(o);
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
  // writes it once the host has been shown why it failed (BladZgloszony).
  for (int i = 0; i < Niepotwierdzone.Count(); ++i) Odrzucone.Add(Niepotwierdzone[i]);
  for (int i = 0; i < OstrzezeniaTowarow.Count(); ++i) Odrzucone.Add(OstrzezeniaTowarow[i]);
  for (const std::string& o : ostrzezenia) Odrzucone.Add(o);
  if (!liczby.empty()) Odrzucone.Add(liczby);
  if (udany) {
    DopiszDoLogu(NaglowekLogu());
    eksportTrwa_ = false;
  }
}

void MorvaneAction::BladZgloszony(const std::vector<std::string>& linie) {
  if (!eksportTrwa_) return;
  eksportTrwa_ = false;
  // An exchange folder that is not there has no kasa.log either: the error
  // lines say so already.
  if (Katalog.empty() || KatalogObciety || !platform::env().DirectoryExists(Katalog)) return;
  // The integrator who reads kasa.log later finds why the export failed
  // (a setting, the file's encoding, a folder) beside what it refused.
  for (const std::string& l : linie) Odrzucone.Add(l);
  DopiszDoLogu(NaglowekLogu());
}

std::string MorvaneAction::NaglowekLogu() {
  return "Eksport danych z dnia " + TdtTools().ToString(fmtDateTime) + "\n\rTowary odrzucone:";
}
