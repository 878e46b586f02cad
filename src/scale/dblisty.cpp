#include "scale/dblisty.h"

#include "rtl/exception.h"

namespace dibal {

const std::vector<ListaParametru>& ListyParametrow() {
  static const std::vector<ListaParametru> listy = {
      // The series letter is the first character of its text.
      {"DibalSeria", {"A", "K", "M", "L", "H (500 Series)"}},
      {"DibalAdres",
       {"00", "02", "04", "06", "08", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28",
        "30"}},
      // Positions 1 to 8 are the serial ports by name, 9 UDP, 10 TCP/IP.
      {"DibalPort",
       {"PLIK", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "UDP", "TCP/IP"}},
      // The rates themselves, as DibalCom takes them.
      {"DibalBaudRate", {"300", "600", "1200", "2400", "4800", "9600", "19200"}},
      {"DibalDataBits", {"7 bitów", "8 bitów"}},
      {"PoziomCen", {"Detaliczna", "Hurtowa", "Nocna", "Dodatkowa"}},
      // The weighed-code modes 0 to 10 of the barcode rules.
      {"DibalKodyKD",
       {"Krótkie z zadanego zakresu(np 123)", "Długie z prefixem 21 (np.210123\?\?\?\?\?\?\?)",
        "Długie z prefixem 22 (np.220123\?\?\?\?\?\?\?)", "Długie z prefixem 23 (np.230123\?\?\?\?\?\?\?)",
        "Długie z prefixem 24 (np.240123\?\?\?\?\?\?\?)", "Długie z prefixem 25 (np.250123\?\?\?\?\?\?\?)",
        "Długie z prefixem 26 (np.260123\?\?\?\?\?\?\?)", "Długie z prefixem 27 (np.270123\?\?\?\?\?\?\?)",
        "Długie z prefixem 28 (np.280123\?\?\?\?\?\?\?)", "Długie z prefixem 29 (np.290123\?\?\?\?\?\?\?)",
        "Długie w zależności od podgrupy"}},
      {"DibalPluExact", {"Nie", "Tak"}},
      {"DibalPlZnaki", {"Windows", "Latin II", "ASCII"}},
      // No entry for the second description: 2 is opis3, 3 opis4.
      {"DibalAddTextsFrom", {"(nie wysyłaj opisów)", "Opis 1", "Opis 3", "Opis 4"}},
  };
  return listy;
}

const ListaParametru& Lista(const std::string& klucz) {
  for (const ListaParametru& l : ListyParametrow())
    if (klucz == l.Klucz) return l;
  throw rtl::Exception("Parametr " + klucz + " nie ma listy wartości");
}

}  // namespace dibal
