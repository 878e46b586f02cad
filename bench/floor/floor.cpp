// The yardstick of the export's speed: a lean converter that does the goods
// export's whole work without a connection (DibalPort 0) in one pass over
// one read of kasa.exp, writing what the driver writes, byte for byte:
//
//  - kasa.exp appended to ARCH2.EXP under its dated header, its lines ended
//    by CR LF as the archive ends them;
//  - every line read as the export reader reads it: trimmed, comments and
//    section headers skipped, split at ";"; the goods fields converted and
//    checked as the reader checks them (strict integers, flags, the status
//    word, the optional groups, the price level and the quantity scaling);
//    contractor, assortment and euro lines checked where the reader can
//    refuse them. A refused line refuses the whole file: no record file, no
//    result file (the archive stays appended);
//  - the barcode rules with the host's weighed-barcode formats, short codes
//    from a range, the associated subgroup; the name cut and its letters
//    converted; the records of every series; the capacity;
//  - the folders tried for writing first; a kasa.exp in UTF-8 refused;
//  - the export's entry in kasa.log (refused goods, warnings, counts) at its
//    end; goods refused with a reason left out of wynik.exp; dibal.exp
//    through dibal.tmp, wynik.exp
//    through wynik.tmp, each flushed to the disk and renamed; the archive's
//    flush started when it is written and waited for before the result is
//    handed over, as the driver does; the lock file dibal.lck held to the
//    end.
//
// It reads the same settings file as hostsim (param.KEY=VALUE, barcode=,
// device.dir; plain ASCII values) and knows no other connection than none.
// Numbers are printed without the C formats, the outputs streamed in large
// blocks, nothing is allocated per goods. make bench checks its files
// against the driver's (bench/floor_check.sh) before timing either.
//
//   morvane_floor SETTINGS
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

using View = std::string_view;

[[noreturn]] void Fail(int code, const std::string& why) {
  std::fprintf(stderr, "morvane_floor: %s\n", why.c_str());
  std::exit(code);
}

// ------------------------------------------------------------ numbers

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One to nine digits: the usual number of the file.
bool ShortDigits(View w, int& v) {
  if (w.empty() || w.size() > 9) return false;
  int x = 0;
  for (char c : w) {
    if (!IsDigit(c)) return false;
    x = x * 10 + (c - '0');
  }
  v = x;
  return true;
}

// The run-time library's integer: blanks, a sign, "$" or "0x" for
// hexadecimal, digits only, within 32 bits.
bool TryInt(View s, int& value) {
  int v;
  if (ShortDigits(s, v)) return value = v, true;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  if (i >= s.size()) return false;
  unsigned long long acc = 0;
  const unsigned long long limit = neg ? 9223372036854775808ull : 9223372036854775807ull;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d;
    if (IsDigit(c)) d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  const long long r = neg ? static_cast<long long>(0 - acc) : static_cast<long long>(acc);
  if (r < INT_MIN || r > INT_MAX) return false;
  value = static_cast<int>(r);
  return true;
}

int IntDef(View s, int fallback) {
  int v;
  return TryInt(s, v) ? v : fallback;
}

// A setting: decimal only, trimmed, 0 for anything else.
int SettingInt(View s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  if (s.find_first_of("$xX") != View::npos) return 0;
  return IntDef(s, 0);
}

View Trim(View s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The leading decimal number of a word as strtold reads it, decimal
// notation only; 0 for none.
long double Number(View w) {
  int whole;
  if (ShortDigits(w, whole)) return whole;
  const char* p = w.data();
  const char* const e = p + w.size();
  while (p < e && IsSpace(*p)) ++p;
  const char* const start = p;
  if (p < e && (*p == '+' || *p == '-')) ++p;
  const char* const digits = p;
  while (p < e && IsDigit(*p)) ++p;
  bool any = p > digits;
  if (p < e && *p == '.') {
    const char* f = ++p;
    while (p < e && IsDigit(*p)) ++p;
    any = any || p > f;
  }
  if (!any) return 0;
  if (p < e && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < e && (*q == '+' || *q == '-')) ++q;
    const char* x = q;
    while (q < e && IsDigit(*q)) ++q;
    if (q > x) p = q;
  }
  char buf[128];
  std::string big;
  const std::size_t n = static_cast<std::size_t>(p - start);
  const char* text;
  if (n < sizeof buf) {
    std::memcpy(buf, start, n);
    buf[n] = 0;
    text = buf;
  } else {
    big.assign(start, n);
    text = big.c_str();
  }
  long double v = std::strtold(text, nullptr);
  if (!std::isfinite(v)) v = v < 0 ? -LDBL_MAX : LDBL_MAX;
  return v;
}

