// The import buffer over real files: every section of the import file
// against hand-written text, the sales rows and their index, the
// cash-register section, receipts in the totals and in the file, the
// pacing of the sales lines, and a save that fails.
#include "exchange/ksimpbuf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "support/crash_walk.h"
#include "support/fake_env.h"
#include "support/fault_env.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

using testing_support::CrashWalk;
using testing_support::FakeClockEnv;
using testing_support::FaultEnv;
using testing_support::FaultKind;
using testing_support::FileMissing;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Builds a time stamp in March 2024 from day, hour, minute, second and millisecond. A failed
// conversion is reported as a non-fatal test failure and gives 0, so the calling test runs on with
// that value.
double At(int d, int h, int n, int s, int ms) {
  double v = 0;
  EXPECT_TRUE(TdtTools::TryEncodeDateTime(2024, 3, d, h, n, s, ms, v));
  return v;
}

// A buffer whose sales date is fixed.
struct Buf : KSImpBuf {
  // The constructor pins the only date that WriteToFile puts among the flags. 1 March 2024 12:30
  // becomes 20240301123000000 in kTail, so changing one means changing the other.
  Buf() { DataSprzedazy = TdtTools(At(1, 12, 30, 0, 0)); }
};

// Each call saves into a new temporary directory and reads the bytes back before that directory
// object is destroyed. Saving is not neutral for a buffer with receipts: a successful save
// consumes them, so a second call on the same buffer gives a file without their blocks.
std::string Saved(KSImpBuf& b, bool stripZeros = false) {
  TempDir dir;
  b.Save(dir / "kasa.imp", stripZeros);
  return ReadFileBytes(dir / "kasa.imp");
}

