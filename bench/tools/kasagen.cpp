// Writes a host export file kasa.exp of a given number of goods, the same
// bytes for the same seed: VAT rates, units, assortment groups, then goods
// as a shop's back office sends them to its label scales. Most goods carry a
// weighed-goods barcode of one of four formats (prefixes 21, 22, 27, 28, each
// with its own five-digit scale code), some a packaged goods' EAN-13 or a
// short shop code that the scale does not take. Names are Polish, with their
// letters in code page 1250, of every length up to past the scales' widths;
// every status occurs; descriptions are lists of numbers or plain text.
//
//   morvane_kasagen GOODS SEED FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A small seeded generator whose sequence is the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<std::uint32_t>(s_ >> 16);
  }
  // An integer in [lo, hi].
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
  bool Percent(int p) { return Between(1, 100) <= p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Next() % v.size()];
  }

 private:
  std::uint64_t s_;
};

const std::vector<std::string> kRzeczowniki = {
    "Kiełbasa", "Szynka", "Polędwica", "Boczek", "Schab", "Karkówka", "Salceson", "Pasztet",
    "Kaszanka", "Parówki", "Ser", "Twaróg", "Masło", "Śledź", "Łosoś", "Makrela", "Dorsz",
    "Pstrąg", "Jabłka", "Gruszki", "Śliwki", "Pomidory", "Ogórki", "Ziemniaki", "Cebula",
    "Pieczarki", "Orzechy", "Rodzynki", "Cukierki", "Chałwa", "Żurek", "Pierogi"};
const std::vector<std::string> kPrzymiotniki = {
    "wędzona", "śląska", "żywiecka", "krakowska", "wiejski", "staropolska", "pieczony",
    "gotowana", "suszona", "marynowany", "świeże", "żółty", "łagodny", "ostra", "domowy",
    "tradycyjna", "z czosnkiem", "w plastrach", "bez skóry", "z ziołami", "extra", "luz"};
const std::vector<std::string> kSklad = {
    "mięso wieprzowe", "sól", "przyprawy naturalne", "cukier", "czosnek", "pieprz",
    "białko sojowe", "skrobia ziemniaczana", "woda", "mleko pasteryzowane", "kultury bakterii",
    "olej rzepakowy", "gorczyca", "seler", "glutaminian sodu", "azotyn sodu"};
const std::vector<std::string> kStatusy = {"DOD", "AKT", "AKT", "CEN", "CEN", "CEN", "USU", "AKT", "DOD", "CEN"};

char CyfraKontrolna(const std::string& dwanascie) {
  int suma = 0;
  for (int i = 0; i < 12; ++i) suma += (dwanascie[i] - '0') * (i % 2 ? 3 : 1);
  return static_cast<char>('0' + (10 - suma % 10) % 10);
}

std::string Cyfry(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Between(0, 9));
  return s;
}

// A weighed-goods barcode carrying the five-digit scale code `kod`.
std::string KodWazony(Random& r, int kod) {
  static const char* const kPrefiksy[] = {"21", "22", "27", "28"};
  char piec[6];
  std::snprintf(piec, sizeof piec, "%05d", kod);
  std::string s = kPrefiksy[r.Between(0, 3)];
  s += piec;
  s += "00000";
  return s + CyfraKontrolna(s);
}

std::string Ean13(Random& r) {
  std::string s = "590" + Cyfry(r, 9);
  return s + CyfraKontrolna(s);
}

std::string Nazwa(Random& r, int plu) {
  std::string s = r.Pick(kRzeczowniki);
  const int slowa = r.Between(0, 3);
  for (int i = 0; i < slowa; ++i) {
    s += ' ';
    s += r.Pick(kPrzymiotniki);
  }
  if (r.Percent(30)) {
    s += ' ';
    s += std::to_string(r.Between(1, 20) * 50);
    s += 'g';
  }
  if (r.Percent(10)) {
    s += " nr ";
    s += std::to_string(plu);
  }
  return s;
}

