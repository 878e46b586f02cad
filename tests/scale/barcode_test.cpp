// The barcode rules: which goods reach the scale and under which code.
#include <gtest/gtest.h>

#include "scale/dbrecords.h"

namespace {

using dibal::RegulyKodu;

// One row of the table: the rule settings, the barcode, and the expected decision. In podgrupa, -1
// switches the subgroup filter off. An empty powod on a refused row is itself an expectation: the
// goods are left out without a reason being given.
struct KodCase {
  const char* name;
  int kodyKD;
  int szerokoscKodu;
  int podgrupa;
  bool exact;
  std::vector<std::string> formaty;
  std::string kod;
  bool accepted;
  std::string code;   // when accepted
  std::string powod;  // when refused
};

// The G digits go before the S digits in the scale code and the x digits are ignored, so
// 2812345000001 gives 12 and 3450, hence 123450. That is too long for a width of 5, while
// 2809999000001 gives 099990, which fits as 99990 once its leading zero is dropped.
const std::string kG2S4 = "28GGSSSSxxxxx";  // prefix 28, subgroup at 3-4, goods at 5-8

TEST(ScaleBarcode, ShortAndLongCodes) {
  const std::string none;
  const KodCase cases[] = {
      // Short codes from the range 1 to 500.
      {"short M", 0, 5, -1, false, {}, "123", true, "00123", none},
      {"short A", 0, 6, -1, false, {}, "000123", true, "000123", none},
      {"short too long for M", 0, 5, -1, false, {}, "000123", false, "", none},
      {"short above range", 0, 5, -1, false, {}, "501", false, "", none},
      {"short below range", 0, 5, -1, false, {}, "0", false, "", none},
      {"short not digits", 0, 5, -1, false, {}, "12a", false, "", none},
      {"short sign is no digit", 0, 5, -1, false, {}, "-12", false, "", none},
      {"short empty", 0, 5, -1, false, {}, "", false, "", dibal::kPowodPustyKod},
      // Long codes with a fixed prefix.
      {"long A", 8, 6, -1, false, {kG2S4}, "2812345000001", true, "123450", none},
      {"long M too large", 8, 5, -1, false, {kG2S4}, "2812345000001", false, "",
       dibal::kPowodKonfliktFormatow},
      {"long M fits", 8, 5, -1, false, {kG2S4}, "2809999000001", true, "99990", none},
      {"long not 13", 8, 6, -1, false, {kG2S4}, "281234500000", false, "", none},
      {"long wrong fixed prefix", 8, 6, -1, false, {"29GGSSSSxxxxx"}, "2912345000001", false, "",
       none},
      {"long no format", 8, 6, -1, false, {"27SSSSSxxxxxx"}, "2812345000001", false, "", none},
      {"long non-digit code", 8, 6, -1, false, {kG2S4}, "2812A45000001", false, "",
       dibal::kPowodNiezgodnyKod},
      // Subgroup filter.
      {"subgroup matches", 8, 6, 12, false, {kG2S4}, "2812345000001", true, "123450", none},
      {"subgroup differs", 8, 6, 13, true, {kG2S4}, "2812345000001", false, "", none},
      {"subgroup not digits", 8, 6, 12, false, {kG2S4}, "28A2345000001", false, "",
       dibal::kPowodPodgrupa},
      {"no subgroup digits, exact", 7, 6, 5, true, {"27SSSSSxxxxxx"}, "2712345000001", false, "",
       none},
      {"no subgroup digits, not exact", 7, 6, 5, false, {"27SSSSSxxxxxx"}, "2712345000001", true,
       "012345", none},
      // Any prefix, first matching format decides.
      {"any prefix", 10, 6, -1, false, {"21SSSSxxxxxxx", kG2S4}, "2812345000001", true, "123450",
       none},
      {"first format wins", 10, 6, -1, false, {"28SSSxxxxxxxx", kG2S4}, "2812345000001", true,
       "000123", none},
      {"format without G or S", 10, 6, -1, false, {"28xxxxxxxxxxx", kG2S4}, "2812345000001", false,
       "", dibal::PowodFormatBezPol("28xxxxxxxxxxx")},
      {"format without G or S, subgroup not exact", 10, 6, 12, false, {"28xxxxxxxxxxx"},
       "2812345000001", false, "", dibal::PowodFormatBezPol("28xxxxxxxxxxx")},
      // Only the associated subgroup may go, and these goods cannot show theirs.
      {"format without G or S, subgroup exact", 10, 6, 12, true, {"28xxxxxxxxxxx"},
       "2812345000001", false, "", none},
      {"eleven digits", 10, 6, -1, false, {"99GSSSSSSSSSS"}, "9999999999999", false, "",
       dibal::kPowodKonfliktFormatow},
  };
  for (const KodCase& c : cases) {
    SCOPED_TRACE(c.name);
    rtl::TStringList formaty;
    // The order of adding matters, because the first format that matches the code settles it even
    // when a later one would match too.
    for (const std::string& f : c.formaty) formaty.Add(f);
    RegulyKodu r;
    // 0 selects short codes, 7 and 8 fix the prefix to 27 and 28, and 10 leaves the prefix to the
    // formats. With 8, a code starting with 29 is refused even though its format matches.
    r.kodyKD = c.kodyKD;
    r.kodPocz = 1;
    // The range binds short codes only: 501 is refused, yet the long rows accept 123450.
    r.kodKonc = 500;
    r.podgrupaPLU = c.podgrupa;
    // This matters when a format has no G digits: exact refuses such goods, otherwise they pass
    // without the subgroup check.
    r.pluExact = c.exact;
    r.szerokoscKodu = c.szerokoscKodu;
    // The rules hold only a pointer, so the list has to outlive the call below.
    r.formaty = &formaty;
    r.iloscFormatow = formaty.Count();
    dibal::DecyzjaKodu d = dibal::RozstrzygnijKod(r, c.kod);
    EXPECT_EQ(d.przyjety, c.accepted);
    EXPECT_EQ(d.kod, c.accepted ? c.code : "");
    // Checked on accepted rows too, where the reason must stay empty.
    EXPECT_EQ(d.powod, c.powod);
  }
}

}  // namespace