// The section that starts with `header`, up to the empty line before the
// next section or block (the end of the file for the last one).
std::string Section(const std::string& file, const std::string& header) {
  // The line break is part of the search, so only a complete header line matches. A missing
  // section gives "(none)", which a test can tell apart from a section that is present but empty.
  std::size_t b = file.find(header + "\r\n");
  if (b == std::string::npos) return "(none)";
  // The search starts right after the header's own line break. For an empty section the next
  // "\r\n[" is found at once and the result is just the header line; otherwise the result keeps
  // the line break of the last row and drops the empty line.
  std::size_t e = file.find("\r\n[", b + header.size() + 2);
  // Blocks of other operations are preceded by a bare LF, so the CRLF search above does not see
  // them. When neither mark is found both values are npos, the comparison is false and the section
  // runs to the end of the file.
  std::size_t lf = file.find("\n[INNA_OPER]", b);
  if (lf < e) e = lf;
  return file.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The text starts with the empty line that parts it from the totals. Tests also use its size to
// cut the file behind the flags; sizeof counts the closing NUL, hence the "- 1" there.
const char kTail[] =
    "\r\n[FLAGI]\r\n"
    "DATA_SPRZEDAZY;20240301123000000\r\n"
    "FISK_Z_PLU;N\r\n"
    "NADPISZ_FISK;N\r\n"
    "NADPISZ_OPAK;T\r\n"
    "PODSUMUJ_OPAK;N\r\n"
    "NADPISZ_PLU;N\r\n"
    "DOKLEJ_PLU;N\r\n";

// These totals are written even when they are zero, unlike tax rates and hours, which get a line
// only when there is something to report.
const char kZeroTotals[] =
    "WPLATY;0\r\nWYPLATY;0\r\nRABATY;0\r\nZWROT_OPAKOWAN;0\r\nSPRZEDAZ_OPAKOWAN;0\r\n"
    "FPLATN_BON;0\r\nFPLATN_CZEK;0\r\nFPLATN_KARTA;0\r\nFPLATN_INNE;0\r\nIL_KOSZYKOW;0\r\n"
    "IL_LINII_PAR;0\r\n";

// The expected text has no [STAN_KASY] section: it appears only once a line was added by hand or
// the register section is active. All other headers are written even with no rows under them.
TEST(KSImpBufFile, NewBufferWritesEverySectionWithDefaults) {
  Buf b;
  EXPECT_EQ(Saved(b), std::string("[TOWAROWE]\r\n"
                                  "\r\n[OPERACJE]\r\n"
                                  "\r\n[RAPORT_GODZINOWY]\r\n"
                                  "\r\n[RAPORT_WALUTOWY]\r\n"
                                  "\r\n[FINANSOWE]\r\n") +
                          kZeroTotals + kTail);
}

TEST(KSImpBufFile, FilledBufferWritesEverySection) {
  Buf b;
  // AddToPlu adds into an existing row with the same code and identifier. The two PLU sales of 123
  // become one row with quantity 2 and value 500, while the barcode sale of the same code gets its
  // own row.
  b.AddToPlu("123", 1, 250, idPlu);
  b.AddToPlu("123", 1, 250, idPlu);
  b.AddToPlu("123", 1, 100, idKod);
  b.AddToPlu("9", 0, 40, idPlu);         // quantity 0: not written
  b.AddToPlu("8", 1, 40, idPlu);
  // The argument is the row position, not the code. The rows so far are 123 by PLU, 123 by
  // barcode, 9 and 8, so position 3 is "8"; the row with quantity 0 takes up a position although
  // it gets no line.
  b.SetSaveFlag(3, false);               // save clear: not written
  b.AddPlu("77", 1.4L, -0.6L, idDomyslny);  // the default: by PLU number
  b.AddParameter("port", "COM1");
  b.AddParameter("tryb", "a=b=c");
  b.AddParameter("stary", "x");
  b.AddParameter("stary", "");           // removed
  // Calls for one hour add up: 1200 + 50 gives 1250, 3 + 1 gives 4 and 7 + 1 gives 8. Hours
  // outside 0 to 23 are ignored without an error.
  b.AddGodzinowy(9, 1200, 3, 7);
  b.AddGodzinowy(9, 50, 1, 1);
  b.AddGodzinowy(10, 0, 4, 4);           // no value: no line
  b.AddGodzinowy(24, 99, 1, 1);          // no such hour
  b.AddGodzinowy(-1, 99, 1, 1);
  // A negative value is still a value, so hour 23 gets its line even with both counts at zero.
  // Only a value of exactly zero suppresses the line, as for hour 10.
  b.AddGodzinowy(23, -5, 0, 0);
  // Two amounts of 2000000000 sum to 4000000000, which does not fit a signed 32-bit integer. The
  // name is matched without regard to case, keeps the spelling of its first use, and the number
  // beside it is part of the key.
  b += KSWymiana{"EUR", 1, 2000000000};
  b += KSWymiana{"eur", 1, 2000000000};  // the same currency, in 64 bits
  b += KSWymiana{"EUR", 2, 5};
  b += KSWymiana{"USD", 1, -7};
  b.AddNetTax(23, 1000);
  b.AddVatTax(23, 230);
  b.AddBruTax(23, 1230);
  b.AddVatTax(8, 16.6L);                 // netto and brutto never set
  // The sum for rate 23 becomes 1230.4 and is written as 1230. The buffer keeps the fraction, and
  // GetTotalValue returns it further down.
  b.AddBruTax(23, 0.4L);
  b.AddPayIn(10);
  b.AddPayOut(20);
  // With true, -5 enters as 5; with false, -2 keeps its sign. The sum 5 - 2 gives RABATY;3.
  b.AddDiscount(-5, true);
  b.AddDiscount(-2, false);
  // Packaging amounts handed in as negative numbers come out positive: -3 is written as 3 and -4
  // as 4.
  b.AddBottlesTurned(-3);
  b.AddBottlesSaled(-4);
  b.AddBony(1);
  b.AddCzeki(2);
  b.AddKarty(3);
  b.AddInne(4);
  b.AddKoszyk(2);
  b.AddLiniaPar(11);
  b.AddLinieStanuKasy("WLASNA;1");
  b.FiskZPlu = false;
  b.NadpiszFisk = true;
  b.NadpiszOpak = false;
  b.PodsumujOpak = true;
  b.NadpiszPlu = true;
  b.DoklejPlu = true;
  EXPECT_EQ(Saved(b),
            "[TOWAROWE]\r\n"
            "PLU;123;;2;500\r\n"
            "PLU;;123;1;100\r\n"
            "PLU;77;;1;-1\r\n"
            "\r\n[OPERACJE]\r\n"
            "KASPAR;port;COM1\r\n"
            "KASPAR;tryb;a=b=c\r\n"
            "\r\n[RAPORT_GODZINOWY]\r\n"
            "GODZ;9;1250;4;8\r\n"
            "GODZ;23;-5;0;0\r\n"
            "\r\n[RAPORT_WALUTOWY]\r\n"
            "WALUTA;EUR;1;4000000000\r\n"
            "WALUTA;EUR;2;5\r\n"
            "WALUTA;USD;1;-7\r\n"
            "\r\n[FINANSOWE]\r\n"
            "VAT;23;1000;230;1230\r\n"
            "VAT;8;0;17;0\r\n"
            "WPLATY;10\r\nWYPLATY;20\r\nRABATY;3\r\nZWROT_OPAKOWAN;3\r\nSPRZEDAZ_OPAKOWAN;4\r\n"
            "FPLATN_BON;1\r\nFPLATN_CZEK;2\r\nFPLATN_KARTA;3\r\nFPLATN_INNE;4\r\nIL_KOSZYKOW;2\r\n"
            "IL_LINII_PAR;11\r\n"
            "\r\n[STAN_KASY]\r\n"
            "WLASNA;1\r\n"
            "\r\n[FLAGI]\r\n"
            "DATA_SPRZEDAZY;20240301123000000\r\n"
            "FISK_Z_PLU;N\r\n"
            "NADPISZ_FISK;T\r\n"
            "NADPISZ_OPAK;N\r\n"
            "PODSUMUJ_OPAK;T\r\n"
            "NADPISZ_PLU;T\r\n"
            "DOKLEJ_PLU;T\r\n");
  // With FiskZPlu clear the total comes from the gross tax amounts, 1230 + 0.4. Rate 8 adds
  // nothing because its gross amount was never set.
  EXPECT_DOUBLE_EQ(static_cast<double>(b.GetTotalValue()), 1230.4);
  // With FiskZPlu set the total comes from the sales rows instead: 500 + 100 + 40 - 0.6 = 639.4.
  // The row with quantity 0 counts here although the file leaves it out; the row whose save flag
  // is clear does not.
  b.FiskZPlu = true;
  EXPECT_DOUBLE_EQ(static_cast<double>(b.GetTotalValue()), 639.4);  // rows with save set
  // The same switch removes the VAT lines from the file, so total and file use the same source.
  EXPECT_EQ(Section(Saved(b), "[FINANSOWE]").find("VAT;"), std::string::npos);
}

TEST(KSImpBufFile, IdentifiersAndLeadingZeros) {
  // The default identifier is first resolved through identKodem and only then are zeros stripped.
  // That is why "007" stays whole when it stands for a PLU number and becomes "7" when it stands
  // for a barcode. A code of zeros only is stripped to nothing, leaving the field empty.
  struct Case {
    e_identifier id;
    bool identKodem, stripZeros;
    const char* code;
    const char* line;
  } cases[] = {
      {idPlu, false, false, "0012", "PLU;0012;;1;5"},
      {idPlu, true, true, "0012", "PLU;0012;;1;5"},  // only barcodes lose zeros
      {idKod, false, false, "0005901234", "PLU;;0005901234;1;5"},
      {idKod, false, true, "0005901234", "PLU;;5901234;1;5"},
      {idKod, false, true, "000", "PLU;;;1;5"},
      {idKod, false, true, "1020", "PLU;;1020;1;5"},
      {idDomyslny, false, true, "007", "PLU;007;;1;5"},
      {idDomyslny, true, true, "007", "PLU;;7;1;5"},
      {idDomyslny, true, false, "007", "PLU;;007;1;5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Buf b;
    b.IdentKodem = c.identKodem;
    b.AddPlu(c.code, 1, 5, c.id);
    EXPECT_EQ(Section(Saved(b, c.stripZeros), "[TOWAROWE]"),
              std::string("[TOWAROWE]\r\n") + c.line + "\r\n");
  }
}

TEST(KSImpBufFile, AmountsAreWholeNumbers) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. The case passes only while the
  // amount stays in long double, or an integer, all the way to the text, and where long double is
  // wider than double.
  struct Case {
    long double v;
    const char* text;
  } cases[] = {{0.4L, "0"},   {0.6L, "1"},         {-0.6L, "-1"},
               {1e12L + 0.7L, "1000000000001"},  {9007199254740993.0L, "9007199254740993"},
               {-123456789012.2L, "-123456789012"}};
  for (const Case& c : cases) {
    Buf b;
    b.AddPlu("1", 1, c.v, idPlu);
    // The same amount goes through a sales row and through a total, so both ways of writing a
    // number are held to the same rounding.
    b.AddPayIn(c.v);
    const std::string f = Saved(b);
    EXPECT_NE(f.find(std::string("PLU;1;;1;") + c.text + "\r\n"), std::string::npos) << c.text;
    EXPECT_NE(f.find(std::string("WPLATY;") + c.text + "\r\n"), std::string::npos) << c.text;
  }
}

// Every amount of the file rounds its halves away from zero, and what
// rounds to zero is written as 0, never -0.
TEST(KSImpBufFile, AmountsRoundHalvesAwayFromZero) {
  const TdtTools when(At(1, 12, 30, 0, 0));
  struct Case {
    std::function<void(KSImpBuf&)> fill;
    std::vector<const char*> lines;
  } cases[] = {
      {[](KSImpBuf& b) { b.AddPayIn(2.5L); }, {"WPLATY;3"}},
      {[](KSImpBuf& b) { b.AddBony(-0.4L); }, {"FPLATN_BON;0"}},
      {[](KSImpBuf& b) { b.AddPayOut(-2.5L); }, {"WYPLATY;-3"}},
      {[](KSImpBuf& b) { b.AddDiscount(-0.5L, false); }, {"RABATY;-1"}},
      {[](KSImpBuf& b) { b.AddPlu("1", 0.5L, 2.5L, idPlu); }, {"PLU;1;;1;3"}},
      {[](KSImpBuf& b) { b.AddPlu("2", -0.5L, -0.3L, idKod); }, {"PLU;;2;-1;0"}},
      {[](KSImpBuf& b) { b.AddGodzinowy(3, 6.5L, 1, 2); }, {"GODZ;3;7;1;2"}},
      {[](KSImpBuf& b) { b.AddVatTax(1, 0.5L), b.AddNetTax(1, -0.2L), b.AddBruTax(1, 1.5L); },
       {"VAT;1;0;1;2"}},
      {[](KSImpBuf& b) {
         // The register lines need both steps: the section must be active and have a nonzero
         // number. Without the number the file would hold KAS_NUMER;0 alone and none of the
         // amounts checked here.
         b.Kas_ActiveKasjerSection();
         b.Kas_SetNumer(1);
         b.Kas_SetKarty(4.5L);
         b.Kas_SetBony(-0.4L);
         b.Kas_AddWaluta("EUR", 4.5L, -0.5L, 0.5L);
       },
       {"KAS_KARTY;5", "KAS_BONY;0", "KAS_WAL1_KURS;5", "KAS_WAL1_STAN;-1", "KAS_WAL1_BILANS;1"}},
  };
  for (const Case& c : cases) {
    Buf b;
    c.fill(b);
    const std::string f = Saved(b);
    // The line is searched with a line break on either side, so WPLATY;3 cannot be satisfied by
    // WPLATY;30 or by the tail of a longer name.
    for (const char* line : c.lines)
      EXPECT_NE(f.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << " in\n" << f;
    // A negative zero could end a line or stand in the middle of one, so both places are searched.
    EXPECT_EQ(f.find(";-0\r\n"), std::string::npos) << f;
    EXPECT_EQ(f.find(";-0;"), std::string::npos) << f;
  }
  Buf b;
  // Receipt lines are turned into text when they are added, not at the save, so the result is
  // checked in LiniePar directly: 0.5 gives 1, -0.5 gives -1 and -0.4 gives 0. The two -1
  // arguments become empty fields.
  b.AddLiniaParEx("7", 0.5L, -0.5L, -0.4L, "t", when, -1, -1, idPlu);
  EXPECT_EQ(b.LiniePar, "PAR;7;;1;-1;0;t;20240301123000000;;\r\n");
}

TEST(KSImpBufFile, BadIdentifierFailsAfterTheLinesBeforeIt) {
  TempDir dir;
  Buf b;
  b.AddPlu("1", 1, 10, idPlu);
  b.AddPlu("2", 2, 20, idKod);
  // AddPlu accepts an identifier outside the enumeration without complaint. The error appears only
  // when the row is written, so a bad row can sit in the buffer unnoticed until the save.
  b.AddPlu("3", 3, 30, static_cast<e_identifier>(7));
  b.AddPlu("4", 4, 40, idPlu);
  {
    TMFile f;
    f.SetPath(dir / "direct.imp");
    f.Open();
    try {
      // Writing straight into an open file shows how far WriteToFile gets: the two rows ahead of
      // the bad one are out and row "4" is never reached. Save hides this partial output from the
      // host by writing to a temporary file first.
      b.WriteToFile(&f, false);
      ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, "KSExpBuf::WriteToFile() - nieprawidłowy ident");
    }
    f.Close();
  }
  EXPECT_EQ(ReadFileBytes(dir / "direct.imp"), "[TOWAROWE]\r\nPLU;1;;1;10\r\nPLU;;2;2;20\r\n");

  // A save keeps the host's earlier file and leaves nothing half-written.
  WriteFileBytes(dir / "kasa.imp", "earlier");
  EXPECT_THROW(b.Save(dir / "kasa.imp", false), rtl::Exception);
  EXPECT_EQ(ReadFileBytes(dir / "kasa.imp"), "earlier");
  EXPECT_TRUE(FileMissing(dir / "kasa.imp.tmp"));

  // A row that is not written is not checked.
  b.SetSaveFlag(2, false);
  // Position 2 is the row with identifier 7. Once its save flag is clear the same buffer saves, so
  // one bad row can be taken out without rebuilding the others.
  EXPECT_NO_THROW(b.Save(dir / "kasa.imp", false));
}

TEST(KSImpBufFile, StanKasySection) {
  // Every call fills a new buffer, so nothing set in one case leaks into the next.
  auto section = [](const std::function<void(KSImpBuf&)>& fill) {
    Buf b;
    fill(b);
    return Section(Saved(b), "[STAN_KASY]");
  };
  EXPECT_EQ(section([](KSImpBuf&) {}), "(none)");
  // An added empty line still counts as content: it creates the section and is written as an empty
  // row, whereas the untouched buffer above has no section.
  EXPECT_EQ(section([](KSImpBuf& b) { b.AddLinieStanuKasy(""); }), "[STAN_KASY]\r\n\r\n");
  EXPECT_EQ(section([](KSImpBuf& b) {
              b.AddLinieStanuKasy("A;1");
              b.AddLinieStanuKasy("");
              b.AddLinieStanuKasy("B;2");
            }),
            "[STAN_KASY]\r\nA;1\r\n\r\nB;2\r\n");
  // Without a register number only the number is written.
  EXPECT_EQ(section([](KSImpBuf& b) {
              b.Kas_ActiveKasjerSection();
              b.Kas_SetStankasy(100);
              b.Kas_AddWaluta("EUR", 430, 100, 50);
            }),
            "[STAN_KASY]\r\nKAS_NUMER;0\r\n");
  // The register's own section replaces lines added by hand.
  EXPECT_EQ(section([](KSImpBuf& b) {
              b.AddLinieStanuKasy("WLASNA;1");
              b.Kas_ActiveKasjerSection();
              b.Kas_SetNumer(3);
              // Cashier number 0 gets a line because it was set. What counts is whether a value
              // was ever assigned, not whether it differs from zero.
              b.Kas_SetNrKasjera(0);
              b.Kas_SetNazwisko("Kowalska");
              b.Kas_SetUprawn(2);
              b.Kas_SetZmstart(TdtTools(At(1, 6, 0, 0, 0)));
              b.Kas_SetBiez(TdtTools(At(1, 21, 15, 30, 5)));
              b.Kas_SetStankasy(1000);
              // Set and Add work on the same unrounded amount: 1000 + 0.6 = 1000.6, written as
              // 1001. Further down, Add on a value never set before starts from zero, as with
              // KAS_PRZELEWY.
              b.Kas_AddStankasy(0.6L);
              b.Kas_AddKarty(200);
              b.Kas_AddKarty(50);
              b.Kas_SetBony(1);
              b.Kas_SetCzeki(2);
              b.Kas_AddPrzelewy(3);
              b.Kas_AddDodfplat(4);
              b.Kas_SetInnefplat(5);
              b.Kas_AddParagonow(10);
              b.Kas_AddParagonow(2);
              b.Kas_SetIlParAnulowanych(1);
              b.Kas_AddWartParAnulowanych(99);
              b.Kas_SetIlStorno(2);
              b.Kas_AddWartStorno(-7);
              // Currencies are numbered in order of first use and merged by name. EUR sums to 100
              // + 100 + 0.4 = 200.4, written as 200. A rate of 0 leaves the known rate alone, so
              // EUR keeps 430, while USD starts with 0 and takes 390 from its second call.
              b.Kas_AddWaluta("EUR", 430, 100, 50);
              b.Kas_AddWaluta("USD", 0, 1, 1);
              b.Kas_AddWaluta("EUR", 430, 100, 50);
              b.Kas_AddWaluta("EUR", 0, 0.4L, 0.4L);
              b.Kas_AddWaluta("USD", 390, 0, 0);
            }),
            "[STAN_KASY]\r\n"
            "KAS_NUMER;3\r\n"
            "KAS_NR_KASJERA;0\r\n"
            "KAS_NAZWISKO;Kowalska\r\n"
            "KAS_UPRAWN;2\r\n"
            "KAS_ZMSTART;20240301060000000\r\n"
            "KAS_BIEZ;20240301211530005\r\n"
            "KAS_STANKASY;1001\r\n"
            "KAS_KARTY;250\r\n"
            "KAS_BONY;1\r\n"
            "KAS_CZEKI;2\r\n"
            "KAS_PRZELEWY;3\r\n"
            "KAS_DODFPLAT;4\r\n"
            "KAS_INNEFPLAT;5\r\n"
            "KAS_PARAGONOW;12\r\n"
            "KAS_IL_PAR_ANULOWANYCH;1\r\n"
            "KAS_WART_PAR_ANULOWANYCH;99\r\n"
            "KAS_IL_STORNO;2\r\n"
            "KAS_WART_STORNO;-7\r\n"
            "KAS_WAL1_NAZWA;EUR\r\n"
            "KAS_WAL1_KURS;430\r\n"
            "KAS_WAL1_STAN;200\r\n"
            "KAS_WAL1_BILANS;100\r\n"
            "KAS_WAL2_NAZWA;USD\r\n"
            "KAS_WAL2_KURS;390\r\n"
            "KAS_WAL2_STAN;1\r\n"
            "KAS_WAL2_BILANS;1\r\n");
  // Values never set are left out; Kas_Clear forgets them all.
  Buf b;
  b.Kas_ActiveKasjerSection();
  b.Kas_SetNumer(1);
  // Adding 0 changes no amount but marks the value as set, so KAS_IL_STORNO;0 appears.
  b.Kas_AddIlStorno(0);
  b.MakeStanKasyStr();
  EXPECT_EQ(b.StanKasy, "KAS_NUMER;1\r\nKAS_IL_STORNO;0\r\n");
  b.Kas_Clear();
  EXPECT_FALSE(b.Kas_IsActiveKasjerSection());
  // Kas_Clear switched the section off, yet MakeStanKasyStr still builds its text when called
  // directly. The storno line is gone, which shows that the marks of set values were cleared along
  // with the values.
  b.Kas_SetNumer(1);
  b.MakeStanKasyStr();
  EXPECT_EQ(b.StanKasy, "KAS_NUMER;1\r\n");
}

TEST(KSImpBufFile, CurrencyAmountsKeepTheirFractions) {
  // Three additions of 0.4 are 1.2: written as 1, where adding to the
  // section's own rounded text would give 0.
  Buf b;
  b.Kas_ActiveKasjerSection();
  b.Kas_SetNumer(1);
  // The semicolon separates fields, so the one inside the name becomes a blank, giving two blanks
  // in a row. The rate is replaced by each call and stays 4.4, written as 4, while the other two
  // amounts add up.
  for (int i = 0; i < 3; ++i) b.Kas_AddWaluta("Euro; strefa", 4.4L, 0.4L, -0.4L);
  b.MakeStanKasyStr();
  EXPECT_EQ(b.StanKasy,
            "KAS_NUMER;1\r\n"
            "KAS_WAL1_NAZWA;Euro  strefa\r\n"
            "KAS_WAL1_KURS;4\r\n"
            "KAS_WAL1_STAN;1\r\n"
            "KAS_WAL1_BILANS;-1\r\n");
  ASSERT_EQ(b.KasWaluty.size(), 1u);
  // The expected value repeats the same three additions instead of writing 1.2L, because binary
  // fractions may make those two differ in the last bit.
  EXPECT_EQ(b.KasWaluty[0].Stan, 0.4L + 0.4L + 0.4L);

  // Exchanges are summed per name and number whatever the name holds.
  b += KSWymiana{"A=B;C", 1, 5};
  b += KSWymiana{"A=B;C", 1, 6};
  b += KSWymiana{"A=B;C", 2, 1};
  EXPECT_EQ(Section(Saved(b), "[RAPORT_WALUTOWY]"),
            "[RAPORT_WALUTOWY]\r\nWALUTA;A=B C;1;11\r\nWALUTA;A=B C;2;1\r\n");
}

TEST(KSImpBufFile, HostTextsCannotAddLinesOrSections) {
  // Each text holds a line break and a NUL in one file and blanks in their
  // place in the other: the two files must be the same.
  auto fill = [](KSImpBuf& b, const std::string& t) {
    b.AddToPlu("1" + t, 1, 1, idPlu);
    b.AddToPlu("2" + t, 1, 1, idKod);
    b.AddParameter("n" + t, "v" + t);
    b += KSWymiana{"W" + t, 1, 1};
    b.AddLinieStanuKasy("L" + t);
    // Without this flag the receipt and operation blocks would be left out of both files, and
    // their texts would be compared with nothing.
    b.ZapiszParagony = true;
    // The buffer takes over the receipt and frees it after a successful save or in its destructor,
    // so the test must not delete it. The same holds for the operation object below.
    auto* r = new HVXParagon;
    r->Tekst = "T" + t;
    HVXPosition p;
    p.Kod = "K" + t;
    r->DodajPozycje(p);
    HVXPayment m;
    m.Opis = "O" + t;
    r->DodajPlatnosc(m);
    b.AddReceipt(r);
    auto* o = new HVXOther;
    o->Tekst1 = "1" + t;
    o->Tekst2 = "2" + t;
    o->Tekst3 = "3" + t;
    b.AddReceiptOtherInfo(o);
  };
  Buf hostile, plain;
  // The NUL is joined as a separate one-character string, since a string built from a plain
  // literal ends at the first NUL. Both texts are 12 characters long, so the files match only if
  // each control character is replaced by exactly one blank.
  fill(hostile, std::string("\r\n[FLAGI]\r", 10) + std::string(1, '\0') + "\n");
  fill(plain, std::string("  [FLAGI]   "));
  EXPECT_EQ(Saved(hostile), Saved(plain));

  Buf kas;
  kas.Kas_ActiveKasjerSection();
  kas.Kas_SetNumer(1);
  kas.Kas_SetNazwisko("a\r\nKAS_NUMER;9");
  kas.Kas_AddWaluta("b\nc", 1, 1, 1);
  kas.MakeStanKasyStr();
  EXPECT_EQ(kas.StanKasy,
            "KAS_NUMER;1\r\nKAS_NAZWISKO;a  KAS_NUMER;9\r\nKAS_WAL1_NAZWA;b c\r\nKAS_WAL1_KURS;1\r\n"
            "KAS_WAL1_STAN;1\r\nKAS_WAL1_BILANS;1\r\n");
}

// ------------------------------------------------------------ sales rows

std::vector<std::string> IndexedCodes(KSImpBuf& b) {
  // Walks Indeks in its order and follows each entry to the sales row whose position it stores.
  // The index must have been built already by AddToPlu or FindRec. The walk moves the current row
  // of both datasets, and the field objects read whatever row is current.
  std::vector<std::string> out;
  TMField* index = b.Indeks->FieldByName("index");
  TMField* plu = b.Sprzedaz->FieldByName("plu");
  for (int i = 0; i < b.Indeks->GetCount(); ++i) {
    b.Indeks->SetPosition(i);
    b.Sprzedaz->SetPosition(index->GetAsInteger());
    out.push_back(plu->GetAsString());
  }
  return out;
}

TEST(KSImpBufSales, AddToPluMergesByCodeAndIdentifier) {
  Buf b;
  b.AddToPlu("123", 1, 250, idPlu);
  b.AddToPlu("123", 1, 250, idPlu);
  b.AddToPlu("123", 1, 100, idKod);
  b.AddToPlu("123", 2, 1, idKod);
  b.AddToPlu("123", 5, 5, static_cast<e_identifier>(7));  // a third identifier is a third row
  ASSERT_EQ(b.CountPlu(), 3);
  KSImpTowRec r;
  b.GetPlu(0, r);
  EXPECT_EQ(r.plu, "123");
  EXPECT_EQ(r.quantity, 2);
  EXPECT_EQ(r.value, 500);
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.identifier, idPlu);
  b.GetPlu(1, r);
  EXPECT_EQ(r.quantity, 3);
  EXPECT_EQ(r.value, 101);
  EXPECT_EQ(r.identifier, idKod);

  // ExclAddToPlu adds to what FindRec finds, whatever its identifier.
  b.ExclAddToPlu("123", 1, 1);
  // ExclAddToPlu never creates a row: the unknown code 999 leaves the count at 3. For 123 it takes
  // the first matching row, whose quantity goes from 2 to 3.
  b.ExclAddToPlu("999", 1, 1);
  b.GetPlu(0, r);
  EXPECT_EQ(r.quantity, 3);
  EXPECT_EQ(b.CountPlu(), 3);
}

