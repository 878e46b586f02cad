// The yardstick of the export's speed: a lean converter that does the goods
// export's whole work without a connection (DibalPort 0) in one pass over
// kasa.exp, read once in 1 MB blocks into one buffer, writing what the
// driver writes, byte for byte:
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
//  - a kasa.exp in UTF-16 or UTF-8, or with a UTF-8 byte-order mark inside
//    a line that is not a comment, refused;
//  - the barcode rules with the host's weighed-barcode formats, short codes
//    from a range, the associated subgroup; a deletion from which no scale
//    code comes dealt with and told; a second goods added under a scale
//    code another goods is added under refused, a deletion after it left
//    out, the last line of a code deciding what its earlier ones end as; a
//    value wider than its record field refused, naming it; prices rounded
//    half away from zero; the name cut and its letters converted; the
//    records of every series; the capacity;
//  - the folders tried for writing first; the export's entry in kasa.log
//    (refused goods as they come, warnings and counts at its end; for a
//    refused file an entry that says so); goods refused with a
//    reason left out of wynik.exp; dibal.exp through dibal.tmp, wynik.exp
//    through wynik.tmp, each flushed to the disk and renamed; the archive's
//    flush started when it is written and waited for before the result is
//    handed over, as the driver does; the lock file dibal.lck held to the
//    end.
//
// One scan finds every byte a line's reading stops at (";", the three line
// ends, a byte-order mark's first byte) sixteen bytes at a time; the fields
// are views into the block; each goods' record lines are copied from a
// template of the series with every fixed character in place and its values
// written over it (the general writer only for a value wider than its
// field); numbers are printed without the C formats, two digits at a time,
// and prices of plain digits stay integers to the records; a line in which
// no byte can start a UTF-8 sequence (sixteen bytes looked at at once)
// skips the full UTF-8 reading; the outputs are streamed in 1 MB blocks;
// nothing is allocated per goods.
//
// It reads the same settings file as hostsim (param.KEY=VALUE, barcode=,
// device.dir; plain ASCII values) and knows no other connection than none.
// make bench checks its files against the driver's (bench/floor_check.sh)
// before timing either.
//
//   morvane_floor SETTINGS
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"
#include "platform/shortcopy.h"

namespace {

using View = std::string_view;

[[noreturn]] void Fail(int code, const std::string& why) {
  std::fprintf(stderr, "morvane_floor: %s\n", why.c_str());
  std::exit(code);
}

// ------------------------------------------------------------ numbers

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One to nine digits: the usual number of the file.
inline bool ShortDigits(View w, int& v) {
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
// hexadecimal, digits only, within 32 bits; the usual plain digits are read
// in the caller.
[[gnu::noinline]] bool TryIntOther(View s, int& value) {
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
inline bool TryInt(View s, int& value) { return ShortDigits(s, value) || TryIntOther(s, value); }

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
// notation only; 0 for none. Plain digits are read in the caller.
[[gnu::noinline]] long double NumberOther(View w) {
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
inline long double Number(View w) {
  int whole;
  return ShortDigits(w, whole) ? whole : NumberOther(w);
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
  // A whole number, the usual price, is its own.
  if (std::fabs(value) < 9e18L && static_cast<long double>(static_cast<long long>(value)) == value) return value;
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
    existed_ = env.FileExists(path);
    h_ = env.OpenFile(path, true, platform::Disposition::OpenAlways, false);
    std::uint64_t size = 0;
    if (h_ == platform::kInvalidFile || !env.FileSize(h_, &size) ||
        !env.SeekFile(h_, static_cast<std::int64_t>(size), platform::SeekFrom::Begin, nullptr))
      Fail(1, "cannot open " + path);
    start_ = size;
  }
  // An appended file back to its length, closed; one it made, gone.
  void Rewind() {
    platform::Env& env = platform::env();
    n_ = 0;
    if (!existed_) return Discard();
    if (!env.SeekFile(h_, static_cast<std::int64_t>(start_), platform::SeekFrom::Begin, nullptr) ||
        !env.SetEndOfFile(h_) || !env.CloseFile(h_))
      Fail(1, "cannot cut " + path_);
    h_ = platform::kInvalidFile;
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
  std::uint64_t start_ = 0;
  bool existed_ = false;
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
// A money amount in whole units: a tie away from zero, zeros to the width.
char* PriceZ(char* d, long double v, std::size_t w) {
  const long double r = RoundHalfUp(v);
  if (std::fabs(r) < 1e18L)
    return Zeros(d, static_cast<unsigned long long>(std::fabs(r)), r < 0, w);
  char t[5000];
  const int n = std::snprintf(t, sizeof t, "%0*.0Lf", static_cast<int>(w), r);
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
  s.katalog = platform::WithTrailingDelimiter(s.katalog);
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

// ----------------------------------------------------------- the scan

// The bytes a line's reading stops at: the field separator and the three
// line ends.
inline bool Special(unsigned char c) { return c == ';' || c == '\r' || c == '\n' || c == '\0'; }

// Bits of the special bytes of the 16 bytes at p, lowest first.
inline unsigned SpecialMask(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i m = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_setzero_si128())));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
#else
  unsigned m = 0;
  for (int i = 0; i < 16; ++i) m |= static_cast<unsigned>(Special(static_cast<unsigned char>(p[i]))) << i;
  return m;
#endif
}

// What a line holds for the UTF-8 reading: ASCII only; bytes above ASCII of
// which none starts a sequence (a lead byte C2..F4 followed by a
// continuation byte), as code page 1250 text nearly always is; or a
// possible sequence, which the full reading looks at. The 16 bytes past
// the line's end are readable.
enum Zawartosc { kAscii, kBezSekwencji, kSekwencja };

inline Zawartosc Sekwencje(View line) {
  const char* const p = line.data();
  const std::size_t n = line.size();
  bool wysokie = false;
#if defined(__SSE2__)
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (n - i < 16) high &= (1u << (n - i)) - 1;
    if (high == 0) continue;
    wysokie = true;
    // As signed bytes a lead byte is -62..-12 and a continuation byte
    // -128..-65.
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-11)));
    const __m128i cont = _mm_cmplt_epi8(y, _mm_set1_epi8(-64));
    unsigned pair = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead, cont)));
    // A pair needs both bytes in the line.
    if (n - i <= 16) pair &= (1u << (n - i - 1)) - 1;
    if (pair != 0) return kSekwencja;
  }
