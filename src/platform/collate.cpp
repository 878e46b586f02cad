// The Polish word sort of code page 1250 text, for systems without the
// Windows locale comparison: the order CompareStringA gives under a Polish
// user locale, so that goods indexes and sorted lists come out on Linux as
// they do on the shops' machines.
//
// Text is compared level by level:
//   1. the letters, digits and symbols ("primary weights");
//   2. their accents, where the letters were equal (é after e);
//   3. their case (a before A), unless case is ignored;
//   4. the hyphens, apostrophes, dashes and control characters, which the
//      word sort leaves out of the first three levels ("co-op" just after
//      "coop"): by where they stand, then by kind.
// NUL and the soft hyphen count for nothing at all.
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace detail {

namespace {

// The characters with a primary weight, in ascending order. Each row is one
// primary weight; within a row the characters differ in accent only (cased
// rows: pairs of lower and upper case, each pair one accent step).
struct Row {
  const char* chars;
  bool cased;
};

// Polish letters (ą, ć, ę, ł, ń, ó, ś, ź, ż) have rows of their own; the
// other letters of the code page are accented forms of their base letter.
// The bytes 81, 83, 88, 90 and 98 are unassigned in the code page; Windows
// still orders them, as one symbol in five forms.
const Row kRows[] = {
    {" ", false}, {"\xA0", false}, {"\t", false}, {"\n", false}, {"\v", false}, {"\f", false},
    {"\r", false}, {"!", false}, {"\"", false}, {"#", false}, {"$", false}, {"%", false},
    {"&", false}, {"(", false}, {")", false}, {"*", false}, {",", false}, {".", false},
    {"/", false}, {":", false}, {";", false}, {"?", false}, {"@", false}, {"[", false},
    {"\\", false}, {"]", false}, {"^", false}, {"_", false}, {"`", false}, {"{", false},
    {"|", false}, {"}", false}, {"~", false}, {"¦", false}, {"¨", false}, {"´", false},
    {"¸", false}, {"ˇ˘", false}, {"˙", false}, {"˛", false}, {"˝", false}, {"‘", false},
    {"’", false}, {"‚", false}, {"“", false}, {"”", false}, {"„", false}, {"‹", false},
    {"›", false}, {"¤", false}, {"€", false}, {"+", false}, {"<", false}, {"=", false},
    {">", false}, {"±", false}, {"«", false}, {"»", false}, {"×", false}, {"÷", false},
    {"§", false}, {"©", false}, {"¬", false}, {"®", false}, {"°", false}, {"µ", false},
    {"¶", false}, {"·", false}, {"…", false}, {"†", false}, {"‡", false}, {"•", false},
    {"‰", false}, {"\x81\x83\x88\x90\x98", false},
    {"0", false}, {"1", false}, {"2", false}, {"3", false}, {"4", false}, {"5", false},
    {"6", false}, {"7", false}, {"8", false}, {"9", false},
    {"aAáÁâÂäÄăĂ", true}, {"ąĄ", true}, {"bB", true}, {"cCčČçÇ", true}, {"ćĆ", true},
    {"dDďĎđĐ", true}, {"eEéÉëËěĚ", true}, {"ęĘ", true}, {"fF", true}, {"gG", true},
    {"hH", true}, {"iIíÍîÎ", true}, {"jJ", true}, {"kK", true}, {"lLĺĹľĽ", true},
    {"łŁ", true}, {"mM", true}, {"nNňŇ", true}, {"ńŃ", true}, {"oOôÔöÖőŐ", true},
    {"óÓ", true}, {"pP", true}, {"qQ", true}, {"rRŕŔřŘ", true}, {"sSšŠşŞ", true},
    {"śŚ", true}, {"tTťŤţŢ", true}, {"™", false}, {"uUúÚüÜůŮűŰ", true}, {"vV", true},
    {"wW", true}, {"xX", true}, {"yYýÝ", true}, {"zZžŽ", true}, {"źŹ", true}, {"żŻ", true},
};

// Left out of the first three levels, in ascending order of their weight.
const char kSpecials[] =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"
    "\x1C\x1D\x1E\x1F\x7F'-–—";

// ß sorts as "ss", exactly.
constexpr unsigned char kSharpS = 0xDF;

enum class Kind : std::uint8_t { Ignored, Special, Weighted, SharpS };

struct Weight {
  Kind kind = Kind::Ignored;
  std::uint16_t primary = 0;   // Weighted
  std::uint8_t accent = 0;     // Weighted
  std::uint8_t upper = 0;      // Weighted
  std::uint8_t special = 0;    // Special
};

struct Table {
  Weight w[256];
  Weight s;  // one half of ß

  Table() {
    std::uint16_t primary = 0;
    for (const Row& row : kRows) {
      ++primary;
      std::uint8_t accent = 0;
      for (const char* p = row.chars; *p; ++p) {
        Weight& x = w[static_cast<unsigned char>(*p)];
        x.kind = Kind::Weighted;
        x.primary = primary;
        x.accent = accent;
        x.upper = row.cased && (p - row.chars) % 2 == 1;
        if (!row.cased || x.upper) ++accent;
      }
    }
    std::uint8_t special = 0;
    for (const char* p = kSpecials; *p; ++p) {
      Weight& x = w[static_cast<unsigned char>(*p)];
      x.kind = Kind::Special;
      x.special = ++special;
    }
    s = w[static_cast<unsigned char>('s')];
    w[kSharpS].kind = Kind::SharpS;
    // Every byte but NUL and the soft hyphen is in a row or a special;
    // should one be missing, it sorts after everything rather than vanish.
    for (int c = 1; c < 256; ++c)
      if (c != 0xAD && w[c].kind == Kind::Ignored) w[c] = Weight{Kind::Weighted, ++primary, 0, 0, 0};
  }
};

const Table& Weights() {
  static const Table t;
  return t;
}

// The weighted characters of a text one after another, ß as two.
class Letters {
 public:
  Letters(const Table& t, const std::string& s) : t_(t), s_(s) {}
  const Weight* Next() {
    if (half_) {
      half_ = false;
      return &t_.s;
    }
    while (i_ < s_.size()) {
      const Weight& x = t_.w[static_cast<unsigned char>(s_[i_++])];
      if (x.kind == Kind::Weighted) return &x;
      if (x.kind == Kind::SharpS) {
        half_ = true;
        return &t_.s;
      }
    }
    return nullptr;
  }

 private:
  const Table& t_;
  const std::string& s_;
  std::size_t i_ = 0;
  bool half_ = false;
};

// The special characters of a text with the number of weighted characters
// before each.
class Specials {
 public:
  Specials(const Table& t, const std::string& s) : t_(t), s_(s) {}
  bool Next(std::size_t& position, int& weight) {
    while (i_ < s_.size()) {
      const Weight& x = t_.w[static_cast<unsigned char>(s_[i_++])];
      if (x.kind == Kind::Weighted) ++letters_;
      else if (x.kind == Kind::SharpS) letters_ += 2;
      else if (x.kind == Kind::Special) {
        position = letters_;
        weight = x.special;
        return true;
      }
    }
    return false;
  }

 private:
  const Table& t_;
  const std::string& s_;
  std::size_t i_ = 0;
  std::size_t letters_ = 0;
};

int Sign(int d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

}  // namespace

int PolishCompare(const std::string& a, const std::string& b, bool ignoreCase) {
  const Table& t = Weights();
  // Levels 1 to 3 in one walk: the letters decide at once; accents and case
  // only where all letters are equal, by their first difference.
  Letters la(t, a), lb(t, b);
  int accent = 0, upper = 0;
  for (;;) {
    const Weight* x = la.Next();
    const Weight* y = lb.Next();
    if (!x || !y) {
      if (x || y) return x ? 1 : -1;
      break;
    }
    if (x->primary != y->primary) return x->primary < y->primary ? -1 : 1;
    if (!accent) accent = Sign(x->accent - y->accent);
    if (!upper) upper = Sign(x->upper - y->upper);
  }
  if (accent) return accent;
  if (upper && !ignoreCase) return upper;
  // Level 4: a special character further to the front weighs more.
  Specials sa(t, a), sb(t, b);
  for (;;) {
    std::size_t pa = 0, pb = 0;
    int wa = 0, wb = 0;
    const bool ha = sa.Next(pa, wa);
    const bool hb = sb.Next(pb, wb);
    if (!ha || !hb) return ha ? 1 : hb ? -1 : 0;
    if (pa != pb) return pa < pb ? 1 : -1;
    if (wa != wb) return wa < wb ? -1 : 1;
  }
}

}  // namespace detail
}  // namespace platform
