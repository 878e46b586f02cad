// The DIBAL driver's settings, read from the driver's parameters, DibalCom's
// control file and the extra function that writes it.
#include <memory>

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

// The error line of a parameter whose value the driver cannot use: the key,
// the value as the host gave it and what the parameter takes.
[[noreturn]] void NiepoprawnaWartosc(const std::string& klucz, const std::string& wartosc,
                                     const std::string& dozwolone) {
  throw rtl::Exception("Niepoprawna wartość parametru " + klucz + ": \"" + wartosc + "\"; " +
                       dozwolone);
}

}  // namespace

int MorvaneAction::PozycjaListy(const char* klucz, bool scisle) {
  const dibal::ListaParametru& lista = dibal::Lista(klucz);
  const std::string wartosc = CzytajParametrStr(klucz);
  const int pozycja = scisle ? rtl::StrToInt(wartosc) : LiczbaParametru(wartosc);
  // A position outside the list would send the goods somewhere the user
  // never chose (a rate DibalCom does not know, no connection at all).
  if (pozycja < 0 || pozycja >= lista.Ilosc())
    NiepoprawnaWartosc(klucz, wartosc, "dozwolone wartości: " + lista.Dozwolone());
  return pozycja;
}

void MorvaneAction::CzytajUstawienia() {
  KodyKD = PozycjaListy("DibalKodyKD", false);
  KodPocz = CzytajParametrInt("DibalKodPocz");
  KodKonc = CzytajParametrInt("DibalKodKonc");
  FormatyKodow = &PobierzFormatyKodow();
  FormatyKodowIlosc = FormatyKodow->Count();
  PodgrupaPLU = rtl::StrToIntDef(CzytajParametrStr("DibalPodgrupaPLU"), -1);
  PluExact = PozycjaListy("DibalPluExact", false) != 0;
  PlZnaki = PozycjaListy("DibalPlZnaki", false);

  KatalogDrv = CzytajParametrStr("DibalKatalogDrv");
  // An empty parameter would name the root of the current drive; it counts
  // as no directory at all.
  if (KatalogDrv.empty()) throw rtl::Exception(kBrakKatalogu);
  if (!platform::IsPathDelimiter(KatalogDrv.back())) KatalogDrv += platform::PathDelimiter();
  if (!platform::env().DirectoryExists(KatalogDrv)) throw rtl::Exception(kBrakKatalogu);

  PoziomCen = PozycjaListy("PoziomCen", false);

  // The host may store the series as its list position or as the letter.
  const dibal::ListaParametru& serie = dibal::Lista("DibalSeria");
  std::string seria = CzytajParametrStr("DibalSeria");
  int nrSerii = rtl::StrToIntDef(seria, -1);
  if (nrSerii >= 0 && nrSerii < serie.Ilosc()) {
    Seria = std::string(1, serie.teksty[static_cast<std::size_t>(nrSerii)][0]);
  } else if (nrSerii == -1) {
    Seria = seria;
  } else {
    std::string litery;
    for (const char* t : serie.teksty) litery += std::string(litery.empty() ? "" : ", ") + t[0];
    NiepoprawnaWartosc("DibalSeria", seria,
                       "dozwolone wartości: " + serie.Dozwolone() + " albo litera serii (" +
                           litery + ")");
  }

  Grupa = CzytajParametrInt("DibalGrupa");
  Adres = CzytajParametrStr("DibalAdres");
  // The address fills the first two characters of every record line, and
  // DibalCom marks a sent line in the third: a longer address would move
  // the record and could look like a mark.
  bool adresPoprawny = Adres.size() <= 2;
  for (char c : Adres)
    if (c != ' ' && (c < '0' || c > '9')) adresPoprawny = false;
  if (!adresPoprawny)
    NiepoprawnaWartosc("DibalAdres", Adres, "adres wagi to najwyżej dwie cyfry");
  // The scale's address is two digits ("04"), in the records and in the
  // control file alike.
  if (Adres.size() == 1 && Adres[0] != ' ') Adres.insert(0, 1, '0');

  const dibal::ListaParametru& porty = dibal::Lista("DibalPort");
  int port = PozycjaListy("DibalPort", true);
  if (port == 0) {
    Zlacze = zlPlik;
    Port = porty.teksty[0];
  } else if (port <= 8) {
    Zlacze = zlCom;
    Port = porty.teksty[static_cast<std::size_t>(port)];
  } else {
    Zlacze = port == 9 ? zlUdp : zlTcpIp;
    Port.clear();
  }

  BaudRate = dibal::Lista("DibalBaudRate").teksty[static_cast<std::size_t>(
      PozycjaListy("DibalBaudRate", true))];

  DataBits = rtl::IntToStr(PozycjaListy("DibalDataBits", false) + 7L);

  AddTextsFrom = static_cast<std::uint8_t>(PozycjaListy("DibalAddTextsFrom", false));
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
  linie.Add("-i " + KatalogDrv);
  if (Zlacze == zlCom) {
    linie.Add("-d " + Adres + "#");
  } else {
    linie.Add("-k 3001,3000");
    linie.Add("-k 3001,3000");
    linie.Add("-d " + Adres + "#" + CzytajParametrStr("DibalIPAddress"));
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