// The leading integer as atol reads it, held to 32 bits.
int LeadingInt(View w) {
  const char* p = w.data();
  const char* const e = p + w.size();
  while (p < e && IsSpace(*p)) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  long long v = 0;
  while (p < e && IsDigit(*p)) {
    if (v <= INT_MAX) v = v * 10 + (*p - '0');
    ++p;
  }
  if (neg) v = -v;
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Half away from zero, a scaled fraction a hair below one half included.
long double RoundHalfUp(long double value) {
  if (value == 0) return 0;
  volatile long double a = std::fabs(value);
  if (!std::isfinite(a)) return value;
  long double r = std::floor(a);
  if (a - r - 0.5L >= -static_cast<long double>(1e-10)) r += 1;
  if (r == 0) return 0;
  return value < 0 ? -r : r;
}

// ------------------------------------------------------------ output

// A file written in large blocks through the platform's calls.
class Out {
 public:
  static constexpr std::size_t kBlock = 1 << 20;
  // The most one goods can add between two Room calls.
  static constexpr std::size_t kGoods = 64 * 1024;

  Out() : buf_(std::make_unique_for_overwrite<char[]>(kBlock + kGoods)) {}
  ~Out() {
    if (h_ != platform::kInvalidFile) platform::env().CloseFile(h_);
  }
  bool IsOpen() const { return h_ != platform::kInvalidFile; }
  void Create(const std::string& path) {
    path_ = path;
    h_ = platform::env().OpenFile(path, true, platform::Disposition::CreateAlways, false);
    if (h_ == platform::kInvalidFile) Fail(1, "cannot create " + path);
  }
  void Append(const std::string& path) {
    path_ = path;
    platform::Env& env = platform::env();
    h_ = env.OpenFile(path, true, platform::Disposition::OpenAlways, false);
    std::uint64_t size = 0;
    if (h_ == platform::kInvalidFile || !env.FileSize(h_, &size) ||
        !env.SeekFile(h_, static_cast<std::int64_t>(size), platform::SeekFrom::Begin, nullptr))
      Fail(1, "cannot open " + path);
  }
  // Where the next bytes go; kGoods bytes fit there.
  char* Room() {
    if (n_ >= kBlock) Write();
    return buf_.get() + n_;
  }
  void Advance(char* end) { n_ = static_cast<std::size_t>(end - buf_.get()); }
  void Put(const char* p, std::size_t n) {
    while (n > 0) {
      char* d = Room();
      const std::size_t k = n < kGoods ? n : kGoods;
      std::memcpy(d, p, k);
      Advance(d + k);
      p += k, n -= k;
    }
  }
  void Put(View s) { Put(s.data(), s.size()); }
  // What is written goes on to the disk meanwhile; Finish waits for it.
  void StartFlush() {
    Write();
    platform::env().StartFlush(h_);
  }
  // Written, flushed to the disk and closed, as a file handed on is.
  void Finish() {
    Write();
    platform::Env& env = platform::env();
    if (!env.FlushFile(h_)) Fail(1, "cannot flush " + path_);
    if (!env.CloseFile(h_)) Fail(1, "cannot close " + path_);
    h_ = platform::kInvalidFile;
  }
  void Discard() {
    if (h_ != platform::kInvalidFile) platform::env().CloseFile(h_);
    h_ = platform::kInvalidFile;
    platform::env().DeleteFile(path_);
  }

 private:
  void Write() {
    std::uint32_t w = 0;
    platform::Env& env = platform::env();
    if (n_ > 0 && (!env.WriteFile(h_, buf_.get(), static_cast<std::uint32_t>(n_), &w) || w != n_))
      Fail(1, "cannot write " + path_);
    // A large file goes on to the disk while the rest is written.
    if ((written_ += n_) >= kFlushEvery) {
      env.StartFlush(h_);
      written_ = 0;
    }
    n_ = 0;
  }
  static constexpr std::size_t kFlushEvery = 8 << 20;
  std::size_t written_ = 0;

  std::unique_ptr<char[]> buf_;
  std::size_t n_ = 0;
  platform::FileHandle h_ = platform::kInvalidFile;
  std::string path_;
};

char* Fill(char* d, char c, std::size_t n) {
  std::memset(d, c, n);
  return d + n;
}
char* Copy(char* d, View s) {
  std::memcpy(d, s.data(), s.size());
  return d + s.size();
}
// Right-aligned, filled on the left; never cut.
char* PadLeft(char* d, View s, std::size_t w, char fill) {
  if (s.size() < w) d = Fill(d, fill, w - s.size());
  return Copy(d, s);
}
// Left-aligned, blanks on the right; never cut.
char* PadRight(char* d, View s, std::size_t w) {
  d = Copy(d, s);
  return s.size() < w ? Fill(d, ' ', w - s.size()) : d;
}
// "%0*d": the sign, zeros up to the width, the digits.
char* Zeros(char* d, unsigned long long u, bool neg, std::size_t w) {
  char t[24];
  char* p = t + sizeof t;
  do *--p = static_cast<char>('0' + u % 10), u /= 10;
  while (u != 0);
  const std::size_t n = static_cast<std::size_t>(t + sizeof t - p);
  if (neg) *d++ = '-';
  if (n + neg < w) d = Fill(d, '0', w - n - neg);
  return Copy(d, View(p, n));
}
char* IntZ(char* d, long long v, std::size_t w) {
  return Zeros(d, v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v),
               v < 0, w);
}
// "%0*.0Lf": to the nearest unit, a tie to the even one.
char* PriceZ(char* d, long double v, std::size_t w) {
  const long double r = std::nearbyint(v);
  if (std::fabs(r) < 1e18L)
    return Zeros(d, static_cast<unsigned long long>(std::fabs(r)), std::signbit(r), w);
  char t[5000];
  const int n = std::snprintf(t, sizeof t, "%0*.0Lf", static_cast<int>(w), v);
  return Copy(d, View(t, static_cast<std::size_t>(n)));
}

