// The export file reader over real files: line kinds, refused lines,
// hostile bytes, progress, the goods index, reconciliation, lookups and the
// export result file.
#include "exchange/ksexpbuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "baselib/mdataset.h"
#include "baselib/mfierror.h"
#include "framework/ksaction.h"
#include "platform/platform.h"
#include "framework/kslib.h"
#include "rtl/exception.h"
#include "support/fake_env.h"
#include "support/files.h"
#include "support/flush_env.h"
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::MessageOf;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The line ends are mixed on purpose: CR LF mostly, a lone LF after goods 3, a lone CR after
// "VAT;-1", and none after the last comment. Goods 4 has blanks around it, which the reader drops.
// The lower-case "plu" line is passed over without an error, so four goods rows are expected and
// not five.
const char kFixture[] =
    "# eksport z systemu\r\n"
    "[TOWARY]\r\n"
    "\r\n"
    "PLU;1;10;5901234123457;Chleb;250;230;260;270;8;1;F;0;F;F;F;0;;3;DOD\r\n"
    "PLU;2;20;200;Ser żółty;1000;900;1100;1200;23;2;T;3;T;F;T;0;5;4;AKT;opis;2.5;PK;SW;30;1;500;"
    "o3;o4;1.5;2250\r\n"
    "PLU;3;30;300;Opakowanie;50;50;50;50;0;1;F;0;F;T;F;0;;3;CEN\n"
    "  \tPLU;4;40;400;Stary;1;1;1;1;-1;1;F;0;F;F;F;0;;3;USU  \r\n"
    "KON;7;Firma;F;Ulica 1;00-001;Warszawa;221;123;KARTA;20261231;T;5.5;2\r\n"
    "KONA;8;Osoba;O;;;;;;;202612311230;f;0;1;77\r\n"
    "VAT;23\r\n"
    "VAT;8;800\r\n"
    "VAT;-1\r"
    "VAT;zw\r\n"
    "JM;1;0;szt\r\n"
    "JM;2;3;kg\r\n"
    "OPER;1;Kowalski;2;KW;1234\r\n"
    "OPER;5;Nowak;1;;\r\n"
    "WAL;PLN;Złoty;1;T;T\r\n"
    "WAL;EUR;Euro;43000;F;F\r\n"
    "ASS;3;Pieczywo\r\n"
    "ASS;4;Nabiał;zbędne\r\n"
    "EURO;45000\r\n"
    "KASA;1\r\n"
    "plu;9;9;9;x\r\n"
    "# koniec";

// Reads one column as text, top to bottom. It moves the table's current position and leaves it on
// the last row.
std::vector<std::string> Column(KSExpBuf& b, const char* name) {
  std::vector<std::string> out;
  for (int i = 0; i < b.Towary->GetCount(); ++i) {
    b.Towary->SetPosition(i);
    out.push_back(b.Towary->FieldByName(name)->GetAsString());
  }
  return out;
}

