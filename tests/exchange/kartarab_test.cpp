// Discount-card codes: which formats are refused and with which message,
// and the codes that accepted formats make of a card's data.
#include "exchange/kartarab.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/fake_env.h"
#include "support/raises.h"

namespace {

using testing_support::kNothingRaised;
using testing_support::MessageOf;

double Dzien(int y, int m, int d, int h = 0, int n = 0) {
  double v = 0;
  if (!TdtTools::TryEncodeDateTime(y, m, d, h, n, 0, 0, v)) ADD_FAILURE() << "no such date";
  return v;
}

const std::string kPusty =
    "TKartaRab: jak mam przetwarzać karty klienta, jeśli format nie wprowadzony?";
const std::string kYiY = "TKartaRab: w formacie nie mogą występować równocześnie y i Y";
const std::string kMiM = "TKartaRab: w formacie nie mogą występować równocześnie m i M";
const std::string kDiD = "TKartaRab: w formacie nie mogą występować równocześnie d i D";
const std::string kX =
    "TKartaRab: cyfra kontrolna EAN13 (literka 'x' w formacie karty) może być tylko na 13 "
    "miejscu, albo wcale";
const std::string kZnaki =
    "TKartaRab: niedopuszczalne znaki w formacie karty - używaj tylko 0-9 oraz skymdYMDrx";
const std::string kBezK =
    "TKartaRab: format karty musi zawierać sekcję z kodem klienta (\"kkk...\")";

TEST(TKartaRabFormat, EveryRefusalAndWhichMessageWins) {
  struct Case {
    std::string format;
    const std::string* message;  // null: accepted
  } cases[] = {
      {"", &kPusty},
      {"kky9Y", &kYiY},
      {"kkm9M", &kMiM},
      {"Dkkd", &kDiD},
      // Both cases of a date letter are found before anything else, year
      // before month before day.
      {"dDmMyY", &kYiY},
      {"dDmM", &kMiM},
      {"xx-yY", &kYiY},
      {"-dD", &kDiD},
      // The check digit anywhere but 13th.
      {"kkkxkkkkkkkkk", &kX},
      {"xkkkkkkkkkkkk", &kX},
      {"kkkkkkkkkkkkkx", &kX},
      {"kkkkkkkkkkkxk", &kX},
      // Characters no field stands for; upper case only for date letters.
      {"kk-kk", &kZnaki},
      {"kkK", &kZnaki},
      {"kS", &kZnaki},
      {"k k", &kZnaki},
      {"kkż", &kZnaki},
      {std::string("k\0k", 3), &kZnaki},
      // Of the per-character faults the first in the format wins.
      {"k-x", &kZnaki},
      {"kx-", &kX},
      // Without a card code field, once everything else is in order.
      {"ss2", &kBezK},
      {"yyyymmddrrs0x", &kBezK},
      {"ss-", &kZnaki},
      {"xss", &kX},
      // Accepted.
      {"k", nullptr},
      {"29kkkkkkkkkkx", nullptr},
      {"kkkkkkkkkkkkxkk", nullptr},
      {"0123456789skymdr", nullptr},
      {"kYMD", nullptr},
  };
  TKartaRab karta;
  for (const Case& c : cases) {
    SCOPED_TRACE("format \"" + c.format + "\"");
    const std::string expected = c.message ? *c.message : kNothingRaised;
    EXPECT_EQ(MessageOf([&] { karta.SprawdzFormat(c.format); }), expected);
    // Building a code checks the format first.
    if (c.message) {
      EXPECT_EQ(MessageOf([&] { karta.UtworzKod(c.format); }), expected);
    }
  }
}

TEST(TKartaRabKod, CodesOfAcceptedFormats) {
  struct Case {
    const char* format;
    int przedrostek, poziom;
    const char* kodKarty;
    int y, m, d;
    const char* expected;
  } cases[] = {
      // A card code padded to its run, cut after it, repeated by a later run.
      {"kkkk", 0, 0, "1234567", 2031, 7, 5, "1234"},
      {"kkkkkkkkk", 0, 0, "1234567", 2031, 7, 5, "001234567"},
      {"kk00kk", 0, 0, "5", 2031, 7, 5, "050005"},
      {"k", 0, 0, "", 2031, 7, 5, "0"},
      // Fixed digits between the runs stay where the format has them.
      {"12kkk34rr56", 0, 3, "9", 2031, 7, 5, "12009340356"},
      {"9k9r9s9", 4, 6, "1", 2031, 7, 5, "9196949"},
      // Prefix and level are cut after their width like the card code.
      {"sssk", 42, 0, "5", 2031, 7, 5, "0425"},
      {"skk", 42, 0, "5", 2031, 7, 5, "405"},
      {"rk", 0, 12, "3", 2031, 7, 5, "13"},
      {"kkrrr", 0, 7, "1", 2031, 7, 5, "01007"},
      // The date: lower case keeps the last digits, upper case the first.
      {"kkkkyymmdd", 0, 0, "77", 2031, 7, 5, "0077310705"},
      {"kkkkYYMMDD", 0, 0, "77", 2031, 7, 5, "0077200705"},
      {"ky", 0, 0, "1", 2031, 12, 25, "11"},
      {"kY", 0, 0, "1", 2031, 12, 25, "12"},
      {"kyyyyyy", 0, 0, "1", 2031, 12, 25, "1002031"},
      {"kYYYYYY", 0, 0, "1", 2031, 12, 25, "1002031"},
      {"km", 0, 0, "1", 2031, 12, 25, "12"},
      {"kM", 0, 0, "1", 2031, 12, 25, "11"},
      {"kddd", 0, 0, "1", 2031, 12, 5, "1005"},
      {"kDDD", 0, 0, "1", 2031, 12, 5, "1005"},
      {"kyyk", 0, 0, "1", 2031, 12, 5, "1311"},
      // The check digit over the 12 characters before it.
      {"29kkkkkkkkkkx", 0, 0, "12345", 2031, 7, 5, "2900000123458"},
      {"kkkkkkkkkkkkx", 0, 0, "590123412345", 2031, 7, 5, "5901234123457"},
      // Only the digits of the code count; the rest is filled with "0".
      {"kkkkkkkkkkkkx", 0, 0, "59-0123", 2031, 7, 5, "0000059012306"},
      // A field after the check digit adds nothing to the 12 digits.
      {"kkkkkkkkkkkkxkk", 0, 0, "590123412345", 2031, 7, 5, "5901234123457"},
      // A later run of another width than the first: the walk goes on
      // after the code's length, repeating or skipping format characters.
      {"kk0kkkk", 0, 0, "5", 2031, 7, 5, "0500505"},
      {"kkk0k0", 0, 0, "7", 2031, 7, 5, "0070007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("format \"") + c.format + "\", card \"" + c.kodKarty + "\"");
    TKartaRab karta;
    karta.Przedrostek = c.przedrostek;
    karta.PoziomRabatu = c.poziom;
    karta.KodKarty = c.kodKarty;
    karta.TerminWaznosci = TdtTools(Dzien(c.y, c.m, c.d, 23, 59));
    EXPECT_EQ(karta.UtworzKod(c.format), c.expected);
  }
}

