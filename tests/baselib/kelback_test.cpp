/*
 * Exercises TMBackup end to end: data sets are written as blocks to a temporary file, the file is
 * opened and indexed again, and the rows read back are compared as text with the source rows. A
 * write goes BeginBackup, WriteBlock until it answers false, then EndBackup; a restore goes
 * BeginRestore, CreateBlockIndex, then ReadBlock by data type and ordinal. Other tests compare
 * exact file bytes with blocks and headers built independently here, or damage the bytes and check
 * which blocks survive. Errors are compared by their numeric code or its "DT/" text.
 * EMException::Language is shared by the whole program, so tests change it only through a guard
 * that restores it.
 */
#include "baselib/kelback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/mdataset.h"
#include "baselib/mdterror.h"
#include "platform/platform.h"
#include "rtl/sysutils.h"
#include "support/fake_env.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Switches the global message language for one scope. The member initializer reads the old value
// before the constructor body overwrites it, and the destructor puts it back even when a failing
// step leaves the scope early.
struct LanguageGuard {
  explicit LanguageGuard(int language) : saved(EMException::Language) { EMException::Language = language; }
  ~LanguageGuard() { EMException::Language = saved; }
  int saved;
};

struct Column {
  const char* name;
  TMFieldType type;
};

// Builds an open, empty data set. The fields are named and typed before Open, so the callers can
// append rows at once.
std::unique_ptr<TMDataSet> Table(const std::vector<Column>& columns) {
  auto ds = std::make_unique<TMDataSet>();
  for (const Column& c : columns) {
    TMField* f = ds->Fields().Add();
    f->SetName(c.name);
    f->SetType(c.type);
  }
  ds->Open();
  return ds;
}

// Turns a date-time into 17 digits, year down to millisecond: 45000.5 gives 20230315120000000.
// Comparing these texts ignores differences in the double smaller than the stored precision.
std::string Stamp(TMDateTime v) { return TdtTools(v).ToString(fmtDateTimeCompressed); }

// Every row as one text: per field its name, type and value ("-" for null);
// floats to 17 digits, extended values to 15, date-times to the millisecond.
std::vector<std::string> Rows(TMDataSet& ds) {
  std::vector<std::string> rows;
  for (int r = 0; r < ds.GetCount(); ++r) {
    // The field objects answer for the current row, so the position must be moved before they are
    // read. The data set is left on its last row, which callers that go on to write from it have
    // to undo with First.
    ds.SetPosition(r);
    std::string row;
    for (int i = 0; i < ds.GetFieldCount(); ++i) {
      const TMField* f = ds.Fields().GetFields(i);
      row += f->FieldName();
      row += ':';
      row += std::to_string(f->DataType());
      row += '=';
      char b[64];
      // Null is tested before the type, so a null string gives "-" while an empty one gives "[]";
      // a restore that confuses the two is caught.
      if (f->GetIsNull()) {
        row += "-";
      } else {
        switch (f->DataType()) {
          case mftInteger: row += std::to_string(f->GetAsInteger()); break;
          // Seventeen significant digits tell any two different doubles apart, so equal text here
          // means the same value, not merely a close one.
          case mftFloat: std::snprintf(b, sizeof b, "%.17g", f->GetAsFloat()), row += b; break;
          case mftExtended: std::snprintf(b, sizeof b, "%.15Lg", f->GetAsExtended()), row += b; break;
          case mftDateTime: row += Stamp(f->GetAsDateTime()); break;
          default:
            row += '[';
            row += f->GetAsString();
            row += ']';
            break;
        }
      }
      row += "|";
    }
    rows.push_back(row);
  }
  return rows;
}

// Writes the rows of each table from its first row on; answers the blocks.
int WriteAll(TMBackup& b, const std::string& type, TMDataSet& ds) {
  // WriteBlock starts at the data set's current position and moves it past the rows it stored.
  // Without First a freshly filled table would be written from wherever the last Append left it.
  ds.First();
  int blocks = 0;
  while (b.WriteBlock(type, &ds)) ++blocks;
  return blocks;
}

// The comment "abc" is more than filler: one of the damage cases finds it in the file and changes
// its last letter.
TMBackupHeader HeaderWithBlocks(int blockSize) {
  TMBackupHeader h;
  h.BlockSize = blockSize;
  h.Comment = "abc";
  return h;
}

// Ends the backup and answers the number of blocks written. The count starts at -1, so a call that
// fails to set it cannot pass for an empty backup, which gives 0.
int Finish(TMBackup& b, bool lastFile = true) {
  int count = -1;
  TMDateTime duration = 0;
  b.EndBackup(count, duration, lastFile);
  return count;
}

// A backup file opened and indexed.
struct Restore {
  // The order matters: the coder must be in place before the file is opened, and the index can be
  // built only after BeginRestore. The result is 0 for a sound header, 1 for one that fails
  // verification and 2 for an unfinished file. A file that is no backup at all throws out of the
  // constructor.
  explicit Restore(const std::string& path, TMBackupCodeBlockEvent coder = nullptr) {
    b.OnCodeBlock = std::move(coder);
    b.SetPath(path);
    result = b.BeginRestore(header, blockCount, lastFile);
    blocks = b.CreateBlockIndex(headerErrors, searchedLengths);
  }
  TMBackup b;
  TMBackupHeader header;
  // The number of blocks the header announces, -1 for an unfinished file. It is separate from
  // `blocks`, the number really found by the index, and the two may differ.
  int blockCount = 0;
  bool lastFile = false;
  int result = -1;
  int blocks = 0;
  // Blocks whose header line is damaged, and blocks whose announced length could not be used, so
  // that their end was searched for. One block can count in both.
  int headerErrors = 0;
  int searchedLengths = 0;
};

// What reading one block gives: "ok", "none" or the error's code.
std::string Outcome(TMBackup& b, const std::string& type, int index, TMDataSet& into, bool acceptHeader = false,
                    bool acceptLength = false) {
  // Folds the three possible endings of a read into one text so tables of expectations can hold
  // them. With acceptHeader or acceptLength set, a block with that kind of damage is read anyway
  // instead of raising DT/1305 or DT/1306.
  try {
    return b.ReadBlock(type, index, &into, acceptHeader, acceptLength) ? "ok" : "none";
  } catch (const EMException& e) {
    return e.GetCode();
  }
}

// Runs the action and answers the code of the EMDataError it raised, or 0 when it raised nothing.
// Exceptions of other types pass through and fail the test.
int DataErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const EMDataError& e) {
    return e.Code;
  }
  return 0;
}

// The one-byte checksum of the format, used for header lines, raw block data and block header
// lines alike. "AB" gives 0x41 xor 0x42, which is 0x03.
std::uint8_t Xor(const std::string& s) {
  std::uint8_t x = 0;
  for (char c : s) x ^= static_cast<std::uint8_t>(c);
  return x;
}

// Upper-case hex padded with zeros, so Hex(26, 8) is "0000001A". The width is a minimum, not a
// cut; fields of fixed width need values that fit.
std::string Hex(unsigned v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// The positions of the block starts in a file's bytes.
std::vector<std::size_t> BlockStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  // Searching for a bare 0x01 is enough because block data has its bytes 0 to 2 escaped, so this
  // byte is left only at the start of a block.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\x01') starts.push_back(i);
  return starts;
}

// A block as the file holds it, built here from the raw block.
std::string BlockBytes(int blockNo, const std::string& type, const std::string& raw) {
  std::string data;
  for (char c : raw) {
    // Bytes 0, 1 and 2 become 0x02 followed by the digit '0', '1' or '2'. A raw 0x01 is thus
    // stored as 0x02 '1', and the data can grow to twice its raw size at worst.
    if (static_cast<unsigned char>(c) <= 2) data += '\x02', data += static_cast<char>('0' + c);
    else data += c;
  }
  // The length counts the escaped data, while the checksum after it covers the raw data. Block 0
  // of type "T" with the raw bytes "Sa", CR LF, "x", CR LF gives 0x01, "00000000", "00000007",
  // "4A" and "T".
  std::string line = "\x01" + Hex(static_cast<unsigned>(blockNo), 8) + Hex(static_cast<unsigned>(data.size()), 8) +
                     Hex(Xor(raw), 2) + type;
  // The line's own checksum covers everything before it, including the 0x01 but not the line end.
  // In the example above it is "27".
  line += Hex(Xor(line), 2);
  return line + "\r\n" + data;
}

const std::vector<Column> kEveryType = {
    {"Nazwa", mftString}, {"Ilosc", mftInteger}, {"Cena", mftFloat}, {"Wartosc", mftExtended}, {"Data", mftDateTime}};