// The checks build on one another: the first read gives the counts, the second read doubles them,
// and Clear brings them back to zero. A line added to the fixture therefore changes the numbers in
// all three parts.
TEST(KSExpBufRead, EveryLineKindLandsInItsTableOrList) {
  TempDir dir;
  WriteFileBytes(dir / "kasa.exp", kFixture);
  KSExpBuf b(nullptr);
  b.ReadFromFile(dir / "kasa.exp", false, 2);

  ASSERT_EQ(b.Towary->GetCount(), 4);
  EXPECT_EQ(b.Towary->GetFieldCount(), 40);
  EXPECT_EQ(b.Towary->Fields()[39]->FieldName(), "fd_dod_rabat_tow");
  EXPECT_EQ(b.Kontrahenci->GetFieldCount(), 15);
  // The four goods carry DOD, AKT, CEN and USU, one each, so each status counter stands at 1. The
  // packaging counter comes from a flag, not from a status: only goods 3 has T in that field.
  EXPECT_EQ(b.IloscTowarow, 4);
  EXPECT_EQ(b.IloscDod, 1);
  EXPECT_EQ(b.IloscAkt, 1);
  EXPECT_EQ(b.IloscCen, 1);
  EXPECT_EQ(b.IloscUsu, 1);
  EXPECT_EQ(b.IloscOpakowan, 1);
  // A row's nr_buf is its position in the table, so the rows stay in the order of the file.
  EXPECT_EQ(Column(b, "nr_buf"), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(Column(b, "kod"), (std::vector<std::string>{"5901234123457", "200", "300", "400"}));

  KSTowRec r;
  b.CzytajRec(1, &r);
  EXPECT_EQ(r.plu, 2);
  EXPECT_EQ(r.nazwa, "Ser żółty");
  // The line gives 1000, 900, 1100 and 1200 as prices. The second one is taken for cena and 900 /
  // 2 = 450; the last one gives 1200 / 2 = 600 below.
  EXPECT_EQ(r.cena, 450);  // wholesale level, then halved
  EXPECT_EQ(r.cena_dod, 600);
  EXPECT_TRUE(r.czy_wazony && r.wagowo_ilosciowy && r.cena_otwarta);
  EXPECT_FALSE(r.opakowanie);
  EXPECT_EQ(r.plu_opakowania, 5);
  EXPECT_EQ(r.status, stAkt);
  EXPECT_EQ(r.opis2, "2.5");
  EXPECT_EQ(r.TerminW, 30);
  EXPECT_EQ(r.ile_w_kodzie, 500);
  EXPECT_EQ(r.fd_dod_rabat_tow, 1.5L);
  EXPECT_EQ(r.stawka_prec, 2250);
  EXPECT_EQ(r.nr_buf, 1);
  b.CzytajRec(3, &r);
  // Goods 4 has the rate -1 and its line ends before the field of the precise rate, so the precise
  // rate is -1 as well.
  EXPECT_EQ(r.stawka_prec, -1);
  EXPECT_EQ(r.nazwa, "Stary");

  ASSERT_EQ(b.CountKontrahents(), 2);
  EXPECT_EQ(b.IloscKontrahentow, 2);
  EXPECT_FALSE(b.KontrKON);  // the last contractor line was KONA
  KSKontrRec k;
  b.CzytajRec(0, &k);
  EXPECT_EQ(k.KontrId, 7);
  EXPECT_EQ(k.Ulica, "Ulica 1");
  EXPECT_EQ(k.KodKarty, "KARTA");
  // Dates are counted in days from 1899-12-30, with the time of day as the fraction. The second
  // contractor's 202612311230 is the same day at 12:30, hence 12.5 / 24 added to it.
  EXPECT_EQ(k.TermWaznKarty, 46387.0);  // 2026-12-31
  EXPECT_TRUE(k.KartaAktywna);
  EXPECT_EQ(k.RabatOdbiorcy, 5.5L);
  EXPECT_EQ(k.PoziomRabatu, 2);
  // A KON line has no field for points, so they read as 0; the KONA line ends with one, 77.
  EXPECT_EQ(k.IloscPunktow, 0);
  EXPECT_EQ(k.NrBuf, 0);
  b.CzytajRec(1, &k);
  EXPECT_EQ(k.Nazwa, "Osoba");
  EXPECT_NEAR(k.TermWaznKarty, 46387.0 + 12.5 / 24, 1e-9);
  EXPECT_FALSE(k.KartaAktywna);
  EXPECT_EQ(k.IloscPunktow, 77);
  EXPECT_EQ(k.NrBuf, 1);

  // Both lists get one entry for each VAT line, in step. The precise list holds hundredths of a
  // percent: 23 becomes 2300, an explicit 800 is taken as it is, the negative -1 stays -1, and the
  // non-numeric "zw" gives 0.
  EXPECT_EQ(b.StawkiVat.Text(), "23\r\n8\r\n-1\r\nzw\r\n");
  EXPECT_EQ(b.StawkiVatPrec.Text(), "2300\r\n800\r\n-1\r\n0\r\n");
  EXPECT_EQ(b.Jednostki.Text(), "1;0;szt\r\n2;3;kg\r\n");
  ASSERT_EQ(b.CountKasjer(), 2);
  EXPECT_EQ(b.Kasjerzy[0], "1;Kowalski;2;KW;1234");
  // GetKasjer takes a position in the list counted from 0, while GetKasjerByNumer looks for the
  // number in the line's first field. Nowak is at position 1 and has number 5, so both calls
  // return the same object; an unknown number gives null and raises nothing.
  EXPECT_EQ(b.GetKasjer(1)->GetNazwisko(), "Nowak");
  EXPECT_EQ(b.GetKasjerByNumer(5), b.GetKasjer(1));
  EXPECT_EQ(b.GetKasjerByNumer(9), nullptr);
  ASSERT_EQ(b.CountWaluty(), 2);
  EXPECT_EQ(b.GetWaluta(1)->GetKurs(), 43000);
  EXPECT_EQ(b.GetWaluta(0)->GetNazwa(), "Złoty");
  // With two entries in each list, 2 is the first position past the end and -1 the one before the
  // start; both raise.
  for (int bad : {2, -1}) {
    EXPECT_EQ(MessageOf([&] { b.GetKasjer(bad); }), "Nieprawidłowy numer kasjera");
    EXPECT_EQ(MessageOf([&] { b.GetWaluta(bad); }), "Nieprawidłowy numer waluty");
  }
  ASSERT_EQ(b.CountAsort(), 2);
  KSAsort a;
  b.CzytajAsort(1, &a);
  EXPECT_EQ(a.as_asno, 4);
  // The surplus field after the name in the fixture's line is ignored.
  EXPECT_EQ(a.as_name, "Nabiał");
  // The rate is written in ten-thousandths: 45000 gives 4.5.
  EXPECT_EQ(b.KursEUR, 4.5L);

  // The archive beside the file gets the header, the mode and the lines.
  std::string arch = ReadFileBytes(dir / "ARCH2.EXP");
  EXPECT_NE(arch.find("[EKSPORT WYKONANY DNIA: "), std::string::npos);
  EXPECT_NE(arch.find("WSZYSTKIE\r\n"), std::string::npos);
  EXPECT_NE(arch.find("PLU;3;30;300;Opakowanie"), std::string::npos);

  // A second read appends to the tables.
  b.ReadFromFile(dir / "kasa.exp", false, -1);
  EXPECT_EQ(b.Towary->GetCount(), 8);
  EXPECT_EQ(b.IloscTowarow, 8);
  EXPECT_EQ(b.CountKasjer(), 4);

  b.Clear();
  EXPECT_EQ(b.Towary->GetCount(), 0);
  EXPECT_EQ(b.IloscTowarow + b.IloscDod + b.IloscUsu, 0);
  EXPECT_EQ(b.CountKasjer() + b.CountWaluty() + b.StawkiVat.Count(), 0);
}

TEST(KSExpBufRead, ABadLineEndsTheReadAndIsNamedInTheError) {
  // This text stands for a field outside its fixed set, such as a status or a T/F flag. A field
  // that should be a number fails with the conversion's own message instead, so the expected texts
  // below differ by the kind of field.
  const std::string kFormat = "Nieprawidłowy format pliku eksportowego";
  const std::string good = "PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD";
  struct Case {
    std::string line;
    // Only the first part of the expected error; the check adds the line's number and its text.
    // Fields are converted from left to right and a missing one counts as empty, which is why the
    // bare "PLU" fails on '' as an integer and "PLU;abc" fails before its missing fields matter.
    std::string message;
  } cases[] = {
      {"PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;3;dod", kFormat},
      {"PLU;1;0;1;A;1;1;1;1;8;1;X;0;F;F;F;0;;3;DOD", kFormat},
      {"PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;2;0;;3;DOD", kFormat},
      {"PLU;abc;0;1;A", "'abc' is not a valid integer value"},
      {"PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;;DOD", "'' is not a valid integer value"},
      {"PLU", "'' is not a valid integer value"},
      {"KON;7;F;F;U;K;M;T;N;C;2026;T;1;2",
       "[TdtTools] Błąd wprowadzania daty i czasu. Poprawny format: YYYYMMDDHHNNSSmmm"},
      {"KON;7;F;F;U;K;M;T;N;C;20261231;?;1;2", kFormat},
      {"KONA;x", "'x' is not a valid integer value"},
      {"ASS;x;Pieczywo", "'x' is not a valid integer value"},
      {"EUR;-5", "[TfTools] Wprowadzona wartość liczbowa jest ujemna"},
      {"EUR;abc", "[TfTools] Błąd wprowadzania wartości liczbowej"},
  };
  for (const auto& c : cases) {
    // Blocks of 5 bytes cut every line and some line ends.
    for (std::size_t block : {0u, 5u}) {
      SCOPED_TRACE(c.line + ", blocks of " + std::to_string(block));
      TempDir dir;
      // The comment line counts too, so the bad line is number 3. The good line after it shows
      // that the read stops there: one row remains, not two.
      WriteFileBytes(dir / "kasa.exp", "# x\r\n" + good + "\r\n" + c.line + "\r\n" + good + "\r\n");
      KSExpBuf b(nullptr);
      // Block size 0 stands for leaving the reader's own size unchanged.
      if (block > 0) b.UstawRozmiarBloku(block);
      EXPECT_EQ(MessageOf([&] { b.ReadFromFile(dir / "kasa.exp", true, -1); }),
                c.message + "\r\nWiersz 3 pliku: " + c.line);
      EXPECT_EQ(b.Towary->GetCount(), 1);  // the row before stays, none after
    }
  }
}

// A line is goods only when its first word is exactly "PLU"; a kind that
// merely starts so is no goods line and is passed over as before.
TEST(KSExpBufRead, OnlyTheWordPluMakesAGoodsLine) {
  const std::string fields = ";1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD";
  struct Case {
    std::string kind;
    int goods;
  } cases[] = {{"PLU", 1}, {"PLUS", 0}, {"PLU1", 0}, {"XPLU", 0}, {"PL", 0}, {"plu", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    // The VAT line behind the tested one proves that an unknown kind is skipped and the read goes
    // on, since its rate must arrive in every case.
    WriteFileBytes(dir / "kasa.exp", c.kind + fields + "\r\nVAT;23\r\n");
    KSExpBuf b(nullptr);
    b.ReadFromFile(dir / "kasa.exp", false, -1);
    EXPECT_EQ(b.Towary->GetCount(), c.goods);
    EXPECT_EQ(b.StawkiVat.Text(), "23\r\n");
  }
}

// The file is read twice (checked, then its lines read); one that another
// program lengthens in between (where the share mode does not keep it out)
// fails as a file changed while read, and no line beyond those counted in
// the first reading is taken.
TEST(KSExpBufRead, AFileChangedBetweenTheReadingsFails) {
  // The second reading finds one more line at the file's end.
  class Lengthened : public platform::EnvWrapper {
   public:
    explicit Lengthened(std::string path) : EnvWrapper(platform::DefaultEnv()), path_(std::move(path)) {}
    platform::FileHandle OpenFile(const std::string& p, bool w, platform::Disposition d,
                                  bool r) override {
      // The handle is remembered only for the watched path, so reads of other files, such as the
      // archive, pass through untouched.
      const platform::FileHandle f = target_.OpenFile(p, w, d, r);
      if (p == path_) file_ = f;
      return f;
    }
    bool SeekFile(platform::FileHandle f, std::int64_t o, platform::SeekFrom from,
                  std::uint64_t* p) override {
      // A seek to the very start marks the beginning of the second reading; without this mark the
      // extra line would already be counted in the first.
      if (f == file_ && o == 0 && from == platform::SeekFrom::Begin) rewound_ = true;
      return target_.SeekFile(f, o, from, p);
    }
    bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
      if (!target_.ReadFile(f, b, n, got)) return false;
      // The first empty read after the rewind is the end of the file as counted. It is replaced
      // once by a further goods line; added_ lets the next empty read through, so the reader still
      // meets an end.
      if (f == file_ && rewound_ && *got == 0 && !added_) {
        added_ = true;
        const std::string more = "PLU;3;0;3;C;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n";
        *got = static_cast<std::uint32_t>(std::min<std::size_t>(n, more.size()));
        std::memcpy(b, more.data(), *got);
      }
      return true;
    }

   private:
    std::string path_;
    platform::FileHandle file_ = platform::kInvalidFile;
    bool rewound_ = false, added_ = false;
  };
  TempDir dir;
  WriteFileBytes(dir / "kasa.exp", "PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n"
                                   "PLU;2;0;2;B;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n");
  Lengthened env(dir / "kasa.exp");
  // The order of the declarations matters: locals are destroyed in reverse, so the buffer goes
  // first, while the environment it may still use is alive.
  platform::ScopedEnv scoped(env);
  KSExpBuf b(nullptr);
  // Stays 0 when nothing is raised, so a read that succeeds fails the comparison with 114 below.
  int code = 0;
  try {
    b.ReadFromFile(dir / "kasa.exp", false, -1);
  } catch (const EMFileError& e) {
    code = e.Code;
  } catch (const rtl::Exception& e) {
    ADD_FAILURE() << e.Message;
  }
  EXPECT_EQ(code, 114);
  // The two goods counted in the first reading are kept; goods 3, which appeared only in the
  // second, is not.
  EXPECT_EQ(b.Towary->GetCount(), 2);
}

TEST(KSExpBufRead, TheErrorShowsOnlyTheStartOfALongLine) {
  TempDir dir;
  std::string line = "PLU;1;0;1;\t" + std::string(1 << 20, 'x') + ";1;1;1;1;8;1;F;0;F;F;F;0;;3;BAD";
  WriteFileBytes(dir / "kasa.exp", line);
  KSExpBuf b(nullptr);
  // The shown text is cut to 60 characters: "PLU;1;0;1;" is 10, the tab is shown as one space, and
  // 49 of the x's fill the rest before the dots.
  EXPECT_EQ(MessageOf([&] { b.ReadFromFile(dir / "kasa.exp", false, -1); }),
            "Nieprawidłowy format pliku eksportowego\r\nWiersz 1 pliku: PLU;1;0;1; " +
                std::string(49, 'x') + "...");
}

TEST(KSExpBufRead, HostileBytesNeverCrashTheReader) {
  TempDir dir;
  const std::string good = "PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD";
  // A megabyte name, a NUL inside a line, no final line break.
  const char tail[] = ";1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\nVAT;5\0VAT;7\r\n";
  // The length is given explicitly because the tail holds a NUL, at which a plain C string would
  // end; the -1 leaves out the literal's own terminator. The last goods line has no line end and
  // must still be read, making two rows.
  WriteFileBytes(dir / "kasa.exp", "PLU;1;0;1;" + std::string(1 << 20, 'n') +
                                       std::string(tail, sizeof tail - 1) + good);
  {
    KSExpBuf b(nullptr);
    b.ReadFromFile(dir / "kasa.exp", true, -1);
    ASSERT_EQ(b.Towary->GetCount(), 2);
    KSTowRec r;
    b.CzytajRec(0, &r);
    // The stored name keeps its full 1048576 characters; the cut to 60 applies to error texts
    // only.
    EXPECT_EQ(r.nazwa.size(), 1u << 20);
    EXPECT_EQ(b.StawkiVat.Text(), "5\r\n7\r\n");  // the NUL ends a line
  }
  // The fixed seed gives the same 300 files on every run, so a failing round can be repeated.
  std::mt19937 rng(11);
  const std::string pieces[] = {"PLU", "KON", "KONA", "VAT", "JM", "OPER", "WAL", "ASS", "EUR",
                                ";", ";;", "T", "f", "DOD", "USU", "-1", "99999999999", "1e9999",
                                "\r", "\n", std::string(1, '\0'), "#", "[", " ", "0x1p3"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      // About one piece in three is a raw byte. The others are real kinds, separators and line
      // ends, so that many lines get past the check of the kind and reach the conversion of
      // fields, with numbers too large for their types among them.
      if (rng() % 3 == 0)
        bytes += static_cast<char>(rng() % 256);
      else
        bytes += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    }
    WriteFileBytes(dir / "kasa.exp", bytes);
    KSExpBuf b(nullptr);
    // A refusal by the reader's own exception type is a valid outcome here. Other exceptions are
    // not caught and fail the test.
    try {
      b.ReadFromFile(dir / "kasa.exp", true, -1);
    } catch (const rtl::Exception&) {
    }
    // Must hold after a refused file as well: the counter and the table move together, row by row.
    EXPECT_EQ(b.IloscTowarow, b.Towary->GetCount());
  }
}