// "x" adds no character, so a one-wide field right after it would leave the
// walk where it was; every step has to move on.
TEST(TKartaRabKod, NoFormatHoldsTheWalkInPlace) {
  TKartaRab karta;
  karta.KodKarty = std::string("5");
  karta.PoziomRabatu = 3;
  EXPECT_EQ(karta.UtworzKod("000000000000xk"), "0000000000000");
  EXPECT_EQ(karta.UtworzKod("00000000000kxr"), "0000000000055");
  EXPECT_EQ(karta.UtworzKod("kkkkkkkkkkkkx"), "0000000000055");
}

// The host's card codes can be of any length; so can a format.
TEST(TKartaRabKod, LongCodesAndFormats) {
  TKartaRab karta;
  karta.KodKarty = std::string(5000, '7') + "1";
  EXPECT_EQ(karta.UtworzKod(std::string(300, 'k')), std::string(300, '7'));
  karta.KodKarty = "42";
  EXPECT_EQ(karta.UtworzKod(std::string(4000, 'k')), std::string(3998, '0') + "42");
}

TEST(TKartaRab, ClearKeepsTheDateAndANewCardStartsNow) {
  testing_support::FakeClockEnv clock;
  platform::ScopedEnv scoped(clock);
  TKartaRab fresh;
  EXPECT_EQ(fresh.TerminWaznosci.Value(), TdtTools().Value());
  EXPECT_EQ(fresh.Przedrostek, 0);
  EXPECT_EQ(fresh.PoziomRabatu, 0);
  EXPECT_EQ(fresh.KodKarty, "");

  TKartaRab karta;
  karta.Przedrostek = 5;
  karta.PoziomRabatu = 2;
  karta.KodKarty = "123";
  karta.TerminWaznosci = TdtTools(Dzien(2031, 7, 5));
  karta.Clear();
  EXPECT_EQ(karta.Przedrostek, 0);
  EXPECT_EQ(karta.PoziomRabatu, 0);
  EXPECT_EQ(karta.KodKarty, "");
  EXPECT_EQ(karta.TerminWaznosci.Value(), Dzien(2031, 7, 5));
  EXPECT_EQ(karta.UtworzKod("skyyr"), "00310");
}

// A date that is no calendar day is refused by a format that shows the
// date, and does not matter to one that does not.
TEST(TKartaRabKod, ADateOutsideTheCalendar) {
  TKartaRab karta;
  karta.KodKarty = "12";
  karta.TerminWaznosci = TdtTools(1e12);
  EXPECT_EQ(karta.UtworzKod("kk00"), "1200");
  EXPECT_EQ(MessageOf([&] { karta.UtworzKod("kkyy"); }),
            "TKartaRab: nieprawidłowy termin ważności karty");
}

}  // namespace