// --------------------------------------------------------- settings

struct Settings {
  std::string dir, katalog, seria, adres;
  int kodyKD = 0, kodPocz = 0, kodKonc = 0, podgrupa = -1, plZnaki = 0, poziomCen = 0;
  int grupa = 0, addTextsFrom = 0, pojemnosc = 0;
  bool pluExact = false;
  std::vector<std::string> formaty;
};

Settings ReadSettings(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) Fail(2, std::string("cannot read ") + path);
  std::string text;
  char b[4096];
  for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) text.append(b, n);
  std::fclose(f);
  std::vector<std::pair<std::string, std::string>> kv;
  Settings s;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    View line = Trim(View(text).substr(pos, e - pos));
    pos = e + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == View::npos) continue;
    std::string key(Trim(line.substr(0, eq))), value(Trim(line.substr(eq + 1)));
    if (key == "barcode") s.formaty.push_back(value);
    else kv.emplace_back(key, value);
  }
  auto get = [&kv](const char* key) {
    std::string v;
    for (const auto& p : kv)
      if (p.first == key) v = p.second;
    return v;
  };
  s.dir = get("device.dir");
  s.katalog = get("param.DibalKatalogDrv");
  if (s.katalog.empty()) Fail(2, "no DibalKatalogDrv");
  if (!platform::IsPathDelimiter(s.katalog.back())) s.katalog += platform::PathDelimiter();
  s.kodyKD = SettingInt(get("param.DibalKodyKD"));
  s.kodPocz = SettingInt(get("param.DibalKodPocz"));
  s.kodKonc = SettingInt(get("param.DibalKodKonc"));
  s.podgrupa = IntDef(get("param.DibalPodgrupaPLU"), -1);
  s.pluExact = SettingInt(get("param.DibalPluExact")) != 0;
  s.plZnaki = SettingInt(get("param.DibalPlZnaki"));
  s.poziomCen = SettingInt(get("param.PoziomCen"));
  s.grupa = SettingInt(get("param.DibalGrupa"));
  s.adres = get("param.DibalAdres");
  s.pojemnosc = SettingInt(get("param.Pojemnosc"));
  const int opisy = SettingInt(get("param.DibalAddTextsFrom"));
  s.addTextsFrom = opisy >= 1 && opisy <= 3 ? opisy : 0;
  static const char* const kSerie[] = {"A", "K", "M", "L", "H"};
  const std::string seria = get("param.DibalSeria");
  const int nr = IntDef(seria, -1);
  s.seria = nr >= 0 && nr <= 4 ? kSerie[nr] : nr == -1 ? seria : "";
  if (s.seria != "M" && s.seria != "A" && s.seria != "K" && s.seria != "L" && s.seria != "H")
    Fail(2, "series \"" + s.seria + "\" is not one the driver writes");
  if (s.plZnaki < 0 || s.plZnaki > 2) Fail(2, "no such letter code page");
  bool adres = s.adres.size() <= 2;
  for (char c : s.adres) adres = adres && (c == ' ' || IsDigit(c));
  if (!adres) Fail(2, "no scale address");
  if (s.adres.size() == 1 && s.adres[0] != ' ') s.adres.insert(0, 1, '0');
  if (IntDef(get("param.DibalPort"), -1) != 0) Fail(2, "only the export without a connection");
  return s;
}

// ------------------------------------------------------------- words