// ------------------------------------------------------------ progress

std::vector<std::string>* g_lines = nullptr;

// The host's callbacks are plain functions without a context pointer, so they write through
// g_lines, which must point to a vector before any stage is reported. "+" marks a new line and "="
// a changed one, after the kind: "0+Wczytywanie listy towarów" is a new line of kind 0.
void HVX_STDCALL HostNowaLinia(int, int, int rodzaj, const char* linia) {
  g_lines->push_back(std::to_string(rodzaj) + "+" + linia);
}
void HVX_STDCALL HostZmienLinie(int, int, int rodzaj, const char* linia) {
  g_lines->push_back(std::to_string(rodzaj) + "=" + linia);
}

class TestLibrary : public TKSLibrary {
 public:
  TestLibrary() : TKSLibrary(1) {
    // The cast to void* drops the type, so the compiler cannot check the signatures: 12 must be
    // the function for a new line and 13 the one for a changed line, both with the calling
    // convention the library uses.
    RejestrujCallback(12, reinterpret_cast<void*>(&HostNowaLinia));
    RejestrujCallback(13, reinterpret_cast<void*>(&HostZmienLinie));
  }
  // The test makes its action itself, so the library has none to create.
  std::unique_ptr<TKSActionBase> UtworzAkcje(int) override { return nullptr; }
};

