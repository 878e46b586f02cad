// kasagen: writes a host export file kasa.exp of made-up goods for the demo,
// the tests and the benchmarks. The same options and seed give the same bytes
// on every platform, so figures taken over a generated file stay comparable
// from run to run. Two forms: the plain one (goods lines only, every knob of
// the barcodes at hand) and the shop one (a whole export file as a shop's back
// office writes it, for benchmarks). Names are Polish, stored in code page
// 1250 as the host writes them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The defaults quoted in this text repeat the initialisers of Options and must be changed together
// with them. It goes to standard output for --help and to standard error, with exit code 2, when
// Parse fails.
const char kUsage[] =
    "usage: kasagen [--form plain|shop] [--count N] [--seed S] [--out FILE] [OPTIONS]\n"
    "       kasagen GOODS SEED FILE\n"
    "Writes a host export file of made-up goods; the same options and seed give\n"
    "the same bytes on every platform. The second form is the benchmarks' one:\n"
    "--form shop --count GOODS --seed SEED --out FILE, with a line\n"
    "\"GOODS goods, BYTES bytes\" on standard output.\n"
    "\n"
    "  --form F            plain (default) or shop\n"
    "  --count N           goods to write (default 40)\n"
    "  --seed S            seed of the generator (default 1)\n"
    "  --out FILE          where to write (default kasa.exp; - for standard output)\n"
    "\n"
    "plain: goods lines only, PLU 1 to N; a share of them with a 13-digit weighed\n"
    "code (prefix, scale code, price digits, check digit), the others with a short\n"
    "code from a range; every status at random.\n"
    "  --short-from A      first short code (default 1)\n"
    "  --short-to B        last short code (default 999)\n"
    "  --weighed-prefix P  two-digit prefix of the weighed codes, 20 to 29 (default 21)\n"
    "  --weighed-percent W share of goods with a weighed code (default 50)\n"
    "  --code-digits D     digits of the scale code in a weighed code: 5 (default,\n"
    "                      barcode format PPSSSSSWWWWWC) or 6 (PPSSSSSSWWWWC); the\n"
    "                      scale code is the PLU, so with 5 digits N is at most 99999\n"
    "  --refused N         goods whose weighed code holds a letter, which no scale\n"
    "                      accepts, spread evenly (default 0)\n"
    "\n"
    "shop: VAT rates, units and assortment groups, then the goods, then cashiers\n"
    "and currencies. About 85 in 100 goods carry a weighed code, each with its own\n"
    "scale code, numbered from 1 in the order of the file:\n"
    "  scale codes 1 to 99999        prefixes 21, 22, 27, 28 at random, formats\n"
    "                                21SSSSSWWWWWC 22SSSSSWWWWWC 27GGSSSWWWWWC\n"
    "                                28GGSSSCCCCCC\n"
    "  scale codes 100000 to 999999  prefix 29, format 29SSSSSSWWWWC (six digits:\n"
    "                                too long for series M)\n"
    "  from 1000000 on               prefix 20, format 20SSSSSSSSSSC: distinct\n"
    "                                barcodes above the largest scale code, which\n"
    "                                the driver refuses\n"
    "the others an EAN-13 of packaged goods (prefix 590) or a short shop code.\n"
    "Names of every length up to past the scales' widths; descriptions as lists of\n"
    "numbers or plain text.\n";

enum class Form { Plain, Shop };

// What Parse fills in and the two generators read. The form, count, seed and out fields serve both
// forms; the rest is read by Plain alone. Parse keeps prefix within 20 to 29, weighedPercent
// within 0 to 100 and codeDigits at 5 or 6, and Plain relies on that for the length of its codes.
struct Options {
  Form form = Form::Plain;
  long long count = 40;
  unsigned long long seed = 1;
  std::string out = "kasa.exp";
  // The plain form's barcodes.
  long long shortFrom = 1, shortTo = 999;
  int prefix = 21;
  int weighedPercent = 50;
  int codeDigits = 5;
  long long refused = 0;
};

// Accepts a decimal number that fills the whole string: "12" passes, "12x" and an empty string
// fail. v is overwritten even on failure.
bool Number(const char* s, long long& v) {
  char* end = nullptr;
  v = std::strtoll(s, &end, 10);
  return *s && end && *end == '\0';
}