// The words of one line split at one separator; a separator at the very
// end adds no word. At most kMost are kept, the count goes on.
template <std::size_t kMost>
struct Words {
  View w[kMost];
  std::size_t n = 0;
  void Split(View s, char sep) {
    n = 0;
    std::size_t from = 0;
    while (from < s.size()) {
      const void* f = std::memchr(s.data() + from, sep, s.size() - from);
      const std::size_t to = f ? static_cast<std::size_t>(static_cast<const char*>(f) - s.data()) : s.size();
      if (n < kMost) w[n] = s.substr(from, to - from);
      ++n;
      from = to + 1;
    }
  }
  View operator[](std::size_t i) const { return i < n && i < kMost ? w[i] : View(); }
};

// Calls f(item, index) for the items of a comma-separated list, in order,
// while it answers true; a comma at the very end adds no item.
template <class F>
void EachItem(View s, F f) {
  std::size_t from = 0;
  for (std::size_t i = 0; from < s.size(); ++i) {
    const void* c = std::memchr(s.data() + from, ',', s.size() - from);
    const std::size_t to = c ? static_cast<std::size_t>(static_cast<const char*>(c) - s.data()) : s.size();
    if (!f(s.substr(from, to - from), i)) return;
    from = to + 1;
  }
}

// --------------------------------------------------------- the export

const char kCrLf[] = "\r\n";

struct Refused : std::exception {};

int Int(View w) {
  int v;
  if (!TryInt(w, v)) throw Refused();
  return v;
}
bool Flag(View w) {
  if (w.empty()) throw Refused();
  if (w[0] == 'T' || w[0] == 't') return true;
  if (w[0] == 'F' || w[0] == 'f') return false;
  throw Refused();
}

// Rows 0 (Latin II), 2 (Windows 1250) and 6 (ASCII) of the letter table.
const unsigned char kLitery[3][18] = {
    {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D, 0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xBE, 0xAB},
    {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0xAF, 0x8F, 0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0xBF, 0x9F},
    {0x41, 0x43, 0x45, 0x4C, 0x4E, 0x4F, 0x53, 0x5A, 0x5A, 0x61, 0x63, 0x65, 0x6C, 0x6E, 0x6F, 0x73, 0x7A, 0x7A},
};

const char* const kPowodNiezgodny =
    " (towar opatrzony kodem kreskowym niezgodnym z konfiguracją kodów ważonych)";
const char* const kPowodKonflikt =
    " (kody o tym formacie nie mogą być przesane do wagi - konflikt formatów)";
const char* const kPowodPusty = " (towar bez kodu kreskowego)";
const char* const kPowodPodgrupa = " (numer podgrupy w kodzie kreskowym nie jest liczbą)";
const char* const kPowodPojemnosc = " (towar nie zmieści się w wadze)";