class TestAction : public KSAction {
 public:
  explicit TestAction(TKSLibrary& lib) : KSAction(lib, 1) {}
  std::string NazwaZasobu() override { return ""; }
};

// A clock that moves on by a fixed step at every reading.
class SteppingClock : public testing_support::FakeClockEnv {
 public:
  // Time moves before it is read, so it passes only by being asked for. A step of 0 makes the
  // clock stand still.
  std::uint64_t TickMs() override {
    Advance(step);
    return FakeClockEnv::TickMs();
  }
  std::uint64_t step = 0;
};

// The read starts the archive's flush and goes on; the flush is waited for
// by ZamknijArchiwum, by the next read before it archives again, or by the
// buffer's end. Meanwhile the archive is closed to others' writes no more.
TEST(KSExpBufRead, TheArchivesFlushIsWaitedForLater) {
  TempDir dir;
  WriteFileBytes(dir / "kasa.exp", "PLU;1;0;1;A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n");
  testing_support::FlushLogEnv log;
  platform::ScopedEnv scoped(log);
  using Events = std::vector<std::string>;
  {
    // The inner scope ends the buffer's life before the last check of the log, which expects the
    // flush that its destructor waits for.
    KSExpBuf b(nullptr);
    b.ReadFromFile(dir / "kasa.exp", false, -1);
    EXPECT_EQ(log.events, (Events{"ARCH2.EXP write", "ARCH2.EXP start"}));
    // Appending from outside while the flush is still pending would fail if the reader kept the
    // archive closed to other writers.
    WriteFileBytes(dir / "ARCH2.EXP", ReadFileBytes(dir / "ARCH2.EXP") + "x\r\n");
    b.ZamknijArchiwum();
    // The second call finds nothing pending and adds no event: one started flush is waited for
    // once.
    b.ZamknijArchiwum();
    EXPECT_EQ(log.events, (Events{"ARCH2.EXP write", "ARCH2.EXP start", "ARCH2.EXP flush"}));
    log.events.clear();
    b.ReadFromFile(dir / "kasa.exp", false, -1);
    // The flush logged between the two writes belongs to the read before this one. The flush
    // started here stays pending until the buffer is destroyed.
    b.ReadFromFile(dir / "kasa.exp", false, -1);
    EXPECT_EQ(log.events, (Events{"ARCH2.EXP write", "ARCH2.EXP start", "ARCH2.EXP flush",
                                  "ARCH2.EXP write", "ARCH2.EXP start"}));
    log.events.clear();
  }
  EXPECT_EQ(log.events, (Events{"ARCH2.EXP flush"}));
  const std::string archive = ReadFileBytes(dir / "ARCH2.EXP");
  // The line added from outside stands between the first read's goods and the next read's header,
  // which shows that the archive is appended to and not written anew.
  EXPECT_NE(archive.find("DOD\r\nx\r\n\r\n---"), std::string::npos);
}