// Rows with extremes of every type, control bytes in texts and a row of nulls.
std::unique_ptr<TMDataSet> EveryTypeTable() {
  auto ds = Table(kEveryType);
  struct Row {
    std::string s;
    int i;
    double f;
    TMExtended x;
    TMDateTime d;
  };
  // 1e1000L lies outside the range of a double, so it shows whether extended values pass through
  // one on the way. The text with control bytes needs its explicit length of 14, ten control bytes
  // and " end", because it begins with a NUL. The date 46083 plus 12345678 ms is 03:25:45.678 that
  // day and checks the milliseconds.
  const Row rows[] = {
      {"", 0, 0.1, -0.5L, 0.0},
      {"Zażółć gęślą jaźń", INT_MAX, -123.456, 3.25L, 45000.5},
      {"tab\there", INT_MIN, 1e300, 1e1000L, 46083.0 + 12345678.0 / 86400000.0},
      {std::string("\x00\x01\x02\x03\x04\x05\r\n\x0f\x10 end", 14), -1, 123456789.125, 1234567.891234567891L, 2958465.5},
      {std::string(300, 'x'), 42, 1e-12, -1e300L, 1.0},
  };
  for (const Row& r : rows) {
    ds->Append();
    ds->FieldByName("Nazwa")->SetAsString(r.s);
    ds->FieldByName("Ilosc")->SetAsInteger(r.i);
    ds->FieldByName("Cena")->SetAsFloat(r.f);
    ds->FieldByName("Wartosc")->SetAsExtended(r.x);
    ds->FieldByName("Data")->SetAsDateTime(r.d);
  }
  ds->Append();  // every value null
  return ds;
}

// Small rows of one table: "towar <from>" ... "towar <from + n - 1>".
std::unique_ptr<TMDataSet> Goods(int from, int n) {
  // Kod rises by one from row to row, so a restored block can be traced to its source rows. Cena
  // is a multiple of 0.25, exact both in binary and as a short decimal, and comes back without
  // rounding.
  auto ds = Table({{"Kod", mftInteger}, {"Nazwa", mftString}, {"Cena", mftExtended}});
  for (int i = from; i < from + n; ++i) {
    ds->Append();
    ds->FieldByName("Kod")->SetAsInteger(i);
    ds->FieldByName("Nazwa")->SetAsString("towar " + std::to_string(i));
    ds->FieldByName("Cena")->SetAsExtended(i * 0.25L);
  }
  return ds;
}

TEST(Backup, EveryFieldTypeAndNullComeBackIntoAClosedDataSet) {
  TempDir dir;
  auto source = EveryTypeTable();
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(TMBackupHeader());
  EXPECT_EQ(WriteAll(w, "Towary", *source), 1);
  EXPECT_EQ(Finish(w), 1);
  EXPECT_FALSE(w.GetActive());

  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.blockCount, 1);
  ASSERT_EQ(r.blocks, 1);
  // The target has no fields and is closed; ReadBlock takes the fields from the definitions stored
  // in the block and opens it. The comparison of Rows therefore checks names and types as well as
  // values.
  TMDataSet target;
  EXPECT_EQ(Outcome(r.b, "Towary", 0, target), "ok");
  EXPECT_EQ(Rows(target), Rows(*source));
  // The largest double comes back whole, not cut to a shorter number.
  target.SetPosition(2);
  EXPECT_EQ(target.FieldByName("Cena")->GetAsFloat(), 1e300);
  // The ratio is formed in extended precision first, since 1e1000 itself would become infinite as
  // a double.
  EXPECT_NEAR(static_cast<double>(target.FieldByName("Wartosc")->GetAsExtended() / 1e1000L), 1.0, 1e-15);
  // An ordinal past the last block, a type that is not in the file and a negative ordinal are
  // answered with "none" and raise no error.
  EXPECT_EQ(Outcome(r.b, "Towary", 1, target), "none");
  EXPECT_EQ(Outcome(r.b, "Kontrahenci", 0, target), "none");
  EXPECT_EQ(Outcome(r.b, "Towary", -1, target), "none");

  // Control bytes of values are stored as 0x03 and a hex digit: the only
  // 0x01 of the file starts the block, a TAB is 0x03 "9".
  const std::string bytes = ReadFileBytes(dir / "b.bak");
  EXPECT_EQ(BlockStarts(bytes).size(), 1u);
  // The literal is split after \x03 because the compiler would otherwise read the following 9 as
  // part of the hex escape.
  EXPECT_NE(bytes.find("tab\x03" "9here"), std::string::npos);
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
}

TEST(Backup, FileBytesOfAHeaderAndABlock) {
  TempDir dir;
  // The clock is replaced before anything is written, so the start and finish stamps in the header
  // are known and the whole file can be compared byte for byte.
  testing_support::FakeClockEnv clock;  // 2026-03-02 10:00:00
  platform::ScopedEnv scoped(clock);
  TMBackupHeader h;
  h.BlockSize = 4096;
  h.ProgramName = "Kasa";
  h.Param2 = "x";
  auto ds = Table({{"a", mftString}, {"n", mftInteger}});
  ds->Append();
  ds->FieldByName("a")->SetAsString("x");
  ds->FieldByName("n")->SetAsInteger(-7);
  ds->Append();
  ds->FieldByName("a")->SetAsString("\t\x01");

  ds->First();
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(h);
  // Builds the expected header from the three lines that change on finishing. Each keeps its
  // length: "<UNFINISHED FILE>" and "Blocks: 000000001" both have 17 characters, the last-file
  // flag is one letter and a date is 17 digits. This lets the finished header take the place of
  // the first one in front of the blocks.
  auto header = [](const std::string& blocks, const std::string& last, const std::string& finish) {
    const std::vector<std::string> lines = {"KL5DATA_BACKUP_FILE", blocks, "File index: 0", "Last file: " + last,
                                            "Block size: 4096", "Start: 20260302100000000", "Finish: " + finish,
                                            "Current backup: 20260302100000000", "Incremental: N",
                                            "Previous backup: 18991230000000000", "Encryption method: ",
                                            "Program name: Kasa", "Program version: ", "Database ID: ",
                                            "Backup type: ", "User: ", "Station: ", "Comment: ", "Param2: x"};
    std::string text;
    std::uint8_t sum = 0;
    for (const std::string& l : lines) {
      // Trailing blanks are left out of the checksum, so an empty value such as "Comment: " counts
      // as "Comment:". The line ends are not part of it either.
      std::string trimmed = l;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      sum ^= Xor(trimmed);
      text += l + "\r\n";
    }
    return text + "Checksum: " + Hex(sum, 2) + "\r\n";
  };
  // The header is already in the file while the backup still runs. It is marked unfinished, names
  // itself the last file and has day zero, 1899-12-30, as its finish.
  EXPECT_EQ(ReadFileBytes(dir / "b.bak"), header("<UNFINISHED FILE>", "Y", "18991230000000000"));
  // The type is given with a blank but stored as "Towary": WriteBlock cleans it before it goes
  // into the block header line.
  ASSERT_TRUE(w.WriteBlock("Tow ary", ds.get()));
  clock.Advance(1500);
  int count = 0;
  TMDateTime duration = 0;
  w.EndBackup(count, duration, false);
  EXPECT_EQ(count, 1);
  // The duration is a fraction of a day, so the 1500 ms come back as 1.5 only after multiplying by
  // 86400.
  EXPECT_NEAR(duration * 86400.0, 1.5, 1e-6);
  // The raw block: one line of definitions, each a type letter and a name, then one line per row.
  // 0x04 separates fields, 0x05 alone is a null and 0x03 with a hex digit is a control byte of a
  // value, here TAB and 0x01. Field "n" of the second row was not set, hence its null.
  const std::string raw = "Sa\x04In\r\nx\x04-7\r\n\x03" "9\x03" "1\x04\x05\r\n";
  EXPECT_EQ(ReadFileBytes(dir / "b.bak"),
            header("Blocks: 000000001", "N", "20260302100001500") + BlockBytes(0, "Towary", raw));
}