bool AllDigits(View s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

class Export {
 public:
  explicit Export(const Settings& s) : s_(s), width_(s.seria == "M" ? 5 : 6) {
    const unsigned char* to = kLitery[s.plZnaki == 0 ? 1 : s.plZnaki == 1 ? 0 : 2];
    for (int c = 0; c < 256; ++c) litery_[c] = static_cast<char>(c);
    for (int j = 17; j >= 0; --j) litery_[kLitery[1][j]] = static_cast<char>(to[j]);
    grupaL_ = s.seria == "L" || s.seria == "H";
    for (const std::string& f : s.formaty) {
      Format k{f, 0, 0, f.find('G')};
      for (char c : f) k.nG += c == 'G', k.nS += c == 'S';
      formaty_.push_back(k);
    }
  }

  void Run();

 private:
  struct Format {
    std::string text;
    std::size_t nG, nS, pG;
  };

  void Archive(View text);
  void Line(View line);
  void Goods(const Words<32>& w);
  // The scale code (true), or false with the refusal's reason, if any, in powod.
  bool Code(View kod, char* code, const char*& powod, std::string& powodTekst);
  void Refuse(int plu, View kod, View powod);
  void Records(char* d, const Words<32>& w, View code, char akcja, long double ceny[4], int precyzja,
               int terminW);
  char* L4(char* d, View code, View opis);

  const Settings& s_;
  const std::size_t width_;
  bool grupaL_;
  char litery_[256];
  std::vector<Format> formaty_;
  Out archiwum_, dibal_, wynik_;
  std::string odrzucone_;
  std::string powodTekst_;
  int wyslane_ = 0;
  // The closing summary's counts.
  int wczytane_ = 0, doWagi_ = 0, nieDlaWagi_ = 0, odrzucone_n_ = 0, przekazane_ = 0;
  void Log();
};

// The local date and time as the driver's headers write them here.
std::string Teraz() {
  const platform::LocalTime t = platform::env().Now();
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return s;
}

void Export::Archive(View text) {
  // As the archive ends lines: at CR, LF or NUL, each of the other two right
  // after it swallowed once; an empty line whose swallowed end reaches the
  // end of the file is no line.
  Out& a = archiwum_;
  a.Append(s_.dir + "ARCH2.EXP");
  a.Put("\r\n----------- [EKSPORT WYKONANY DNIA: " + Teraz() + "] ------------\r\n");
  auto which = [](char c) { return c == '\r' ? 0 : c == '\n' ? 1 : c == '\0' ? 2 : -1; };
  const char* p = text.data();
  const char* const end = p + text.size();
  bool swallow[3] = {};
  bool swallowing = false, hasText = false, emptyPending = false;
  while (p < end) {
    if (swallowing) {
      const int k = which(*p);
      if (k >= 0 && swallow[k]) {
        swallow[k] = false;
        ++p;
        continue;
      }
      swallowing = false;
      if (emptyPending) a.Put(kCrLf, 2);
      emptyPending = hasText = false;
    }
    const char* q = end;
    for (char c : {'\n', '\r', '\0'})
      if (const void* f = std::memchr(p, c, static_cast<std::size_t>(q - p))) q = static_cast<const char*>(f);
    if (q > p) {
      a.Put(p, static_cast<std::size_t>(q - p));
      hasText = true;
    }
    if (q == end) break;
    const int k = which(*q);
    for (int i = 0; i < 3; ++i) swallow[i] = i != k;
    swallowing = true;
    if (hasText) a.Put(kCrLf, 2);
    else emptyPending = true;
    p = q + 1;
  }
  if (!swallowing && hasText) a.Put(kCrLf, 2);
  a.StartFlush();
}

void Export::Refuse(int plu, View kod, View powod) {
  char n[16];
  const auto r = std::to_chars(n, n + sizeof n, plu);
  odrzucone_ += "PLU: ";
  odrzucone_.append(n, r.ptr);
  odrzucone_ += "; KOD: ";
  odrzucone_ += kod;
  odrzucone_ += powod;
  odrzucone_ += kCrLf;
  ++odrzucone_n_;
}

bool Export::Code(View kod, char* code, const char*& powod, std::string& powodTekst) {
  powod = nullptr;
  long long value = 0;
  if (s_.kodyKD == 0) {
    if (kod.size() > width_ || !AllDigits(kod)) return false;
    if (kod.empty()) return powod = kPowodPusty, false;
    for (char c : kod) value = value * 10 + (c - '0');
    if (value < s_.kodPocz || value > s_.kodKonc) return false;
  } else {
    if (kod.size() != 13) return false;
    const View prefix = kod.substr(0, 2);
    if (s_.kodyKD < 10 && prefix != std::to_string(s_.kodyKD + 20)) return false;
    const Format* f = nullptr;
    for (const Format& k : formaty_)
      if (k.text.size() >= 2 && View(k.text).substr(0, 2) == prefix) {
        f = &k;
        break;
      }
    if (!f) return false;
    if (f->nG == 0 && s_.podgrupa != -1 && s_.pluExact) return false;
    if (f->nG + f->nS == 0) {
      powodTekst = " (format kodów ważonych \"" + f->text + "\" nie określa podgrupy ani numeru towaru)";
      powod = powodTekst.c_str();
      return false;
    }
    if (f->nG > 0 && s_.podgrupa != -1) {
      const View g = f->pG < kod.size() ? kod.substr(f->pG, f->nG) : View();
      int podgrupa;
      if (g.empty() || !AllDigits(g) || !TryInt(g, podgrupa)) return powod = kPowodPodgrupa, false;
      if (podgrupa != s_.podgrupa) return false;
    }
    const View digits = kod.substr(2, f->nG + f->nS);
    if (!AllDigits(digits)) return powod = kPowodNiezgodny, false;
    for (char c : digits) value = value * 10 + (c - '0');
    if (value > (width_ == 5 ? 99999 : 999999)) return powod = kPowodKonflikt, false;
  }
  IntZ(code, value, width_);
  return true;
}

char* Export::L4(char* d, View code, View opis) {
  // Ten texts of 48 characters: a list of numbers 0 to 9999 as "A%04d,",
  // eight to a text, at most 80, else the text's characters one after a
  // blank each, 24 to a text.
  char t[10][48];
  std::memset(t, ' ', sizeof t);
  bool liczby = s_.addTextsFrom != 0 && !opis.empty();
  // Checked trimmed, printed as given: " 7" reads 7, "7 " reads 0.
  if (liczby)
    EachItem(opis, [&liczby](View item, std::size_t) {
      int v;
      if (!ShortDigits(item, v) || item.size() > 4) v = IntDef(Trim(item), -1);
      return liczby = v >= 0 && v <= 9999;
    });
  if (liczby) {
    EachItem(opis, [&t](View item, std::size_t i) {
      int v;
      if (!ShortDigits(item, v) || item.size() > 4) v = IntDef(item, 0);
      char* p = t[i / 8] + 6 * (i % 8);
      *p++ = 'A';
      p = IntZ(p, v, 4);
      *p = ',';
      return i + 1 < 80;
    });
  } else if (s_.addTextsFrom != 0) {
    for (std::size_t p = 0, k = 0; p < opis.size() && k < 10; ++k)
      for (std::size_t i = 0; i < 24 && p < opis.size(); ++i, ++p) t[k][2 * i + 1] = opis[p];
  }
  for (int k = 0; k < 5; ++k) {
    d = PadLeft(d, s_.adres, 2, '0');
    d = Copy(d, "L400");
    d = PadLeft(d, code, 6, '0');
    *d++ = static_cast<char>('0' + 2 * k);
    d = Copy(d, View(t[2 * k], 48));
    d = PadLeft(d, code, 6, '0');
    *d++ = static_cast<char>('1' + 2 * k);
    d = Copy(d, View(t[2 * k + 1], 48));
    d = Fill(d, ' ', 14);
    d = Copy(d, kCrLf);
  }
  return d;
}

void Export::Records(char* d, const Words<32>& w, View code, char akcja, long double ceny[4],
                     int precyzja, int terminW) {
  // N1..N3: the first three items of opis2.
  int n123[3] = {0, 0, 0};
  if (w.n > 20)
    EachItem(w[21], [&n123](View item, std::size_t i) {
      if (!ShortDigits(item, n123[i])) n123[i] = IntDef(item, 0);
      return i + 1 < 3;
    });
  char nazwa[24];
  const View pelna = w[4];
  const std::size_t most = s_.seria == "M" ? 14 : 24;
  const std::size_t nn = pelna.size() < most ? pelna.size() : most;
  for (std::size_t i = 0; i < nn; ++i) nazwa[i] = litery_[static_cast<unsigned char>(pelna[i])];
  const View name(nazwa, nn);
  const int lvl = s_.poziomCen;
  const long double cena = lvl == 1 ? ceny[1] : lvl == 2 ? ceny[2] : lvl == 3 ? ceny[3] : ceny[0];
  const int dziesietna = precyzja == 0 ? 1 : 0;
  if (s_.seria == "M") {
    d = PadLeft(d, s_.adres, 2, ' ');
    d = Copy(d, "22");
    d = IntZ(d, s_.grupa, 2);
    *d++ = akcja;
    d = PadLeft(d, code, 5, ' ');
    d = IntZ(d, n123[0], 2);
    d = PadRight(d, name, 14);
    d = PriceZ(d, cena, 5);
    d = Copy(d, kCrLf);
  } else {
    const bool x1 = !grupaL_;
    d = PadLeft(d, s_.adres, 2, ' ');
    d = Copy(d, x1 ? "X100" : "L200");
    *d++ = akcja;
    d = PadLeft(d, code, 6, '0');
    d = IntZ(d, n123[0], 3);
    d = PadRight(d, name, 24);
    d = Fill(d, ' ', x1 ? 24 : 48);
    const std::size_t pw = x1 ? 6 : 8;
    d = PriceZ(d, cena, pw);
    d = PriceZ(d, ceny[1], pw);
    d = PriceZ(d, ceny[2], pw);
    if (x1) {
      d = IntZ(d, dziesietna, 1);
      d = IntZ(d, terminW, 6);
      d = Copy(d, "00000000000");
      d = IntZ(d, n123[1], 2);
      d = Copy(d, "0000000000000000000000000000");
      d = Copy(d, kCrLf);
    } else {
      d = Fill(d, ' ', 18);
      d = Copy(d, "\r\n");
      d = PadLeft(d, s_.adres, 2, ' ');
      d = Copy(d, "L300");
      d = PadLeft(d, code, 6, '0');
      d = IntZ(d, dziesietna, 1);
      d = IntZ(d, terminW, 6);
      d = Copy(d, "0000000000000000000");
      d = IntZ(d, n123[1], 2);
      d = Copy(d, "00000000000000000");
      d = IntZ(d, n123[2], 2);
      d = Copy(d, "00000   \r\n");
      const int a = s_.addTextsFrom;
      const View opis = a == 1 ? (w.n > 20 ? w[20] : View())
                        : a == 2 ? (w.n > 27 ? w[27] : View())
                        : a == 3 ? (w.n > 27 ? w[28] : View())
                                 : View();
      d = L4(d, code, opis);
    }
  }
  dibal_.Advance(d);
}

void Export::Goods(const Words<32>& w) {
  // The reader's conversions, in its order: a failure refuses the file.
  const int plu = Int(w[1]);
  const int koldod = Int(w[2]);
  const View kod = w[3];
  long double ceny[4] = {Number(w[5]), Number(w[6]), Number(w[7]), Number(w[8])};
  const int stawka = Int(w[9]);
  Int(w[10]);
  Flag(w[11]);
  const int precyzja = Int(w[12]);
  Flag(w[13]);
  Flag(w[14]);
  Flag(w[15]);
  if (!w[17].empty()) Int(w[17]);
  Int(w[18]);
  const View st = w[19];
  const char* status;
  if (st == "DOD") status = "DOD";
  else if (st == "AKT") status = "AKT";
  else if (st == "CEN") status = "CEN";
  else if (st == "USU") status = "USU";
  else throw Refused();
  const std::size_t n = w.n;
  const int terminW = n > 24 ? LeadingInt(w[24]) : 0;
  const int poziom = n > 25 ? IntDef(w[25], -1) : -1;
  const int ile = n > 26 ? IntDef(w[26], 1000) : 1000;
  (void)stawka;
  if (n > 30) IntDef(w[30], 0);
  if (poziom == 1) ceny[0] = ceny[1];
  else if (poziom == 2) ceny[0] = ceny[3];
  else if (poziom == 3) ceny[0] = ceny[2];
  if (ile != 1000)
    for (long double& c : ceny) c = RoundHalfUp(c * static_cast<long double>(ile)) / 1000;

  // The barcode rules, the capacity, the records.
  char code[16];
  const char* powod;
  // Another scale's goods is dealt with here; a goods refused with a
  // reason, also for the capacity, stays out of wynik.exp.
  bool trOk = true;
  ++wczytane_;
  if (!Code(kod, code, powod, powodTekst_)) {
    if (powod) {
      Refuse(plu, kod, powod);
      trOk = false;
    } else {
      ++nieDlaWagi_;
    }
  } else {
    ++doWagi_;
    if (!dibal_.IsOpen()) dibal_.Create(s_.katalog + "dibal.tmp");
    if (s_.pojemnosc < ++wyslane_) {
      Refuse(plu, kod, kPowodPojemnosc);
      trOk = false;
    } else {
      ++przekazane_;
      Records(dibal_.Room(), w, View(code, width_), st == "USU" ? 'B' : 'M', ceny, precyzja, terminW);
    }
  }
  if (trOk && plu != 0) {
    char* d = wynik_.Room();
    d = Copy(d, "PLU;");
    d = std::to_chars(d, d + 12, plu).ptr;
    *d++ = ';';
    d = std::to_chars(d, d + 12, koldod).ptr;
    *d++ = ';';
    wynik_.Advance(d);
    wynik_.Put(kod);
    d = wynik_.Room();
    *d++ = ';';
    d = Copy(d, status);
    d = Copy(d, kCrLf);
    wynik_.Advance(d);
  }
}

void Export::Line(View raw) {
  const View line = Trim(raw);
  if (line.empty() || line[0] == '#' || line[0] == '[') return;
  Words<32> w;
  w.Split(line, ';');
  const View kind = w[0];
  if (kind == "PLU") {
    Goods(w);
  } else if (kind == "KON" || kind == "KONA") {
    // Number, card date ("YYYYMMDD" and optional time), flag, discount level.
    Int(w[1]);
    const View date = w[10];
    const std::size_t k = date.size();
    if ((k != 8 && k != 12 && k != 14 && k != 17) || !AllDigits(date)) throw Refused();
    Flag(w[11]);
    Int(w[13]);
  } else if (kind == "ASS") {
    Int(w[1]);
  } else if (kind.substr(0, 3) == "EUR") {
    const View e = w[1];
    std::size_t i = 0;
    while (i < e.size() && IsDigit(e[i])) ++i;
    if (i < e.size() && (e[i] == '.' || e[i] == ',')) ++i;
    while (i < e.size() && IsDigit(e[i])) ++i;
    if (e.empty() || i != e.size()) throw Refused();
  }
}

// Whether a file can be created and removed in the folder, as the export
// tries before it writes anything.
bool Writable(const std::string& dir) {
  platform::Env& env = platform::env();
  const std::string f = dir + "~morvane" + std::to_string(env.ThreadId()) + ".tmp";
  const platform::FileHandle h = env.OpenFile(f, true, platform::Disposition::CreateAlways, false);
  if (h == platform::kInvalidFile) return false;
  env.CloseFile(h);
  return env.DeleteFile(f);
}

void Export::Run() {
  platform::Env& env = platform::env();
  if (!Writable(s_.katalog) || (env.DirectoryExists(s_.dir) && !Writable(s_.dir)))
    Fail(2, "a folder that cannot be written");
  Out lock;
  lock.Append(s_.katalog + "dibal.lck");
  const std::string path = s_.dir + "kasa.exp";
  const platform::FileHandle h = env.OpenFile(path, false, platform::Disposition::OpenExisting, false);
  std::uint64_t size = 0;
  if (h == platform::kInvalidFile || !env.FileSize(h, &size)) Fail(1, "cannot open " + path);
  auto text = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size) + 1);
  std::uint32_t got = 0;
  if (!env.ReadFile(h, text.get(), static_cast<std::uint32_t>(size), &got) || got != size)
    Fail(1, "cannot read " + path);
  env.CloseFile(h);
  const View all(text.get(), static_cast<std::size_t>(size));
  Archive(all);
  // UTF-8, with its mark or without, is no export file.
  if (platform::IsUtf8Text(all)) {
    archiwum_.Finish();
    lock.Finish();
    Fail(1, "kasa.exp refused");
  }

  wynik_.Create(s_.dir + "wynik.tmp");
  try {
    // Lines end at CR, LF or NUL; the LF of a CR LF ends none of its own.
    bool afterCR = false, first = true;
    for (std::size_t pos = 0; pos < all.size();) {
      std::size_t e = pos;
      while (e < all.size() && all[e] != '\n' && all[e] != '\r' && all[e] != '\0') ++e;
      const View line = all.substr(pos, e - pos);
      const bool lfOfCrLf = e < all.size() && all[e] == '\n' && afterCR && e == pos;
      afterCR = e < all.size() && all[e] == '\r';
      pos = e + 1;
      if (lfOfCrLf) continue;
      if (first && line.substr(0, 3) == "\xEF\xBB\xBF") throw Refused();
      first = false;
      Line(line);
    }
  } catch (const Refused&) {
    wynik_.Discard();
    if (dibal_.IsOpen()) dibal_.Discard();
    archiwum_.Finish();
    lock.Finish();
    Fail(1, "kasa.exp refused");
  }

  if (dibal_.IsOpen()) {
    dibal_.Finish();
    if (!env.ReplaceFile(s_.katalog + "dibal.tmp", s_.katalog + "dibal.exp")) Fail(1, "cannot rename dibal.tmp");
  }
  wynik_.Finish();
  if (!env.ReplaceFile(s_.dir + "wynik.tmp", s_.dir + "wynik.exp")) Fail(1, "cannot rename wynik.tmp");
  // The archive's flush started after its writing; the result is handed
  // over only once it is done.
  archiwum_.Finish();
  Log();
  lock.Finish();
}