TEST(KSExpBufRead, StagesAndPausesWhenAnOperationIsAttached) {
  TempDir dir;
  std::string file;
  for (int i = 1; i <= 20; ++i)
    file += "PLU;" + std::to_string(i) + ";0;" + std::to_string(i) +
            ";A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n";
  // The bad line makes 21 lines in all, the number the percentages are taken of, and it comes last
  // so that all 20 goods are read before the failure.
  WriteFileBytes(dir / "kasa.exp", file + "PLU;x\r\n");
  std::vector<std::string> lines;
  g_lines = &lines;
  SteppingClock clock;
  clock.step = 260;  // every fourth line passes the second
  platform::ScopedEnv scoped(clock);
  TestLibrary lib;
  TestAction action(lib);
  KSExpBuf b(&action);
  EXPECT_THROW(b.ReadFromFile(dir / "kasa.exp", false, -1), rtl::EConvertError);
  // Separates a stage's text from its state, such as "OK" or a percentage, within one reported
  // line.
  const char st = '\x01';
  std::vector<std::string> expect = {
      "0+Wczytywanie listy towarów",
      std::string("0=Wczytywanie listy towarów") + st + "OK",
      std::string("0+Analiza listy towarów:") + st + "0 %",
  };
  // Four steps of 260 ms make 1040 ms, just over a second, so a report comes every fourth line.
  // The division is in whole numbers: 3 * 100 / 21 = 14, then 33, 52, 71 and 90.
  for (int pos : {3, 7, 11, 15, 19})
    expect.push_back(std::string("0=Analiza listy towarów:") + st + std::to_string(pos * 100 / 21) +
                     " %");
  // Kind 2 marks a stage that ended in an error.
  expect.push_back("2=Analiza listy towarów");
  EXPECT_EQ(lines, expect);
  // One pause for each of the five progress reports above.
  EXPECT_EQ(clock.SleepCount(), 5);
  EXPECT_EQ(b.Towary->GetCount(), 20);

  // Without an operation the reader pauses all the same but reports nothing.
  lines.clear();
  WriteFileBytes(dir / "kasa.exp", file);
  KSExpBuf quiet(nullptr);
  quiet.ReadFromFile(dir / "kasa.exp", false, -1);
  EXPECT_TRUE(lines.empty());
  // The 20 good lines bring five more pauses, at the same places as before, on top of the first
  // five.
  EXPECT_EQ(clock.SleepCount(), 10);

  // The result file reports its own stage.
  lines.clear();
  // With the clock standing still no second passes, so only the stage's start, its 100 % and its
  // end are reported.
  clock.step = 0;
  b.ZapiszWynikEksp(dir / "wynik.exp");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       std::string("0+Zapis wyniku eksportu::") + st + "0 %",
                       std::string("0=Zapis wyniku eksportu::") + st + "100 %",
                       std::string("0=Zapis wyniku eksportu:") + st + "OK"}));
  // A file that cannot be opened ends the stage as an error.
  lines.clear();
  EXPECT_THROW(b.ZapiszWynikEksp(dir / ("brak" + std::string(1, platform::PathDelimiter()) +
                                        "wynik.exp")),
               rtl::Exception);
  // Has to stop the test when the list is empty, since back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "2=Zapis wyniku eksportu:");
  // The pointer would otherwise outlive the local vector it points to.
  g_lines = nullptr;
}

TEST(KSExpBufRead, AMissingFileFailsWithoutAnArchive) {
  TempDir dir;
  KSExpBuf b;
  EXPECT_THROW(b.ReadFromFile(dir / "kasa.exp", false, -1), rtl::Exception);
  // A failed open must leave no archive behind, not even one with only a header.
  EXPECT_TRUE(testing_support::FileMissing(dir / "ARCH2.EXP"));
}

// ------------------------------------------------- records and counters

KSTowRec Goods(int plu, const std::string& kod, stTow status) {
  KSTowRec r;
  // Goes through the line parser, so the original values of the record are set as in a real read.
  // The koldod is ten times the plu: plu 4 gives 40. The status has to be one the parser accepts,
  // so rows without a status are made in another way.
  r.FromLine("PLU;" + std::to_string(plu) + ";" + std::to_string(plu * 10) + ";" + kod +
             ";Towar;100;90;110;120;8;1;F;0;F;F;F;0;;3;" + StatusText(status));
  return r;
}

TEST(KSExpBufRows, ZapiszRecMovesTheCountersAndUstawStatusDoesNot) {
  KSExpBuf b;
  KSTowRec r = Goods(1, "1", stDod);
  b.DodajRec(&r);
  r.opakowanie = true;
  r.fd_tow_z_kontr = true;
  b.DodajRec(&r);
  EXPECT_EQ(b.IloscDod, 2);
  EXPECT_EQ(b.IloscOpakowan, 1);
  EXPECT_EQ(b.IloscTowZKontr, 1);
  // Loads row 0 afresh, because r still holds the packaging and contractor marks of the second
  // row; writing it as it was would change those counters too.
  b.CzytajRec(0, &r);
  r.status = stUsu;
  r.plu_rec = "22record";
  b.ZapiszRec(0, &r);
  // ZapiszRec takes the row out of its old status and adds it to the new one: DOD falls from 2 to
  // 1 and USU rises from 0 to 1.
  EXPECT_EQ(b.IloscDod, 1);
  EXPECT_EQ(b.IloscUsu, 1);
  EXPECT_EQ(b.CzytajStatus(0), stUsu);
  EXPECT_EQ(b.CzytajAnsiPluRec(0), "22record");
  // Eight marks and the terminator, exactly the size of the eight-character record copied in.
  char buf[9] = "########";
  b.CzytajPluRec(0, buf);
  EXPECT_EQ(std::string(buf), "22record");
  b.UstawStatus(1, stBrak);
  EXPECT_EQ(b.PluStatus(1), stBrak);
  // Row 1 no longer has the status DOD, yet the counter still includes it. After UstawStatus the
  // counters are right again only once PrzeliczTowary has counted the rows anew, as below.
  EXPECT_EQ(b.IloscDod, 1);
  b.PrzeliczTowary();
  EXPECT_EQ(b.IloscDod, 0);
  EXPECT_EQ(b.IloscUsu, 1);
  EXPECT_EQ(b.IloscTowarow, 2);
  EXPECT_EQ(b.IloscOpakowan, 1);
  b.SetFlag(1, true);
  b.SetTrOk(0, true);
  EXPECT_TRUE(b.Flag(1));
  EXPECT_FALSE(b.Flag(0));
  EXPECT_TRUE(b.TrOk(0));
  // Despite the name this gives every row the value passed, here true, and does not merely clear
  // the marks.
  b.ResetFlags(true);
  b.ResetTrOk(false);
  EXPECT_TRUE(b.Flag(0) && b.Flag(1));
  EXPECT_FALSE(b.TrOk(0) || b.TrOk(1));
}