TEST(Backup, NumbersAreStoredAsDecimalsWithUpToTwelvePlaces) {
  // Values are rounded to twelve places and trailing zeros are dropped: 2/3 ends in 7, and 1e-13
  // becomes "0" but keeps its sign when negative. 999999.9999999999996 carries through into the
  // whole part. 1180591620717411303424 is 2 to the 70th, too large for a 64-bit integer, so the
  // whole digits cannot be made by way of one.
  const struct {
    TMFieldType type;
    TMExtended value;
    const char* text;
  } cases[] = {
      {mftFloat, 0.1, "0.1"},
      {mftFloat, -2.5, "-2.5"},
      {mftFloat, 1e20, "100000000000000000000"},
      {mftFloat, 1e-13, "0"},
      {mftFloat, -1e-13, "-0"},
      {mftFloat, 2.0 / 3.0, "0.666666666667"},
      {mftFloat, 1234.5678901234, "1234.5678901234"},
      {mftExtended, 1180591620717411303424.0L, "1180591620717411303424"},
      {mftExtended, 0.1L, "0.1"},
      {mftExtended, -2.0L / 3.0L, "-0.666666666667"},
      {mftExtended, 999999.9999999999996L, "1000000"},
      {mftInteger, -2147483647.0L - 1, "-2147483648"},
      {mftDateTime, 45000.5, "20230315120000000"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto ds = Table({{"v", c.type}});
    ds->Append();
    TMField* f = ds->FieldByName("v");
    // A date-time is a count of days held in a double, so it can be set through the float
    // accessor.
    if (c.type == mftFloat || c.type == mftDateTime) f->SetAsFloat(static_cast<double>(c.value));
    else if (c.type == mftExtended) f->SetAsExtended(c.value);
    else f->SetAsInteger(static_cast<int>(c.value));
    TMBackup w;
    w.SetPath(dir / "b.bak");
    w.BeginBackup(TMBackupHeader());
    WriteAll(w, "T", *ds);
    Finish(w);
    const std::string bytes = ReadFileBytes(dir / "b.bak");
    // The table has one field and one row, so the value stands on the line after the definition
    // "v". Matching the line ends on both sides rejects longer texts, for instance 0.1 followed by
    // stray digits.
    EXPECT_NE(bytes.find(std::string("v\r\n") + c.text + "\r\n"), std::string::npos) << c.text;
  }
}

// Header values are brought into range when the backup begins, so what a restore gives back is the
// corrected value and not the one passed in. The negative file index becomes 0 and the block size
// of 5 becomes the minimum of 1024.
TEST(Backup, HeaderValuesComeBackValidated) {
  TempDir dir;
  TMBackupHeader h;
  h.FileIndex = -4;
  h.BlockSize = 5;
  h.CurrentBackup = 46000.5;
  h.Incremental = true;
  h.PreviousBackup = 46001.0;  // later than the current backup
  h.ProgramName = "  Kasa\r\n";
  // The length of 10 is needed because of the embedded NUL. All five control characters are
  // dropped and the letters close up to "abcde".
  h.Comment = std::string("a\0b\tc\rd\ne\x01", 10);
  h.User = "Kowalski";
  h.Param8 = "ósmy";
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(h);
  EXPECT_EQ(w.GetBlockSize(), 1024);
  auto ds = Goods(0, 3);
  WriteAll(w, "Towary", *ds);
  Finish(w, false);

  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.lastFile);
  EXPECT_EQ(r.header.FileIndex, 0);
  EXPECT_EQ(r.header.BlockSize, 1024);
  EXPECT_EQ(Stamp(r.header.CurrentBackup), Stamp(46000.5));
  EXPECT_TRUE(r.header.Incremental);
  // A previous backup later than the current one is pulled back to the current one's time.
  EXPECT_EQ(Stamp(r.header.PreviousBackup), Stamp(46000.5));
  EXPECT_EQ(r.header.ProgramName, "Kasa");
  EXPECT_EQ(r.header.Comment, "abcde");
  EXPECT_EQ(r.header.User, "Kowalski");
  EXPECT_EQ(r.header.Param8, "ósmy");
  EXPECT_EQ(r.header.Param1, "");
  TMDataSet target;
  EXPECT_EQ(Outcome(r.b, "Towary", 0, target), "ok");
  EXPECT_EQ(Rows(target), Rows(*ds));

  // Validate is also tested on its own, without a file; a block size of 5000000 is cut to the
  // largest one, 1048576.
  TMBackupHeader plain;
  plain.PreviousBackup = 4.0;
  plain.BlockSize = 5000000;
  plain.Validate();
  EXPECT_EQ(plain.PreviousBackup, 0.0);
  EXPECT_EQ(plain.BlockSize, 1048576);
}

// Every read answers at most a few bytes, as a pipe or a network share may.
class ShortReadsEnv : public platform::EnvWrapper {
 public:
  ShortReadsEnv() : EnvWrapper(platform::DefaultEnv()) {}
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
    // The limits go round in this order, so the third read gets at most 3 bytes even when it asks
    // for 4096. Code that takes one read for a full buffer loses its place at once.
    const std::uint32_t sizes[] = {1, 7, 3, 4096, 2};
    return target_.ReadFile(f, b, std::min(n, sizes[reads_++ % 5]), got);
  }

 private:
  int reads_ = 0;
};

TEST(Backup, ShortReadsRestoreTheSameFile) {
  TempDir dir;
  auto source = EveryTypeTable();
  auto goods = Goods(0, 300);
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(2048));
  const int goodsBlocks = WriteAll(w, "Towary", *goods);
  const int allBlocks = WriteAll(w, "Wszystko", *source);
  const int blocks = Finish(w);
  // Installed only after the file is written and closed; the restore alone sees short reads. The
  // guard removes the wrapper again at the end of the test.
  ShortReadsEnv env;
  platform::ScopedEnv scoped(env);
  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.blocks, blocks);
  EXPECT_EQ(r.headerErrors + r.searchedLengths, 0);
  TMDataSet goodsBack, allBack;
  for (int i = 0; i < goodsBlocks; ++i) ASSERT_EQ(Outcome(r.b, "Towary", i, goodsBack), "ok");
  for (int i = 0; i < allBlocks; ++i) ASSERT_EQ(Outcome(r.b, "Wszystko", i, allBack), "ok");
  EXPECT_EQ(Rows(goodsBack), Rows(*goods));
  EXPECT_EQ(Rows(allBack), Rows(*source));
}

TEST(Backup, AnEmptyBackupHasNoBlock) {
  TempDir dir;
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(TMBackupHeader());
  auto empty = Table({{"a", mftString}});
  // Having nothing to store is no error: an empty table, a null pointer and a closed data set each
  // answer false and leave the backup running.
  EXPECT_FALSE(w.WriteBlock("Towary", empty.get()));
  EXPECT_FALSE(w.WriteBlock("Towary", nullptr));
  TMDataSet closed;
  EXPECT_FALSE(w.WriteBlock("Towary", &closed));
  EXPECT_EQ(Finish(w), 0);
  const std::string bytes = ReadFileBytes(dir / "b.bak");
  EXPECT_NE(bytes.find("\r\nBlocks: 000000000\r\n"), std::string::npos);
  EXPECT_TRUE(BlockStarts(bytes).empty());
  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.blockCount, 0);
  EXPECT_EQ(r.blocks, 0);
}

TEST(Backup, TablesSpreadOverManyBlocksAreReadByTypeAndOrdinal) {
  TempDir dir;
  auto goods = Goods(0, 3000);
  auto others = Table({{"Nip", mftString}});
  for (int i = 0; i < 400; ++i) {
    others->Append();
    others->FieldByName("Nip")->SetAsString(std::string(30, static_cast<char>('a' + i % 26)));
  }
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(1024));
  // The tables' blocks alternate in the file.
  goods->First();
  others->First();
  int goodsBlocks = 0, otherBlocks = 0;
  // Each round offers both tables one block and goes on while either wrote something. When the
  // shorter table is used up, the other continues alone, so the strict alternation ends there.
  for (bool more = true; more;) {
    more = false;
    if (w.WriteBlock("Towary", goods.get())) ++goodsBlocks, more = true;
    if (w.WriteBlock("Kontrahenci", others.get())) ++otherBlocks, more = true;
  }
  EXPECT_GT(goodsBlocks, 50);
  EXPECT_GT(otherBlocks, 5);
  EXPECT_EQ(Finish(w), goodsBlocks + otherBlocks);

  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.blocks, goodsBlocks + otherBlocks);
  EXPECT_EQ(r.headerErrors + r.searchedLengths, 0);
  TMDataSet goodsBack, othersBack;
  // The type is asked for in another letter case than it was written in; the lookup ignores case.
  for (int i = 0; i < goodsBlocks; ++i) ASSERT_EQ(Outcome(r.b, "towary", i, goodsBack), "ok") << i;
  EXPECT_EQ(Outcome(r.b, "Towary", goodsBlocks, goodsBack), "none");
  for (int i = 0; i < otherBlocks; ++i) ASSERT_EQ(Outcome(r.b, "Kontrahenci", i, othersBack), "ok") << i;
  EXPECT_EQ(Rows(goodsBack), Rows(*goods));
  EXPECT_EQ(Rows(othersBack), Rows(*others));

  // Indexing again gives the same index, and reading starts over: a block
  // before the last one read and the same block twice.
  int headerErrors = -1, searched = -1;
  EXPECT_EQ(r.b.CreateBlockIndex(headerErrors, searched), r.blocks);
  EXPECT_EQ(headerErrors + searched, 0);
  for (int i : {5, 2, 2, goodsBlocks - 1}) {
    TMDataSet one;
    ASSERT_EQ(Outcome(r.b, "Towary", i, one), "ok");
    one.First();
    const TMBackupIndexNode* node = nullptr;
    // Walks the index in file order and counts the nodes of this type until the wanted ordinal, an
    // independent check of how ReadBlock numbers them.
    for (int n = 0, seen = -1; n < r.b.GetBlockIndexSize(); ++n)
      if (r.b.GetBlockIndexNodes(n)->DataType == "Towary" && ++seen == i) node = r.b.GetBlockIndexNodes(n);
    ASSERT_NE(node, nullptr);
    // Goods block i has i goods blocks and i other blocks before it, so its number is 2 * i:
    // ordinal 5 is block 10. This holds only while the other table still had blocks to write.
    if (i < otherBlocks) {
      EXPECT_EQ(node->BlockNo, 2 * i) << "blocks alternate while both tables have rows";
    }
    // Kod started at 0 and grows by one, so the code of a restored row is also its position in the
    // source table.
    goods->SetPosition(one.FieldByName("Kod")->GetAsInteger());
    EXPECT_EQ(goods->FieldByName("Nazwa")->GetAsString(), one.FieldByName("Nazwa")->GetAsString());
  }
  EXPECT_EQ(r.b.GetBlockIndexNodes(r.blocks), nullptr);
  EXPECT_EQ(r.b.GetBlockIndexNodes(-1), nullptr);
}