#else
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) continue;
    wysokie = true;
    if (b >= 0xC2 && b <= 0xF4 && i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80)
      return kSekwencja;
  }
#endif
  return wysokie ? kBezSekwencji : kAscii;
}

// The fields of one line at ";"; at most kMost are kept, the count goes on.
struct Words {
  static constexpr std::size_t kMost = 32;
  View w[kMost];
  std::size_t n = 0;
  View operator[](std::size_t i) const { return i < n && i < kMost ? w[i] : View(); }
};

// Calls f(item, index) for the items of a comma-separated list, in order,
// while it answers true; a comma at the very end adds no item.
template <class F>
void EachItem(View s, F f) {
  const char* p = s.data();
  const char* const e = p + s.size();
  for (std::size_t i = 0; p < e; ++i) {
    const char* q = p;
    while (q < e && *q != ',') ++q;
    if (!f(View(p, static_cast<std::size_t>(q - p)), i)) return;
    p = q + 1;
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

// "00" to "99".
constexpr struct Pary {
  char t[200];
  constexpr Pary() : t() {
    for (int i = 0; i < 100; ++i) t[2 * i] = static_cast<char>('0' + i / 10), t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
} kPary;

// A number of at most w digits in place, zeros on the left, when it fits;
// two digits at a time from the right.
[[gnu::always_inline]] inline bool Digits(char* d, long long v, std::size_t w) {
  static constexpr long long kLimit[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  if (v < 0 || v >= kLimit[w]) return false;
  std::uint32_t u = static_cast<std::uint32_t>(v);
  for (; w >= 2; w -= 2, u /= 100) std::memcpy(d + w - 2, kPary.t + 2 * (u % 100), 2);
  if (w == 1) d[0] = static_cast<char>('0' + u);
  return true;
}

// An integer in decimal, as short as it goes, two digits at a time.
inline char* Dziesietnie(char* d, int v) {
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  if (v < 0) *d++ = '-';
  // From the right in a scratch, then copied.
  char t[12];
  char* const e = t + sizeof t;
  char* p = e;
  for (; u >= 100; u /= 100) p -= 2, std::memcpy(p, kPary.t + 2 * (u % 100), 2);
  if (u >= 10) p -= 2, std::memcpy(p, kPary.t + 2 * u, 2);
  else *--p = static_cast<char>('0' + u);
  const std::size_t n = static_cast<std::size_t>(e - p);
  platform::CopyShort(d, p, n);
  return d + n;
}

// The scale codes of the export: for each, the goods whose line decides it
// (the last that writes or deletes it), by its place among the goods.
class Kody {
 public:
  static constexpr int kBrak = -1;
  int Rozstrzyga(unsigned kod) const { return towar_ ? towar_.get()[kod] - 1 : kBrak; }
  void Ustaw(unsigned kod, int towar) {
    if (!towar_) {
      towar_.reset(static_cast<int*>(std::calloc(kMost, sizeof(int))));
      if (!towar_) Fail(1, "out of memory");
    }
    towar_.get()[kod] = towar + 1;
  }

 private:
  // The barcode rules give at most 999999.
  static constexpr std::size_t kMost = 1000000;
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<int, Free> towar_;  // 0 for none
};

class Export {
 public:
  explicit Export(const Settings& s) : s_(s), width_(s.seria == "M" ? 5 : 6) {
    const unsigned char* to = kLitery[s.plZnaki == 0 ? 1 : s.plZnaki == 1 ? 0 : 2];
    for (int c = 0; c < 256; ++c) litery_[c] = static_cast<char>(c);
    for (int j = 17; j >= 0; --j) litery_[kLitery[1][j]] = static_cast<char>(to[j]);
    grupaL_ = s.seria == "L" || s.seria == "H";
    seriaM_ = s.seria == "M";
    for (const std::string& f : s.formaty) {
      Format k{f, 0, 0, f.find('G')};
      for (char c : f) k.nG += c == 'G', k.nS += c == 'S';
      formaty_.push_back(k);
    }
    Templates();
  }

  void Run();

 private:
  struct Format {
    std::string text;
    std::size_t nG, nS, pG;
  };

  void Templates();
  void ArchiveLine(View line, int end);
  void Line(const char* from, const char* to, Words& w);
  void Encoding(View line, std::uint64_t at);
  void Goods(const Words& w);
  // The scale code (true), or false with the refusal's reason, if any, in powod.
  bool Code(View kod, char* code, std::uint64_t& value, const char*& powod, std::string& powodTekst);
  void Refuse(int plu, View kod, View powod);
  // A refusal's line in two parts, the reason written between them.
  void RefuseStart(int plu, View kod);
  void RefuseEnd();
  char* Records(char* d, const Words& w, View code, char akcja, const long double ceny[4],
                const long long calk[4], int precyzja, int terminW, const int n123[3]);
  bool Fast(char* d, const Words& w, View code, char akcja, const long long calk[4], int dziesietna,
            int terminW, const int n123[3], View name, long long cena);
  char* L4(char* d, View code, View opis);
  static void N123(const Words& w, int n123[3]);
  bool Szerokosc(const int n123[3], const long double ceny[4], int terminW, std::string& why);
  void Wynik();
  bool L4Texts(char* r, View opis);
  View Opis(const Words& w) const;
  void Log();

  const Settings& s_;
  const std::size_t width_;
  bool grupaL_, seriaM_;
  char litery_[256];
  std::vector<Format> formaty_;
  // One goods' lines with every fixed character in place; fast_ when the
  // settings' parts have their usual widths.
  char szablon_[132 + 69 + 5 * 132];
  std::size_t rekord_ = 0;
  bool fast_ = false;
  Out archiwum_, dibal_, wynik_, log_;
  Kody kody_;
  // What wynik.exp needs of each goods, written at the end: a goods whose
  // scale code a later line decides ends as that line does.
  struct Wpis {
    int plu, koldod;
    std::uint32_t kodOd, kodDlugosc;
    int kodWagi;  // -1 for none
    char status;  // the index into kStatusy
    bool usu, odrzucony, tr_ok;
  };
  std::vector<Wpis> wpisy_;
  std::string kodyKreskowe_;
  // Deletions dealt with without a scale code, told after the refused goods.
  std::string ostrzezenia_;
  int pominiete_ = 0;
  std::string powodTekst_;
  int wyslane_ = 0;
  // The closing summary's counts.
  int wczytane_ = 0, doWagi_ = 0, nieDlaWagi_ = 0, odrzucone_n_ = 0, przekazane_ = 0;
  // Lines that are neither blank, comments nor section headers.
  int wierszeDanych_ = 0;
  // The archive's line ends: the other two right after one are swallowed once.
  bool swallow_[3] = {}, swallowing_ = false, hasText_ = false, emptyPending_ = false;
  // The reader's: the LF right after a CR ends no line.
  bool afterCR_ = false;
  bool refused_ = false;
  // The encoding as far as read: every byte in a well-formed UTF-8 sequence,
  // one of them Western or Polish text, a UTF-8 mark at the very start, the
  // zeros at even and odd places.
  bool wellFormed_ = true, western_ = false, markAtStart_ = false;
  std::uint64_t zeros_[2] = {0, 0};
};

// The local date and time as the driver's headers write them here.
std::string Teraz() {
  const platform::LocalTime t = platform::env().Now();
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return s;
}

void Export::Templates() {
  // The general writer over values that fit gives every fixed character;
  // the fields that change per goods are written over it.
  Words w;
  const long double ceny[4] = {0, 0, 0, 0};
  const long long calk[4] = {0, 0, 0, 0};
  const int n123[3] = {0, 0, 0};
  const std::string zera(static_cast<std::size_t>(width_), '0');
  char* end = Records(szablon_, w, zera, 'M', ceny, calk, 1, 0, n123);
  rekord_ = static_cast<std::size_t>(end - szablon_);
  fast_ = rekord_ == (grupaL_ ? 132 + 69 + 5 * 132 : seriaM_ ? 35 : 132);
}

void Export::ArchiveLine(View line, int k) {
  // As the archive ends lines: at CR, LF or NUL (k 0, 1, 2; -1 for the end
  // of the file), each of the other two right after it swallowed once; an
  // empty line whose swallowed end reaches the end of the file is no line.
  Out& a = archiwum_;
  if (line.empty()) {
    if (k < 0) {
      if (!swallowing_ && hasText_) a.Put(kCrLf, 2);
      return;
    }
    if (swallowing_ && swallow_[k]) {
      swallow_[k] = false;
      return;
    }
  }
  if (swallowing_) {
    swallowing_ = false;
    if (emptyPending_) a.Put(kCrLf, 2);
    emptyPending_ = hasText_ = false;
  }
  if (!line.empty()) {
    a.Put(line);
    hasText_ = true;
  }
  if (k < 0) {
    if (hasText_) a.Put(kCrLf, 2);
    return;
  }
  for (int i = 0; i < 3; ++i) swallow_[i] = i != k;
  swallowing_ = true;
  if (hasText_) a.Put(kCrLf, 2);
  else emptyPending_ = true;
}

void Export::Refuse(int plu, View kod, View powod) {
  RefuseStart(plu, kod);
  log_.Put(powod);
  RefuseEnd();
}

void Export::RefuseStart(int plu, View kod) {
  // Straight into the log's entry, whose head was written first.
  char* d = log_.Room();
  d = Copy(d, "PLU: ");
  d = Dziesietnie(d, plu);
  d = Copy(d, "; KOD: ");
  if (kod.size() <= 32) {
    platform::CopyShort(d, kod.data(), kod.size());
    log_.Advance(d + kod.size());
  } else {
    log_.Advance(d);
    log_.Put(kod);
  }
}

void Export::RefuseEnd() {
  char* d = log_.Room();
  log_.Advance(Copy(d, kCrLf));
  ++odrzucone_n_;
}

bool Export::Code(View kod, char* code, std::uint64_t& value, const char*& powod, std::string& powodTekst) {
  powod = nullptr;
  value = 0;
  if (s_.kodyKD == 0) {
    if (kod.size() > width_ || !AllDigits(kod)) return false;
    if (kod.empty()) return powod = kPowodPusty, false;
    for (char c : kod) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value < static_cast<std::uint64_t>(std::max(s_.kodPocz, 0)) || static_cast<long long>(value) > s_.kodKonc)
      return false;
  } else {
    if (kod.size() != 13) return false;
    const View prefix = kod.substr(0, 2);
    if (s_.kodyKD < 10 && (prefix[0] != '2' || prefix[1] != static_cast<char>('0' + s_.kodyKD))) return false;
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
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > (width_ == 5 ? 99999u : 999999u)) return powod = kPowodKonflikt, false;
  }
  Digits(code, static_cast<long long>(value), width_);
  return true;
}

View Export::Opis(const Words& w) const {
  const int a = s_.addTextsFrom;
  return a == 1 ? (w.n > 20 ? w[20] : View())
         : a == 2 ? (w.n > 27 ? w[27] : View())
         : a == 3 ? (w.n > 27 ? w[28] : View())
                  : View();
}

// The ten texts of 48 characters of the five L4 lines written over the
// template's blanks, r being the first L4 line: the usual list of numbers
// (one to four digits each) as "A%04d,", eight to a text, at most 80; a
// text's characters one after a blank each, 24 to a text. False for a list
// of numbers in another form, which the general writer writes.
bool Export::L4Texts(char* r, View opis) {
  if (s_.addTextsFrom == 0 || opis.empty()) return true;
  auto text = [r](std::size_t t) { return r + 132 * (t / 2) + 13 + 55 * (t % 2); };
  const char* p = opis.data();
  const char* const e = p + opis.size();
  std::size_t i = 0;
  for (; p < e; ++i) {
    const char* q = p;
    unsigned v = 0;
    while (q < e && IsDigit(*q)) v = v * 10 + static_cast<unsigned>(*q++ - '0');
    const std::size_t n = static_cast<std::size_t>(q - p);
    if (n == 0 || n > 4 || (q < e && *q != ',')) break;
    if (i < 80) {
      char* d = text(i / 8) + 6 * (i % 8);
      d[0] = 'A';
      Digits(d + 1, v, 4);
      d[5] = ',';
    }
    p = q + 1;
  }
  if (p >= e) return true;
  // Checked trimmed: " 7" is a number too.
  bool liczby = true;
  EachItem(opis, [&liczby](View item, std::size_t) {
    int v;
    if (!ShortDigits(item, v) || item.size() > 4) v = IntDef(Trim(item), -1);
    return liczby = v >= 0 && v <= 9999;
  });
  if (liczby) return false;
  // The template's texts are blank but for numbers written above.
  if (i > 0)
    for (std::size_t k = 0; k < 10; ++k) std::memset(text(k), ' ', 48);
  for (std::size_t c = 0, k = 0; c < opis.size() && k < 10; ++k) {
    char* d = text(k);
    std::size_t j = 0;
#if defined(__SSE2__)
    // Eight characters at a time, each after a blank.
    for (; j + 8 <= 24 && c + 8 <= opis.size(); j += 8, c += 8)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * j),
                       _mm_unpacklo_epi8(_mm_set1_epi8(' '),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(opis.data() + c))));
#endif
    for (; j < 24 && c < opis.size(); ++j) d[2 * j + 1] = opis[c++];
  }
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