// ------------------------------------------------------------ goods index

TEST(KSExpBufIndex, FindRecOverTextSortedBarcodes) {
  KSExpBuf b;
  EXPECT_EQ(b.FindRec("30", 0), -1);
  for (const char* kod : {"30", "100", "2"}) {
    KSTowRec r = Goods(1, kod, stDod);
    b.DodajRec(&r);
  }
  EXPECT_EQ(b.FindRec("2", 0), -1);
  EXPECT_EQ(b.Indeks->GetCount(), 0);  // n = 0 builds nothing
  // The second argument is how many of the first rows to search, and the answer is the row's
  // number in the goods table, not its place in the index: "2" is row 2 although it sorts second.
  EXPECT_EQ(b.FindRec("2", 3), 2);
  EXPECT_EQ(b.FindRec("100", 3), 1);
  EXPECT_EQ(b.FindRec("30", 3), 0);
  EXPECT_EQ(b.FindRec("4", 3), -1);
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    b.Indeks->SetPosition(i);
    // The index's first field holds the number of the goods row, so reading it from top to bottom
    // gives the rows in barcode order.
    order.push_back(b.Indeks->Fields()[0]->GetAsInteger());
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));  // "100", "2", "30"

  // Rows appended after the index was built are found once asked for.
  KSTowRec r = Goods(4, "05", stDod);
  b.DodajRec(&r);
  EXPECT_EQ(b.FindRec("05", 4), 3);
  EXPECT_EQ(b.FindRec("2", 4), 2);
  EXPECT_EQ(b.FindRec("05", 3), -1);  // among the first three only
}

// A reader emptied and filled again answers from its new rows and lists,
// also when the new goods are as many as the old.
TEST(KSExpBufIndex, ClearForgetsTheIndexAndTheRememberedAnswers) {
  KSExpBuf b;
  // Fills goods, units and both rate lists together. The two rate lists must stay parallel, and
  // "00" turns a whole rate into hundredths: 23 becomes 2300.
  auto fill = [&b](std::vector<const char*> kody, const char* jednostka, const char* stawka) {
    for (const char* kod : kody) {
      KSTowRec r = Goods(1, kod, stDod);
      b.DodajRec(&r);
    }
    b.Jednostki.Add(jednostka);
    b.StawkiVat.Add(stawka);
    b.StawkiVatPrec.Add(std::string(stawka) + "00");
  };
  fill({"30", "100", "2"}, "2;3;kg", "23");
  EXPECT_EQ(b.FindRec("2", 3), 2);
  EXPECT_EQ(b.NazwaJedn(2), "kg");
  EXPECT_EQ(b.NumerStawki(8), 1);  // absent: the start answer
  EXPECT_EQ(b.NumerStawkiPrec(800), 1);

  b.Clear();
  EXPECT_FALSE(b.Sorted);
  EXPECT_EQ(b.FindRec("2", 3), -1);  // nothing to find, nothing raised
  fill({"9", "8", "7"}, "2;0;litr", "5");
  b.StawkiVat.Add("8");
  b.StawkiVatPrec.Add("800");
  // Again three goods, so a comparison of counts could not tell that the index is out of date;
  // Clear itself has to drop it.
  EXPECT_EQ(b.FindRec("8", 3), 1);
  EXPECT_EQ(b.FindRec("7", 3), 2);
  EXPECT_EQ(b.FindRec("2", 3), -1);
  EXPECT_EQ(b.NazwaJedn(2), "litr");
  // Numbers of rates count from 1. The 8 is now second after the 5, while the answer remembered
  // before Clear was 1.
  EXPECT_EQ(b.NumerStawki(8), 2);
  EXPECT_EQ(b.NumerStawkiPrec(800), 2);
}

TEST(KSExpBufIndex, SortedReadOrdersByTheLocaleAndFindInsertPlaceAnswers) {
  TempDir dir;
  std::string file;
  const char* kody[] = {"b", "a", "B", "10", "9", "A"};
  for (const char* k : kody)
    file += std::string("PLU;1;0;") + k + ";A;1;1;1;1;8;1;F;0;F;F;F;0;;3;DOD\r\n";
  WriteFileBytes(dir / "kasa.exp", file);
  KSExpBuf b;
  b.ReadFromFile(dir / "kasa.exp", true, -1);
  ASSERT_TRUE(b.Sorted);
  auto order = [&] {
    std::vector<std::string> sorted;
    for (int i = 0; i < 6; ++i) {
      b.Indeks->SetPosition(i);
      sorted.push_back(kody[b.Indeks->Fields()[0]->GetAsInteger()]);
    }
    return sorted;
  };
  // Digits come first, then each letter with its lower case before its upper case. Sorting by
  // bytes would put "A" and "B" before "a".
  const std::vector<std::string> expect = {"10", "9", "a", "A", "b", "B"};
  EXPECT_EQ(order(), expect);
  // A search on an unsorted index sorts it through the tables themselves.
  b.CreateIndex();
  // Clearing the mark after the index is built makes the next Find sort it first.
  b.Sorted = false;
  b.SzukanyKod = "A";
  // Find answers with a place in the index: "A" is fourth, so 3. FindRec at the end gives the
  // goods row of the same code, 5.
  EXPECT_EQ(b.Find(0, 5), 3);
  EXPECT_EQ(order(), expect);
  struct Case {
    const char* key;
    int place;
  } cases[] = {{"0", 0}, {"10", -1}, {"5", 1}, {"90", 2}, {"Ab", 4}, {"c", 6}, {"B", -1}};
  // The place is where the key would go in 10, 9, a, A, b, B: "5" falls after "10", so 1, and "c"
  // goes past the end, so 6. A key already present gives -1.
  for (const auto& c : cases) {
    b.SzukanyKod = c.key;
    EXPECT_EQ(b.FindInsertPlace(0, 5), c.place) << c.key;
  }
  EXPECT_EQ(b.FindRec("A", 6), 5);
}