// Identifier 0 is the buffer's default: it adds into the rows of the
// identifier it stands for, and they into its rows.
TEST(KSImpBufSales, DefaultIdentifierMergesWithTheOneItStandsFor) {
  struct Case {
    bool identKodem;
    e_identifier first, second;
    const char* line;
  } cases[] = {
      {false, idDomyslny, idPlu, "PLU;5;;2;2"}, {false, idPlu, idDomyslny, "PLU;5;;2;2"},
      {true, idDomyslny, idKod, "PLU;;5;2;2"},  {true, idKod, idDomyslny, "PLU;;5;2;2"},
  };
  // Both orders are tried for each setting, because the stored row may carry either the default or
  // the explicit identifier when the second sale looks for it.
  for (const Case& c : cases) {
    Buf b;
    b.IdentKodem = c.identKodem;
    b.AddToPlu("5", 1, 1, c.first);
    b.AddToPlu("5", 1, 1, c.second);
    EXPECT_EQ(b.CountPlu(), 1) << c.line;
    EXPECT_EQ(Section(Saved(b), "[TOWAROWE]"), std::string("[TOWAROWE]\r\n") + c.line + "\r\n");
  }
  // The default of the other kind stays a row of its own.
  Buf b;
  // IdentKodem is off in a new buffer, so the default stands for a PLU number here and the barcode
  // sale cannot join it.
  b.AddToPlu("5", 1, 1, idDomyslny);
  b.AddToPlu("5", 1, 1, idKod);
  EXPECT_EQ(b.CountPlu(), 2);
}

