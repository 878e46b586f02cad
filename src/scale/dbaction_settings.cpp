// The DIBAL driver's settings, read from the driver's parameters, DibalCom's
// control file and the extra function that writes it.
#include <memory>

#include "baselib/ucstfile.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "scale/dbaction.h"
#include "scale/dbfiles.h"

namespace {

const char* const kBrakKatalogu =
    "Brak katalogu sterownika DibalCom\r\nCzy aby sterownik DibalCom jest zainstalowany?";

// The series letter of each position of the DibalSeria list.
const char* const kSerie[] = {"A", "K", "M", "L", "H"};
// The baud rates of the DibalBaudRate list.
const char* const kPredkosci[] = {"300", "600", "1200", "2400", "4800", "9600", "19200"};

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
  KodyKD = CzytajParametrInt("DibalKodyKD");
  KodPocz = CzytajParametrInt("DibalKodPocz");
  KodKonc = CzytajParametrInt("DibalKodKonc");
  FormatyKodow = &PobierzFormatyKodow();
  FormatyKodowIlosc = FormatyKodow->Count();
  PodgrupaPLU = rtl::StrToIntDef(CzytajParametrStr("DibalPodgrupaPLU"), -1);
  PluExact = CzytajParametrInt("DibalPluExact") != 0;
  PlZnaki = CzytajParametrInt("DibalPlZnaki");

  KatalogDrv = CzytajParametrStr("DibalKatalogDrv");
  // An empty parameter would name the root of the current drive; it counts
  // as no directory at all.
  if (KatalogDrv.empty()) throw rtl::Exception(kBrakKatalogu);
  if (!platform::IsPathDelimiter(KatalogDrv.back())) KatalogDrv += platform::PathDelimiter();
  if (!platform::env().DirectoryExists(KatalogDrv)) throw rtl::Exception(kBrakKatalogu);

  PoziomCen = CzytajParametrInt("PoziomCen");

  // The host may store the series as its list position or as the letter.
  std::string seria = CzytajParametrStr("DibalSeria");
  int nrSerii = rtl::StrToIntDef(seria, -1);
  if (nrSerii >= 0 && nrSerii <= 4)
    Seria = kSerie[nrSerii];
  else if (nrSerii == -1)
    Seria = seria;

  Grupa = CzytajParametrInt("DibalGrupa");
  Adres = CzytajParametrStr("DibalAdres");
  // The address fills the first two characters of every record line, and
  // DibalCom marks a sent line in the third: a longer address would move
  // the record and could look like a mark.
  bool adresPoprawny = Adres.size() <= 2;
  for (char c : Adres)
    if (c != ' ' && (c < '0' || c > '9')) adresPoprawny = false;
  if (!adresPoprawny)
    throw rtl::Exception("Niepoprawna wartość parametru DibalAdres: \"" + Adres +
                         "\"; adres wagi to najwyżej dwie cyfry");

  int port = rtl::StrToInt(CzytajParametrStr("DibalPort"));
  if (port == 0) {
    Zlacze = zlPlik;
    Port = "PLIK";
  } else if (port >= 1 && port <= 8) {
    Zlacze = zlCom;
    Port = "COM" + rtl::IntToStr(port);
  } else if (port == 9) {
    Zlacze = zlUdp;
    Port.clear();
  } else if (port == 10) {
    Zlacze = zlTcpIp;
    Port.clear();
  } else {
    Zlacze = zlPlik;
    Port.clear();
  }

  int predkosc = rtl::StrToInt(CzytajParametrStr("DibalBaudRate"));
  BaudRate = predkosc >= 0 && predkosc <= 6 ? kPredkosci[predkosc] : "";

  DataBits = rtl::IntToStr(CzytajParametrInt("DibalDataBits") + 7L);

  int opisy = CzytajParametrInt("DibalAddTextsFrom");
  AddTextsFrom = static_cast<std::uint8_t>(opisy >= 1 && opisy <= 3 ? opisy : 0);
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