// ---------------------------------------------------------- reconciliation

// Fills the device's copy from the device's text and deletes the device's
// copy of goods "30".
class DeviceBuf : public KSExpBuf {
 public:
  // The code is taken from the device's text only when the record has none. This is why the
  // comparison yields "dev99", while the other way of reconciling keeps the code from the key.
  void DodInfo2TowRec(const std::string& dodinfo, KSTowRec* rec) override {
    if (rec->kod.empty()) rec->kod = dodinfo;
    rec->nazwa = "z urządzenia";
  }
  // Goods "30" are held by both sides, so a yes here makes the comparison add a deletion row for
  // the device's copy beside the host's own row.
  bool CheckIfDeletePLU(KSTowRec& rec, KSTowRec& dev) override { return rec.kod == "30"; }
};

struct Reconciliation {
  bool compare;  // ComparePLUSets, else AnalizujCancelBufor
  bool stripZeros;
};

// The way of reconciling, as the case's name and in failures.
std::string ReconciliationName(const Reconciliation& r) {
  // Used as part of a test's name, so it may hold only letters, digits and underscores.
  return std::string(r.compare ? "ComparePLUSets" : "AnalizujCancelBufor") +
         (r.stripZeros ? "_StripZeros" : "_KeepZeros");
}
// Found by googletest through the type's namespace; without it a failure would print the parameter
// as raw bytes.
void PrintTo(const Reconciliation& r, std::ostream* os) { *os << ReconciliationName(r); }

class KSExpBufReconcile : public testing::TestWithParam<Reconciliation> {};

TEST_P(KSExpBufReconcile, StatusesFollowWhatTheDeviceHolds) {
  const auto p = GetParam();
  // What the device holds decides the result: held goods become AKT unless they are to be deleted;
  // goods not held become DOD, or lose their status if they were to be deleted.
  struct Host {
    const char* kod;
    stTow status;
    bool held;
    stTow after;
  } host[] = {
      {"12", stCen, true, stAkt},  {"20", stDod, true, stAkt},  {"30", stAkt, true, stAkt},
      {"40", stUsu, true, stUsu},  {"50", stDod, false, stDod}, {"60", stAkt, false, stDod},
      {"70", stCen, false, stDod}, {"80", stUsu, false, stBrak}, {"90", stBrak, false, stBrak},
  };
  DeviceBuf b;
  int plu = 1;
  for (const auto& h : host) {
    KSTowRec r = Goods(plu++, h.kod, h.status == stBrak ? stDod : h.status);
    b.DodajRec(&r);
    // A row cannot be parsed without a status, so it is added as DOD and then rewritten. ZapiszRec
    // keeps the counters right, and the original status remains DOD, as checked further down.
    if (h.status == stBrak) {
      b.CzytajRec(b.Towary->GetCount() - 1, &r);
      r.status = stBrak;
      b.ZapiszRec(b.Towary->GetCount() - 1, &r);
    }
  }
  for (const auto& h : host)
    if (h.held) b.AddInPlu(std::string(h.kod) == "12" ? "0012" : h.kod, h.kod);
  // A code of zeros only and an empty one name no goods: neither may produce a row. Code "0099"
  // matches no host row and must produce one.
  b.AddInPlu("000", "zera");
  b.AddInPlu("", "pusty");
  b.AddInPlu("0099", "dev99");

  if (p.compare)
    b.ComparePLUSets(p.stripZeros);
  else
    b.AnalizujCancelBufor(p.stripZeros);

  const int n = sizeof host / sizeof *host;
  KSTowRec r;
  for (int i = 0; i < n; ++i) {
    b.CzytajRec(i, &r);
    EXPECT_EQ(r.status, host[i].after) << host[i].kod;
    // The flag marks the host rows found on the device. "12" was entered as "0012" and is found in
    // all four cases, so leading zeros do not hinder the match even when they are kept.
    EXPECT_EQ(r.flag, host[i].held) << host[i].kod;
    EXPECT_EQ(r.org_status, host[i].status == stBrak ? stDod : host[i].status);
  }
  // The device's own goods: a deletion row, plus the copy of "30" that the
  // hook asked to delete during the comparison.
  std::vector<std::string> added;
  for (int i = n; i < b.Towary->GetCount(); ++i) {
    b.CzytajRec(i, &r);
    EXPECT_EQ(r.status, stUsu);
    EXPECT_TRUE(r.fd_from_ecr);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.nr_buf, i);
    added.push_back(r.kod);
  }
  std::vector<std::string> expect;
  // Keeping or stripping zeros shows only in the code that AnalizujCancelBufor gives to an added
  // row: "0099" or "99".
  if (p.compare)
    expect = {"30", "dev99"};
  else
    expect = {p.stripZeros ? "99" : "0099"};
  EXPECT_EQ(added, expect);

  // Indexed by the status value itself, so the array needs a place for each of the five statuses.
  // The counters moved during reconciling must equal a fresh count of the rows, added ones
  // included.
  int counts[5] = {};
  for (int i = 0; i < b.Towary->GetCount(); ++i) ++counts[b.CzytajStatus(i)];
  EXPECT_EQ(b.IloscTowarow, b.Towary->GetCount());
  EXPECT_EQ(b.IloscDod, counts[stDod]);
  EXPECT_EQ(b.IloscAkt, counts[stAkt]);
  EXPECT_EQ(b.IloscCen, counts[stCen]);
  EXPECT_EQ(b.IloscUsu, counts[stUsu]);
}

INSTANTIATE_TEST_SUITE_P(Both, KSExpBufReconcile,
                         testing::Values(Reconciliation{false, true}, Reconciliation{false, false},
                                         Reconciliation{true, true}, Reconciliation{true, false}),
                         [](const auto& info) { return ReconciliationName(info.param); });

// ---------------------------------------------------------------- lookups