// The goods' lines from the template, every value written in its place;
// false (nothing to keep) when one is wider than its field or negative.
bool Export::Fast(char* d, const Words& w, View code, char akcja, const long long calk[4], int dziesietna,
                  int terminW, const int n123[3], View name, long long cena) {
  std::memcpy(d, szablon_, rekord_);
  if (seriaM_) {
    d[6] = akcja;
    std::memcpy(d + 7, code.data(), 5);
    if (!Digits(d + 12, n123[0], 2) || !Digits(d + 28, cena, 5)) return false;
    std::memcpy(d + 14, name.data(), name.size());
    return true;
  }
  // "X1" or "L2": the same opening.
  d[6] = akcja;
  std::memcpy(d + 7, code.data(), 6);
  if (!Digits(d + 13, n123[0], 3)) return false;
  std::memcpy(d + 16, name.data(), name.size());
  if (!grupaL_) {
    return Digits(d + 64, cena, 6) && Digits(d + 70, calk[1], 6) && Digits(d + 76, calk[2], 6) && Digits(d + 82, dziesietna, 1) &&
           Digits(d + 83, terminW, 6) && Digits(d + 100, n123[1], 2);
  }
  if (!Digits(d + 88, cena, 8) || !Digits(d + 96, calk[1], 8) || !Digits(d + 104, calk[2], 8))
    return false;
  char* const l3 = d + 132;
  std::memcpy(l3 + 6, code.data(), 6);
  if (!Digits(l3 + 12, dziesietna, 1) || !Digits(l3 + 13, terminW, 6) || !Digits(l3 + 38, n123[1], 2) ||
      !Digits(l3 + 57, n123[2], 2))
    return false;
  char* const l4 = d + 132 + 69;
  for (int k = 0; k < 5; ++k) {
    std::memcpy(l4 + 132 * k + 6, code.data(), 6);
    std::memcpy(l4 + 132 * k + 61, code.data(), 6);
  }
  const View opis = Opis(w);
  if (!L4Texts(l4, opis)) {
    // Not the usual list: as the general writer writes it.
    L4(l4, code, opis);
  }
  return true;
}