bool Unsigned(const char* s, unsigned long long& v) {
  char* end = nullptr;
  v = std::strtoull(s, &end, 10);
  // strtoull takes "-1" and wraps it round to the largest value, so a leading minus is turned away
  // here.
  return *s && *s != '-' && end && *end == '\0';
}

// Fills o from the command line and returns false for anything it can't accept, after which main
// prints the usage. On failure o may be partly changed.
bool Parse(int argc, char** argv, Options& o) {
  // The short form is recognised by exactly three arguments, the first without a dash: "1000 7
  // kasa.exp" means the shop form, 1000 goods and seed 7. An option line has an option name in
  // that place, so the two don't mix.
  if (argc == 4 && argv[1][0] != '-') {
    o.form = Form::Shop;
    o.out = argv[3];
    return Number(argv[1], o.count) && o.count >= 0 && Unsigned(argv[2], o.seed);
  }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    // Apart from --help, each option takes a value, so a name at the very end is an error and the
    // loop moves on by two.
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    long long n = 0;
    if (a == "--out") {
      o.out = v;
      continue;
    }
    if (a == "--form") {
      if (std::strcmp(v, "plain") == 0) o.form = Form::Plain;
      else if (std::strcmp(v, "shop") == 0) o.form = Form::Shop;
      else return false;
      continue;
    }
    // Handled ahead of the common number check because a seed may use the full unsigned range,
    // beyond what a long long holds.
    if (a == "--seed") {
      if (!Unsigned(v, o.seed)) return false;
      continue;
    }
    // From here on the options are numeric and none of them may be negative. The range tests are
    // part of the conditions below, so a value such as --weighed-prefix 31 matches no branch and
    // ends in the same false as an unknown option.
    if (!Number(v, n) || n < 0) return false;
    if (a == "--count") o.count = n;
    else if (a == "--short-from") o.shortFrom = n;
    else if (a == "--short-to") o.shortTo = n;
    else if (a == "--weighed-prefix" && n >= 20 && n <= 29) o.prefix = static_cast<int>(n);
    else if (a == "--weighed-percent" && n <= 100) o.weighedPercent = static_cast<int>(n);
    else if (a == "--code-digits" && (n == 5 || n == 6)) o.codeDigits = static_cast<int>(n);
    else if (a == "--refused") o.refused = n;
    else return false;
  }
  // Tested at the end because the two limits may come in either order. A range turned round, such
  // as 10 to 9, would give Plain a span of 0 to divide by.
  return o.shortFrom <= o.shortTo;
}