// Codes that differ in any byte are different goods, however the locale's
// comparison orders them.
TEST(KSImpBufSales, CodesThatDifferInAnyByteAreDifferentRows) {
  // The length argument keeps the trailing NUL in the first code. The second literal is split
  // because a hexadecimal escape takes in every hex digit that follows, and the 3 would be
  // swallowed.
  for (const std::string& other : {std::string("123\0", 4), std::string("12\xAD" "3")}) {
    Buf b;
    b.AddToPlu("123", 1, 10, idKod);
    b.AddToPlu("123", 1, 10, idKod);
    b.AddToPlu(other, 1, 5, idKod);
    // Each row as code, quantity and value.
    auto rows = [&b] {
      std::vector<std::string> out;
      for (int i = 0; i < b.CountPlu(); ++i) {
        KSImpTowRec r;
        b.GetPlu(i, r);
        out.push_back(r.plu + ";" + std::to_string(static_cast<int>(r.quantity)) + ";" +
                      std::to_string(static_cast<int>(r.value)));
      }
      return out;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"123;2;20", other + ";1;5"}));
    // Either code adds into its own row again.
    b.AddToPlu(other, 1, 5, idKod);
    b.AddToPlu("123", 1, 10, idKod);
    EXPECT_EQ(rows(), (std::vector<std::string>{"123;3;30", other + ";2;10"}));
  }
}

