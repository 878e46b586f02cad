// The DIBAL driver's settings, read from the driver's parameters, DibalCom's
// control file and the extra function that writes it.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "baselib/ucstfile.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"
#include "scale/dblisty.h"

namespace {

const char* const kBrakKatalogu =
    "Brak katalogu sterownika DibalCom\r\nCzy aby sterownik DibalCom jest zainstalowany?";

// A parameter's value as it goes into a line of the control file. A line
// end in it would start option lines of its own ("-c" naming another
// command file, and DibalCom would never see the driver's), so any control
// character is refused, naming the parameter.
const std::string& WartoscDoPliku(const char* klucz, const std::string& wartosc) {
  for (char c : wartosc) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127)
      throw rtl::Exception(std::string("Niepoprawna wartość parametru ") + klucz +
                           ": zawiera znak sterujący (kod " + rtl::IntToStr(u) +
                           "), który rozbiłby wiersz pliku " + dibal::kPlikKonfiguracji);
  }
  return wartosc;
}

}  // namespace

void MorvaneAction::CzytajUstawienia() {
  KodyKD = CzytajPozycjeListy("DibalKodyKD");
  KodPocz = CzytajLiczbe("DibalKodPocz");
  KodKonc = CzytajLiczbe("DibalKodKonc");
  FormatyKodow = &PobierzFormatyKodow();
  FormatyKodowIlosc = FormatyKodow->Count();
  // Empty: no associated subgroup. A value that is no number is refused:
  // read as none, it would send the other subgroups' goods to this scale.
  const std::string podgrupa = CzytajParametrStr("DibalPodgrupaPLU");
  PodgrupaPLU = rtl::Trim(podgrupa).empty()
                    ? -1
                    : LiczbaZakresu("DibalPodgrupaPLU", podgrupa, INT_MIN, INT_MAX);
  PluExact = CzytajPozycjeListy("DibalPluExact") != 0;
  PlZnaki = CzytajPozycjeListy("DibalPlZnaki");

  // An empty parameter would name the root of the current drive; it counts
  // as no directory at all.
  KatalogDrv = CzytajKatalog("DibalKatalogDrv", false);
  if (KatalogDrv.empty() || !platform::env().DirectoryExists(KatalogDrv))
    throw rtl::Exception(kBrakKatalogu);

  PoziomCen = CzytajPozycjeListy("PoziomCen");
  Seria = CzytajSerie();

  // The group fills two digits of every record.
  Grupa = CzytajLiczbe("DibalGrupa", 0, 99);

  // The address fills the first two characters of every record line, and
  // DibalCom marks a sent line in the third: a longer address would move
  // the record and could look like a mark, an empty one leaves the scale
  // unnamed in the records and the control file.
  const std::string adres = CzytajParametrStr("DibalAdres");
  Adres = rtl::Trim(adres);
  if (Adres.empty())
    NiepoprawnaWartosc("DibalAdres", adres, "adres wagi to jedna albo dwie cyfry");
  bool adresPoprawny = Adres.size() <= 2;
  for (char c : Adres)
    if (c < '0' || c > '9') adresPoprawny = false;
  if (!adresPoprawny)
    NiepoprawnaWartosc("DibalAdres", adres, "adres wagi to najwyżej dwie cyfry");
  // The scale's address is two digits ("04"), in the records and in the
  // control file alike.
  if (Adres.size() == 1) Adres.insert(0, 1, '0');

  const dibal::ListaParametru& porty = dibal::Lista("DibalPort");
  const int port = CzytajPozycjeListy("DibalPort");
  if (port == 0) {
    Zlacze = zlPlik;
    Port = porty.Lista[0];
  } else if (port <= 8) {
    Zlacze = zlCom;
    Port = porty.Lista[static_cast<std::size_t>(port)];
  } else {
    Zlacze = port == 9 ? zlUdp : zlTcpIp;
    Port.clear();
  }

  BaudRate = dibal::Lista("DibalBaudRate").Lista[static_cast<std::size_t>(
      CzytajPozycjeListy("DibalBaudRate"))];

  DataBits = rtl::IntToStr(CzytajPozycjeListy("DibalDataBits") + 7L);

  AddTextsFrom = static_cast<std::uint8_t>(CzytajPozycjeListy("DibalAddTextsFrom"));

  // The capacity, which the records read when first needed: a text that is
  // no number would read 0 and refuse every goods.
  pojemnosc_ = CzytajLiczbe("Pojemnosc");
  pojemnoscCzytana_ = true;
}

std::string MorvaneAction::CzytajSerie() {
  // The host may store the series as its list position or as the letter,
  // the first character of the position's text; any other letter is
  // refused here, before any file is written for it.
  const std::vector<const char*>& serie = dibal::Lista("DibalSeria").Lista;
  const std::string wartosc = CzytajParametrStr("DibalSeria");
  std::string litera = rtl::Trim(wartosc);
  if (litera.empty()) litera = DomyslnaParametru("DibalSeria");
  std::string litery;
  for (const char* t : serie) {
    if (litera == std::string(1, t[0])) return litera;
    litery += std::string(litery.empty() ? "" : ", ") + t[0];
  }
  const int nr = PozycjaListy("DibalSeria", wartosc, " albo litera serii (" + litery + ")");
  return std::string(1, serie[static_cast<std::size_t>(nr)][0]);
}

void MorvaneAction::ZapiszKonfiguracjeDibalCom() {
  int tryb;
  switch (Zlacze) {
    case zlCom: tryb = 0; break;
    case zlTcpIp: tryb = 1; break;
    case zlUdp: tryb = 2; break;
    default: throw rtl::Exception("Niewłaściwy typ złącza!");
  }
  rtl::TStringList linie;
  linie.Add(std::string("-t ") + dibal::kPlikRekordow);
  linie.Add("-r BL0NDDM.TOT");
  linie.Add("-v " + BaudRate);
  linie.Add("-p " + Port);
  linie.Add("-P ");
  linie.Add("-b " + DataBits);
  linie.Add("-a 1");
  linie.Add(std::string("-c ") + dibal::kPlikRozkazu);
  for (const char* stala : {"-T 04,50", "-I 1", "-w 0", "-f 0", "-C 0", "-D 25000", "-R 25001",
                            "-e 0"})
    linie.Add(stala);
  linie.Add(rtl::Format("-m %d", tryb));
  linie.Add("-L 1");
  linie.Add("-S 1");
  linie.Add("-H 1");
  linie.Add("-i " + WartoscDoPliku("DibalKatalogDrv", KatalogDrv));
  const std::string& adres = WartoscDoPliku("DibalAdres", Adres);
  if (Zlacze == zlCom) {
    linie.Add("-d " + adres + "#");
  } else {
    linie.Add("-k 3001,3000");
    linie.Add("-k 3001,3000");
    const std::string ip = CzytajParametrStr("DibalIPAddress");
    linie.Add("-d " + adres + "#" + WartoscDoPliku("DibalIPAddress", ip));
  }
  Narzedzia.BufToFileEx(linie.Text(), KatalogDrv + dibal::kPlikKonfiguracji,
                        KatalogDrv + dibal::kPlikKonfiguracjiTmp, false);
}

void MorvaneAction::FunkcjaDodatkowa(int numer) {
  if (numer != 0) throw rtl::Exception("Błędny numer funkcji dodatkowej");
  CzytajUstawienia();
  // An export in the folder runs its DibalCom with the control file it
  // wrote; rewriting it now would change the connection under that export.
  std::unique_ptr<TMFile> blokada = dibal::ZablokujKatalog(KatalogDrv);
  ZapiszKonfiguracjeDibalCom();
}