TEST(Backup, ARowLongerThanTheRestOfABlockStartsTheNextOne) {
  TempDir dir;
  auto ds = Table({{"t", mftString}});
  for (int len : {200, 900, 10, 1100}) {
    ds->Append();
    ds->FieldByName("t")->SetAsString(std::string(static_cast<std::size_t>(len), 'q'));
  }
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(1024));
  ds->First();
  // With the 4 bytes of the definition line and 2 for each line end, the first row brings the
  // block to 206 bytes. The row of 900 would make it 1108, over the 1024 allowed, so it is left
  // for the next block.
  EXPECT_TRUE(w.WriteBlock("T", ds.get()));  // 200; 900 no longer fits
  // The position stays on the first row not yet stored. The next call depends on this to neither
  // lose nor repeat a row.
  EXPECT_EQ(ds->GetPosition(), 1);
  EXPECT_TRUE(w.WriteBlock("T", ds.get()));  // 900, 10
  EXPECT_EQ(ds->GetPosition(), 3);
  // 1100 bytes fit into no block: the file is closed, unfinished, with its
  // blocks readable.
  EXPECT_EQ(DataErrorCode([&] { w.WriteBlock("T", ds.get()); }), 1304);
  EXPECT_FALSE(w.GetActive());

  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.blockCount, -1);
  ASSERT_EQ(r.blocks, 2);
  TMDataSet back;
  EXPECT_EQ(Outcome(r.b, "T", 0, back), "ok");
  EXPECT_EQ(Outcome(r.b, "T", 1, back), "ok");
  ASSERT_EQ(back.GetCount(), 3);
  back.SetPosition(1);
  EXPECT_EQ(back.FieldByName("t")->GetAsString().size(), 900u);
}

// An empty value takes no bytes, so a row of one empty field is nothing but a line end, and a last
// empty field leaves a bare separator before it. A reader that takes an empty line for the end of
// the data, or drops a trailing separator, would lose rows or values here.
TEST(Backup, EmptyValuesAtTheEndOfARowAreRestoredWhole) {
  TempDir dir;
  auto one = Table({{"a", mftString}});
  auto two = Table({{"a", mftString}, {"b", mftString}});
  for (int i = 0; i < 3; ++i) {
    one->Append();
    one->FieldByName("a")->SetAsString("");
    two->Append();
    two->FieldByName("a")->SetAsString(i == 1 ? "" : "x");
    two->FieldByName("b")->SetAsString("");
  }
  one->Append();
  one->FieldByName("a")->SetAsString("last");
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(TMBackupHeader());
  WriteAll(w, "One", *one);
  WriteAll(w, "Two", *two);
  Finish(w);
  Restore r(dir / "b.bak");
  TMDataSet oneBack, twoBack;
  EXPECT_EQ(Outcome(r.b, "One", 0, oneBack), "ok");
  EXPECT_EQ(Outcome(r.b, "Two", 0, twoBack), "ok");
  EXPECT_EQ(Rows(oneBack), Rows(*one));
  EXPECT_EQ(Rows(twoBack), Rows(*two));
}

// Writes raw blocks built here into a file with a sound header.
std::string FileWithBlocks(TempDir& dir, const std::vector<std::string>& raws) {
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(TMBackupHeader());
  // The backup is finished with a count of 0 before the blocks are appended. The restore still
  // finds them, since the index is made from the block starts in the file and not from the
  // header's count.
  Finish(w);
  std::string bytes = ReadFileBytes(dir / "b.bak");
  for (std::size_t i = 0; i < raws.size(); ++i) bytes += BlockBytes(static_cast<int>(i), "T", raws[i]);
  WriteFileBytes(dir / "b.bak", bytes);
  return dir / "b.bak";
}

TEST(Backup, AMalformedRowMakesItsBlockUnreadableAndAppendsNothing) {
  const std::string good = "Sa\x04Ib\r\nx\x04" "1\r\n";
  // Each bad block begins with a row or definition that is valid up to the fault. Its header line,
  // length and checksum are computed from the bad bytes and match them, so the fault shows only
  // when the rows are parsed.
  const struct {
    const char* what;
    std::string raw;
    const char* outcome;
  } cases[] = {
      {"sound", good, "ok"},
      {"no rows", "Sa\x04Ib\r\n", "ok"},
      {"one value too few", good + "y\r\n", "DT/1307"},
      {"one value too many", good + "y\x04" "2\x04z\r\n", "DT/1307"},
      {"a lone LF", good + "y\x04" "2\nz\r\n", "DT/1307"},
      {"no line end", good + "y\x04" "2", "DT/1307"},
      {"a bad hex escape", good + "y\x03G\x04" "2\r\n", "DT/1307"},
      {"an escape at the value's end", good + "y\x03\x04" "2\r\n", "DT/1307"},
      {"a raw control byte", good + "y\x07\x04" "2\r\n", "DT/1307"},
      {"an unknown type letter", "Sa\x04Qb\r\nx\x04" "1\r\n", "DT/1307"},
      {"an illegal field name", "Sa b\r\nx\r\n", "DT/1307"},
      {"a repeated field name", "Sa\x04Ia\r\nx\x04" "1\r\n", "DT/1307"},
      {"a trailing separator in the definitions", "Sa\x04\r\nx\r\n", "DT/1307"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = FileWithBlocks(dir, {good, c.raw, good});
    Restore r(path);
    EXPECT_EQ(r.result, 0) << c.what;
    ASSERT_EQ(r.blocks, 3) << c.what;
    EXPECT_EQ(r.headerErrors + r.searchedLengths, 0) << c.what;
    auto target = Table({{"a", mftString}, {"b", mftInteger}});
    EXPECT_EQ(Outcome(r.b, "T", 1, *target), c.outcome) << c.what;
    const int rows = target->GetCount();
    // Reading is all or nothing: a sound first row is not kept when the second is malformed. The
    // block with definitions but no rows is readable and adds none.
    EXPECT_EQ(rows, std::string(c.outcome) == "ok" ? (c.raw == good ? 1 : 0) : 0) << c.what;
    // The target must remain usable after a failed read, and the next block is found where the
    // index says.
    EXPECT_EQ(Outcome(r.b, "T", 2, *target), "ok") << c.what;
    EXPECT_EQ(target->GetCount(), rows + 1) << c.what;
  }
}

TEST(Backup, AnInvalidDateTimeMakesItsBlockUnreadable) {
  const std::string good = "Da\r\n20010506120000000\r\n";
  // The values have month 13 and day 45, hour 99, letters, too few digits and nothing at all. The
  // empty text matters because it must not be taken for a null, which has its own mark.
  for (const char* value : {"20011345000000000", "20010506999999999", "abc", "2001", ""}) {
    TempDir dir;
    const std::string path = FileWithBlocks(dir, {good, "Da\r\n20010506120000000\r\n" + std::string(value) + "\r\n", good});
    Restore r(path);
    ASSERT_EQ(r.blocks, 3) << value;
    TMDataSet target;
    EXPECT_EQ(Outcome(r.b, "T", 1, target), "DT/1307") << value;
    EXPECT_EQ(target.GetCount(), 0) << value;
    EXPECT_EQ(Outcome(r.b, "T", 2, target), "ok") << value;
    ASSERT_EQ(target.GetCount(), 1) << value;
    EXPECT_EQ(Stamp(target.FieldByName("a")->GetAsDateTime()), "20010506120000000");
  }
}

// A header or block header line beyond the reader's bound is damage: the
// header is not verified, the block's header is in error, and the blocks
// after it are found. What this library writes stays within the bound.
TEST(Backup, OverlongLinesAreDamageAndTheBlocksAfterThemAreFound) {
  const std::string raw = "Sa\r\nx\r\n";
  auto restoreOf = [](const std::string& path) { return std::make_unique<Restore>(path); };
  {
    // A block header line that is sound but for its length.
    TempDir dir;
    FileWithBlocks(dir, {});
    std::string bytes = ReadFileBytes(dir / "b.bak") + BlockBytes(0, "T", raw) +
                        BlockBytes(1, std::string(70000, 'T'), raw) + BlockBytes(2, "T", raw);
    WriteFileBytes(dir / "b.bak", bytes);
    auto r = restoreOf(dir / "b.bak");
    EXPECT_EQ(r->result, 0);
    ASSERT_EQ(r->blocks, 3);
    EXPECT_EQ(r->headerErrors, 1);
    // Without a usable header line the length is unknown too, so the end of this block is found by
    // searching for the next block start.
    EXPECT_EQ(r->searchedLengths, 1);
    TMDataSet target;
    EXPECT_EQ(Outcome(r->b, "T", 0, target), "ok");
    EXPECT_EQ(Outcome(r->b, "T", 1, target), "ok");  // the block after the damaged one
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(Outcome(r->b, std::string(70000, 'T'), 0, target), "DT/1305");  // its type, cut as the line was
  }
  for (const char* tail : {"", "\r\nChecksum: 00\r\n"}) {
    // A header line without an end in sight, then the blocks.
    TempDir dir;
    FileWithBlocks(dir, {});
    std::string bytes = "KL5DATA_BACKUP_FILE\r\nBlock size: 2048\r\nComment: " + std::string(200000, 'c') + tail +
                        BlockBytes(0, "T", raw) + BlockBytes(1, "T", raw);
    WriteFileBytes(dir / "b.bak", bytes);
    auto r = restoreOf(dir / "b.bak");
    EXPECT_EQ(r->result, 1) << tail;
    // Values read before the overlong line are kept although the header as a whole fails
    // verification.
    EXPECT_EQ(r->header.BlockSize, 2048);
    EXPECT_TRUE(r->header.Comment.empty());
    ASSERT_EQ(r->blocks, 2) << tail;
    EXPECT_EQ(r->headerErrors + r->searchedLengths, 0);
    TMDataSet target;
    EXPECT_EQ(Outcome(r->b, "T", 1, target), "ok");
  }
  {
    // Long header values come back; the longest are cut to what reads back.
    TempDir dir;
    TMBackupHeader h;
    h.Comment = std::string(20000, 'k');
    h.Param1 = std::string(100000, 'p');
    TMBackup w;
    w.SetPath(dir / "b.bak");
    w.BeginBackup(h);
    auto ds = Goods(0, 3);
    // An overlong data type is shortened when it is written, and the name asked for is shortened
    // in the same way, so the full name still finds its block.
    const std::string longType(100000, 'Q');
    WriteAll(w, longType, *ds);
    Finish(w);
    auto r = restoreOf(dir / "b.bak");
    EXPECT_EQ(r->result, 0);
    EXPECT_TRUE(r->header.Comment == h.Comment);
    // The value that comes back is an unbroken run of the same letter and shorter than what was
    // set, so it was cut at the end only.
    EXPECT_EQ(r->header.Param1, std::string(r->header.Param1.size(), 'p'));
    EXPECT_GT(r->header.Param1.size(), 60000u);
    EXPECT_EQ(r->headerErrors + r->searchedLengths, 0);
    TMDataSet target;
    EXPECT_EQ(Outcome(r->b, longType, 0, target), "ok");
    EXPECT_EQ(Rows(target), Rows(*ds));
  }
}

// Blocks read in any order: each lookup goes straight to its block.
TEST(Backup, BlocksAreReadInAnyOrder) {
  TempDir dir;
  auto goods = Goods(0, 600);
  auto more = Goods(1000, 300);
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(1024));
  goods->First();
  more->First();
  std::vector<std::string> order;  // the data type of each block in the file
  // Each round writes goods, others, goods, so the goods have two blocks for every one of the
  // others until a table runs out. Ordinals within a type and block numbers in the file thus drift
  // apart.
  for (bool any = true; any;) {
    any = false;
    if (w.WriteBlock("Towary", goods.get())) order.push_back("Towary"), any = true;
    if (w.WriteBlock("Inne", more.get())) order.push_back("Inne"), any = true;
    if (w.WriteBlock("Towary", goods.get())) order.push_back("Towary"), any = true;
  }
  Finish(w);
  const int goodsBlocks = static_cast<int>(std::count(order.begin(), order.end(), "Towary"));
  const int moreBlocks = static_cast<int>(order.size()) - goodsBlocks;
  ASSERT_GT(moreBlocks, 3);
  Restore r(dir / "b.bak");
  ASSERT_EQ(r.blocks, static_cast<int>(order.size()));

  // The first row of each block as read in file order, then in reverse and
  // interleaved orders.
  auto firstKod = [&](const char* type, int i) {
    TMDataSet one;
    EXPECT_EQ(Outcome(r.b, type, i, one), "ok") << type << " " << i;
    one.First();
    return one.GetCount() ? one.FieldByName("Kod")->GetAsInteger() : -1;
  };
  std::vector<int> goodsFirst, moreFirst;
  for (int i = 0; i < goodsBlocks; ++i) goodsFirst.push_back(firstKod("Towary", i));
  for (int i = 0; i < moreBlocks; ++i) moreFirst.push_back(firstKod("Inne", i));
  EXPECT_EQ(goodsFirst.front(), 0);
  EXPECT_EQ(moreFirst.front(), 1000);
  EXPECT_TRUE(std::is_sorted(goodsFirst.begin(), goodsFirst.end()));
  for (int i = goodsBlocks - 1; i >= 0; --i) EXPECT_EQ(firstKod("TOWARY", i), goodsFirst[static_cast<std::size_t>(i)]);
  // Goods are read upwards while the others are read downwards, so successive lookups jump about
  // in the file. The loop runs for the longer list, and the two conditions skip whichever type has
  // no block left.
  for (int i = 0; i < std::max(goodsBlocks, moreBlocks); ++i) {
    const int back = moreBlocks - 1 - i;
    if (back >= 0) {
      EXPECT_EQ(firstKod("inne", back), moreFirst[static_cast<std::size_t>(back)]);
    }
    if (i < goodsBlocks) {
      EXPECT_EQ(firstKod("Towary", i), goodsFirst[static_cast<std::size_t>(i)]);
    }
  }
  TMDataSet none;
  EXPECT_EQ(Outcome(r.b, "Towary", goodsBlocks, none), "none");
  EXPECT_EQ(Outcome(r.b, "Inne", moreBlocks, none), "none");
  EXPECT_EQ(Outcome(r.b, "Brak", 0, none), "none");
  EXPECT_EQ(Outcome(r.b, "Towary", -1, none), "none");
}