// N1..N3: the first three items of opis2.
void Export::N123(const Words& w, int n123[3]) {
  n123[0] = n123[1] = n123[2] = 0;
  if (w.n <= 20) return;
  const View s = w[21];
  const char* p = s.data();
  const char* const e = p + s.size();
  // Plain digits read as they are passed; any other item as an integer.
  for (int i = 0; i < 3 && p < e; ++i) {
    const char* q = p;
    int v = 0;
    while (q < e && IsDigit(*q) && q - p < 9) v = v * 10 + (*q++ - '0');
    if (q > p && (q == e || *q == ',')) {
      n123[i] = v;
    } else {
      while (q < e && *q != ',') ++q;
      n123[i] = IntDef(View(p, static_cast<std::size_t>(q - p)), 0);
    }
    p = q + 1;
  }
}

char* Export::Records(char* d, const Words& w, View code, char akcja, const long double ceny[4],
                      const long long calk[4], int precyzja, int terminW, const int n123[3]) {
  char nazwa[32];
  const View pelna = w[4];
  const std::size_t most = seriaM_ ? 14 : 24;
  const std::size_t nn = pelna.size() < most ? pelna.size() : most;
  platform::CopyShort(nazwa, pelna.data(), nn);
  // Only the letters above ASCII change.
#if defined(__SSE2__)
  unsigned wysokie = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nazwa)))) |
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nazwa + 16))))
                         << 16;
  for (wysokie &= (1u << nn) - 1; wysokie != 0; wysokie &= wysokie - 1) {
    const int i = __builtin_ctz(wysokie);
    nazwa[i] = litery_[static_cast<unsigned char>(nazwa[i])];
  }