TEST(KSImpBufSales, CodesAlreadyIndexedAreInsertedBesideTheirEquals) {
  // Once the index exists, new rows for codes already present go next to
  // their equals; every code must stay findable and every sale must land
  // on its first row.
  Buf b;
  const std::vector<std::string> codes = {"5", "3", "8", "1", "9", "7", "2"};
  for (const std::string& c : codes) b.AddToPlu(c, 1, 1, idPlu);
  // AddPlu appends a row without merging, unlike AddToPlu. These four calls create rows 7 to 10
  // and place them in the existing index at its end, its start and its middle.
  b.AddPlu("9", 1, 1, idKod);  // the last code
  b.AddPlu("1", 1, 1, idKod);  // the first code
  b.AddPlu("5", 1, 1, idKod);  // one in the middle
  b.AddPlu("5", 1, 1, idPlu);
  EXPECT_EQ(IndexedCodes(b),
            (std::vector<std::string>{"1", "1", "2", "3", "5", "5", "5", "7", "8", "9", "9"}));
  // The search is repeated while the loop itself inserts rows: codes 3, 8, 7 and 2 each gain a
  // barcode row on the way. FindRec must still return the earliest row of each code, which is its
  // place in the list.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_EQ(b.FindRec(codes[i]), static_cast<int>(i));
    b.AddToPlu(codes[i], 1, 1, idPlu);
    b.AddToPlu(codes[i], 1, 1, idKod);
  }
  EXPECT_EQ(b.CountPlu(), 11 + 4);  // a first barcode row for 3, 8, 7 and 2
  KSImpTowRec r;
  b.GetPlu(0, r);                   // "5" by PLU number
  EXPECT_EQ(r.quantity, 2);
  b.GetPlu(9, r);                   // "5" by barcode, the first of its kind
  EXPECT_EQ(r.quantity, 2);
  b.GetPlu(10, r);                  // the later "5" by PLU number stays as it was
  EXPECT_EQ(r.quantity, 1);
}