TEST(KSExpBufLookup, UnitNamesAreRememberedPerReader) {
  KSExpBuf a, b;
  a.Jednostki.Add("1;0;szt");
  a.Jednostki.Add("2;3;kg");
  b.Jednostki.Add("2;0;litr");
  EXPECT_EQ(a.NazwaJedn(2), "kg");
  EXPECT_EQ(b.NazwaJedn(2), "litr");  // not the other reader's answer
  a.Jednostki.SetString(1, "2;3;gram");
  EXPECT_EQ(a.NazwaJedn(2), "kg");  // remembered: searched once
  EXPECT_EQ(a.NazwaJedn(7), "szt.");
  a.Jednostki.Add("7;0;op.");
  EXPECT_EQ(a.NazwaJedn(7), "op.");  // a miss is searched again
  // The IdxJedn functions take a position in the list, not a unit's number: position 1 holds
  // "2;3;gram".
  EXPECT_EQ(a.IdxJednId(1), 2);
  EXPECT_EQ(a.IdxJednPrec(1), 3);
  EXPECT_EQ(a.IdxJednNazwa(1), "gram");
  a.Jednostki.Add("x;y");
  // Parts that are not numbers fall back to 1 for the number and 0 for the precision, and a
  // missing name is empty.
  EXPECT_EQ(a.IdxJednId(3), 1);
  EXPECT_EQ(a.IdxJednPrec(3), 0);
  EXPECT_EQ(a.IdxJednNazwa(3), "");
  KSExpBuf empty;
  for (auto call : {&KSExpBuf::IdxJednId, &KSExpBuf::IdxJednPrec})
    EXPECT_EQ(MessageOf([&] { (empty.*call)(0); }), "Indeks jednostki miary poza zakresem");
  EXPECT_THROW(a.IdxJednNazwa(-1), rtl::EListError);
  // Unlike IdxJednId, the search by number raises on an entry whose number cannot be converted.
  KSExpBuf bad;
  bad.Jednostki.Add("kg;3;kg");
  EXPECT_THROW(bad.NazwaJedn(1), rtl::EConvertError);
}

TEST(KSExpBufLookup, VatRateNumbers) {
  // The number is the place of the last matching rate, counted from 1: "23", "23" gives 2. A rate
  // that is absent gives 1, the same answer as the first place.
  struct Case {
    std::vector<std::string> rates;
    int rate, number;
  } cases[] = {
      {{"0", "8", "23"}, 23, 3}, {{"23", "23"}, 23, 2}, {{"0", "8"}, 8, 2}, {{"5"}, 7, 1},
  };
  for (const auto& c : cases) {
    KSExpBuf b;
    for (const auto& s : c.rates) {
      b.StawkiVat.Add(s);
      b.StawkiVatPrec.Add(s + "00");
    }
    EXPECT_EQ(b.NumerStawki(c.rate), c.number);
    EXPECT_EQ(b.NumerStawkiPrec(c.rate * 100), c.number);
  }
  KSExpBuf b;
  b.StawkiVat.Add("8");
  b.StawkiVat.Add("zw");
  // The 8 stands first, yet the call fails: the search goes through the whole list for the last
  // match and meets "zw", which is no number.
  EXPECT_THROW(b.NumerStawki(8), rtl::EConvertError);
  EXPECT_THROW(b.NumerStawki(8), rtl::EConvertError);  // not remembered after a failure
  b.StawkiVat.SetString(1, "23");
  EXPECT_EQ(b.NumerStawki(23), 2);
  b.StawkiVat.SetString(1, "5");
  EXPECT_EQ(b.NumerStawki(23), 2);  // remembered
}

// ------------------------------------------------------------ wynik.exp

TEST(KSExpBufResult, OnlyRowsThatReachedTheDeviceAreWritten) {
  TempDir dir;
  const std::string path = dir / "wynik.exp";
  // The old content is longer than the result, so the exact comparison below also shows that
  // nothing of it is left at the end.
  WriteFileBytes(path, std::string(5000, 'z'));
  KSExpBuf b;
  // Rows 111, 555 and 666 are written. The others each lack one condition: 222 has add_rec set,
  // 000 has plu 0, and 444 was not transferred.
  struct Row {
    int plu;
    const char* kod;
    stTow status;
    bool tr_ok, add_rec;
  } rows[] = {
      {1, "111", stDod, true, false}, {2, "222", stAkt, true, true}, {0, "000", stCen, true, false},
      {4, "444", stCen, false, false}, {5, "555", stUsu, true, false}, {6, "666", stAkt, true, false},
  };
  for (const auto& r : rows) {
    KSTowRec t = Goods(r.plu, r.kod, r.status);
    t.tr_ok = r.tr_ok;
    t.add_rec = r.add_rec;
    b.DodajRec(&t);
  }
  KSTowRec t;
  t.plu = 7;
  t.kod = "777";
  t.tr_ok = true;  // a device row: no status as read
  b.DodajRec(&t);
  // The file still says USU for this row and 666 for the next one changed: the result is written
  // from the status and barcode as read, not from their current values.
  b.UstawStatus(4, stBrak);
  b.CzytajRec(5, &t);
  t.kod = "changed";
  b.ZapiszRec(5, &t);

  b.ZapiszWynikEksp(path);
  EXPECT_EQ(ReadFileBytes(path),
            "PLU;1;10;111;DOD\r\n"
            "PLU;5;50;555;USU\r\n"
            "PLU;6;60;666;AKT\r\n");
  EXPECT_EQ(b.IloscWynikow, 3);

  b.ResetTrOk(false);
  b.ZapiszWynikEksp(path);
  // With no row marked as transferred the file is still written, and ends up empty.
  EXPECT_EQ(ReadFileBytes(path), "");
  EXPECT_EQ(b.IloscWynikow, 3);
}

TEST(KSExpBufResult, AFileInAMissingFolderFails) {
  TempDir dir;
  KSExpBuf b;
  KSTowRec t = Goods(1, "1", stDod);
  t.tr_ok = true;
  // One row is ready to be written, so the failure comes from the missing folder and not from a
  // lack of data.
  b.DodajRec(&t);
  EXPECT_THROW(b.ZapiszWynikEksp(dir / ("brak" + std::string(1, platform::PathDelimiter()) +
                                        "wynik.exp")),
               rtl::Exception);
}

}  // namespace