#else
  for (std::size_t i = 0; i < nn; ++i) nazwa[i] = litery_[static_cast<unsigned char>(nazwa[i])];
#endif
  const View name(nazwa, nn);
  const int lvl = s_.poziomCen;
  const long double cena = lvl == 1 ? ceny[1] : lvl == 2 ? ceny[2] : lvl == 3 ? ceny[3] : ceny[0];
  const int dziesietna = precyzja == 0 ? 1 : 0;
  if (fast_ && Fast(d, w, code, akcja, calk, dziesietna, terminW, n123, name,
                    lvl == 1 ? calk[1] : lvl == 2 ? calk[2] : lvl == 3 ? calk[3] : calk[0]))
    return d + rekord_;
  if (seriaM_) {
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
      d = L4(d, code, Opis(w));
    }
  }
  return d;
}

void Export::Goods(const Words& w) {
  // The reader's conversions, in its order: a failure refuses the file.
  const int plu = Int(w[1]);
  const int koldod = Int(w[2]);
  const View kod = w[3];
  // Prices of plain digits, the usual, are whole units as they stand.
  long long calk[4];
  int whole[4];
  const bool plain = ShortDigits(w[5], whole[0]) && ShortDigits(w[6], whole[1]) && ShortDigits(w[7], whole[2]) &&
                     ShortDigits(w[8], whole[3]);
  long double ceny[4];
  for (int i = 0; i < 4; ++i) ceny[i] = plain ? whole[i] : Number(w[5 + i]);
  Int(w[9]);
  Int(w[10]);
  Flag(w[11]);
  const int precyzja = Int(w[12]);
  Flag(w[13]);
  Flag(w[14]);
  Flag(w[15]);
  if (!w[17].empty()) Int(w[17]);
  Int(w[18]);
  const View st = w[19];
  if (st != "DOD" && st != "AKT" && st != "CEN" && st != "USU") throw Refused();
  const std::size_t n = w.n;
  const int terminW = n > 24 ? LeadingInt(w[24]) : 0;
  const int poziom = n > 25 ? IntDef(w[25], -1) : -1;
  const int ile = n > 26 ? IntDef(w[26], 1000) : 1000;
  if (n > 30) IntDef(w[30], 0);
  if (poziom == 1) ceny[0] = ceny[1];
  else if (poziom == 2) ceny[0] = ceny[3];
  else if (poziom == 3) ceny[0] = ceny[2];
  if (plain && ile == 1000) {
    for (int i = 0; i < 4; ++i) calk[i] = whole[i];
    if (poziom == 1) calk[0] = calk[1];
    else if (poziom == 2) calk[0] = calk[3];
    else if (poziom == 3) calk[0] = calk[2];
  } else {
    if (ile != 1000)
      for (long double& c : ceny) c = RoundHalfUp(c * static_cast<long double>(ile)) / 1000;
    // The records hold whole units; the record fields take at most eight
    // digits (-1 for none that fits).
    for (int i = 0; i < 4; ++i) {
      ceny[i] = RoundHalfUp(ceny[i]);
      calk[i] = ceny[i] >= 0 && ceny[i] < 1e8L ? static_cast<long long>(ceny[i]) : -1;
    }
  }

  // The barcode rules, the code's line, the fields' widths, the capacity,
  // the records.
  char code[16];
  std::uint64_t value;
  const char* powod;
  const bool usu = st == "USU";
  ++wczytane_;
  const int ten = static_cast<int>(wpisy_.size());
  wpisy_.push_back(Wpis{plu, koldod, static_cast<std::uint32_t>(kodyKreskowe_.size()),
                        static_cast<std::uint32_t>(kod.size()), -1,
                        static_cast<char>(st == "DOD" ? 0 : st == "AKT" ? 1 : st == "CEN" ? 2 : 3),
                        usu, false, false});
  kodyKreskowe_ += kod;
  Wpis& e = wpisy_.back();
  if (!Code(kod, code, value, powod, powodTekst_)) {
    if (!powod) {
      // Another scale's goods: dealt with here.
      ++nieDlaWagi_;
      e.tr_ok = true;
    } else if (usu) {
      // A deletion from which no scale code comes deletes nothing.
      ostrzezenia_ += "Usunięcie zaliczone bez wysyłania: z kodu kreskowego nie powstaje kod wagi, więc w "
                      "wadze nic nie usunięto; PLU: ";
      ostrzezenia_ += std::to_string(plu);
      ostrzezenia_ += "; KOD: ";
      ostrzezenia_ += kod;
      ostrzezenia_ += powod;
      ostrzezenia_ += kCrLf;
      ++pominiete_;
      e.tr_ok = true;
    } else {
      Refuse(plu, kod, powod);
      e.odrzucony = true;
    }
    return;
  }
  ++doWagi_;
  if (!dibal_.IsOpen()) dibal_.Create(s_.katalog + "dibal.tmp");
  const unsigned numer = static_cast<unsigned>(value);
  const int przed = kody_.Rozstrzyga(numer);
  if (przed != Kody::kBrak) {
    const Wpis& w0 = wpisy_[static_cast<std::size_t>(przed)];
    if (!w0.usu && w0.plu != plu) {
      if (usu) {
        // It would delete the goods just added under the code.
        e.kodWagi = static_cast<int>(numer);
        ++pominiete_;
        return;
      }
      RefuseStart(plu, kod);
      char* d = log_.Room();
      d = Copy(d, " (kod wagi ");
      d = Copy(d, View(code, width_));
      d = Copy(d, " ma już w tym eksporcie towar PLU: ");
      d = Dziesietnie(d, w0.plu);
      *d++ = ')';
      log_.Advance(d);
      RefuseEnd();
      e.odrzucony = true;
      return;
    }
  }
  kody_.Ustaw(numer, ten);
  e.kodWagi = static_cast<int>(numer);
  int n123[3];
  N123(w, n123);
  if (Szerokosc(n123, ceny, terminW, powodTekst_)) {
    Refuse(plu, kod, powodTekst_);
    e.odrzucony = true;
    return;
  }
  if (s_.pojemnosc < ++wyslane_) {
    Refuse(plu, kod, kPowodPojemnosc);
    e.odrzucony = true;
    return;
  }
  ++przekazane_;
  e.tr_ok = true;
  dibal_.Advance(Records(dibal_.Room(), w, View(code, width_), usu ? 'B' : 'M', ceny, calk, precyzja, terminW,
                               n123));
}