TEST(Backup, StoredFieldsAreMappedByNameIntoAnOpenDataSet) {
  TempDir dir;
  auto source = Table({{"Nazwa", mftString}, {"Ilosc", mftInteger}, {"Cena", mftFloat}, {"Kod", mftString}});
  source->Append();
  source->FieldByName("Nazwa")->SetAsString("Ser");
  source->FieldByName("Ilosc")->SetAsInteger(7);
  source->FieldByName("Cena")->SetAsFloat(2.5);
  source->FieldByName("Kod")->SetAsString("590123");
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(TMBackupHeader());
  WriteAll(w, "Towary", *source);
  Finish(w);

  Restore r(dir / "b.bak");
  // Other order, other letter case, another type, a field missing and one
  // that is not stored; the row already there stays.
  auto target = Table({{"kod", mftString}, {"ILOSC", mftString}, {"Extra", mftInteger}, {"Cena", mftInteger}});
  target->Append();
  target->FieldByName("kod")->SetAsString("stary");
  EXPECT_EQ(Outcome(r.b, "Towary", 0, *target), "ok");
  EXPECT_EQ(Rows(*target), (std::vector<std::string>{"kod:0=[stary]|ILOSC:0=-|Extra:1=-|Cena:1=-|",
                                                      "kod:0=[590123]|ILOSC:0=[7]|Extra:1=-|Cena:1=3|"}));

  TMDataSet closed;
  // A closed data set does not keep the fields it had: "Inne" is gone afterwards and the stored
  // definitions have taken its place.
  closed.Fields().Add()->SetName("Inne");
  EXPECT_EQ(Outcome(r.b, "Towary", 0, closed), "ok");
  EXPECT_TRUE(closed.Active());
  EXPECT_EQ(Rows(closed), Rows(*source));
}

TEST(Backup, EventsSkipRowsAndChangeStoredFieldsAndValues) {
  TempDir dir;
  auto source = Goods(0, 6);
  TMBackup w;
  // Rows at odd positions are refused, leaving 0, 2 and 4 of the six. A refused row is passed over
  // without ending the block.
  w.OnCanStoreRecord = [](TMBackup*, const std::string& type, TMCustomDataSet* ds, bool& can) {
    EXPECT_EQ(type, "Towary");
    can = ds->GetPosition() % 2 == 0;
  };
  // The event is also raised for index 3, one past the table's three fields. Giving it a name
  // there adds a stored field with no source column.
  w.OnStoreFieldDefinition = [](TMBackup*, const std::string&, TMCustomDataSet*, int idx, TMFieldType& type,
                                std::string& name) {
    if (idx == 1) name = "Opis";
    if (idx == 3) name = "Pozycja", type = mftInteger;  // one field more than the table has
  };
  // The added field arrives as null with the type chosen in the definition event. To store
  // something, the handler must clear isNull and also set the argument that belongs to the type,
  // here the integer: row 2 stores 20.
  w.OnStoreFieldValue = [](TMBackup*, const std::string&, TMCustomDataSet* ds, int idx, TMFieldType& type,
                           bool& isNull, std::string& s, int& i, double&, TMExtended&, TMDateTime&) {
    if (idx == 1) s = "<" + s + ">";
    if (idx == 3) {
      EXPECT_TRUE(isNull);
      EXPECT_EQ(type, mftInteger);
      isNull = false;
      i = ds->GetPosition() * 10;
    }
  };
  w.SetPath(dir / "b.bak");
  w.BeginBackup(TMBackupHeader());
  EXPECT_EQ(WriteAll(w, "Towary", *source), 1);
  Finish(w);
  Restore r(dir / "b.bak");
  TMDataSet back;
  EXPECT_EQ(Outcome(r.b, "Towary", 0, back), "ok");
  EXPECT_EQ(Rows(back), (std::vector<std::string>{"Kod:1=0|Opis:0=[<towar 0>]|Cena:3=0|Pozycja:1=0|",
                                                    "Kod:1=2|Opis:0=[<towar 2>]|Cena:3=0.5|Pozycja:1=20|",
                                                    "Kod:1=4|Opis:0=[<towar 4>]|Cena:3=1|Pozycja:1=40|"}));
}