// The EAN-13 check digit of 12 digits.
char CheckDigit(const std::string& digits12) {
  // Digits are weighted 1, 3, 1, 3... from the left, and the check digit brings the sum up to a
  // multiple of 10. For 210000100000 the sum is 2 + 3 + 1 = 6, which gives 4. The outer % 10 turns
  // the 10 of an already round sum into 0. At least 12 characters are required, all of them
  // digits.
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += (digits12[i] - '0') * (i % 2 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Pads on the left up to the width: 7 with width 5 gives "00007". A longer number is not cut, so
// 123456 with width 5 stays six digits and would make a barcode too long; callers have to choose
// the width to fit. v must not be negative.
std::string Zeros(long long v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// Ends each line with CR LF itself, so the output must not go through a text mode that translates
// line ends.
void Line(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

// ---- The plain form ----

// Goods names a Polish shop sells; written in UTF-8 here, stored as code
// page 1250 by the compiler.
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
// The draw in Plain uses the literal 4, so it has to follow the length of this table.
const char* const kStatusy[] = {"DOD", "AKT", "CEN", "USU"};

// mt19937's sequence is the same everywhere, unlike the standard
// distributions; Below(n) is 0 .. n-1.
class PlainRandom {
 public:
  // Just the low 32 bits of the seed count here: seeds 1 and 4294967297 produce the same goods.
  explicit PlainRandom(unsigned long long seed) : gen_(static_cast<std::uint32_t>(seed)) {}
  // For n = 0 it returns 0 without drawing, which leaves the sequence where it was.
  std::uint32_t Below(std::uint32_t n) { return n ? gen_() % n : 0; }

 private:
  std::mt19937 gen_;
};

// Builds the whole plain file in memory and returns it. The bytes depend on the order of the
// draws: weighed or not, price digits, name, price, status. Adding, removing or moving a draw
// changes the goods that follow it for the same seed.
std::string Plain(const Options& o) {
  PlainRandom rnd(o.seed);
  std::string text;
  // An estimate of 80 bytes a line to save reallocations; the string still grows if lines are
  // longer.
  text.reserve(static_cast<std::size_t>(o.count) * 80);
  // The number of short codes before they start again. With 1 to 999 it is 999.
  const long long shortSpan = o.shortTo - o.shortFrom + 1;
  // A weighed code's price takes the digits its scale code leaves.
  const std::uint32_t priceSpan = o.codeDigits == 5 ? 100000 : 10000;
  // Refused goods are spread evenly through the file.
  const long long refuseEvery = o.refused > 0 ? (o.count / o.refused > 0 ? o.count / o.refused : 1) : 0;
  // Rounding the distance down can give more hits than asked for: 50 goods with 20 refused have
  // distance 2 and 25 hits. This counter stops after the 20th.
  long long refusedLeft = o.refused;
  for (long long i = 0; i < o.count; ++i) {
    const long long plu = i + 1;
    bool refuse = refusedLeft > 0 && refuseEvery > 0 && i % refuseEvery == refuseEvery / 2;
    // A refused good is weighed by definition and skips the percentage draw, so changing --refused
    // also shifts the random values of the goods after it.
    bool weighed = refuse || static_cast<int>(rnd.Below(100)) < o.weighedPercent;
    // Example with prefix 21 and five code digits: PLU 7 and a price draw of 1234 give 21 00007
    // 01234, and the check digit 6 makes it 2100007012346.
    std::string kod;
    if (weighed) {
      // Prefix, the scale code (the PLU), the price digits, check digit.
      std::string d = std::to_string(o.prefix) + Zeros(plu, o.codeDigits) +
                      Zeros(rnd.Below(priceSpan), 10 - o.codeDigits);
      if (refuse) {
        // Index 4 is the third digit of the scale code, behind the two-digit prefix. CheckDigit
        // expects digits alone, so a fixed "0" takes its place and the code keeps its 13
        // characters.
        d[4] = 'X';
        --refusedLeft;
        kod = d + "0";
      } else {
        kod = d + CheckDigit(d);
      }
    } else {
      // Codes repeat once the range is used up: with 1 to 999, PLU 999 gets 999 and PLU 1000 gets
      // 1 again. The count runs over all goods, so a weighed good leaves its short code unused.
      kod = std::to_string(o.shortFrom + (plu - 1) % shortSpan);
    }
    std::string nazwa = kNazwy[rnd.Below(sizeof kNazwy / sizeof *kNazwy)];
    // From 99 to 5098. The prices derived from it below use integer division and drop the
    // fraction: 99 gives 89 and 108.
    long long cena = 99 + static_cast<long long>(rnd.Below(5000));
    const char* status = kStatusy[rnd.Below(4)];
    // The weighed flag sets three fields together, 5, T and 3 against 23, F and 0, so they agree
    // with the kind of barcode.
    Line(text, "PLU;" + std::to_string(plu) + ";0;" + kod + ";" + nazwa + ";" + std::to_string(cena) +
                   ";" + std::to_string(cena * 9 / 10) + ";" + std::to_string(cena * 11 / 10) + ";" +
                   std::to_string(cena) + ";" + (weighed ? "5" : "23") + ";1;" + (weighed ? "T" : "F") +
                   ";" + (weighed ? "3" : "0") + ";F;F;F;0;;1;" + status);
  }
  return text;
}

// ---- The shop form ----

// A small seeded generator whose sequence is the same on every platform.
class ShopRandom {
 public:
  // The + 1 gives seed 0 a state other than zero. From a zero state the shifts and xors in Next
  // would produce nothing but zeros.
  explicit ShopRandom(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  // Advances the 64-bit state and returns 32 bits from its middle, bits 16 to 47. The unsigned
  // arithmetic has a fixed width, so the sequence does not depend on the compiler.
  std::uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<std::uint32_t>(s_ >> 16);
  }
  // An integer in [lo, hi].
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
  // Uses up one draw whatever p is. 0 gives false and 100 gives true.
  bool Percent(int p) { return Between(1, 100) <= p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    // The vector must not be empty, as its size is the divisor. An entry that occurs several times
    // is picked that much more often.
    return v[Next() % v.size()];
  }

 private:
  std::uint64_t s_;
};

// Pick chooses from these lists by index, so adding, removing or moving an entry changes the files
// that a given seed produces.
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
// Repeated entries act as weights. Of the ten, CEN has four, AKT three, DOD two and USU one, which
// makes about 40, 30, 20 and 10 per cent of the goods.
const std::vector<std::string> kStatusyShop = {"DOD", "AKT", "AKT", "CEN", "CEN",
                                               "CEN", "USU", "AKT", "DOD", "CEN"};

std::string Digits(ShopRandom& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Between(0, 9));
  return s;
}

// A weighed-goods barcode carrying the scale code `kod` (from 1): five
// digits under one of four prefixes up to 99999, six under prefix 29 up to
// the largest scale code, ten under prefix 20 beyond it.
std::string WeighedCode(ShopRandom& r, long long kod) {
  static const char* const kPrefiksy[] = {"21", "22", "27", "28"};
  std::string s;
  // Each branch builds 12 digits for CheckDigit: 2 + 5 + 5, 2 + 6 + 4 or 2 + 10. Scale code 100000
  // becomes 29 100000 0000 with check digit 0. The digits after the scale code are zeros, and the
  // prefix is drawn at random in the first branch alone.
  if (kod <= 99999) {
    s = kPrefiksy[r.Between(0, 3)] + Zeros(kod, 5) + "00000";
  } else if (kod <= 999999) {
    s = "29" + Zeros(kod, 6) + "0000";
  } else {
    s = "20" + Zeros(kod, 10);
  }
  return s + CheckDigit(s);
}

std::string Ean13(ShopRandom& r) {
  // Three fixed digits and nine random ones give the 12 that CheckDigit needs.
  std::string s = "590" + Digits(r, 9);
  return s + CheckDigit(s);
}

// Puts a name together from a noun, up to three adjectives, sometimes a weight and sometimes the
// PLU, for example "Ser żółty 250g nr 12". Words are drawn independently, so an adjective can
// repeat or disagree with the noun.
std::string Name(ShopRandom& r, long long plu) {
  std::string s = r.Pick(kRzeczowniki);
  const int slowa = r.Between(0, 3);
  for (int i = 0; i < slowa; ++i) {
    s += ' ';
    s += r.Pick(kPrzymiotniki);
  }
  if (r.Percent(30)) {
    s += ' ';
    // Multiples of 50, from 50g to 1000g.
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
std::string Description(ShopRandom& r) {
  // Half of the goods get a list of numbers, three in ten an ingredient text and two in ten an
  // empty description. None of the texts holds a semicolon, which would split the field in the
  // goods line.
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

// Builds the whole shop file in memory, section by section. Rates, units and groups are written
// ahead of the goods that use their numbers.
std::string Shop(const Options& o) {
  ShopRandom r(o.seed);
  std::string out;
  out.reserve(static_cast<std::size_t>(o.count) * 220 + 4096);
  Line(out, "# Eksport towarów do wag etykietujących");
  Line(out, "[STAWKI VAT]");
  for (const char* v : {"VAT;23", "VAT;8", "VAT;5", "VAT;0", "VAT;zw", "VAT;-1"}) Line(out, v);
  Line(out, "[JEDNOSTKI]");
  for (const char* j : {"JM;1;0;szt", "JM;2;3;kg", "JM;3;0;opak", "JM;4;3;l"}) Line(out, j);
  Line(out, "[ASORTYMENT]");
  // Groups 1 to 20; the goods below draw a number from the same range, so the two limits belong
  // together.
  for (int a = 1; a <= 20; ++a) Line(out, "ASS;" + std::to_string(a) + ";Grupa " + r.Pick(kRzeczowniki));
  Line(out, "[TOWARY]");
  // A selection of the numeric rates written under [STAWKI VAT] above. The draw from it uses the
  // indexes 0 to 3 and must follow its length.
  static const int kStawki[] = {23, 8, 5, 0};
  // Moves on just when a weighed code is made, so scale codes run without gaps although PLU
  // numbers skip over the other goods. The longer code formats therefore begin later than at the
  // same PLU.
  long long kodWagi = 0;
  for (long long plu = 1; plu <= o.count; ++plu) {
    // Values 1 to 85 give a weighed code, 86 to 95 an EAN-13 and 96 to 100 a short code.
    const int rodzaj = r.Between(1, 100);
    std::string kod;
    bool wazony = false;
    if (rodzaj <= 85) {
      kod = WeighedCode(r, ++kodWagi);
      // A weighed code does not settle the unit: about one in five such goods is still written
      // with the fields 1, F and 0, as in the JM line for szt, instead of 2, T and 3.
      wazony = r.Percent(80);
    } else if (rodzaj <= 95) {
      kod = Ean13(r);
    } else {
      kod = std::to_string(r.Between(1, 99999));
    }
    const long long cena = r.Between(99, 19999);
    const int stawka = kStawki[r.Between(0, 3)];
    // Stays empty for about 95 in 100 goods, which writes an empty field; the semicolons around it
    // remain, so later fields keep their position.
    std::string poziom;
    if (r.Percent(5)) poziom = std::to_string(r.Between(0, 3));
    // The derived prices are whole numbers with the fraction dropped: 999 gives 849, 1098 and 949.
    // The last field is the rate times 100, so 23 ends the line as 2300.
    std::string l = "PLU;" + std::to_string(plu) + ";" + std::to_string(plu * 3 + 7) + ";" + kod + ";" +
                    Name(r, plu) + ";" + std::to_string(cena) + ";" + std::to_string(cena * 85 / 100) + ";" +
                    std::to_string(cena * 110 / 100) + ";" + std::to_string(cena * 95 / 100) + ";" +
                    std::to_string(stawka) + ";" + (wazony ? "2" : "1") + ";" + (wazony ? "T" : "F") +
                    ";" + (wazony ? "3" : "0") + ";F;F;" + (r.Percent(2) ? "T" : "F") + ";;;" +
                    std::to_string(r.Between(1, 20)) + ";" + r.Pick(kStatusyShop) + ";" + Description(r) +
                    ";" + std::to_string(r.Between(1, 30)) + "," + std::to_string(r.Between(0, 50)) + "," +
                    std::to_string(r.Between(0, 9)) + ";10.13.14.0;;" + std::to_string(r.Between(3, 60)) +
                    ";" + poziom + ";" + (r.Percent(2) ? "500" : "1000") + ";" +
                    (r.Percent(10) ? "Produkt polski" : "") + ";;0;" + std::to_string(stawka * 100);
    Line(out, l);
  }
  // The closing lines are fixed text and take no random draws.
  Line(out, "[KASJERZY]");
  Line(out, "OPER;1;Kowalska;2;1;");
  Line(out, "WAL;EUR;Euro;43000;F;T");
  Line(out, "EURO;43000");
  return out;
}

}  // namespace

// Returns 2 for options it can't use and 1 when the output can't be opened or written.
int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // With five digits the PLU serves as scale code, and 100000 would no longer fit the 13-digit
  // barcode. The shop form needs no such limit, because WeighedCode changes the format as the
  // numbers grow.
  if (o.form == Form::Plain && o.codeDigits == 5 && o.count > 99999) {
    std::fputs("kasagen: more than 99999 goods need --code-digits 6 for their own weighed codes\n", stderr);
    return 2;
  }
  const std::string text = o.form == Form::Shop ? Shop(o) : Plain(o);
  // Binary mode keeps the CR LF pairs as they were built, on Windows too.
  std::FILE* f = o.out == "-" ? stdout : std::fopen(o.out.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "kasagen: cannot write %s\n", o.out.c_str());
    return 1;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The flush or close stands first in the condition so that it runs even after a failed fwrite.
  // Its result counts because buffered data may meet a full disk just then. Standard output is
  // flushed and left open.
  ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "kasagen: write failed\n");
    return 1;
  }
  // Left out when the goods themselves go to standard output, where this line would end up inside
  // the export.
  if (o.form == Form::Shop && f != stdout) std::printf("%lld goods, %zu bytes\n", o.count, text.size());
  return 0;
}