void Export::Wynik() {
  static const char* const kStatusy[] = {"DOD", "AKT", "CEN", "USU"};
  for (std::size_t i = 0; i < wpisy_.size(); ++i) {
    Wpis& e = wpisy_[i];
    if (e.kodWagi >= 0 && !e.odrzucony) {
      const int r = kody_.Rozstrzyga(static_cast<unsigned>(e.kodWagi));
      if (r != Kody::kBrak && static_cast<std::size_t>(r) != i) e.tr_ok = wpisy_[static_cast<std::size_t>(r)].tr_ok;
    }
    if (!e.tr_ok || e.plu == 0) continue;
    char* d = wynik_.Room();
    d = Copy(d, "PLU;");
    d = Dziesietnie(d, e.plu);
    *d++ = ';';
    d = Dziesietnie(d, e.koldod);
    *d++ = ';';
    const View kod = View(kodyKreskowe_).substr(e.kodOd, e.kodDlugosc);
    if (kod.size() <= 32) {
      platform::CopyShort(d, kod.data(), kod.size());
      d += kod.size();
    } else {
      wynik_.Advance(d);
      wynik_.Put(kod);
      d = wynik_.Room();
    }
    *d++ = ';';
    d = Copy(d, kStatusy[static_cast<int>(e.status)]);
    d = Copy(d, kCrLf);
    wynik_.Advance(d);
  }
}

// A value wider than its record field (or below 0) refuses the goods: the
// field, the value and what the field takes in why, true.
bool Export::Szerokosc(const int n123[3], const long double ceny[4], int terminW, std::string& why) {
  const int lvl = s_.poziomCen;
  const long double cena = lvl == 1 ? ceny[1] : lvl == 2 ? ceny[2] : lvl == 3 ? ceny[3] : ceny[0];
  static const char* const kWCenie[] = {"w polu cena", "w polu cena_hurt", "w polu cena_noc", "w polu cena_dod"};
  const char* const wCenie = kWCenie[lvl >= 1 && lvl <= 3 ? lvl : 0];
  // The usual goods: every value fits (the prices are whole units here).
  auto u = [](long long v, long long most) { return static_cast<unsigned long long>(v) <= static_cast<unsigned long long>(most); };
  const long double pm = seriaM_ ? 99999 : grupaL_ ? 99999999 : 999999;
  const bool fits = seriaM_ ? u(s_.grupa, 99) && u(n123[0], 99) && cena >= 0 && cena <= pm
                            : u(n123[0], 999) && cena >= 0 && cena <= pm && ceny[1] >= 0 && ceny[1] <= pm &&
                                  ceny[2] >= 0 && ceny[2] <= pm && u(terminW, 999999) && u(n123[1], 99) &&
                                  (!grupaL_ || u(n123[2], 99));
  if (fits) return false;
  auto poza = [&](long double v, int cyfry, const char* gdzie) {
    long long most = 1;
    for (int i = 0; i < cyfry; ++i) most *= 10;
    --most;
    if (v >= 0 && v <= static_cast<long double>(most)) return false;
    char t[5000];
    std::snprintf(t, sizeof t, "%.0Lf", v);
    why = std::string(" (wartość ") + t + " " + gdzie + " nie mieści się w rekordzie wagi serii " + s_.seria +
          ": dozwolone od 0 do " + std::to_string(most) + ")";
    return true;
  };
  if (seriaM_)
    return poza(s_.grupa, 2, "w parametrze DibalGrupa") || poza(n123[0], 2, "w pozycji 1 pola opis2") ||
           poza(RoundHalfUp(cena), 5, wCenie);
  const int cyfry = grupaL_ ? 8 : 6;
  return poza(n123[0], 3, "w pozycji 1 pola opis2") || poza(RoundHalfUp(cena), cyfry, wCenie) ||
         poza(RoundHalfUp(ceny[1]), cyfry, "w polu cena_hurt") ||
         poza(RoundHalfUp(ceny[2]), cyfry, "w polu cena_noc") || poza(terminW, 6, "w polu TerminW") ||
         poza(n123[1], 2, "w pozycji 2 pola opis2") || (grupaL_ && poza(n123[2], 2, "w pozycji 3 pola opis2"));
}