TEST(KSImpBufSales, IndexFollowsTheLocaleOrder) {
  Buf b;
  // Codes are ordered as text, so "100" comes before "2" and "2" before "30". FindRec returns the
  // row's position in the sales data, not its place in the index, and tells "b" from "B".
  for (const char* c : {"30", "100", "2", "b", "B", "a"}) b.AddToPlu(c, 1, 1, idPlu);
  EXPECT_EQ(b.FindRec("2"), 2);
  EXPECT_EQ(b.FindRec("4"), -1);
  EXPECT_EQ(b.FindRec("B"), 4);
  EXPECT_EQ(IndexedCodes(b), (std::vector<std::string>{"100", "2", "30", "a", "b", "B"}));
}

TEST(KSImpBufSales, ClearDropsTheIndex) {
  Buf b;
  EXPECT_EQ(b.FindRec("1"), -1);  // nothing to search
  b.AddToPlu("5", 1, 1, idPlu);
  b.AddToPlu("6", 1, 1, idPlu);
  // The first AddToPlu has to search and so leaves the index built. Clear must drop it together
  // with the rows, or its entries would point at rows that no longer exist.
  ASSERT_TRUE(b.Sorted);
  b.Clear();
  EXPECT_FALSE(b.Sorted);
  EXPECT_EQ(b.Indeks->GetCount(), 0);
  b.AddPlu("9", 1, 1, idPlu);
  b.AddPlu("1", 1, 1, idPlu);
  // The search rebuilds the index over the new rows. "9" was added first and is row 0, although it
  // comes last in the index order.
  EXPECT_EQ(b.FindRec("9"), 0);
  EXPECT_EQ(b.FindRec("1"), 1);
  EXPECT_EQ(IndexedCodes(b), (std::vector<std::string>{"1", "9"}));
}

TEST(KSImpBufSales, PutPluReindexes) {
  Buf b;
  b.AddToPlu("1", 1, 1, idPlu);
  b.AddToPlu("2", 1, 1, idPlu);
  KSImpTowRec r;
  b.GetPlu(0, r);
  r.plu = "3";
  b.PutPlu(0, r);
  // Replacing a row may change its code, so PutPlu marks the index as out of date and the next
  // FindRec builds it again. The old code is then gone and the new one is found at the same
  // position.
  EXPECT_FALSE(b.Sorted);
  EXPECT_EQ(b.FindRec("1"), -1);
  EXPECT_EQ(b.FindRec("3"), 0);
  r.Clear();
  EXPECT_EQ(r.plu, "");
  EXPECT_EQ(r.quantity, 0);
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.identifier, idPlu);  // kept by Clear
  // Two rows exist, so positions 0 and 1 are valid; one past the end and a negative position both
  // raise the list error.
  EXPECT_THROW(b.GetPlu(2, r), rtl::EListError);
  EXPECT_THROW(b.PutPlu(-1, r), rtl::EListError);
}

TEST(KSImpBufSales, ClearKeepsWhatItShould) {
  Buf b;
  b.AddToPlu("1", 1, 1, idPlu);
  b.AddNetTax(1, 1);
  b.AddKarty(5);
  b.AddGodzinowy(3, 1, 1, 1);
  b.AddLiniaParEx("1", 1, 2, 3, "t", TdtTools(At(1, 0, 0, 0, 0)), 1, 2, idPlu);
  b.AddParameter("a", "b");
  b += KSWymiana{"EUR", 1, 1};
  b.AddLinieStanuKasy("X");
  b.Kas_ActiveKasjerSection();
  b.FiskZPlu = true;
  b.AddReceipt(new HVXParagon);
  // Clear drops what belongs to the sales: rows, taxes, payment totals, hours, receipt lines and
  // the register state. Parameters, exchanges, the hand-written register text, the flags and the
  // receipts waiting in the buffer stay for the next use.
  b.Clear();
  EXPECT_EQ(b.CountPlu(), 0);
  EXPECT_EQ(b.Podatki->GetCount(), 0);
  EXPECT_EQ(b.Karty, 0);
  EXPECT_EQ(b.GodzParagony[3], 0);
  EXPECT_EQ(b.LiniePar, "");
  EXPECT_FALSE(b.KasAktywna);
  EXPECT_EQ(b.Parametry.Count(), 1);
  EXPECT_EQ(b.Wymiany.Count(), 1);
  EXPECT_EQ(b.StanKasy, "X\r\n");
  EXPECT_TRUE(b.FiskZPlu);
  EXPECT_EQ(b.GetReceiptsCount(), 1);
}

// ------------------------------------------------------------ receipt lines

TEST(KSImpBufParLines, LinesAndTheirFile) {
  Buf b;
  const TdtTools when(At(1, 12, 30, 0, 0));
  b.AddLiniaParEx("123", 1, 2.6L, -3, "opis", when, 4, 5, idPlu);
  // The last two numbers are left empty only for -1, while 0 is written as 0. The barcode keeps
  // its leading zeros here.
  b.AddLiniaParEx("0059", 0, 0, 0, "", when, -1, 0, idKod);
  b.AddLiniaParEx("7", 0, 0, 0, "a\r\nb", when, 3, -1, idDomyslny);
  b.IdentKodem = true;
  b.AddLiniaParEx("8", 0, 0, 0, "", when, -1, -1, idDomyslny);
  const std::string expected =
      "PAR;123;;1;3;-3;opis;20240301123000000;4;5\r\n"
      "PAR;;0059;0;0;0;;20240301123000000;;0\r\n"
      "PAR;7;;0;0;0;a  b;20240301123000000;3;\r\n"
      "PAR;;8;0;0;0;;20240301123000000;;\r\n";
  EXPECT_EQ(b.LiniePar, expected);
  try {
    b.AddLiniaParEx("9", 0, 0, 0, "", when, 0, 0, static_cast<e_identifier>(3));
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "KSExpBuf::AddLiniaParEx() - nieprawidłowy _ident");
  }
  // The identifier is checked before any text is added, so the failed call leaves no part of a
  // line behind.
  EXPECT_EQ(b.LiniePar, expected);
  TempDir dir;
  // The old file is longer than the new text, so leftover x characters would show if SaveOneParag
  // wrote over it without replacing the whole content.
  WriteFileBytes(dir / "par.txt", std::string(500, 'x'));
  b.SaveOneParag(dir / "par.txt");
  EXPECT_EQ(ReadFileBytes(dir / "par.txt"), expected);
  EXPECT_TRUE(FileMissing(dir / "par.txt.tmp"));
}

// ------------------------------------------------------------ receipts