void Export::Log() {
  // The export's one entry: the refused goods, the warnings, the counts.
  std::string w;
  if (doWagi_ == 0 && nieDlaWagi_ > 0) {
    w += "Żaden towar z kasa.exp nie jest przeznaczony dla tej wagi; decydują o tym: ";
    if (s_.kodyKD == 0) {
      w += "zakres kodów krótkich DibalKodPocz = " + std::to_string(s_.kodPocz) +
           " do DibalKodKonc = " + std::to_string(s_.kodKonc);
    } else {
      if (s_.kodyKD < 10)
        w += "prefiks kodów ważonych " + std::to_string(s_.kodyKD + 20) + " (DibalKodyKD = " +
             std::to_string(s_.kodyKD) + ") i ";
      w += "formaty kodów ważonych hosta";
      if (s_.podgrupa != -1)
        w += ", podgrupa DibalPodgrupaPLU = " + std::to_string(s_.podgrupa) +
             (s_.pluExact ? " (DibalPluExact: tylko ta podgrupa)" : "");
    }
    w += kCrLf;
  }
  if (przekazane_ > 0)
    w += "Złącze PLIK: do wagi nic nie wysłano, a towary zapisane w pliku " + s_.katalog +
         "dibal.exp są oznaczone w hoście jako wysłane\r\n";
  w += "Podsumowanie eksportu: towary w kasa.exp: " + std::to_string(wczytane_) +
       "; zapisane w dibal.exp: " + std::to_string(przekazane_) +
       "; odrzucone: " + std::to_string(odrzucone_n_) +
       "; nie dla tej wagi: " + std::to_string(nieDlaWagi_) + "\r\n";
  Out log;
  log.Append(s_.dir + "kasa.log");
  log.Put(std::string(80, '-') + "\r\nEksport danych z dnia " + Teraz() + "\n\rTowary odrzucone:\r\n");
  log.Put(odrzucone_);
  log.Put(w);
  log.Put("\r\n\r\n");
  log.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: morvane_floor SETTINGS\n", stderr);
    return 2;
  }
  const Settings s = ReadSettings(argv[1]);
  Export(s).Run();
  return 0;
}