// One line [from, to) with its raw fields in w.
void Export::Line(const char* from, const char* to, Words& w) {
  // Trimmed as a whole: blanks off the first field's start and the last's end.
  if (w.n == 0) return;
  View& first = w.w[0];
  while (!first.empty() && static_cast<unsigned char>(first.front()) <= 32) first.remove_prefix(1);
  const std::size_t last = (w.n < Words::kMost ? w.n : Words::kMost) - 1;
  if (w.n <= Words::kMost) {
    View& l = w.w[last];
    while (!l.empty() && static_cast<unsigned char>(l.back()) <= 32) l.remove_suffix(1);
  } else {
    // Past the kept fields only the count matters, and whether the line's
    // end holds a last, non-blank field.
    const char* e = to;
    while (e > from && static_cast<unsigned char>(e[-1]) <= 32 && e[-1] != ';') --e;
    if (e > from && e[-1] == ';') --w.n;
  }
  if (w.n == 1 && first.empty()) return;  // a blank line
  if (w.n <= Words::kMost && w.n > 1 && w.w[last].empty()) --w.n;  // a separator at the very end
  const char c0 = first.empty() ? ';' : first[0];
  if (c0 == '#' || c0 == '[') return;
  ++wierszeDanych_;
  const View kind = first;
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

// One line's part of the encoding checks, `at` its place in the file (a
// line end never falls inside a UTF-8 sequence): a UTF-8 mark inside a line,
// or a Polish letter in UTF-8 (pasted from another program), refuses the
// file, but in a comment or a section header after its first character;
// what the whole file is decides at the end.
void Export::Encoding(View line, std::uint64_t at) {
  switch (Sekwencje(line)) {
    case kAscii:
      return;  // well-formed, no character of two bytes or more
    case kBezSekwencji:
      wellFormed_ = false;  // bytes above ASCII, none starting a sequence
      return;
    default:
      break;
  }
  std::size_t lead = 0;
  while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= 32) ++lead;
  const bool comment = lead < line.size() && (line[lead] == '#' || line[lead] == '[');
  // The characters' check reaches its state through one pointer, which the
  // callback holds without an allocation.
  struct Stan {
    Export* e;
    std::uint64_t at;
    std::size_t lead;
    bool comment;
  } stan{this, at, lead, comment};
  const Stan* const st = &stan;
  const platform::Utf8Reading r = platform::ScanUtf8(line, [st](std::size_t p, char32_t c) {
    const bool text = !(st->comment && st->lead < p);
    if (c == 0xFEFF) {
      if (st->at + p == 0) st->e->markAtStart_ = true;
      else if (text) st->e->refused_ = true;
    } else if (text && ((c >= 0x104 && c <= 0x107) || c == 0x118 || c == 0x119 || (c >= 0x141 && c <= 0x144) ||
                        c == 0xD3 || c == 0xF3 || c == 0x15A || c == 0x15B || (c >= 0x179 && c <= 0x17C))) {
      st->e->refused_ = true;
    }
  });
  wellFormed_ = wellFormed_ && r.wellFormed;
  western_ = western_ || r.western;
}