TEST(Backup, StoredNamesAreCheckedAsARestoreChecksThem) {
  // The names fail in turn for illegal characters, for a leading digit and for repeating "Nazwa"
  // in another letter case. The last one is accepted because its line end is stripped before the
  // check.
  const struct {
    const char* rename;
    int code;
  } cases[] = {{"zła nazwa", 332}, {"1kod", 333}, {"NAZWA", 334}, {"Opis\r\n", 0}};
  for (const auto& c : cases) {
    TempDir dir;
    auto source = Goods(0, 2);
    TMBackup w;
    w.OnStoreFieldDefinition = [&](TMBackup*, const std::string&, TMCustomDataSet*, int idx, TMFieldType&,
                                   std::string& name) {
      if (idx == 0) name = c.rename;
    };
    w.SetPath(dir / "b.bak");
    w.BeginBackup(TMBackupHeader());
    source->First();
    EXPECT_EQ(DataErrorCode([&] { w.WriteBlock("Towary", source.get()); }), c.code) << c.rename;
    // A refused name closes the file as well as raising the error, so the backup cannot be
    // continued after it.
    EXPECT_EQ(w.GetActive(), c.code == 0) << c.rename;
  }
  // Blanks and the hyphen are dropped, Polish letters become plain ones, and a leading digit gets
  // an underscore in front. A text with nothing usable becomes empty.
  EXPECT_EQ(TMBackup::ValidateDataType("  Towary ąę-2 "), "Towaryae2");
  EXPECT_EQ(TMBackup::ValidateDataType("2024 dane"), "_2024dane");
  EXPECT_EQ(TMBackup::ValidateDataType("\r\n\x01"), "");
}

// A coder that changes every byte, reverses the block and puts its length
// in front, so that a reader without it cannot read the block.
struct XorCoder {
  int extra = 4;
  int answerCapacity = 0;  // 0: block size + extra
  int answerEncoded = -1;  // -1: the real length
  int answerDecoded = -1;
  // One call serves three purposes chosen by `mode`: to tell the buffer size needed, to encode and
  // to decode. In each the answer goes into destSize. The answer fields let a test report a false
  // size while the bytes really written stay within the true one.
  void operator()(TMBackup*, TMBackupCodeMode mode, char* dest, int& destSize, const char* src, int srcSize) const {
    if (mode == bcmCapacity) {
      destSize = answerCapacity ? answerCapacity : srcSize + extra;
    } else if (mode == bcmEncode) {
      // The length goes first with its lowest byte in front, then the data backwards. "AB" becomes
      // 02 00 00 00 18 1B, as 'B' xor 0x5A is 0x18 and 'A' xor 0x5A is 0x1B.
      for (int k = 0; k < 4; ++k) dest[k] = static_cast<char>(srcSize >> (8 * k));
      for (int k = 0; k < srcSize; ++k) dest[4 + k] = static_cast<char>(src[srcSize - 1 - k] ^ 0x5A);
      destSize = answerEncoded >= 0 ? answerEncoded : srcSize + 4;
    } else {
      int n = 0;
      for (int k = 0; k < 4; ++k) n |= (static_cast<unsigned char>(src[k])) << (8 * k);
      // A length that disagrees with the bytes present gives an empty result instead of reading
      // past the source.
      if (n != srcSize - 4) n = 0;
      for (int k = 0; k < n; ++k) dest[k] = static_cast<char>(src[4 + n - 1 - k] ^ 0x5A);
      destSize = answerDecoded >= 0 ? answerDecoded : n;
    }
  }
};

TEST(Backup, ABlockCoderChangesTheStoredBytesAndRestoresThem) {
  TempDir dir;
  auto source = EveryTypeTable();
  TMBackup w;
  w.OnCodeBlock = XorCoder();
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(4096));
  // The coder is asked for its capacity when the backup begins, so it has to be assigned before
  // that: 4096 and the 4 bytes of length make 4100.
  EXPECT_EQ(w.GetCodedCapacity(), 4100);
  const int blocks = WriteAll(w, "Towary", *source);
  Finish(w);
  const std::string bytes = ReadFileBytes(dir / "b.bak");
  EXPECT_EQ(bytes.find("Zażółć"), std::string::npos);
  EXPECT_EQ(static_cast<int>(BlockStarts(bytes).size()), blocks);
  // An escape is certain here, because the upper bytes of the coded length are zero for a block of
  // at most 4096 bytes.
  EXPECT_NE(bytes.find('\x02'), std::string::npos) << "coded bytes 0..2 are escaped";

  Restore r(dir / "b.bak", XorCoder());
  TMDataSet back;
  for (int i = 0; i < blocks; ++i) ASSERT_EQ(Outcome(r.b, "Towary", i, back), "ok");
  EXPECT_EQ(Rows(back), Rows(*source));

  Restore without(dir / "b.bak");
  TMDataSet none;
  // Without the coder the block header and length are still sound, so the failure comes from the
  // contents, and no row is added.
  EXPECT_EQ(Outcome(without.b, "Towary", 0, none), "DT/1307");
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(Backup, ACodersAnswersAreBounded) {
  TempDir dir;
  auto source = Goods(0, 5);
  {
    XorCoder huge;
    huge.answerCapacity = INT_MAX;
    TMBackup w;
    w.OnCodeBlock = huge;
    w.SetPath(dir / "a.bak");
    w.BeginBackup(HeaderWithBlocks(1024));
    // An answer that is far too large is limited to twice the block size plus 1024, here 3072.
    EXPECT_EQ(w.GetCodedCapacity(), 2 * 1024 + 1024);
    XorCoder small;
    small.answerCapacity = 10;
    // An answer below the block size is raised to it: 10 becomes 2048. The coder is asked again on
    // each allocation, so replacing it takes effect with AllocBlocks.
    w.OnCodeBlock = small;
    w.AllocBlocks(2048);
    EXPECT_EQ(w.GetCodedCapacity(), 2048);
  }
  {
    XorCoder overflow;
    // The capacity is 1024 + 4 = 1028 bytes, and the coder claims to have written 1029. A claim
    // beyond the buffer is refused with 1306 and the file is closed.
    overflow.answerEncoded = 1024 + 5;
    TMBackup w;
    w.OnCodeBlock = overflow;
    w.SetPath(dir / "b.bak");
    w.BeginBackup(HeaderWithBlocks(1024));
    source->First();
    EXPECT_EQ(DataErrorCode([&] { w.WriteBlock("Towary", source.get()); }), 1306);
    EXPECT_FALSE(w.GetActive());
  }
  TMBackup w;
  w.OnCodeBlock = XorCoder();
  w.SetPath(dir / "c.bak");
  w.BeginBackup(HeaderWithBlocks(1024));
  WriteAll(w, "Towary", *source);
  Finish(w);
  XorCoder tooLong;
  // One byte more than the block size of 1024 is too much for decoded data, which makes the block
  // unreadable.
  tooLong.answerDecoded = 1025;
  Restore r(dir / "c.bak", tooLong);
  TMDataSet back;
  EXPECT_EQ(Outcome(r.b, "Towary", 0, back), "DT/1307");
}

// ---- damaged files ----

// Three blocks of ten goods each, of one data type.
std::string ThreeBlocks(TempDir& dir, std::vector<std::vector<std::string>>& rows) {
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(1024));
  rows.clear();
  for (int i = 0; i < 3; ++i) {
    // Ten goods fit into one block of 1024 bytes, so table i becomes block i: codes 0 to 9, 10 to
    // 19 and 20 to 29. The damage cases count on this, for example when they look for "towar 15"
    // in the middle block.
    auto ds = Goods(i * 10, 10);
    EXPECT_EQ(WriteAll(w, "Towary", *ds), 1);
    rows.push_back(Rows(*ds));
  }
  Finish(w);
  return ReadFileBytes(dir / "b.bak");
}

// The block header line of the block starting at `start`, without CR LF.
std::string HeaderLineAt(const std::string& bytes, std::size_t start) {
  return bytes.substr(start, bytes.find("\r\n", start) - start);
}