// A receipt of two positions, a packaging return and three payments.
HVXParagon* Receipt(int numer, bool ksk) {
  // The receipt is built on the heap because AddReceipt takes ownership. Positions and payments
  // are copied in, so one local object is changed and reused, and fields not reset carry over: all
  // three positions keep the 13:00 time.
  auto* r = new HVXParagon;
  r->RodzajKSK = ksk;
  r->Numer = numer;
  r->Liczba1 = 1;
  r->Data = At(1, 14, 59, 59, 999);
  r->Rabat = -20;
  HVXPosition p;
  p.Plu = 7;
  p.Ilosc = 2;
  p.Wartosc = 500;
  p.Czas = At(1, 13, 0, 0, 0);
  r->DodajPozycje(p);
  p.Plu = -1;
  // The blanks around the code are kept in the receipt block but trimmed when the position is
  // added to the totals. The PLU of -1 makes the code the identifier of this position.
  p.Kod = " 0059 ";
  p.Ilosc = 1;
  p.Wartosc = 300;
  r->DodajPozycje(p);
  p.Kod = "";
  p.Plu = 99;
  // Negative quantity and value with a packaging kind set make this the return: it lowers the
  // goods row and adds 50 to the returned packaging total.
  p.Ilosc = -1;
  p.Wartosc = -50;
  p.Opakowanie = 2;
  r->DodajPozycje(p);
  HVXPayment m;
  m.Czas = At(1, 15, 0, 0, 0);
  m.Rodzaj = 1;
  m.Kwota = 3000000000000LL;
  m.Przelicznik = 150;
  r->DodajPlatnosc(m);
  m.Rodzaj = 3;
  m.Kwota = -101;
  m.Przelicznik = 50;
  m.Dodatkowe = 2;
  m.Tekst2 = "nr karty";
  r->DodajPlatnosc(m);
  m.Rodzaj = 9;
  m.Kwota = 1;
  // At -1 the four extra payment fields are left out, so the card text still held in Tekst2 is not
  // written for this payment.
  m.Dodatkowe = -1;
  r->DodajPlatnosc(m);
  return r;
}

TEST(KSImpBufReceipts, BlocksAfterTheFlags) {
  Buf b;
  b.ZapiszParagony = true;
  b.AddReceipt(Receipt(1, false));
  // A KSK receipt is written with its header and payments only. The header still counts three
  // positions, but no ZAW lines follow.
  b.AddReceipt(Receipt(2, true));
  auto* o = new HVXOther;
  o->Liczba1 = 5;
  o->Czas = At(1, 16, 0, 0, 0);
  b.AddReceiptOtherInfo(o);
  o = new HVXOther;
  o->TypOperacji = 5;
  o->Tekst1 = "zamknięcie";
  o->Czas = At(1, 22, 0, 0, 0);
  HVXPayment m;
  m.Rodzaj = 4;
  m.Kwota = 12;
  m.Czas = o->Czas;
  o->DodajPlatnosc(m);
  b.AddReceiptOtherInfo(o);
  const std::string file = Saved(b);
  // Only the blocks behind the flags are compared. Their header lines end in CRLF while position
  // and payment lines end in a bare LF, and the exact text keeps that mixture fixed.
  const std::string tail = file.substr(file.find(kTail) + sizeof kTail - 1);
  EXPECT_EQ(tail,
            "\r\n[Paragon nr 1]\r\n"
            "TRN;1;1;3;3;;;;;20240301145959999;-20;0\r\n"
            "ZAW;7;;2;500;0;0;20240301130000000\n"
            "ZAW;; 0059 ;1;300;0;0;20240301130000000\n"
            "ZAW;99;;-1;-50;0;0;20240301130000000\n"
            "PMT;1;3000000000000;150;0;0;0;0;0;;20240301150000000\n"
            "PMT;3;-101;50;0;0;0;0;0;;20240301150000000;2;nr karty;0;0\n"
            "PMT;9;1;50;0;0;0;1;0;;20240301150000000\n"
            "\r\n[Paragon nr 2]\r\n"
            "KSK;1;2;3;3;;;;;20240301145959999;-20;0\r\n"
            "PMT;1;3000000000000;150;0;0;0;0;0;;20240301150000000\n"
            "PMT;3;-101;50;0;0;0;0;0;;20240301150000000;2;nr karty;0;0\n"
            "PMT;9;1;50;0;0;0;1;0;;20240301150000000\n"
            "\n[INNA_OPER]\n"
            "OP_WPL;;;0;0;5;0;;0;20240301160000000;;\r\n"
            "\n[INNA_OPER]\n"
            "OP_ZAMK_ZM;zamknięcie;;0;1;0;0;;0;20240301220000000;;\r\n"
            "PMT;4;12;100;0;0;0;0;0;;20240301220000000\n");
  // Nothing of the receipts went into the totals.
  EXPECT_EQ(b.CountPlu(), 0);
  EXPECT_EQ(b.Bony, 0);
}

TEST(KSImpBufReceipts, ReceiptsInTheTotals) {
  Buf b;
  // The flag must be set before the receipts are added: AddReceipt updates the totals at once, and
  // Save only writes what is already there.
  b.LiczParagony = true;
  b.AddReceipt(Receipt(1, false));
  b.AddReceipt(Receipt(2, true));
  const std::string file = Saved(b);
  EXPECT_EQ(Section(file, "[TOWAROWE]"),
            "[TOWAROWE]\r\n"
            "PLU;7;;4;1000\r\n"
            "PLU;;0059;2;600\r\n"
            "PLU;99;;-2;-100\r\n");
  // Values go to the hour of each position, 13, and sum to 2 * (500 + 300 - 50) = 1500. Receipt
  // and line counts go to the hour of the receipt itself, 14, even at 59 minutes, 59 seconds and
  // 999 milliseconds.
  EXPECT_EQ(Section(file, "[RAPORT_GODZINOWY]"),
            "[RAPORT_GODZINOWY]\r\n"
            "GODZ;13;1500;0;0\r\n");  // hour 14 has the receipts but no value
  EXPECT_EQ(b.GodzParagony[14], 2);
  EXPECT_EQ(b.GodzLinie[14], 6);
  // 3e12 * 150 / 100 in 64 bits; -101 * 50 / 100 truncated toward zero.
  EXPECT_EQ(Section(file, "[FINANSOWE]"),
            "[FINANSOWE]\r\n"
            "WPLATY;0\r\nWYPLATY;0\r\nRABATY;40\r\nZWROT_OPAKOWAN;100\r\nSPRZEDAZ_OPAKOWAN;0\r\n"
            "FPLATN_BON;9000000000000\r\nFPLATN_CZEK;0\r\nFPLATN_KARTA;-100\r\nFPLATN_INNE;0\r\n"
            "IL_KOSZYKOW;0\r\nIL_LINII_PAR;0\r\n");
  // Not asked to write them: the receipts are consumed all the same.
  EXPECT_EQ(file.find("[Paragon"), std::string::npos);
  // Consumed receipts leave their places in the list as null pointers, so the count and the
  // positions of later receipts do not shift.
  EXPECT_EQ(b.GetReceiptsCount(), 2);
  EXPECT_EQ(b.GetReceipts(0), nullptr);
}

TEST(KSImpBufReceipts, PaymentProductBeyond64Bits) {
  Buf b;
  HVXPayment m;
  m.Rodzaj = 2;
  m.Kwota = 4611686018427387904LL;  // 2^62
  // The product 2^62 * 300 exceeds 64 bits, and so does the result 3 * 2^62. The exact comparison
  // therefore fails if any step wraps round in a 64-bit integer.
  m.Przelicznik = 300;
  b += m;
  EXPECT_EQ(b.Czeki, 4611686018427387904.0L * 3);
  // The casts choose the overload, since a bare null pointer would fit more than one. A null
  // payment or position adds nothing and raises no error.
  b += static_cast<const HVXPayment*>(nullptr);
  b += static_cast<const HVXPosition*>(nullptr);
  EXPECT_EQ(b.CountPlu(), 0);
}