void Export::Run() {
  platform::Env& env = platform::env();
  if (!Writable(s_.katalog) || (env.DirectoryExists(s_.dir) && !Writable(s_.dir)))
    Fail(2, "a folder that cannot be written");
  Out lock;
  lock.Append(s_.katalog + "dibal.lck");
  const std::string path = s_.dir + "kasa.exp";
  const platform::FileHandle h = env.OpenFile(path, false, platform::Disposition::OpenExisting, false);
  if (h == platform::kInvalidFile) Fail(1, "cannot open " + path);
  // Room for the goods' list at once: a goods line is about 190 bytes.
  std::uint64_t bajty = 0;
  if (env.FileSize(h, &bajty)) {
    wpisy_.reserve(static_cast<std::size_t>(bajty / 128));
    kodyKreskowe_.reserve(static_cast<std::size_t>(bajty / 128) * 13);
  }
  archiwum_.Append(s_.dir + "ARCH2.EXP");
  archiwum_.Put("\r\n----------- [EKSPORT WYKONANY DNIA: " + Teraz() + "] ------------\r\n");
  wynik_.Create(s_.dir + "wynik.tmp");
  // The export's entry in kasa.log: its head now, the refused goods as they
  // come, the rest at the end; a refused file leaves none.
  log_.Append(s_.dir + "kasa.log");
  log_.Put(std::string(80, '-') + "\r\nEksport danych z dnia " + Teraz() + "\n\rTowary odrzucone:\r\n");

  // The file is read in blocks into one buffer; a line cut by a block's end
  // moves to the buffer's start and is read again whole. 16 bytes past the
  // text stay readable for the scan.
  std::size_t size = 1 << 20;
  std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(size + 16);
  std::size_t have = 0;
  std::uint64_t base = 0;  // the place in the file of the buffer's start
  bool eof = false;
  Words w;
  while (!eof) {
    std::uint32_t got = 0;
    if (have == size) {
      // One line longer than the buffer.
      auto bigger = std::make_unique_for_overwrite<char[]>(2 * size + 16);
      std::memcpy(bigger.get(), buf.get(), have);
      buf = std::move(bigger);
      size *= 2;
    }
    if (!env.ReadFile(h, buf.get() + have, static_cast<std::uint32_t>(size - have), &got))
      Fail(1, "cannot read " + path);
    eof = got == 0;
    have += got;
    char* const b = buf.get();
    if (base == 0 && have >= 2 && ((b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '\xFE' && b[1] == '\xFF')))
      refused_ = true;  // UTF-16 by its mark
    std::memset(b + have, 0, 16);
    const char* const end = b + have;
    const char* line = b;
    const char* field = b;
    // The line's field count so far, kept out of w while the fields are
    // stored (a store into w could otherwise change it).
    std::size_t n = 0;
    // Every special byte in turn, sixteen bytes at a time.
    for (const char* p = b; p < end; p += 16) {
      unsigned m = SpecialMask(p);
      // The zeros past the text are no line ends.
      if (end - p < 16) m &= (1u << (end - p)) - 1;
      for (; m != 0; m &= m - 1) {
        const char* q = p + __builtin_ctz(m);
        const char c = *q;
        if (c == ';') {
          if (n < Words::kMost) w.w[n] = View(field, static_cast<std::size_t>(q - field));
          ++n;
          field = q + 1;
          continue;
        }
        // A line's end: CR, LF or NUL.
        if (c == '\0') ++zeros_[(base + static_cast<std::uint64_t>(q - b)) & 1];
        if (n < Words::kMost) w.w[n] = View(field, static_cast<std::size_t>(q - field));
        w.n = n + 1;
        const View text(line, static_cast<std::size_t>(q - line));
        ArchiveLine(text, c == '\r' ? 0 : c == '\n' ? 1 : 2);
        const bool lfOfCrLf = c == '\n' && afterCR_ && q == line;
        afterCR_ = c == '\r';
        Encoding(text, base + static_cast<std::uint64_t>(line - b));
        if (!lfOfCrLf && !refused_) {
          try {
            Line(line, q, w);
          } catch (const Refused&) {
            refused_ = true;
          }
        }
        line = field = q + 1;
        n = 0;
      }
    }
    if (eof) {
      // The last line, without an end.
      const char* q = end;
      if (n < Words::kMost) w.w[n] = View(field, static_cast<std::size_t>(q - field));
      w.n = n + 1;
      const View text(line, static_cast<std::size_t>(q - line));
      ArchiveLine(text, -1);
      Encoding(text, base + static_cast<std::uint64_t>(line - b));
      if (!text.empty() && !refused_) {
        try {
          Line(line, q, w);
        } catch (const Refused&) {
          refused_ = true;
        }
      }
      base += have;
      break;
    }
    // The cut line goes to the start.
    base += static_cast<std::uint64_t>(line - b);
    have = static_cast<std::size_t>(end - line);
    std::memmove(b, line, have);
  }
  env.CloseFile(h);
  archiwum_.StartFlush();
  // UTF-8, with its mark or without, is no export file; nor UTF-16 without
  // its mark, a zero in nearly every second byte and nearly none between.
  if (markAtStart_ || (wellFormed_ && western_)) refused_ = true;
  const std::uint64_t pary = base / 2;
  for (int s = 0; s < 2 && base >= 2 && zeros_[0] + zeros_[1] > 0; ++s)
    if (zeros_[s] * 2 >= pary && zeros_[1 - s] * 16 <= zeros_[s]) refused_ = true;
  if (refused_) {
    wynik_.Discard();
    if (dibal_.IsOpen()) dibal_.Discard();
    // The entry tells the failure instead of the goods.
    log_.Rewind();
    Out failure;
    failure.Append(s_.dir + "kasa.log");
    failure.Put(std::string(80, '-') + "\r\nEksport danych z dnia " + Teraz() +
                "\n\rTowary odrzucone:\r\nPodczas wykonywania operacji 'eksport' wystąpił błąd:\r\n"
                "Plik kasa.exp odrzucony\r\n\r\n\r\n");
    failure.Finish();
    archiwum_.Finish();
    lock.Finish();
    Fail(1, "kasa.exp refused");
  }

  if (dibal_.IsOpen()) {
    dibal_.Finish();
    if (!env.ReplaceFile(s_.katalog + "dibal.tmp", s_.katalog + "dibal.exp")) Fail(1, "cannot rename dibal.tmp");
  }
  Wynik();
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
  log_.Put(ostrzezenia_);
  std::string w;
  if (wczytane_ == 0 && wierszeDanych_ > 0)
    w += "Plik kasa.exp nie jest pusty, ale nie zawiera żadnego towaru (wiersza PLU); do wagi nic nie "
         "wysłano\r\n";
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
       "; nie dla tej wagi: " + std::to_string(nieDlaWagi_) +
       (pominiete_ > 0 ? "; usunięcia zaliczone bez wysyłania: " + std::to_string(pominiete_) : "") + "\r\n";
  log_.Put(w);
  log_.Put("\r\n\r\n");
  log_.Finish();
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