// A list of numbers (label texts by number) or an ingredient text.
std::string Opis1(Random& r) {
  const int rodzaj = r.Between(1, 10);
  if (rodzaj <= 5) {
    std::string s;
    const int n = r.Between(1, 12);
    for (int i = 0; i < n; ++i) {
      if (i) s += ',';
      s += std::to_string(r.Between(0, 9999));
    }
    return s;
  }
  if (rodzaj <= 8) {
    std::string s = "Skład: ";
    const int n = r.Between(2, 9);
    for (int i = 0; i < n; ++i) {
      if (i) s += ", ";
      s += r.Pick(kSklad);
    }
    return s + ". Przechowywać w temperaturze 0-6°C.";
  }
  return "";
}

std::string Kwota(long long grosze) { return std::to_string(grosze); }

void Linia(std::string& out, const std::string& linia) {
  out += linia;
  out += "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: morvane_kasagen GOODS SEED FILE\n", stderr);
    return 2;
  }
  const int towary = std::atoi(argv[1]);
  Random r(std::strtoull(argv[2], nullptr, 10));
  std::string out;
  out.reserve(static_cast<std::size_t>(towary) * 220 + 4096);
  Linia(out, "# Eksport towarów do wag etykietujących");
  Linia(out, "[STAWKI VAT]");
  for (const char* v : {"VAT;23", "VAT;8", "VAT;5", "VAT;0", "VAT;zw", "VAT;-1"}) Linia(out, v);
  Linia(out, "[JEDNOSTKI]");
  for (const char* j : {"JM;1;0;szt", "JM;2;3;kg", "JM;3;0;opak", "JM;4;3;l"}) Linia(out, j);
  Linia(out, "[ASORTYMENT]");
  for (int a = 1; a <= 20; ++a) Linia(out, "ASS;" + std::to_string(a) + ";Grupa " + r.Pick(kRzeczowniki));
  Linia(out, "[TOWARY]");
  static const int kStawki[] = {23, 8, 5, 0};
  int kodWagi = 0;
  for (int plu = 1; plu <= towary; ++plu) {
    const int rodzaj = r.Between(1, 100);
    std::string kod;
    bool wazony = false;
    if (rodzaj <= 85 && kodWagi < 99999) {
      kod = KodWazony(r, ++kodWagi);
      wazony = r.Percent(80);
    } else if (rodzaj <= 95) {
      kod = Ean13(r);
    } else {
      kod = std::to_string(r.Between(1, 99999));
    }
    const long long cena = r.Between(99, 19999);
    const int stawka = kStawki[r.Between(0, 3)];
    std::string poziom;
    if (r.Percent(5)) poziom = std::to_string(r.Between(0, 3));
    std::string l = "PLU;" + std::to_string(plu) + ";" + std::to_string(plu * 3 + 7) + ";" + kod + ";" +
                    Nazwa(r, plu) + ";" + Kwota(cena) + ";" + Kwota(cena * 85 / 100) + ";" +
                    Kwota(cena * 110 / 100) + ";" + Kwota(cena * 95 / 100) + ";" +
                    std::to_string(stawka) + ";" + (wazony ? "2" : "1") + ";" + (wazony ? "T" : "F") +
                    ";" + (wazony ? "3" : "0") + ";F;F;" + (r.Percent(2) ? "T" : "F") + ";;;" +
                    std::to_string(r.Between(1, 20)) + ";" + r.Pick(kStatusy) + ";" + Opis1(r) + ";" +
                    std::to_string(r.Between(1, 30)) + "," + std::to_string(r.Between(0, 50)) + "," +
                    std::to_string(r.Between(0, 9)) + ";10.13.14.0;;" + std::to_string(r.Between(3, 60)) +
                    ";" + poziom + ";" + (r.Percent(2) ? "500" : "1000") + ";" +
                    (r.Percent(10) ? "Produkt polski" : "") + ";;0;" + std::to_string(stawka * 100);
    Linia(out, l);
  }
  Linia(out, "[KASJERZY]");
  Linia(out, "OPER;1;Kowalska;2;1;");
  Linia(out, "WAL;EUR;Euro;43000;F;T");
  Linia(out, "EURO;43000");

  std::FILE* f = std::fopen(argv[3], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "morvane_kasagen: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("%d goods, %zu bytes\n", towary, out.size());
  return 0;
}