struct Hooked : HVXParagon {
  // The log is held by reference and written from the destructor, so it must outlive the buffer
  // that owns the receipt. The test declares it outside the buffer's block for that reason.
  explicit Hooked(std::vector<std::string>& log) : log_(log) {}
  ~Hooked() override { log_.push_back("freed " + std::to_string(Numer)); }
  void PrzedDodaniem() override {
    log_.push_back("before " + std::to_string(Numer));
    Rabat = 7;  // seen by the totals
  }
  std::vector<std::string>& log_;
};

TEST(KSImpBufReceipts, HookRunsFirstAndReceiptsAreFreedOnceAfterTheFile) {
  std::vector<std::string> log;
  TempDir dir;
  {
    Buf b;
    b.LiczParagony = true;
    b.ZapiszParagony = true;
    auto* r = new Hooked(log);
    r->Numer = 1;
    b.AddReceipt(r);
    // Rabat is assigned only inside the hook, so a total of 7 right after AddReceipt shows that
    // the hook ran before the receipt was counted.
    EXPECT_EQ(b.Rabaty, 7);
    ASSERT_EQ(log, (std::vector<std::string>{"before 1"}));
    EXPECT_EQ(b.GetReceipts(0), r);

    // A failed save keeps the receipt for the next attempt.
    FaultEnv faults(platform::DefaultEnv());
    // The rename is the last step of a save, so the whole temporary file has been written when it
    // fails. Receipts must not be freed before that step, or the retry would have nothing to
    // write.
    faults.FailAt(FaultKind::Rename, 1);
    {
      // The failing environment is installed only for this block, so the retry below runs on the
      // ordinary one.
      platform::ScopedEnv scoped(faults);
      EXPECT_THROW(b.Save(dir / "kasa.imp", false), rtl::Exception);
    }
    EXPECT_TRUE(faults.Fired());
    EXPECT_TRUE(FileMissing(dir / "kasa.imp"));
    EXPECT_TRUE(FileMissing(dir / "kasa.imp.tmp"));
    EXPECT_EQ(b.GetReceipts(0), r);

    b.Save(dir / "kasa.imp", false);
    EXPECT_NE(ReadFileBytes(dir / "kasa.imp").find("[Paragon nr 1]"), std::string::npos);
    EXPECT_EQ(log, (std::vector<std::string>{"before 1", "freed 1"}));
    // The local pointer r dangles from here on because the save has freed the object. Only the
    // buffer's null entry may be looked at.
    EXPECT_EQ(b.GetReceipts(0), nullptr);
    EXPECT_EQ(b.GetReceiptsCount(), 1);

    // A second save has no receipt left to write or free.
    b.Save(dir / "kasa2.imp", false);
    EXPECT_EQ(ReadFileBytes(dir / "kasa2.imp").find("[Paragon"), std::string::npos);
    auto* later = new Hooked(log);
    later->Numer = 2;
    b.AddReceipt(later);
  }
  // The destructor frees only the receipt still held.
  EXPECT_EQ(log, (std::vector<std::string>{"before 1", "freed 1", "before 2", "freed 2"}));
  Buf b;
  EXPECT_THROW(b.GetReceipts(0), rtl::EListError);
  EXPECT_THROW(b.GetReceiptsOther(0), rtl::EListError);
}

TEST(KSImpBufReceipts, UnwritableOperationEndsTheSaveWithNothingOfIt) {
  TempDir dir;
  Buf b;
  b.ZapiszParagony = true;
  auto* o = new HVXOther;
  o->TypOperacji = 9;
  b.AddReceiptOtherInfo(o);
  TMFile f;
  f.SetPath(dir / "direct.imp");
  f.Open();
  EXPECT_THROW(b.WriteToFile(&f, false), rtl::Exception);
  f.Close();
  const std::string written = ReadFileBytes(dir / "direct.imp");
  // The file ends exactly with the flags, so not even the block's header line was written for the
  // operation that could not be named.
  EXPECT_EQ(written.substr(written.size() - (sizeof kTail - 1)), kTail);
  EXPECT_EQ(b.GetReceiptsOther(0), o);  // not consumed by a failed write
}

// ------------------------------------------------------------ writing

// A clock that moves on by `step` ms every time it is read.
class RunningClock : public FakeClockEnv {
 public:
  explicit RunningClock(std::uint64_t step) : step_(step) {}
  std::uint64_t TickMs() override {
    // The clock moves before it is read, so any two successive readings differ by one step. A step
    // of 0 makes time stand still.
    Advance(step_);
    return FakeClockEnv::TickMs();
  }

 private:
  std::uint64_t step_;
};

TEST(KSImpBufFile, SalesLinesPauseAfterEveryBatch) {
  struct Case {
    std::uint64_t step;
    int pauses;
  } cases[] = {
      {0, 0},     // the first 0.1 s never ends: no batch, no pause
      {10, 2},    // batches of 10 rows: 35 rows pause after rows 20 and 30
      {150, 34},  // the first row alone took longer: batches of one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Buf b;
    for (int i = 0; i < 35; ++i) b.AddPlu(std::to_string(i), 1, 1, idPlu);
    b.AddPlu("x", 0, 1, idPlu);  // not written, not counted
    // The clock replaces the environment only after the rows are in, and it stays in force for the
    // save. The sleeps are counted by the fake clock, so the test can check pacing by number.
    RunningClock clock(c.step);
    platform::ScopedEnv scoped(clock);
    const std::string file = Saved(b);
    EXPECT_EQ(clock.SleepCount(), c.pauses);
    EXPECT_NE(file.find("PLU;34;;1;1\r\n\r\n[OPERACJE]"), std::string::npos);
  }
}

TEST(KSImpBufFile, FailedWritesLeaveTheEarlierFile) {
  TempDir dir;
  const std::string path = dir / "kasa.imp";
  // The buffer holds no receipts, so every save of it writes the same bytes. That lets one file,
  // saved before any fault is armed, serve as the expected result for later saves.
  Buf b;
  for (int i = 0; i < 5000; ++i) b.AddPlu(std::to_string(i), 1, 1, idPlu);
  const std::string whole = Saved(b);
  FaultEnv faults(platform::DefaultEnv());
  platform::ScopedEnv scoped(faults);
  for (FaultKind kind : {FaultKind::Open, FaultKind::Write, FaultKind::Flush, FaultKind::Close,
                         FaultKind::Rename}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The earlier content is laid down again for each kind of fault, before the fault is armed, so
    // every round starts from the same state.
    WriteFileBytes(path, "earlier");
    faults.FailAt(kind, 1);
    EXPECT_THROW(b.Save(path, false), rtl::Exception);
    // Proves that the exception came with the injected fault. Without this check, a save that
    // failed for some other reason would pass as well.
    EXPECT_TRUE(faults.Fired());
    EXPECT_EQ(ReadFileBytes(path), "earlier");
    EXPECT_TRUE(FileMissing(path + ".tmp"));
  }
  faults.FailAt(FaultKind::Open, 0);
  // Wherever the process dies, the host finds the earlier file or the new
  // one whole; a temporary left behind is written over by the next save.
  // Open, cut, write, flush, replace at least.
  EXPECT_GE(CrashWalk(path, "earlier", whole, [&] { b.Save(path, false); }), 5);
}

}  // namespace