TEST(Backup, DamagedFilesKeepTheBlocksAroundTheDamage) {
  using Mutation = std::function<void(std::string&)>;
  auto second = [](const std::string& b) { return BlockStarts(b)[1]; };
  // Each case damages one thing and states how the header, the index and each read react.
  // Accepting damage helps only with header lines and lengths; contents that fail their checksum
  // give DT/1307 either way.
  const struct {
    const char* what;
    Mutation mutate;
    int result;
    int headerErrors;
    int searched;
    // What reading the blocks of the type in turn gives, without accepting
    // damage and accepting both kinds: the number of the source block whose
    // rows come back, "none" or the error's code.
    std::vector<std::string> plain;
    std::vector<std::string> accepted;
  } cases[] = {
      {"a changed header character", [](std::string& b) { b[b.find("Comment: abc") + 11] = 'd'; }, 1, 0, 0,
       {"0", "1", "2"}, {"0", "1", "2"}},
      {"no checksum line",
       [](std::string& b) {
         const std::size_t at = b.find("Checksum: ");
         b.erase(at, b.find("\r\n", at) + 2 - at);
       },
       1, 0, 0, {"0", "1", "2"}, {"0", "1", "2"}},
      {"a checksum line run into the first block",
       [](std::string& b) { b.erase(b.find("\r\n", b.find("Checksum: ")), 2); }, 0, 0, 0, {"0", "1", "2"},
       {"0", "1", "2"}},
      {"a wrong announced length",
       [&](std::string& b) {
         const std::size_t at = second(b);
         std::string line = HeaderLineAt(b, at);
         // In a block header line the start byte is at 0, the number at 1 to 8, the length at 9 to
         // 16 and the data checksum at 17 and 18. The type follows, and the line's own checksum
         // takes the last two characters.
         const unsigned length = std::stoul(line.substr(9, 8), nullptr, 16);
         // The tail is taken from position 17 without the last two characters, hence size minus
         // 19. The old line checksum is left out and computed anew, so the announced length is the
         // only thing wrong.
         std::string fixed = line.substr(0, 9) + Hex(length + 7, 8) + line.substr(17, line.size() - 19);
         fixed += Hex(Xor(fixed), 2);
         b.replace(at, line.size(), fixed);
       },
       0, 0, 1, {"0", "DT/1306", "2"}, {"0", "1", "2"}},
      {"a length beyond the end of the file",
       [&](std::string& b) {
         const std::size_t at = second(b);
         std::string line = HeaderLineAt(b, at);
         // The largest 31-bit length is well formed but reaches past the end of the file. The line
         // counts as sound and only the length is searched for.
         std::string fixed = line.substr(0, 9) + "7FFFFFFF" + line.substr(17, line.size() - 19);
         fixed += Hex(Xor(fixed), 2);
         b.replace(at, line.size(), fixed);
       },
       0, 0, 1, {"0", "DT/1306", "2"}, {"0", "1", "2"}},
      {"a length beyond 31 bits",
       [&](std::string& b) {
         const std::size_t at = second(b);
         std::string line = HeaderLineAt(b, at);
         // A length that does not fit into 31 bits makes the header line itself an error, unlike
         // 7FFFFFFF, so this block counts in both tallies.
         std::string fixed = line.substr(0, 9) + "FFFFFFFF" + line.substr(17, line.size() - 19);
         fixed += Hex(Xor(fixed), 2);
         b.replace(at, line.size(), fixed);
       },
       0, 1, 1, {"0", "DT/1305", "2"}, {"0", "1", "2"}},
      {"a corrupted block", [&](std::string& b) { b[b.find("towar 15")] = 'T'; }, 0, 0, 0,
       {"0", "DT/1307", "2"}, {"0", "DT/1307", "2"}},
      {"a damaged block number", [&](std::string& b) { b[second(b) + 8] = 'G'; }, 0, 1, 0,
       {"0", "DT/1305", "2"}, {"0", "1", "2"}},
      {"a changed line checksum", [&](std::string& b) {
         // The last character of the line is the low digit of its checksum. Swapping it between
         // '0' and '1' makes sure it differs from what was there.
         const std::size_t at = second(b) + HeaderLineAt(b, second(b)).size() - 1;
         b[at] = b[at] == '0' ? '1' : '0';
       }, 0, 1, 0, {"0", "DT/1305", "2"}, {"0", "1", "2"}},
      // The damaged block's data type is lost with its line: the next block
      // of the type is the second one found.
      {"a block header line without its line end",
       [&](std::string& b) { b.erase(second(b) + HeaderLineAt(b, second(b)).size(), 2); }, 0, 1, 1,
       {"0", "2", "none"}, {"0", "2", "none"}},
      {"a block cut off inside its header line",
       [&](std::string& b) { b.erase(second(b) + 10, BlockStarts(b)[2] - second(b) - 10); }, 0, 1, 1,
       {"0", "2", "none"}, {"0", "2", "none"}},
      {"a truncated last block", [](std::string& b) { b.resize(b.size() - 5); }, 0, 0, 1,
       {"0", "1", "DT/1306"}, {"0", "1", "DT/1307"}},
  };
  for (const auto& c : cases) {
    // The file is written and damaged afresh for each pass, first refusing damage and then
    // accepting both kinds.
    for (bool accept : {false, true}) {
      TempDir dir;
      std::vector<std::vector<std::string>> rows;
      std::string bytes = ThreeBlocks(dir, rows);
      c.mutate(bytes);
      WriteFileBytes(dir / "b.bak", bytes);
      Restore r(dir / "b.bak");
      EXPECT_EQ(r.result, c.result) << c.what;
      ASSERT_EQ(r.blocks, 3) << c.what;
      EXPECT_EQ(r.headerErrors, c.headerErrors) << c.what;
      EXPECT_EQ(r.searchedLengths, c.searched) << c.what;
      const std::vector<std::string>& expected = accept ? c.accepted : c.plain;
      for (int i = 0; i < 3; ++i) {
        TMDataSet back;
        const std::string& want = expected[static_cast<std::size_t>(i)];
        // A single character is the number of the source block whose rows are expected; "none" and
        // the error codes are longer.
        const bool rowsBack = want.size() == 1;
        EXPECT_EQ(Outcome(r.b, "Towary", i, back, accept, accept), rowsBack ? "ok" : want)
            << c.what << ", block " << i << (accept ? ", accepted" : "");
        if (rowsBack) EXPECT_EQ(Rows(back), rows[static_cast<std::size_t>(want[0] - '0')]) << c.what;
        else EXPECT_EQ(back.GetCount(), 0) << c.what;
      }
    }
  }
}

TEST(Backup, AnUnfinishedFileRestoresWithResultTwo) {
  TempDir dir;
  std::vector<std::string> rows;
  {
    TMBackup w;
    w.SetPath(dir / "b.bak");
    w.BeginBackup(HeaderWithBlocks(1024));
    auto ds = Goods(0, 200);
    ds->First();
    ASSERT_TRUE(w.WriteBlock("Towary", ds.get()));
    ASSERT_TRUE(w.WriteBlock("Towary", ds.get()));
    // After two blocks the position is that of the first row not stored, which is also the number
    // of rows stored. Goods(0, stored) therefore holds exactly the rows a restore should give.
    const int stored = ds->GetPosition();
    auto part = Goods(0, stored);
    rows = Rows(*part);
  }  // never finished
  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.blockCount, -1);
  // The header written at the start already says "Last file: Y", so an interrupted file reports
  // itself as the last one.
  EXPECT_TRUE(r.lastFile);
  ASSERT_EQ(r.blocks, 2);
  TMDataSet back;
  EXPECT_EQ(Outcome(r.b, "Towary", 0, back), "ok");
  EXPECT_EQ(Outcome(r.b, "Towary", 1, back), "ok");
  EXPECT_EQ(Rows(back), rows);
}

// The file's bytes with its header line `from` replaced by `to`; with
// `fixChecksum` the header checksum is made to match again.
std::string WithHeaderLine(std::string bytes, const std::string& from, const std::string& to, bool fixChecksum) {
  bytes.replace(bytes.find(from), from.size(), to);
  if (!fixChecksum) return bytes;
  std::uint8_t sum = 0;
  std::size_t p = 0;
  // Goes through the header lines, adding each one trimmed, and stops with `p` at the checksum
  // line. Its two digits then stand at p + 10, after the ten characters of "Checksum: ".
  for (std::size_t e; (e = bytes.find("\r\n", p)) != std::string::npos && bytes.compare(p, 10, "Checksum: ") != 0;
       p = e + 2)
    sum ^= Xor(rtl::Trim(bytes.substr(p, e - p)));
  bytes.replace(p + 10, 2, Hex(sum, 2));
  return bytes;
}

TEST(Backup, HeaderValuesOfAFileSizeNothingBeyondTheLargestBlock) {
  // With a matching checksum the number is accepted and brought into range: the huge one becomes
  // 1048576 and -1 becomes 1024. In an unverified header an unusable value gives 16384, while a
  // sensible one such as 2048 is still used.
  const struct {
    const char* value;
    bool fixChecksum;
    int result;
    int bufferBlock;
  } cases[] = {{"2147483647", true, 0, 1048576}, {"-1", true, 0, 1024}, {"-2147483648", false, 1, 16384},
               {"many", false, 1, 16384}, {"2048", false, 1, 2048}};
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::vector<std::string>> rows;
    const std::string bytes =
        WithHeaderLine(ThreeBlocks(dir, rows), "Block size: 1024", std::string("Block size: ") + c.value, c.fixChecksum);
    WriteFileBytes(dir / "b.bak", bytes);
    Restore r(dir / "b.bak");
    EXPECT_EQ(r.result, c.result) << c.value;
    EXPECT_EQ(r.b.GetBlockSize(), c.bufferBlock) << c.value;
    EXPECT_LE(r.b.GetCodedCapacity(), 1048576) << c.value;
    for (int i = 0; i < 3; ++i) {
      TMDataSet back;
      EXPECT_EQ(Outcome(r.b, "Towary", i, back), "ok") << c.value;
      EXPECT_EQ(Rows(back), rows[static_cast<std::size_t>(i)]) << c.value;
    }
  }
}

TEST(Backup, BlocksLargerThanADamagedHeaderSaysAreRead) {
  TempDir dir;
  auto ds = Goods(0, 2000);
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(65536));
  const int blocks = WriteAll(w, "Towary", *ds);
  Finish(w);
  // The blocks were written with up to 65536 bytes, but the header now says 1024 and its checksum
  // no longer fits. Buffers sized from that value would be too small for the blocks.
  WriteFileBytes(dir / "b.bak",
                 WithHeaderLine(ReadFileBytes(dir / "b.bak"), "Block size: 65536", "Block size: 1024", false));
  Restore r(dir / "b.bak");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.b.GetBlockSize(), 1024);
  TMDataSet back;
  for (int i = 0; i < blocks; ++i) ASSERT_EQ(Outcome(r.b, "Towary", i, back), "ok");
  EXPECT_EQ(Rows(back), Rows(*ds));
  // The buffers were enlarged to the maximum during reading, once a block turned out larger than
  // the header had said.
  EXPECT_EQ(r.b.GetBlockSize(), 1048576);
}

