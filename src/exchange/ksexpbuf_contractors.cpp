// Contractors as goods: one pseudo-goods per contractor whose barcode is the
// contractor's discount-card code, so that a device which knows only goods
// recognises the card; with a text dump of every conversion.
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/kartarab.h"
#include "exchange/ksexpbuf.h"
#include "exchange/ksexpbuf_parse.h"
#include "framework/ksaction.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

namespace {

constexpr char kNaglowekKonwersji[] =
    "----------- [DEBUG KONWERSJI DANYCH KONTRAHENTA NA KOD KARTY RABATOWEJ] ------------\r\n";

// Where the built code stands under the format on the line above.
constexpr std::size_t kWciecieKodu = 92;

// How many left-out contractors the host's window names one by one.
constexpr std::size_t kPominieciWOknie = 10;

// `text` right-aligned in `width` columns, never cut (as printf's "%*s").
void DopiszWPolu(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

// The two dump lines of one contractor, without the empty line that closes
// its entry.
void DopiszKonwersje(std::string& dump, const TKartaRab& karta, const std::string& format,
                     const std::string& kod) {
  DopiszWPolu(dump, rtl::IntToStr(karta.Przedrostek), 2);
  dump += "(przedrostek) + ";
  DopiszWPolu(dump, karta.TerminWaznosci.ToString(fmt4YDate), 10);
  dump += "(termin ważn.) + ";
  DopiszWPolu(dump, rtl::IntToStr(karta.PoziomRabatu), 1);
  dump += "(poziom rab.) + ";
  DopiszWPolu(dump, karta.KodKarty, 13);
  dump += "(kod karty) ---> ";
  DopiszWPolu(dump, format, 13);
  dump += " (format)\r\n";
  dump.append(kWciecieKodu, ' ');
  DopiszWPolu(dump, kod, 13);
  dump += " (kod po konwersji)\r\n";
}

}  // namespace

int KSExpBuf::UtworzTowaryZKontrahentow(int pluOffset, const std::string& format,
                                        std::string& dump) {
  if (Action) Action->RozpocznijEtap("Przygotowanie kart stałego klienta...", etLicznik, 100);
  rtl::OnFailure etap([this] { ZakonczEtapBledem(Action); });
  dump = kNaglowekKonwersji;
  IloscTowZKontr = 0;
  KSKontrRec kontrahent;
  KSTowRec towar;
  TKartaRab karta;
  // The unit and the rate are the same for every contractor: taken once,
  // at the first one, so an empty list fails there.
  bool stale = false;
  int jedn = 0, stawka = 0;
  std::vector<std::string> pominieci;  // why each left-out contractor was
  // The table's own rows: the contractor counter is not reset by Clear().
  const int n = CountKontrahents();
  for (int i = 0; i < n; ++i) {
    if (Action && i % 100 == 0) Action->UstawPozycje(i);
    CzytajRec(i, &kontrahent);
    towar.Clear();
    towar.nazwa = kontrahent.Nazwa;

    karta.Clear();
    karta.TerminWaznosci = TdtTools(kontrahent.TermWaznKarty);
    karta.PoziomRabatu = kontrahent.PoziomRabatu;
    karta.KodKarty = kontrahent.KodKarty;
    towar.kod = karta.UtworzKod(format);
    DopiszKonwersje(dump, karta, format, towar.kod);

    if (!stale) {
      jedn = IdxJednId(0);
      try {
        stawka = ksexp::IntDef(StawkiVat[0], 0);
      } catch (...) {
        throw rtl::Exception("Konwersja kontrahentów na towary - błąd stawki VAT");
      }
      stale = true;
    }

    // A PLU beyond the goods number's range would wrap into another
    // goods' number: such a contractor is left out, named in the dump and,
    // after the stage, in the host's window.
    const long long plu = static_cast<long long>(kontrahent.KontrId) + pluOffset;
    if (plu < INT_MIN || plu > INT_MAX) {
      pominieci.push_back(rtl::Format("Kontrahent %d pominięty: numer PLU (%d + %d) poza zakresem",
                                      kontrahent.KontrId, kontrahent.KontrId, pluOffset));
      dump += pominieci.back() + "\r\n\r\n";
      continue;
    }
    dump += "\r\n";

    towar.plu = static_cast<int>(plu);
    // Points as money: a long double holds every int times 100 exactly.
    const long double cena = static_cast<long double>(kontrahent.IloscPunktow) * 100;
    towar.cena = towar.cena_hurt = towar.cena_noc = towar.cena_dod = cena;
    towar.status = stDod;
    towar.fd_tow_z_kontr = true;
    towar.jedn = jedn;
    towar.stawka = stawka;
    // The precise rate as the reader derives it for a goods line without one.
    towar.stawka_prec = stawka < 0 ? -1 : ksexp::Times100(stawka);
    DodajRec(&towar);
  }
  if (Action) {
    Action->UstawTrybEtapu(etOK);
    for (std::size_t k = 0; k < pominieci.size() && k < kPominieciWOknie; ++k)
      Action->DodajKomunikat(rkOstrzezenie, pominieci[k]);
    if (pominieci.size() > kPominieciWOknie) Action->DodajKomunikat(rkOstrzezenie, "i tak dalej...");
  }
  return IloscTowZKontr;
}
