// kasagen: writes a host export file kasa.exp of made-up goods for
// demonstrations and benchmarks. The same options and seed give the same
// file on every platform. Names are Polish (code page 1250, as the host
// writes them); barcodes are short codes from a range or 13-digit weighed
// codes with a prefix; statuses cycle through all four kinds at random.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: kasagen [--count N] [--seed S] [--short-from A] [--short-to B]\n"
    "               [--weighed-prefix P] [--weighed-percent W] [--refused N] [--out FILE]\n"
    "  --count N           goods to write (default 40)\n"
    "  --seed S            seed of the generator (default 1)\n"
    "  --short-from A      first short code (default 1)\n"
    "  --short-to B        last short code (default 999)\n"
    "  --weighed-prefix P  two-digit prefix of the weighed codes (default 21)\n"
    "  --weighed-percent W share of goods with a weighed code (default 50)\n"
    "  --refused N         goods whose weighed code holds a letter, which no\n"
    "                      scale accepts (default 0)\n"
    "  --out FILE          where to write (default kasa.exp; - for standard output)\n";

struct Options {
  long count = 40;
  unsigned long seed = 1;
  long shortFrom = 1, shortTo = 999;
  int prefix = 21;
  int weighedPercent = 50;
  long refused = 0;
  std::string out = "kasa.exp";
};

// Goods names a Polish shop sells; written in UTF-8 here, stored
// as code page 1250 by the compiler.
const char* const kNazwy[] = {
    "Ser żółty gouda",     "Szynka wiejska",     "Kiełbasa śląska",    "Polędwica sopocka",
    "Boczek wędzony",      "Schab pieczony",     "Kaszanka gryczana",  "Pasztet domowy",
    "Salceson włoski",     "Żeberka wędzone",    "Łosoś wędzony",      "Śledź w oleju",
    "Pstrąg świeży",       "Twaróg półtłusty",   "Jabłka Szampion",    "Gruszki Konferencja",
    "Śliwki węgierki",     "Pomidory malinowe",  "Ogórki gruntowe",    "Ziemniaki młode",
    "Cebula czerwona",     "Marchew myta",       "Pieczarki świeże",   "Orzechy włoskie",
    "Rodzynki sułtańskie", "Cukierki krówki",    "Chałwa waniliowa",   "Kabanosy drobiowe",
    "Parówki cielęce",     "Mortadela",          "Żółty ser królewski", "Oscypek góralski",
    "Bryndza podhalańska", "Kurczak zagrodowy",  "Udko z kurczaka",    "Filet z indyka",
    "Karkówka wieprzowa",  "Wołowina gulaszowa", "Dorsz bałtycki",     "Węgorz wędzony",
};
const char* const kStatusy[] = {"DOD", "AKT", "CEN", "USU"};

class Random {
 public:
  explicit Random(unsigned long seed) : gen_(static_cast<std::uint32_t>(seed)) {}
  // 0 .. n-1; mt19937's sequence is the same everywhere, unlike the
  // standard distributions.
  std::uint32_t Below(std::uint32_t n) { return n ? gen_() % n : 0; }

 private:
  std::mt19937 gen_;
};

// The EAN-13 check digit of 12 digits.
char CheckDigit(const std::string& digits12) {
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (digits12[static_cast<std::size_t>(i)] - '0') * (i % 2 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string Zeros(long v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

bool Number(const char* s, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 10);
  return *s && end && *end == '\0';
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    long n = 0;
    if (a == "--out") {
      o.out = v;
      continue;
    }
    if (!Number(v, n) || n < 0) return false;
    if (a == "--count") o.count = n;
    else if (a == "--seed") o.seed = static_cast<unsigned long>(n);
    else if (a == "--short-from") o.shortFrom = n;
    else if (a == "--short-to") o.shortTo = n;
    else if (a == "--weighed-prefix" && n >= 20 && n <= 29) o.prefix = static_cast<int>(n);
    else if (a == "--weighed-percent" && n <= 100) o.weighedPercent = static_cast<int>(n);
    else if (a == "--refused") o.refused = n;
    else return false;
  }
  return o.shortFrom <= o.shortTo;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Random rnd(o.seed);
  std::string text;
  text.reserve(static_cast<std::size_t>(o.count) * 80);
  const long shortSpan = o.shortTo - o.shortFrom + 1;
  // Refused goods are spread evenly through the file.
  const long refuseEvery = o.refused > 0 ? (o.count / o.refused > 0 ? o.count / o.refused : 1) : 0;
  long refusedLeft = o.refused;
  for (long i = 0; i < o.count; ++i) {
    const long plu = i + 1;
    bool refuse = refusedLeft > 0 && refuseEvery > 0 && i % refuseEvery == refuseEvery / 2;
    bool weighed = refuse || static_cast<int>(rnd.Below(100)) < o.weighedPercent;
    std::string kod;
    if (weighed) {
      // Prefix, five code digits, five price digits, check digit; the code
      // digits follow the PLU so that every goods has its own.
      std::string d = std::to_string(o.prefix) + Zeros(plu % 100000, 5) + Zeros(rnd.Below(100000), 5);
      if (refuse) {
        d[4] = 'X';
        --refusedLeft;
        kod = d + "0";
      } else {
        kod = d + CheckDigit(d);
      }
    } else {
      kod = std::to_string(o.shortFrom + (plu - 1) % shortSpan);
    }
    std::string nazwa = kNazwy[rnd.Below(sizeof kNazwy / sizeof *kNazwy)];
    long cena = 99 + static_cast<long>(rnd.Below(5000));
    const char* status = kStatusy[rnd.Below(4)];
    text += "PLU;" + std::to_string(plu) + ";0;" + kod + ";" + nazwa + ";" + std::to_string(cena) +
            ";" + std::to_string(cena * 9 / 10) + ";" + std::to_string(cena * 11 / 10) + ";" +
            std::to_string(cena) + ";" + (weighed ? "5" : "23") + ";1;" + (weighed ? "T" : "F") +
            ";" + (weighed ? "3" : "0") + ";F;F;F;0;;1;" + status + "\r\n";
  }
  std::FILE* f = o.out == "-" ? stdout : std::fopen(o.out.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "kasagen: cannot write %s\n", o.out.c_str());
    return 1;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "kasagen: write failed\n");
    return 1;
  }
  return 0;
}