TEST(Backup, AHeaderThatGrewIsNotWrittenOverTheFirstBlock) {
  TempDir dir;
  TMBackup w;
  w.SetPath(dir / "b.bak");
  TMBackupHeader h;
  w.BeginBackup(h);
  // Someone rewrites the header with a longer comment while the backup runs.
  h.Comment = "longer";
  w.SetPointer(0);
  // The count of -1 marks the file as unfinished again. The header is now 6 bytes longer than the
  // one BeginBackup wrote, and the block written next comes after it.
  w.WriteHeader(h, -1, true, 0, 0);
  auto ds = Goods(0, 10);
  WriteAll(w, "Towary", *ds);
  const std::string before = ReadFileBytes(dir / "b.bak");
  int count = 0;
  TMDateTime duration = 0;
  // Finishing has to rewrite the header in place, in front of the blocks. Here the sizes no longer
  // agree, so it is refused and the file closed with its bytes unchanged, which keeps the block
  // readable.
  EXPECT_EQ(DataErrorCode([&] { w.EndBackup(count, duration, true); }), 1302);
  EXPECT_FALSE(w.GetActive());
  EXPECT_EQ(ReadFileBytes(dir / "b.bak"), before);
}

TEST(Backup, CanWriteMoreBlocksCountsTheLargestBlockWithItsHeaderLine) {
  TempDir dir;
  TMBackup w;
  w.SetPath(dir / "b.bak");
  w.BeginBackup(HeaderWithBlocks(1024));
  const std::uint64_t size = w.GetSize();
  // Start byte, number, length, data checksum, the six letters of the type, line checksum and CR
  // LF make 29 bytes. The data counts as 2048, a full block of 1024 with each byte escaped to two.
  // The limit must be larger than the sum: equal is not enough.
  const std::uint64_t line = 1 + 8 + 8 + 2 + 6 + 2 + 2;  // "Towary"
  EXPECT_FALSE(w.CanWriteMoreBlocks(size + 2048 + line, "Towary"));
  EXPECT_TRUE(w.CanWriteMoreBlocks(size + 2048 + line + 1, "Towary"));
  auto ds = Goods(0, 10);
  WriteAll(w, "Towary", *ds);
  // Called without a type after a "Towary" block, the check reckons with the same 29 bytes of
  // header line.
  EXPECT_FALSE(w.CanWriteMoreBlocks(w.GetSize() + 2048 + line));
  EXPECT_TRUE(w.CanWriteMoreBlocks(w.GetSize() + 2048 + line + 1));
}

// ---- errors ----

TEST(Backup, EachErrorInBothLanguages) {
  const struct {
    int code;
    const char* english;
    const char* polish;
    std::function<void(TempDir&)> action;
  } cases[] = {
      {1301, "Backup sequence error", "Błąd sekwencji backupu",
       [](TempDir& d) {
         TMBackup b;
         b.SetPath(d / "b.bak");
         b.Open();
       }},
      {1302, "Backup file unknown format", "Nieznany format pliku backup",
       [](TempDir& d) {
         // The first line ends in a lone LF instead of CR LF, so it is not recognised although the
         // right name stands in it.
         WriteFileBytes(d / "b.bak", "KL5DATA_BACKUP_FILE\n\nBlocks: 000000000\r\n");
         Restore r(d / "b.bak");
       }},
      {1303, "No place in backup block for field definitions", "Brak miejsca w bloku backupu na definicje pól",
       [](TempDir& d) {
         std::vector<std::string> names;
         // The names are completed before any pointer into them is taken, because a growing vector
         // may move its strings. At 36 or 37 characters each, the thirty names alone make 1100
         // bytes and cannot fit into the block of 1024.
         for (int i = 0; i < 30; ++i) names.push_back("pole_o_bardzo_dlugiej_nazwie_numer_" + std::to_string(i));
         std::vector<Column> cols;
         for (const std::string& n : names) cols.push_back({n.c_str(), mftString});
         auto ds = Table(cols);
         ds->Append();
         TMBackup b;
         b.SetPath(d / "b.bak");
         b.BeginBackup(HeaderWithBlocks(1024));
         ds->First();
         b.WriteBlock("T", ds.get());
       }},
      {1304, "No place in backup block for field values", "Brak miejsca w bloku backupu na wartości pól",
       [](TempDir& d) {
         auto ds = Table({{"a", mftString}});
         ds->Append();
         ds->FieldByName("a")->SetAsString(std::string(2000, 'a'));
         ds->First();
         TMBackup b;
         b.SetPath(d / "b.bak");
         b.BeginBackup(HeaderWithBlocks(1024));
         b.WriteBlock("T", ds.get());
       }},
      {1305, "Backup block header error", "Błąd nagłówka bloku backupu",
       [](TempDir& d) {
         std::vector<std::vector<std::string>> rows;
         std::string bytes = ThreeBlocks(d, rows);
         // The third digit of the block number becomes a letter that is no hex digit, so the
         // header line fails before the data is looked at.
         bytes[BlockStarts(bytes)[0] + 3] = 'x';
         WriteFileBytes(d / "b.bak", bytes);
         Restore r(d / "b.bak");
         TMDataSet back;
         r.b.ReadBlock("Towary", 0, &back, false, false);
       }},
      {1306, "Backup block data error", "Błąd danych bloku backupu",
       [](TempDir& d) {
         std::vector<std::vector<std::string>> rows;
         std::string bytes = ThreeBlocks(d, rows);
         bytes.resize(bytes.size() - 1);
         WriteFileBytes(d / "b.bak", bytes);
         Restore r(d / "b.bak");
         TMDataSet back;
         r.b.ReadBlock("Towary", 2, &back, false, false);
       }},
      {1307, "Backup block data unreadable", "Danych bloku backupu nie można odczytać",
       [](TempDir& d) {
         std::vector<std::vector<std::string>> rows;
         std::string bytes = ThreeBlocks(d, rows);
         // One changed letter keeps the length right but not the data checksum, which separates
         // this error from the one before.
         bytes[bytes.find("towar 0")] = 'T';
         WriteFileBytes(d / "b.bak", bytes);
         Restore r(d / "b.bak");
         TMDataSet back;
         r.b.ReadBlock("Towary", 0, &back, false, false);
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    bool raised = false;
    try {
      c.action(dir);
    } catch (const EMDataError& e) {
      raised = true;
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(e.GetCode(), "DT/" + std::to_string(c.code));
      {
        // GetDescription chooses its language when it is called, so the caught exception can be
        // asked in both. Message is a text stored on construction; for English a new exception has
        // to be built under the guard.
        LanguageGuard english(1);
        EXPECT_EQ(e.GetDescription(), c.english);
        EXPECT_EQ(EMDataError(c.code, "").Message, "[DT/" + std::to_string(c.code) + "] Data management error");
      }
      LanguageGuard polish(0);
      EXPECT_EQ(e.GetDescription(), c.polish);
      EXPECT_EQ(e.Message, "[DT/" + std::to_string(c.code) + "] Błąd operacji na danych");
    }
    EXPECT_TRUE(raised) << c.code;
  }
}

TEST(Backup, OperationsOutOfSequenceAreRefused) {
  TempDir dir;
  auto ds = Goods(0, 3);
  TMBackup b;
  b.SetPath(dir / "b.bak");
  int n = 0, e = 0;
  bool last = false;
  TMDateTime d = 0;
  TMBackupIndexNode node;
  // On an object with no file open each of these calls gives 1301, and none of them disturbs the
  // backup begun afterwards.
  EXPECT_EQ(DataErrorCode([&] { b.WriteBlock("T", ds.get()); }), 1301);
  EXPECT_EQ(DataErrorCode([&] { b.EndBackup(n, d, true); }), 1301);
  EXPECT_EQ(DataErrorCode([&] { b.CanWriteMoreBlocks(1000000); }), 1301);
  EXPECT_EQ(DataErrorCode([&] { b.CreateBlockIndex(n, e); }), 1301);
  EXPECT_EQ(DataErrorCode([&] { b.EndRestore(); }), 1301);
  EXPECT_EQ(DataErrorCode([&] { b.FindNextBlock(node); }), 1301);
  b.BeginBackup(TMBackupHeader());
  EXPECT_EQ(DataErrorCode([&] { b.ReadBlock("T", 0, ds.get(), true, true); }), 1301);
  // A second start while the file is open is a file error.
  EXPECT_THROW(b.BeginBackup(TMBackupHeader()), EMFileError);
  WriteAll(b, "T", *ds);
  Finish(b);
  TMBackupHeader h;
  EXPECT_EQ(b.BeginRestore(h, n, last), 0);
  // An open restore is not enough for reading: the blocks can be found only once CreateBlockIndex
  // has run. Writing is refused in this state too.
  EXPECT_EQ(DataErrorCode([&] { b.ReadBlock("T", 0, ds.get(), true, true); }), 1301) << "no index yet";
  EXPECT_EQ(DataErrorCode([&] { b.WriteBlock("T", ds.get()); }), 1301);
  b.EndRestore();
  EXPECT_FALSE(b.GetActive());
  EXPECT_EQ(b.GetBlockSize(), 0) << "closing frees the buffers";
  // Opening directly is refused and leaves the file closed.
  EXPECT_EQ(DataErrorCode([&] { b.Open(); }), 1301);
  EXPECT_FALSE(b.GetActive());
  // A file that is no backup closes again.
  WriteFileBytes(dir / "x.bak", "no backup at all");
  b.SetPath(dir / "x.bak");
  EXPECT_EQ(DataErrorCode([&] { b.BeginRestore(h, n, last); }), 1302);
  EXPECT_FALSE(b.GetActive());
}

}  // namespace
